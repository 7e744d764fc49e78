/*
 * Compares two snapshots of the same tables, taken as sorted text before and after a rebuild. The
 * table descriptions from RunningFigures::areas() drive both the SQL and the report, and the
 * snapshots share the order of the table list. Both are plain copies, so they are compared after
 * the rollback has restored the database.
 */
#include "support/running_figures_check.h"

#include "core/database/sqlite_db.h"
#include "store/running/running_figures.h"
#include "store/stock_chain.h"

#include <sqlite3.h>

namespace test {

namespace {

using Kept = srv::RunningArea::Kept;

// Figures "a, b" add " AND (a <> 0 OR b <> 0)" to the query. In SQL, NULL <> 0 is not true, so a
// row holding only NULL and 0 figures is left out too. A table that lists no figures is compared
// with all rows in its scope.
QString rowsSql(const Kept& kept) {
    QString sql =
        QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(kept.columns, kept.from, kept.scope);
    if (!kept.figures.isEmpty()) {
        QStringList any;
        for (const QString& figure : kept.figures.split(QLatin1Char(',')))
            any << figure.trimmed() + QStringLiteral(" <> 0");
        sql += QStringLiteral(" AND (%1)").arg(any.join(QStringLiteral(" OR ")));
    }
    return sql;
}

// The rows as text, sorted, so two reads compare as lists.
QStringList rowsOf(SqliteDb& db, const Kept& kept, qint64 businessId) {
    QStringList out;
    for (const QVariantMap& row : db.query(rowsSql(kept), {businessId})) {
        QStringList cells;
        // The map iterates by key, which fixes the order of the cells. NULL is spelled out so that
        // it differs from an empty text.
        for (auto it = row.cbegin(); it != row.cend(); ++it)
            cells << it.key() + QLatin1Char('=') +
                         (it.value().isNull() ? QStringLiteral("NULL") : it.value().toString());
        out << cells.join(QLatin1Char(' '));
    }
    out.sort();
    return out;
}

// Up to three rows of `mine` that `theirs` lacks, or "-" if there are none. Repeats are not
// counted here: lists differing only in how often a row occurs give "-" both ways.
QString firstDifferences(const QStringList& mine, const QStringList& theirs) {
    QStringList only;
    for (const QString& row : mine) {
        if (!theirs.contains(row))
            only << row;
        if (only.size() == 3)
            break;
    }
    return only.isEmpty() ? QStringLiteral("-") : only.join(QStringLiteral("; "));
}

}  // namespace

QStringList runningFiguresDrift(SqliteDb& db, qint64 businessId, const QStringList& areas) {
    // These point into the descriptions areas() gives, which must outlive this call.
    QList<const Kept*> tables;
    QStringList unknown = areas;
    for (const srv::RunningArea& area : srv::RunningFigures::areas()) {
        // Names left over at the end match no area; reporting them keeps a misspelt name from
        // passing as a check without drift.
        unknown.removeAll(area.name);
        if (!areas.isEmpty() && !areas.contains(area.name))
            continue;
        for (const Kept& kept : area.kept) tables << &kept;
    }
    if (!unknown.isEmpty())
        return {QStringLiteral("no such area: ") + unknown.join(QStringLiteral(", "))};
    // Autocommit is off while a transaction is open, and SQLite refuses a BEGIN inside one, so a
    // savepoint stands in.
    const bool outside = sqlite3_get_autocommit(db.handle()) != 0;
    db.exec(outside ? QStringLiteral("BEGIN IMMEDIATE")
                    : QStringLiteral("SAVEPOINT running_figures_check"));
    QList<QStringList> kept, rebuilt;
    try {
        // Stock days the server still works after its answers are worked
        // here first, as its own re-work would: what is compared is the
        // figures once up to date.
        srv::StockChain::rework(db, businessId);
        for (const Kept* t : std::as_const(tables)) kept << rowsOf(db, *t, businessId);
        srv::RunningFigures::rebuild(db, businessId, areas);
        for (const Kept* t : std::as_const(tables)) rebuilt << rowsOf(db, *t, businessId);
    } catch (...) {
        db.exec(outside ? QStringLiteral("ROLLBACK")
                        : QStringLiteral("ROLLBACK TO running_figures_check; "
                                         "RELEASE running_figures_check"));
        throw;
    }
    // ROLLBACK TO undoes the changes but keeps the savepoint; RELEASE then removes it and leaves
    // the caller's transaction open.
    db.exec(outside ? QStringLiteral("ROLLBACK")
                    : QStringLiteral("ROLLBACK TO running_figures_check; "
                                     "RELEASE running_figures_check"));
    QStringList out;
    for (qsizetype i = 0; i < tables.size(); ++i) {
        if (kept[i] != rebuilt[i])
            out << QStringLiteral("%1: kept %2 | rebuilt %3")
                       .arg(tables[i]->name, firstDifferences(kept[i], rebuilt[i]),
                            firstDifferences(rebuilt[i], kept[i]));
    }
    return out;
}

QStringList runningFiguresDrift(const QString& dbPath, qint64 businessId,
                                const QStringList& areas) {
    SqliteDb db;
    db.open(dbPath);
    // SQLite keeps this setting per connection and ignores a change to it inside a transaction, so
    // it comes before the check begins.
    db.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    return runningFiguresDrift(db, businessId, areas);
}

}  // namespace test
