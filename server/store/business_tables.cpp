/*
 * Works out from the live schema which tables hold a business's rows and how each row is traced to
 * its business. Tables with a business_id column come first, then tables tied to one of those by a
 * foreign key, then the search indexes named by the running figures. The passes must run in that
 * order, since the second looks parents up in the set the first one fills. A table whose best
 * foreign key leads somewhere unknown raises instead of being left out.
 */
#include "store/business_tables.h"

#include "core/database/sqlite_db.h"
#include "store/running/running_figures.h"

#include <QRegularExpression>
#include <QSet>
#include <stdexcept>

namespace srv {

namespace {

// Kept whole by a restore, or never anybody's rows to put back.
const QSet<QString>& notRestored() {
    // Used twice by all(): these tables are never listed themselves, and a foreign key to one of
    // them does not count as a way to the business.
    static const QSet<QString> names{
        QStringLiteral("businesses"),      QStringLiteral("business_settings"),
        QStringLiteral("memberships"),     QStringLiteral("users"),
        QStringLiteral("tokens"),          QStringLiteral("idempotency_records"),
        QStringLiteral("password_resets"), QStringLiteral("password_reset_requests"),
        QStringLiteral("audit_log"),       QStringLiteral("audit_log_counts"),
        QStringLiteral("restore_jobs"),
    };
    return names;
}

}  // namespace

QList<BusinessTables::Table> BusinessTables::all(SqliteDb& db) {
    QList<Table> byBusiness;
    QList<Table> linked;
    // Names of tables with a business_id of their own. Linked tables are not added, so a link is
    // one step long: a child of a linked table is not reached through it.
    QSet<QString> business;
    struct Candidate {
        QString name;
        QString sql;
    };
    QList<Candidate> tables;
    // In LIKE a bare underscore matches any character; the escape makes it literal, so only names
    // that really start with "sqlite_" are dropped.
    for (const QVariantMap& row :
         db.query(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table' "
                                 "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name"))) {
        const QString name = row.value(QStringLiteral("name")).toString();
        const QString sql = row.value(QStringLiteral("sql")).toString();
        // Virtual tables are passed over here; the search indexes among them are added at the end,
        // from the running figures.
        if (notRestored().contains(name) ||
            sql.startsWith(QLatin1String("CREATE VIRTUAL"), Qt::CaseInsensitive))
            continue;
        tables.append({name, sql});
    }
    // Tied to the end of the statement, so the same words inside a column's definition do not
    // count.
    static const QRegularExpression withoutRowid(QStringLiteral(R"(\)\s*WITHOUT\s+ROWID\s*;?\s*$)"),
                                                 QRegularExpression::CaseInsensitiveOption);
    // Columns outside the primary key have pk 0 and so come first, then the key's columns in key
    // order: with a as pk 2, b as pk 1 and c outside the key, columns is c, b, a and key is b, a.
    // `key` is filled only for WITHOUT ROWID tables and ownId is decided only for the others.
    // keyType keeps the last key column's type, which matters only when there is just one.
    const auto describe = [&](const Candidate& c) {
        Table t;
        t.name = c.name;
        QStringList key;
        QString keyType;
        for (const QVariantMap& col :
             db.query(QStringLiteral("SELECT name, type, pk FROM pragma_table_info(?) ORDER BY pk, "
                                     "cid"),
                      {c.name})) {
            const QString name = col.value(QStringLiteral("name")).toString();
            t.columns << name;
            if (col.value(QStringLiteral("pk")).toInt() > 0) {
                key << name;
                keyType = col.value(QStringLiteral("type")).toString().toUpper();
            }
        }
        // An id of its own: one INTEGER primary key that names no other row
        // (a figure kept per business is keyed by the business's id).
        if (withoutRowid.match(c.sql).hasMatch())
            t.key = key;
        else
            t.ownId = key.size() == 1 && keyType == QLatin1String("INTEGER") &&
                      !db.scalar(QStringLiteral("SELECT 1 FROM pragma_foreign_key_list(?) WHERE "
                                                "\"from\" = ?"),
                                 {c.name, key.first()})
                           .isValid();
        return t;
    };
    // Held back until every table with business_id is known, since a child can sort before its
    // parent: "invoice_lines" comes before "invoices".
    QList<Candidate> rest;
    for (const Candidate& c : tables) {
        Table t = describe(c);
        if (t.columns.contains(QStringLiteral("business_id"))) {
            business.insert(t.name);
            byBusiness.append(t);
        } else {
            rest.append(c);
        }
    }
    // Foreign keys over several columns are left out by the COUNT(*) = 1. A table with no
    // single-column key yields nothing to follow and is not listed, without an error.
    for (const Candidate& c : rest) {
        // The row it belongs to: the one whose removal takes it along (a
        // line its document, not the party it names), else one it must name.
        const auto keys = db.query(
            QStringLiteral("SELECT k.\"from\", k.\"table\" FROM pragma_foreign_key_list(?1) k "
                           "JOIN pragma_table_info(?1) c ON c.name = k.\"from\" "
                           "WHERE k.id IN (SELECT id FROM pragma_foreign_key_list(?1) "
                           "GROUP BY id HAVING COUNT(*) = 1) "
                           "ORDER BY k.on_delete = 'CASCADE' DESC, c.\"notnull\" DESC, k.id"),
            {c.name});
        // The first key that reaches a business table wins. One to a table in notRestored() is
        // skipped for the next; one to anything else raises at once, even if a later key would
        // have served.
        for (const QVariantMap& key : keys) {
            const QString parent = key.value(QStringLiteral("table")).toString();
            if (business.contains(parent)) {
                Table t = describe(c);
                t.link = Table::Link::Parent;
                t.column = key.value(QStringLiteral("from")).toString();
                t.parent = parent;
                linked.append(t);
                break;
            }
            // A logic_error, because the schema is at fault and not the data: a new table must not
            // have its rows silently passed over.
            if (!notRestored().contains(parent))
                throw std::logic_error("a restore cannot reach the business of table " +
                                       c.name.toStdString() + " through " + parent.toStdString());
        }
    }
    // The search indexes, as the running figures that keep them name them.
    static const QRegularExpression searchScope(
        QStringLiteral(R"(^rowid IN \(SELECT id FROM (\w+) WHERE business_id = \?1\)$)"));
    // An area's scope has to match the pattern to the letter. "rowid IN (SELECT id FROM parties
    // WHERE business_id = ?1)" gives the parent "parties"; entries with any other scope are not
    // listed.
    for (const RunningArea& area : RunningFigures::areas()) {
        for (const RunningArea::Kept& kept : area.kept) {
            const QRegularExpressionMatch m = searchScope.match(kept.scope);
            if (!m.hasMatch())
                continue;
            Table t;
            t.name = kept.from;
            t.link = Table::Link::Search;
            t.parent = m.captured(1);
            // The rowid is left out of the columns because it is the parent row's id: "rowid,
            // name, phone" gives name and phone.
            for (const QString& column : kept.columns.split(QLatin1Char(','))) {
                if (column.trimmed() != QLatin1String("rowid"))
                    t.columns << column.trimmed();
            }
            linked.append(t);
        }
    }
    return byBusiness + linked;
}

}  // namespace srv
