#include "store/restore_jobs.h"

#include "base/reply.h"
#include "base/server_config.h"
#include "core/database/sqlite_db.h"
#include "store/audit_log.h"
#include "store/business_settings.h"
#include "store/business_tables.h"
#include "store/migrations.h"
#include "store/server_store.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <algorithm>
#include <cstdio>
#include <limits>
#include <stdexcept>

namespace srv {

namespace {

using Table = BusinessTables::Table;

// Rows a step of a turn takes out or copies, and the bytes a step copies
// (at least one row): a turn of rows of the largest values a field takes
// holds the write lock no longer than one of ordinary rows.
constexpr qint64 kStepRows = 128;
constexpr qint64 kStepBytes = qint64(256) << 10;

// Ids beyond a table's largest one that a restore leaves to the others'
// new rows while it loads, in tables that take the next id after the
// largest (no AUTOINCREMENT): its own start above them.
constexpr qint64 kHeadroom = qint64(1) << 22;
// Ids stay exact as JSON numbers (doubles) for every client.
constexpr qint64 kLargestId = qint64(1) << 53;

QString quoted(const QString& name) {
    QString n = name;
    return QLatin1Char('"') + n.replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

QString joined(const QStringList& columns, const QString& prefix = {}) {
    QStringList out;
    for (const QString& c : columns) out << prefix + quoted(c);
    return out.join(QStringLiteral(", "));
}

// The size of a row of `t` in bytes, near enough, as SQL.
QString rowSize(const BusinessTables::Table& t, const QString& prefix = {}) {
    QStringList sizes;
    for (const QString& c : t.columns)
        sizes << QStringLiteral("IFNULL(length(%1%2), 0)").arg(prefix, quoted(c));
    return sizes.isEmpty() ? QStringLiteral("0") : sizes.join(QStringLiteral(" + "));
}

// The rows of `rows` (a query of up to kStepRows rows in order, with their
// `size`) a step takes: those whose rows before hold less than kStepBytes.
QString withinStepBytes(const QString& rows, const QString& order) {
    return QStringLiteral(
               "SELECT * FROM (SELECT *, SUM(size) OVER (ORDER BY %1 ROWS UNBOUNDED "
               "PRECEDING) - size AS before FROM (%2)) WHERE before < %3 ORDER BY %1")
        .arg(order, rows)
        .arg(kStepBytes);
}

bool autoincrement(SqliteDb& db, const QString& table) {
    return db
        .scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? "
                               "AND sql LIKE '%AUTOINCREMENT%'"),
                {table})
        .isValid();
}

QJsonObject jsonOf(const QVariant& text) {
    return QJsonDocument::fromJson(text.toString().toUtf8()).object();
}

QString textOf(const QJsonObject& o) {
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// The writer of the switch, with the scratch beside the database.
std::unique_ptr<SqliteDb> writerOver(ServerStore& store, const QString& scratch) {
    std::unique_ptr<SqliteDb> db = store.openWriter();
    if (!db)
        throw ApiError(503, QStringLiteral("Restores need the server's database in a file."));
    if (!QFile::exists(scratch))
        throw std::runtime_error("the restored data is missing: " + scratch.toStdString());
    db->execute(QStringLiteral("ATTACH DATABASE ? AS scratch"), {scratch});
    return db;
}

// The ids set aside per table, [first, last], as noted.
struct Ids {
    qint64 first = 0;
    qint64 last = 0;
};
QHash<QString, Ids> idsOf(const QJsonObject& noted) {
    QHash<QString, Ids> out;
    for (auto it = noted.begin(); it != noted.end(); ++it) {
        const QJsonArray range = it.value().toArray();
        out.insert(it.key(), {range.at(0).toInteger(), range.at(1).toInteger()});
    }
    return out;
}

// Below which id a table's rows are the business's old ones (all of them
// when the restore brings no rows of its own).
qint64 oldBelow(const QHash<QString, Ids>& ids, const QString& table) {
    const auto it = ids.constFind(table);
    return it == ids.cend() || it->last == 0 ? std::numeric_limits<qint64>::max() : it->first;
}

// Takes out up to kStepRows of the business's old rows of `t` (a table of
// rows with a business_id) with every row that belongs to them (`children`:
// an invoice's lines, an expense's search copy); false once none is left.
// The rows are found afresh each step by the business's index: those taken
// out are gone from it.
bool takeOut(SqliteDb& db, const Table& t, const QList<Table>& children, qint64 businessId,
             const QHash<QString, Ids>& ids) {
    if (!t.key.isEmpty()) {
        // A row at a time by its key: a row value matched against a list
        // reads the whole table for each step.
        QStringList match;
        for (const QString& column : t.key) match << quoted(column) + QStringLiteral(" = ?");
        const QString take = QStringLiteral("DELETE FROM main.%1 WHERE %2")
                                 .arg(quoted(t.name), match.join(QStringLiteral(" AND ")));
        const QList<QVariantMap> keys =
            db.query(withinStepBytes(QStringLiteral("SELECT %1, %2 AS size FROM main.%3 WHERE "
                                                    "business_id = ? LIMIT %4")
                                         .arg(joined(t.key), rowSize(t), quoted(t.name))
                                         .arg(kStepRows),
                                     joined(t.key)),
                     {businessId});
        for (const QVariantMap& key : keys) {
            QVariantList values;
            for (const QString& column : t.key) values << key.value(column);
            db.execute(take, values);
        }
        return !keys.isEmpty();
    }
    const QString own =
        t.ownId ? QStringLiteral(" AND rowid < %1").arg(oldBelow(ids, t.name)) : QString();
    QStringList rows;
    for (const QVariantMap& row :
         db.query(withinStepBytes(QStringLiteral("SELECT rowid AS r, %1 AS size FROM main.%2 WHERE "
                                                 "business_id = ?%3 LIMIT %4")
                                      .arg(rowSize(t), quoted(t.name), own)
                                      .arg(kStepRows),
                                  QStringLiteral("r")),
                  {businessId}))
        rows << QString::number(row.value(QStringLiteral("r")).toLongLong());
    if (rows.isEmpty())
        return false;
    const QString list = rows.join(QLatin1Char(','));
    for (const Table& child : children) {
        const QString column =
            child.link == Table::Link::Search ? QStringLiteral("rowid") : quoted(child.column);
        db.exec(QStringLiteral("DELETE FROM main.%1 WHERE %2 IN (%3)")
                    .arg(quoted(child.name), column, list));
    }
    if (db.execute(
            QStringLiteral("DELETE FROM main.%1 WHERE rowid IN (%2)").arg(quoted(t.name), list)) ==
        0)
        throw std::logic_error("a restore could not take out rows of " + t.name.toStdString());
    return true;
}

// Copies the next rows of `t` from the scratch after `cursor` (the last row
// copied: its rowid, or its key as a list); false once all are.
bool copyIn(SqliteDb& db, const Table& t, QJsonValue& cursor, qint64& copied) {
    QString after;
    QVariantList params;
    QString order;
    QString columns = joined(t.columns);
    QString target = columns;
    if (!t.key.isEmpty()) {
        order = joined(t.key);
        const QJsonArray last = cursor.toArray();
        if (!last.isEmpty()) {
            QStringList marks;
            for (const QJsonValue& v : last) {
                marks << QStringLiteral("?");
                params << v.toVariant();
            }
            after =
                QStringLiteral("WHERE (%1) > (%2)").arg(order, marks.join(QStringLiteral(", ")));
        }
    } else {
        order = QStringLiteral("rowid");
        after = QStringLiteral("WHERE rowid > ?");
        params << cursor.toInteger(std::numeric_limits<qint64>::min());
        if (t.link == Table::Link::Search) {
            columns = QStringLiteral("rowid, ") + columns;
            target = columns;
        }
    }
    // The chunk's last key, each column under a name of its own (a column
    // that is the rowid goes by its own name in a result).
    const QStringList keys = t.key.isEmpty() ? QStringList{QStringLiteral("rowid")} : t.key;
    QStringList named, picked, descending;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QString column = t.key.isEmpty() ? keys.at(i) : quoted(keys.at(i));
        named << QStringLiteral("%1 AS k%2").arg(column).arg(i);
        picked << QStringLiteral("k%1").arg(i);
        descending << QStringLiteral("k%1 DESC").arg(i);
    }
    // The step's rows: up to kStepRows, as long as the rows before each
    // hold less than kStepBytes.
    const QString chunk =
        QStringLiteral("SELECT %1, %2 AS size FROM scratch.%3 %4 ORDER BY %5 LIMIT %6")
            .arg(named.join(QStringLiteral(", ")), rowSize(t), quoted(t.name), after, order)
            .arg(kStepRows);
    const QList<QVariantMap> last =
        db.query(QStringLiteral("SELECT %1, COUNT(*) OVER () AS n FROM (%2) ORDER BY %3 LIMIT 1")
                     .arg(picked.join(QStringLiteral(", ")),
                          withinStepBytes(chunk, picked.join(QStringLiteral(", "))),
                          descending.join(QStringLiteral(", "))),
                 params);
    if (last.isEmpty())
        return false;
    const QString source = QStringLiteral("SELECT %1 FROM scratch.%2 %3 ORDER BY %4 LIMIT %5")
                               .arg(columns, quoted(t.name), after, order)
                               .arg(last.first().value(QStringLiteral("n")).toLongLong());
    // OR REPLACE: a table's last restored row went in at the switch already.
    copied += db.execute(
        QStringLiteral("INSERT %1 INTO main.%2 (%3) %4")
            .arg(t.link == Table::Link::Search ? QString() : QStringLiteral("OR REPLACE"),
                 quoted(t.name), target, source),
        params);
    if (t.key.isEmpty()) {
        cursor = last.first().value(QStringLiteral("k0")).toLongLong();
    } else {
        QJsonArray key;
        for (const QString& k : std::as_const(picked))
            key.append(QJsonValue::fromVariant(last.first().value(k)));
        cursor = key;
    }
    return true;
}

}  // namespace

QHash<QString, qint64> RestoreJobs::reserve(ServerStore& store, qint64 businessId, qint64 userId,
                                            const QHash<QString, qint64>& counts,
                                            const QString& scratch) {
    return store.locked([&](SqliteDb& db) {
        return db.transaction([&] {
            if (db.scalar(QStringLiteral("SELECT 1 FROM restore_jobs WHERE business_id = ?"),
                          {businessId})
                    .isValid())
                throw ApiError(409, QStringLiteral("A restore of this business is already under "
                                                   "way."));
            // What the other restores under way set aside.
            QHash<QString, qint64> taken;
            for (const QVariantMap& row :
                 db.query(QStringLiteral("SELECT ids FROM restore_jobs"))) {
                const QHash<QString, Ids> theirs = idsOf(jsonOf(row.value(QStringLiteral("ids"))));
                for (auto it = theirs.cbegin(); it != theirs.cend(); ++it)
                    taken[it.key()] = std::max(taken.value(it.key()), it->last);
            }
            QHash<QString, qint64> bases;
            QJsonObject noted;
            for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
                const QString& table = it.key();
                const qint64 n = it.value();
                qint64 largest = std::max(
                    db.scalar(QStringLiteral("SELECT MAX(rowid) FROM main.%1").arg(quoted(table)))
                        .toLongLong(),
                    taken.value(table));
                const bool sequenced = autoincrement(db, table);
                if (sequenced)
                    largest = std::max(largest, db.scalar(QStringLiteral("SELECT seq FROM "
                                                                         "sqlite_sequence WHERE "
                                                                         "name = ?"),
                                                          {table})
                                                    .toLongLong());
                const qint64 base = largest + (sequenced ? 0 : kHeadroom);
                if (base > kLargestId - n - kHeadroom)
                    throw ApiError(507, QStringLiteral("The server has no ids left for the rows "
                                                       "of %1.")
                                            .arg(table));
                if (sequenced && n > 0) {
                    // The table's sequence passes the run: its next new rows
                    // come after it.
                    if (db.execute(QStringLiteral("UPDATE sqlite_sequence SET seq = ? WHERE name "
                                                  "= ?"),
                                   {base + n, table}) == 0)
                        db.execute(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES "
                                                  "(?, ?)"),
                                   {table, base + n});
                }
                bases.insert(table, base);
                noted.insert(table, QJsonArray{base + 1, n > 0 ? base + n : 0});
            }
            db.execute(QStringLiteral("INSERT INTO restore_jobs (business_id, user_id, phase, "
                                      "scratch, ids) VALUES (?, ?, 'loading', ?, ?)"),
                       {businessId, userId, scratch, textOf(noted)});
            return bases;
        });
    });
}

void RestoreJobs::discard(ServerStore& store, qint64 businessId) {
    store.locked([&](SqliteDb& db) {
        db.execute(QStringLiteral("DELETE FROM restore_jobs WHERE business_id = ? AND phase = "
                                  "'loading'"),
                   {businessId});
    });
}

void RestoreJobs::createScratch(ServerStore& store, const QString& path, qint64 businessId) {
    const QVariantMap business = store.reading([&](SqliteDb& db) {
        const auto rows =
            db.query(QStringLiteral("SELECT * FROM businesses WHERE id = ?"), {businessId});
        if (rows.isEmpty())
            throw ApiError(404, QStringLiteral("The business was not found."));
        return rows.first();
    });
    QFile::remove(path);
    SqliteDb db;
    db.open(path);
    // Private until the switch, which reads it whole: nothing to keep
    // safe from a crash before then (a restart starts the restore again).
    db.exec(QStringLiteral("PRAGMA journal_mode = MEMORY"));
    db.exec(QStringLiteral("PRAGMA synchronous = OFF"));
    db.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    Migrations::apply(db);
    QStringList names, marks;
    QVariantList values;
    for (auto it = business.cbegin(); it != business.cend(); ++it) {
        names << quoted(it.key());
        marks << QStringLiteral("?");
        values << it.value();
    }
    db.execute(QStringLiteral("INSERT INTO businesses (%1) VALUES (%2)")
                   .arg(names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
               values);
}

void RestoreJobs::commit(ServerStore& store, qint64 businessId, const QJsonObject& settings,
                         const QString& lockedUntil, const QString& audit,
                         const std::function<void(SqliteDb&)>& alongside) {
    const Job job = [&] {
        for (const Job& j : noted(store)) {
            if (j.businessId == businessId)
                return j;
        }
        throw std::logic_error("no restore is noted for the business");
    }();
    const std::unique_ptr<SqliteDb> writer = writerOver(store, job.scratch);
    const QList<Table> tables = BusinessTables::all(*writer);
    store.inTurns(
        [&](SqliteDb& db) {
            QJsonObject noted =
                jsonOf(db.scalar(QStringLiteral("SELECT ids FROM restore_jobs WHERE business_id = "
                                                "?"),
                                 {businessId}));
            for (const Table& t : tables) {
                if (!t.ownId)
                    continue;
                const QList<QVariantMap> span = db.query(
                    QStringLiteral("SELECT MIN(rowid) AS first, MAX(rowid) AS last FROM scratch.%1")
                        .arg(quoted(t.name)));
                if (span.first().value(QStringLiteral("last")).isNull())
                    continue;
                const qint64 first = span.first().value(QStringLiteral("first")).toLongLong();
                const qint64 last = span.first().value(QStringLiteral("last")).toLongLong();
                // The restored rows' ids must still be free here: the others'
                // new rows went past the headroom, or the scratch made rows
                // of its own beyond the ids set aside.
                if (db.scalar(QStringLiteral("SELECT 1 FROM main.%1 WHERE rowid BETWEEN ? AND ? "
                                             "LIMIT 1")
                                  .arg(quoted(t.name)),
                              {first, last})
                        .isValid()) {
                    std::fprintf(stderr,
                                 "veltrona-server: a restore's ids of %s [%lld, %lld] were taken "
                                 "meanwhile\n",
                                 qPrintable(t.name), first, last);
                    throw ApiError(503, QStringLiteral("The server was too busy to finish the "
                                                       "restore; nothing was changed. Try again."));
                }
                if (autoincrement(db, t.name)) {
                    if (db.execute(QStringLiteral("UPDATE sqlite_sequence SET seq = max(seq, ?) "
                                                  "WHERE name = ?"),
                                   {last, t.name}) == 0)
                        db.execute(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES "
                                                  "(?, ?)"),
                                   {t.name, last});
                } else {
                    // The last row now, so the others' new rows come after it;
                    // under no business until it is copied over itself, so it
                    // meets none of the business's old rows (a unique name).
                    QStringList values;
                    for (const QString& c : t.columns)
                        values << (c == QLatin1String("business_id") ? QStringLiteral("?1")
                                                                     : quoted(c));
                    db.execute(QStringLiteral("INSERT INTO main.%1 (%2) SELECT %3 FROM scratch.%1 "
                                              "WHERE rowid = ?2")
                                   .arg(quoted(t.name), joined(t.columns),
                                        values.join(QStringLiteral(", "))),
                               {-businessId, last});
                }
                noted.insert(t.name, QJsonArray{first, last});
            }
            db.execute(QStringLiteral("UPDATE restore_jobs SET phase = 'deleting', ids = ?, "
                                      "settings = ?, locked_until = ?, audit = ? "
                                      "WHERE business_id = ?"),
                       {textOf(noted), textOf(settings), lockedUntil, audit, businessId});
            if (alongside)
                alongside(db);
            return true;
        },
        writer.get());
}

void RestoreJobs::finish(ServerStore& store, const ServerConfig& config, qint64 businessId,
                         const BusinessRestore::Progress& progress) {
    const QList<QVariantMap> found = store.reading([&](SqliteDb& db) {
        return db.query(QStringLiteral("SELECT * FROM restore_jobs WHERE business_id = ?"),
                        {businessId});
    });
    if (found.isEmpty())
        return;
    const QVariantMap job = found.first();
    if (job.value(QStringLiteral("phase")).toString() == QLatin1String("loading"))
        throw std::logic_error("a restore was asked to switch before its commit");
    const std::unique_ptr<SqliteDb> writer =
        writerOver(store, job.value(QStringLiteral("scratch")).toString());
    const QList<Table> tables = BusinessTables::all(*writer);
    const QHash<QString, Ids> ids = idsOf(jsonOf(job.value(QStringLiteral("ids"))));

    // How far it got: the old rows' tables taken out count as much as the
    // rows to copy, shared out; then each row copied.
    qint64 rows = 0;
    for (const Table& t : tables)
        rows +=
            writer->scalar(QStringLiteral("SELECT COUNT(*) FROM scratch.%1").arg(quoted(t.name)))
                .toLongLong();
    const qint64 perTable = std::max<qint64>(1, rows / std::max<qsizetype>(1, tables.size()));
    const qint64 total = rows + perTable * tables.size();
    qint64 done = 0;
    const auto tell = [&] {
        if (store.stopping() || (progress.stopRequested && progress.stopRequested()))
            throw BusinessRestore::Stopped();
        if (progress.report)
            progress.report(std::min(done, total), total);
    };

    QString phase = job.value(QStringLiteral("phase")).toString();
    if (phase == QLatin1String("deleting")) {
        // Each table of rows with a business_id, with the rows that belong
        // to its rows.
        QList<Table> owners;
        QHash<QString, QList<Table>> children;
        for (const Table& t : tables) {
            if (t.link == Table::Link::Business)
                owners << t;
            else
                children[t.parent] << t;
        }
        qsizetype at = 0;
        store.inTurns(
            [&](SqliteDb& db) {
                tell();
                QElapsedTimer turn;
                turn.start();
                while (at < owners.size()) {
                    const Table& t = owners.at(at);
                    if (!takeOut(db, t, children.value(t.name), businessId, ids)) {
                        ++at;
                        done += perTable * (1 + children.value(t.name).size());
                    }
                    if (turn.hasExpired(ServerStore::kTurnMilliseconds))
                        return false;
                }
                db.execute(QStringLiteral("UPDATE restore_jobs SET phase = 'copying', progress = "
                                          "'' WHERE business_id = ?"),
                           {businessId});
                return true;
            },
            writer.get());
        phase = QStringLiteral("copying");
    }
    done = perTable * tables.size();
    if (phase == QLatin1String("copying")) {
        const QJsonObject saved = jsonOf(store.reading([&](SqliteDb& db) {
            return db.scalar(QStringLiteral("SELECT progress FROM restore_jobs WHERE business_id "
                                            "= ?"),
                             {businessId});
        }));
        qsizetype at = 0;
        QJsonValue cursor;
        if (!saved.isEmpty()) {
            at = tables.size();
            for (qsizetype i = 0; i < tables.size(); ++i) {
                if (tables.at(i).name == saved.value(QStringLiteral("table")).toString())
                    at = i;
            }
            cursor = saved.value(QStringLiteral("after"));
        }
        store.inTurns(
            [&](SqliteDb& db) {
                tell();
                QElapsedTimer turn;
                turn.start();
                while (at < tables.size() && !turn.hasExpired(ServerStore::kTurnMilliseconds)) {
                    if (!copyIn(db, tables.at(at), cursor, done)) {
                        ++at;
                        cursor = QJsonValue();
                    }
                }
                const QJsonObject where{
                    {QStringLiteral("table"),
                     at < tables.size() ? tables.at(at).name : QStringLiteral("")},
                    {QStringLiteral("after"), cursor}};
                db.execute(QStringLiteral("UPDATE restore_jobs SET progress = ? WHERE "
                                          "business_id = ?"),
                           {textOf(where), businessId});
                return at >= tables.size();
            },
            writer.get());
    }
    // The end, with the triggers (the audit log numbers its rows).
    store.locked([&](SqliteDb& db) {
        db.transaction([&] {
            db.execute(QStringLiteral("DELETE FROM business_settings WHERE business_id = ?"),
                       {businessId});
            BusinessSettings::merge(db, businessId, jsonOf(job.value(QStringLiteral("settings"))));
            // ISO dates compare as text; '' (open) before every date.
            db.execute(QStringLiteral("UPDATE businesses SET locked_until = ?1 WHERE id = ?2 "
                                      "AND ?1 > locked_until"),
                       {job.value(QStringLiteral("locked_until")).toString(), businessId});
            AuditLog::record(db, businessId, job.value(QStringLiteral("user_id")).toLongLong(),
                             {QStringLiteral("restore"), QStringLiteral("backup"), std::nullopt,
                              job.value(QStringLiteral("audit")).toString()},
                             config.now());
            db.execute(QStringLiteral("DELETE FROM restore_jobs WHERE business_id = ?"),
                       {businessId});
        });
    });
}

QList<RestoreJobs::Job> RestoreJobs::noted(ServerStore& store) {
    return store.reading([&](SqliteDb& db) {
        QList<Job> out;
        for (const QVariantMap& row : db.query(QStringLiteral(
                 "SELECT business_id, user_id, phase, scratch FROM restore_jobs ORDER BY "
                 "business_id"))) {
            out.append({row.value(QStringLiteral("business_id")).toLongLong(),
                        row.value(QStringLiteral("user_id")).toLongLong(),
                        row.value(QStringLiteral("phase")).toString(),
                        row.value(QStringLiteral("scratch")).toString()});
        }
        return out;
    });
}

}  // namespace srv
