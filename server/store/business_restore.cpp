#include "store/business_restore.h"

#include "core/database/sqlite_db.h"
#include "http/reply.h"
#include "store/business_backup.h"
#include "store/business_settings.h"
#include "store/migrations.h"

#include <QJsonArray>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <utility>

namespace srv {

namespace {

const QString kFormat = QStringLiteral("veltrona-backup");

QString quoted(const QString& name) {
    QString n = name;
    return QLatin1Char('"') + n.replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

struct Column {
    QString name;
    QString type;  // declared type, upper case
    bool primaryKey = false;
};

QList<Column> columnsOf(SqliteDb& db, const QString& table) {
    QList<Column> out;
    const auto rows = db.query(
        QStringLiteral("SELECT name, type, pk FROM pragma_table_info(?) ORDER BY cid"), {table});
    for (const QVariantMap& row : rows) {
        out.append({row.value(QStringLiteral("name")).toString(),
                    row.value(QStringLiteral("type")).toString().toUpper(),
                    row.value(QStringLiteral("pk")).toInt() > 0});
    }
    return out;
}

// Parents before the tables whose foreign keys point at them, so a trigger
// that reads a row's parent finds it (as it does when the row is first
// written). Cycles are broken in name order.
QStringList parentsFirst(SqliteDb& db, const QStringList& tables) {
    QMap<QString, QSet<QString>> parents;
    const QSet<QString> known(tables.cbegin(), tables.cend());
    for (const QString& table : tables) {
        const auto rows = db.query(
            QStringLiteral("SELECT DISTINCT \"table\" AS parent FROM pragma_foreign_key_list(?)"),
            {table});
        QSet<QString>& mine = parents[table];
        for (const QVariantMap& row : rows) {
            const QString parent = row.value(QStringLiteral("parent")).toString();
            if (parent != table && known.contains(parent))
                mine.insert(parent);
        }
    }
    QStringList ordered;
    QSet<QString> placed;
    while (ordered.size() < tables.size()) {
        bool progressed = false;
        for (const QString& table : tables) {
            if (placed.contains(table))
                continue;
            bool ready = true;
            for (const QString& parent : parents.value(table))
                ready = ready && placed.contains(parent);
            if (ready) {
                ordered << table;
                placed.insert(table);
                progressed = true;
            }
        }
        if (!progressed) {
            for (const QString& table : tables) {
                if (!placed.contains(table)) {
                    ordered << table;
                    placed.insert(table);
                    break;
                }
            }
        }
    }
    return ordered;
}

// What the triggers write: tables they add rows to (running figures, search
// copies) and tables whose rows they change. Triggers on the business row
// itself are left out: a restore never writes it.
struct TriggerTargets {
    QSet<QString> filled;
    QSet<QString> updated;
};

TriggerTargets triggerTargets(SqliteDb& db) {
    static const QRegularExpression insertInto(
        QStringLiteral(R"(\bINSERT\s+(?:OR\s+\w+\s+)?INTO\s+"?(\w+))"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression update(QStringLiteral(R"(\bUPDATE\s+(?:OR\s+\w+\s+)?"?(\w+))"),
                                           QRegularExpression::CaseInsensitiveOption);
    TriggerTargets out;
    const auto rows = db.query(QStringLiteral(
        "SELECT tbl_name, sql FROM sqlite_master WHERE type = 'trigger' AND sql IS NOT NULL"));
    for (const QVariantMap& row : rows) {
        if (row.value(QStringLiteral("tbl_name")).toString() == QLatin1String("businesses"))
            continue;
        QString sql = row.value(QStringLiteral("sql")).toString();
        // The body only: "AFTER UPDATE OF … ON t" in the head names no target.
        const qsizetype begin = sql.indexOf(QRegularExpression(
            QStringLiteral(R"(\bBEGIN\b)"), QRegularExpression::CaseInsensitiveOption));
        if (begin >= 0)
            sql = sql.mid(begin);
        for (auto it = insertInto.globalMatch(sql); it.hasNext();)
            out.filled.insert(it.next().captured(1));
        for (auto it = update.globalMatch(sql); it.hasNext();)
            out.updated.insert(it.next().captured(1));
    }
    return out;
}

// A table the triggers add rows to is either a running figure, keyed by what
// it sums (a day, a month, a party) or by nothing at all (search copies,
// queues), or a table of records with an id of their own that people write
// too: the chart of accounts gains an expense category's account on first
// use, the journal holds each document's posting next to the vouchers typed
// by hand. Records come from the file like any other row; figures are rebuilt
// by the triggers. An id of its own is one INTEGER primary key that points
// at no other row (a figure kept per business is keyed by the business's id).
bool holdsRecords(SqliteDb& db, const QString& table) {
    const auto keys = db.query(
        QStringLiteral("SELECT name, type FROM pragma_table_info(?) WHERE pk > 0"), {table});
    if (keys.size() != 1 ||
        keys.first().value(QStringLiteral("type")).toString().toUpper() != QLatin1String("INTEGER"))
        return false;
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM pragma_foreign_key_list(?) "
                                    "WHERE \"from\" = ?"),
                     {table, keys.first().value(QStringLiteral("name"))})
               .toLongLong() == 0;
}

// While the file's rows go in, the triggers must not write tables of records
// (a document's rows would post it a second time next to its posting from
// the file, or take that posting out and write it anew): temporary triggers,
// seen by this connection only, drop those writes while the hold is on. The
// figures the triggers keep still follow every row.
class TriggerHold {
public:
    TriggerHold(SqliteDb& db, const QSet<QString>& tables) : m_db(db) {
        m_db.exec(
            QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS restore_hold (held INTEGER "
                           "NOT NULL)"));
        m_db.exec(QStringLiteral("DELETE FROM restore_hold"));
        m_db.exec(QStringLiteral("INSERT INTO restore_hold (held) VALUES (0)"));
        QStringList sorted(tables.cbegin(), tables.cend());
        sorted.sort();
        for (const QString& table : sorted) {
            for (const char* event : {"INSERT", "UPDATE", "DELETE"}) {
                const QString name = QStringLiteral("restore_hold_%1_%2")
                                         .arg(table, QString::fromLatin1(event).toLower());
                m_db.exec(QStringLiteral("CREATE TEMP TRIGGER %1 BEFORE %2 ON %3 "
                                         "WHEN (SELECT held FROM restore_hold) "
                                         "BEGIN SELECT RAISE(IGNORE); END")
                              .arg(quoted(name), QLatin1String(event), quoted(table)));
                m_triggers << name;
            }
        }
    }
    ~TriggerHold() {
        try {
            for (const QString& name : std::as_const(m_triggers))
                m_db.exec(QStringLiteral("DROP TRIGGER IF EXISTS temp.%1").arg(quoted(name)));
            m_db.exec(QStringLiteral("DROP TABLE IF EXISTS temp.restore_hold"));
        } catch (const std::exception& e) {
            // The caller's rollback takes them away with the rest.
            qWarning("Restore: the trigger hold stays until rollback: %s", e.what());
        }
    }
    TriggerHold(const TriggerHold&) = delete;
    TriggerHold& operator=(const TriggerHold&) = delete;

    void set(bool held) {
        m_db.execute(QStringLiteral("UPDATE restore_hold SET held = ?"), {held ? 1 : 0});
    }

private:
    SqliteDb& m_db;
    QStringList m_triggers;
};

QVariant bound(const QJsonValue& value, const Column& column, const QString& table) {
    switch (value.type()) {
        case QJsonValue::Null:
        case QJsonValue::Undefined:
            return QVariant();
        case QJsonValue::Bool:
            return QVariant(qint64(value.toBool() ? 1 : 0));
        case QJsonValue::Double: {
            const double d = value.toDouble();
            const qint64 whole = value.toInteger();
            if (double(whole) == d && !column.type.contains(QLatin1String("REAL")))
                return QVariant(whole);
            return QVariant(d);
        }
        case QJsonValue::String:
            if (column.type.contains(QLatin1String("BLOB"))) {
                auto decoded = QByteArray::fromBase64Encoding(
                    value.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
                if (!decoded)
                    break;
                return QVariant(decoded.decoded);
            }
            return QVariant(value.toString());
        default:
            break;
    }
    throw ApiError(422, QStringLiteral("The backup holds a value that cannot be restored (%1.%2).")
                            .arg(table.left(60), column.name.left(60)));
}

QJsonArray rowsOf(const QJsonObject& tables, const QString& table) {
    const QJsonValue rows = tables.value(table);
    if (rows.isUndefined())
        return {};
    if (!rows.isArray())
        throw ApiError(
            422,
            QStringLiteral("The backup is damaged: %1 is not a list of rows.").arg(table.left(60)));
    return rows.toArray();
}

QJsonObject rowAt(const QJsonArray& rows, qsizetype i, const QString& table) {
    if (!rows.at(i).isObject())
        throw ApiError(422, QStringLiteral("The backup is damaged: a row of %1 is not an object.")
                                .arg(table.left(60)));
    return rows.at(i).toObject();
}

// The columns a backup row may set: the table's, less those that hold secrets
// (never in a backup) and those the business row decides.
QList<Column> writable(const QList<Column>& columns, const QJsonObject& row) {
    QList<Column> out;
    for (const Column& c : columns) {
        if (row.contains(c.name))
            out.append(c);
    }
    return out;
}

void checkBusiness(const QJsonObject& row, const Column& column, qint64 businessId,
                   const QString& table) {
    if (column.name == QLatin1String("business_id") &&
        row.value(column.name).toInteger(-1) != businessId)
        throw ApiError(422, QStringLiteral("The backup is damaged: a row of %1 belongs to "
                                           "another business.")
                                .arg(table.left(60)));
}

qint64 insertRows(SqliteDb& db, const QString& table, const QJsonArray& rows, qint64 businessId) {
    const QList<Column> columns = columnsOf(db, table);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QJsonObject row = rowAt(rows, i, table);
        const QList<Column> set = writable(columns, row);
        if (set.isEmpty())
            continue;
        QStringList names, marks;
        QVariantList values;
        for (const Column& c : set) {
            checkBusiness(row, c, businessId, table);
            names << quoted(c.name);
            marks << QStringLiteral("?");
            values << bound(row.value(c.name), c, table);
        }
        db.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                       .arg(quoted(table), names.join(QStringLiteral(", ")),
                            marks.join(QStringLiteral(", "))),
                   values);
    }
    return rows.size();
}

// Sets every row's values back to the backup's (after triggers of other
// tables changed them on the way in); the rows' own triggers then correct
// the figures they keep.
void resetRows(SqliteDb& db, const QString& table, const QJsonArray& rows) {
    const QList<Column> columns = columnsOf(db, table);
    QList<Column> keys;
    for (const Column& c : columns) {
        if (c.primaryKey)
            keys.append(c);
    }
    if (keys.isEmpty())
        return;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QJsonObject row = rowAt(rows, i, table);
        QStringList assignments, where;
        QVariantList values, keyValues;
        for (const Column& c : writable(columns, row)) {
            if (c.primaryKey) {
                where << quoted(c.name) + QStringLiteral(" = ?");
                keyValues << bound(row.value(c.name), c, table);
            } else {
                assignments << quoted(c.name) + QStringLiteral(" = ?");
                values << bound(row.value(c.name), c, table);
            }
        }
        if (assignments.isEmpty() || where.size() != keys.size())
            continue;
        db.execute(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                       .arg(quoted(table), assignments.join(QStringLiteral(", ")),
                            where.join(QStringLiteral(" AND "))),
                   values + keyValues);
    }
}

// The schema version from which every document posts to the ledger.
int ledgerVersion() {
    return Migrations::versionWith("one ledger for the financial statements");
}

// A backup from before the ledger holds documents but no postings, and a
// chart without the heads postings need: the business gets the heads and
// its documents are posted, as the server's own upgrade did for its data.
void postOlderBackup(SqliteDb& db, qint64 businessId, const QMap<QString, QString>& conditions) {
    db.execute(
        QStringLiteral("UPDATE ledger_accounts SET system_key = ("
                       " SELECT d.system_key FROM default_ledger_accounts d"
                       " WHERE d.name = ledger_accounts.name COLLATE NOCASE"
                       " AND d.account_type = ledger_accounts.account_type)"
                       " WHERE business_id = ?1 AND system_key IS NULL AND EXISTS ("
                       " SELECT 1 FROM default_ledger_accounts d"
                       " WHERE d.name = ledger_accounts.name COLLATE NOCASE"
                       " AND d.account_type = ledger_accounts.account_type"
                       " AND NOT EXISTS (SELECT 1 FROM ledger_accounts o WHERE o.business_id = ?1"
                       " AND o.system_key = d.system_key))"),
        {businessId});
    db.execute(QStringLiteral(
                   "INSERT INTO ledger_accounts (business_id, name, account_type, account_code,"
                   " parent_group, system_key)"
                   " SELECT ?1, CASE WHEN EXISTS (SELECT 1 FROM ledger_accounts o"
                   " WHERE o.business_id = ?1 AND o.name = d.name COLLATE NOCASE)"
                   " THEN d.name || ' (' || d.account_code || ')' ELSE d.name END,"
                   " d.account_type, d.account_code, d.parent_group, d.system_key"
                   " FROM default_ledger_accounts d WHERE NOT EXISTS (SELECT 1 FROM"
                   " ledger_accounts o WHERE o.business_id = ?1 AND o.system_key = d.system_key)"
                   " ORDER BY d.account_code"),
               {businessId});
    // What each kind of document posts, as the upgrade chose them.
    const QList<std::pair<const char*, const char*>> postings{
        {"sales_invoice",
         "sales_invoices d WHERE d.deleted_at IS NULL AND d.invoice_type <> 'PROFORMA'"},
        {"credit_note", "credit_notes d WHERE 1"},
        {"purchase_bill", "purchase_bills d WHERE d.deleted_at IS NULL"},
        {"debit_note", "debit_notes d WHERE 1"},
        {"invoice_payment",
         "invoice_payments d WHERE d.deleted_at IS NULL AND NOT EXISTS (SELECT 1 FROM "
         "sales_invoices i WHERE i.id = d.invoice_id AND i.invoice_type = 'PROFORMA')"},
        {"vendor_payment",
         "vendor_payments d WHERE d.deleted_at IS NULL AND d.kind IN ('bill', 'advance')"},
        {"payment", "payments d WHERE 1"},
        {"expense", "expenses d WHERE d.deleted_at IS NULL"},
        {"party_opening", "parties d WHERE d.opening_balance_paise <> 0"},
        {"bank_opening", "bank_accounts d WHERE d.opening_paise <> 0"},
    };
    for (const auto& [source, from] : postings) {
        const QString table = QString::fromLatin1(from).section(QLatin1Char(' '), 0, 0);
        db.execute(QStringLiteral("INSERT INTO ledger_post_queue (source, source_id) "
                                  "SELECT '%1', d.id FROM %2 AND d.id IN "
                                  "(SELECT id FROM %3 WHERE %4)")
                       .arg(QLatin1String(source), QLatin1String(from), quoted(table),
                            conditions.value(table)),
                   {businessId});
    }
}

}  // namespace

BusinessRestore::Counts BusinessRestore::restore(SqliteDb& db, qint64 businessId,
                                                 const QJsonObject& backup) {
    if (backup.value(QStringLiteral("format")).toString() != kFormat)
        throw ApiError(422, QStringLiteral("This file is not a Veltrona backup."));
    const QJsonValue version = backup.value(QStringLiteral("schema_version"));
    const qint64 schema = version.isDouble() ? version.toInteger(-1) : -1;
    if (schema < 1)
        throw ApiError(422, QStringLiteral("The backup is damaged: it has no schema version."));
    if (schema > db.userVersion())
        throw ApiError(422, QStringLiteral("This backup was made by a newer server. Update the "
                                           "server before restoring it."));
    const QJsonObject business = backup.value(QStringLiteral("business")).toObject();
    if (business.value(QStringLiteral("id")).toInteger(-1) != businessId)
        throw ApiError(422, QStringLiteral("This backup belongs to another business."));
    const QJsonValue tablesValue = backup.value(QStringLiteral("tables"));
    if (!tablesValue.isObject())
        throw ApiError(422, QStringLiteral("The backup is damaged: it holds no tables."));
    const QJsonObject tables = tablesValue.toObject();
    const QJsonValue settings = backup.value(QStringLiteral("settings"));
    const QJsonObject checkedSettings =
        settings.isObject() ? BusinessSettings::validated(settings.toObject()) : QJsonObject();

    // Rows may arrive before their parents; the keys are checked at commit.
    db.exec(QStringLiteral("PRAGMA defer_foreign_keys = ON"));

    // A restore puts back the whole of the business's data, closed periods
    // included: the books lock guards edits, not this. The lock lives on the
    // business row, which a restore leaves as it is, so it stands again after.
    const QString lockedUntil =
        db.scalar(QStringLiteral("SELECT locked_until FROM businesses WHERE id = ?"), {businessId})
            .toString();
    db.execute(QStringLiteral("UPDATE businesses SET locked_until = '' WHERE id = ?"),
               {businessId});

    QMap<QString, QString> conditions;
    QStringList names;
    for (const BusinessBackup::ScopedTable& t : BusinessBackup::scopedTables(db)) {
        conditions.insert(t.name, t.condition);
        names << t.name;
    }
    const QStringList order = parentsFirst(db, names);
    const TriggerTargets targets = triggerTargets(db);
    QSet<QString> records;
    for (const QString& table : order) {
        if (targets.filled.contains(table) && holdsRecords(db, table))
            records.insert(table);
    }

    // Out: children first, while the parents that select them still stand.
    for (auto it = order.crbegin(); it != order.crend(); ++it)
        db.execute(
            QStringLiteral("DELETE FROM %1 WHERE %2").arg(quoted(*it), conditions.value(*it)),
            {businessId});

    // In: parents first. The running figures are filled by the triggers from
    // the rows coming in, so their copies in the file are not needed; tables
    // of records are the file's alone, whatever the other rows' triggers
    // would write to them.
    TriggerHold hold(db, records);
    Counts counts;
    QMap<QString, qint64> inserted;
    try {
        for (const QString& table : order) {
            const bool record = records.contains(table);
            if (targets.filled.contains(table) && !record)
                continue;
            hold.set(!record);
            inserted.insert(table, insertRows(db, table, rowsOf(tables, table), businessId));
            counts.rows += inserted.value(table);
            ++counts.tables;
        }
    } catch (const SqliteError& e) {
        // A row the schema refuses (a clash with another business's id, a
        // missing column value): the file is not a backup of this business.
        qWarning("Restore refused: %s", e.what());
        throw ApiError(422, QStringLiteral("The backup does not fit this business's data and "
                                           "was not restored."));
    }
    // Every row must belong to the business through its parents too (a line
    // of another business's invoice would otherwise slip in).
    for (auto it = inserted.cbegin(); it != inserted.cend(); ++it) {
        const qint64 mine = db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2")
                                          .arg(quoted(it.key()), conditions.value(it.key())),
                                      {businessId})
                                .toLongLong();
        if (mine != it.value())
            throw ApiError(422, QStringLiteral("The backup is damaged: a row of %1 belongs to "
                                               "another business.")
                                    .arg(it.key().left(60)));
        // ... and so must every row it points at (an invoice of this
        // business may not name another business's customer).
        const auto keys = db.query(
            QStringLiteral("SELECT \"from\", \"table\", \"to\" FROM pragma_foreign_key_list(?) "
                           "WHERE id IN (SELECT id FROM pragma_foreign_key_list(?) "
                           "GROUP BY id HAVING COUNT(*) = 1)"),
            {it.key(), it.key()});
        for (const QVariantMap& key : keys) {
            const QString parent = key.value(QStringLiteral("table")).toString();
            if (!conditions.contains(parent) && parent != QLatin1String("businesses"))
                continue;
            const QString parentCondition = parent == QLatin1String("businesses")
                                                ? QStringLiteral("\"id\" = ?")
                                                : conditions.value(parent);
            QString to = key.value(QStringLiteral("to")).toString();
            if (to.isEmpty()) {
                const auto pk = db.query(QStringLiteral("SELECT name FROM pragma_table_info(?) "
                                                        "WHERE pk > 0"),
                                         {parent});
                to = pk.size() == 1 ? pk.first().value(QStringLiteral("name")).toString()
                                    : QStringLiteral("rowid");
            }
            const QString from = quoted(key.value(QStringLiteral("from")).toString());
            const qint64 strays =
                db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE (%2) AND %3 IS NOT NULL "
                                         "AND %3 NOT IN (SELECT %4 FROM %5 WHERE %6)")
                              .arg(quoted(it.key()), conditions.value(it.key()), from, quoted(to),
                                   quoted(parent), parentCondition),
                          {businessId, businessId})
                    .toLongLong();
            if (strays > 0)
                throw ApiError(422, QStringLiteral("The backup is damaged: a row of %1 points "
                                                   "at data of another business.")
                                        .arg(it.key().left(60)));
        }
    }
    // Figures a record keeps (an account's debit and credit totals) went up
    // with its lines coming in on top of the file's: back to the file's.
    for (const QString& table : order) {
        const bool record = records.contains(table);
        if (targets.updated.contains(table) && (record || !targets.filled.contains(table))) {
            hold.set(!record);
            resetRows(db, table, rowsOf(tables, table));
        }
    }
    hold.set(false);
    if (schema < ledgerVersion())
        postOlderBackup(db, businessId, conditions);
    // The settings as they were: keys saved since the backup go too.
    db.execute(QStringLiteral("DELETE FROM business_settings WHERE business_id = ?"), {businessId});
    BusinessSettings::merge(db, businessId, checkedSettings);
    db.execute(QStringLiteral("UPDATE businesses SET locked_until = ? WHERE id = ?"),
               {lockedUntil, businessId});
    return counts;
}

}  // namespace srv
