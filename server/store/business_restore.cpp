#include "store/business_restore.h"

#include "base/reply.h"
#include "base/request_values.h"
#include "core/database/sqlite_db.h"
#include "store/backup_file.h"
#include "store/backup_references.h"
#include "store/business_backup.h"
#include "store/business_settings.h"
#include "store/migrations.h"
#include "store/older_backups.h"
#include "store/restored_values.h"
#include "store/running/running_figures.h"

#include <sqlite3.h>

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <optional>
#include <stdexcept>
#include <utility>

namespace srv {

namespace {

const QString kFormat = QStringLiteral("veltrona-backup");

// The audit log is this server's record of what happened to the business,
// the restore among it: a backup's copy of it is history of another time,
// never put over the live one.
const QSet<QString> kNeverRestored{QStringLiteral("audit_log"), QStringLiteral("audit_log_counts")};

QString quoted(const QString& name) {
    QString n = name;
    return QLatin1Char('"') + n.replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

struct Column {
    QString name;
    QString type;  // declared type, upper case
    bool primaryKey = false;
    bool notNull = false;
};

QList<Column> columnsOf(SqliteDb& db, const QString& table) {
    QList<Column> out;
    const auto rows = db.query(
        QStringLiteral("SELECT name, type, pk, \"notnull\" FROM pragma_table_info(?) ORDER BY cid"),
        {table});
    for (const QVariantMap& row : rows) {
        out.append({row.value(QStringLiteral("name")).toString(),
                    row.value(QStringLiteral("type")).toString().toUpper(),
                    row.value(QStringLiteral("pk")).toInt() > 0,
                    row.value(QStringLiteral("notnull")).toInt() > 0});
    }
    return out;
}

// The tables the triggers add rows to (running figures, search copies,
// queues, and the records below). Triggers on the business row itself are
// left out: a restore never writes it.
QSet<QString> filledByTriggers(SqliteDb& db) {
    static const QRegularExpression insertInto(
        QStringLiteral(R"(\bINSERT\s+(?:OR\s+\w+\s+)?INTO\s+"?(\w+))"),
        QRegularExpression::CaseInsensitiveOption);
    QSet<QString> out;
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
            out.insert(it.next().captured(1));
    }
    return out;
}

// A table the triggers add rows to is either a running figure, keyed by what
// it sums (a day, a month, a party) or by nothing at all (search copies,
// queues), or a table of records with an id of their own that people write
// too: the chart of accounts gains an expense category's account on first
// use, the journal holds each document's posting next to the vouchers typed
// by hand. Records come from the file like any other row; figures are rebuilt
// from the documents (store/running). An id of its own is one INTEGER primary
// key that points at no other row (a figure kept per business is keyed by the
// business's id).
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

// The triggers, as the database holds them, taken out while the file's rows
// go in (they would post each document a second time next to its posting
// from the file, and move every figure row by row) and put back exactly as
// they were. DDL is transactional: a failure's rollback puts them back too.
class TriggersOff {
public:
    explicit TriggersOff(SqliteDb& db) : m_db(db) {
        for (const QVariantMap& row : db.query(QStringLiteral(
                 "SELECT name, sql FROM sqlite_master WHERE type = 'trigger' AND sql IS NOT NULL "
                 "ORDER BY rowid"))) {
            m_sql << row.value(QStringLiteral("sql")).toString();
            db.exec(QStringLiteral("DROP TRIGGER %1")
                        .arg(quoted(row.value(QStringLiteral("name")).toString())));
        }
    }
    void restore() {
        for (const QString& sql : std::as_const(m_sql)) m_db.exec(sql);
        m_sql.clear();
    }

private:
    SqliteDb& m_db;
    QStringList m_sql;
};

// Statements kept for the rows of a restore, by their text: the rows of a
// table mostly set the same columns, and preparing a statement that fires a
// table's triggers costs far more than running it.
class Statements {
public:
    explicit Statements(SqliteDb& db) : m_db(db) {}
    ~Statements() {
        for (sqlite3_stmt* s : std::as_const(m_cache)) sqlite3_finalize(s);
    }
    Statements(const Statements&) = delete;
    Statements& operator=(const Statements&) = delete;

    sqlite3_stmt* get(const QString& sql) {
        if (sqlite3_stmt* s = m_cache.value(sql)) {
            sqlite3_reset(s);
            sqlite3_clear_bindings(s);
            return s;
        }
        sqlite3_stmt* s = nullptr;
        const QByteArray text = sql.toUtf8();
        const int rc =
            sqlite3_prepare_v2(m_db.handle(), text.constData(), int(text.size()), &s, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(s);
            fail(rc);
        }
        m_cache.insert(sql, s);
        return s;
    }
    void run(sqlite3_stmt* s) {
        const int rc = sqlite3_step(s);
        if (rc != SQLITE_DONE)
            fail(rc);
    }

private:
    [[noreturn]] void fail(int rc) const {
        throw SqliteError(rc, QString::fromUtf8(sqlite3_errmsg(m_db.handle())));
    }
    SqliteDb& m_db;
    QHash<QString, sqlite3_stmt*> m_cache;
};

// A value of the file bound as the column stores it: money and ids as
// whole numbers, blobs from their Base64.
void bind(sqlite3_stmt* s, int index, const QJsonValue& value, const Column& column,
          const QString& table) {
    switch (value.type()) {
        case QJsonValue::Null:
        case QJsonValue::Undefined:
            sqlite3_bind_null(s, index);
            return;
        case QJsonValue::Bool:
            sqlite3_bind_int64(s, index, value.toBool() ? 1 : 0);
            return;
        case QJsonValue::Double: {
            const double d = value.toDouble();
            const qint64 whole = value.toInteger();
            if (double(whole) == d && !column.type.contains(QLatin1String("REAL")))
                sqlite3_bind_int64(s, index, whole);
            else
                sqlite3_bind_double(s, index, d);
            return;
        }
        case QJsonValue::String:
            if (column.type.contains(QLatin1String("BLOB"))) {
                auto decoded = QByteArray::fromBase64Encoding(
                    value.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
                if (!decoded)
                    break;
                sqlite3_bind_blob64(s, index, decoded.decoded.constData(),
                                    sqlite3_uint64(decoded.decoded.size()), SQLITE_TRANSIENT);
                return;
            } else {
                const QByteArray text = value.toString().toUtf8();
                sqlite3_bind_text64(s, index, text.constData(), sqlite3_uint64(text.size()),
                                    SQLITE_TRANSIENT, SQLITE_UTF8);
                return;
            }
        default:
            break;
    }
    throw ApiError(422, QStringLiteral("The backup holds a value that cannot be restored (%1.%2).")
                            .arg(table.left(60), column.name.left(60)));
}

void checkBusiness(const QJsonObject& row, const Column& column, qint64 businessId,
                   const QString& table) {
    if (column.name == QLatin1String("business_id") &&
        row.value(column.name).toInteger(-1) != businessId)
        throw ApiError(422, QStringLiteral("The backup is damaged: a row of %1 belongs to "
                                           "another business.")
                                .arg(table.left(60)));
}

// Counts the rows written, tells how far the restore got every few hundred
// and stops it when asked.
class Ticker {
public:
    Ticker(const BusinessRestore::Progress& progress, qint64 total)
        : m_progress(progress), m_total(total) {
        report();
    }
    void tick() {
        if ((++m_done & 511) == 0)
            report();
    }
    void report() {
        if (m_progress.stopRequested && m_progress.stopRequested())
            throw BusinessRestore::Stopped();
        if (m_progress.report)
            m_progress.report(std::min(m_done, m_total), m_total);
    }

private:
    const BusinessRestore::Progress& m_progress;
    qint64 m_total;
    qint64 m_done = 0;
};

// What a restore does with each column of a table's rows.
struct ColumnRole {
    Column column;
    enum { AsIs, OwnId, Business, Refers, VoucherNumber } role = AsIs;
    BackupReferences::Reference reference;
};

// A voucher's number (store/voucher_numbers.h) was its row's id before it
// was kept with the row: a backup from then numbers the row by its id there.
const QString kVoucherNumber = QStringLiteral("voucher_no");

QList<ColumnRole> rolesOf(SqliteDb& db, const QString& table, const BackupReferences& refs) {
    QList<ColumnRole> out;
    const QList<BackupReferences::Reference> references = refs.of(table);
    for (const Column& c : columnsOf(db, table)) {
        ColumnRole r{c};
        if (c.name == refs.ownId(table))
            r.role = ColumnRole::OwnId;
        else if (c.name == QLatin1String("business_id"))
            r.role = ColumnRole::Business;
        else if (c.name == kVoucherNumber && !refs.ownId(table).isEmpty())
            r.role = ColumnRole::VoucherNumber;
        for (const BackupReferences::Reference& ref : references) {
            if (ref.column == c.name) {
                r.role = ColumnRole::Refers;
                r.reference = ref;
            }
        }
        out.append(r);
    }
    return out;
}

[[noreturn]] void unreadable(const QString& table, const QString& column) {
    throw ApiError(422, QStringLiteral("The backup holds a value that cannot be restored (%1.%2).")
                            .arg(table.left(60), column.left(60)));
}

// The id a reference of a backup's row takes here: that of the row of the
// backup it names. A row the backup does not hold: refused when the schema
// says it must be there, else none (NULL, or 0 where the column needs a
// value), as nothing a backup holds may name another business's row.
std::optional<qint64> mapped(const ColumnRole& role, const QJsonObject& row, const IdMap& ids,
                             const QString& table) {
    const QJsonValue value = row.value(role.column.name);
    if (value.isNull() || value.isUndefined())
        return std::nullopt;
    if (!value.isDouble() || double(value.toInteger()) != value.toDouble())
        unreadable(table, role.column.name);
    const qint64 old = value.toInteger();
    const BackupReferences::Reference& r = role.reference;
    const QString kind = r.kindColumn.isEmpty() ? QString() : row.value(r.kindColumn).toString();
    // A kind no list knows may name a row: refused rather than lost.
    if (old != 0 && !r.knows(kind))
        throw ApiError(422, QStringLiteral("The backup holds a row of %1 of a kind this server "
                                           "does not know (%2).")
                                .arg(table.left(60), kind.left(60)));
    const QString target = r.kindColumn.isEmpty() ? r.target : r.kinds.value(kind);
    if (const qint64 id = old == 0 || target.isEmpty() ? 0 : ids.find(target, old))
        return id;
    // A key that must name a row (0 included, where the column needs one).
    if (r.declared && (old != 0 || role.column.notNull))
        throw ApiError(422, QStringLiteral("The backup is damaged: a row of %1 names a row of %2 "
                                           "that it does not hold.")
                                .arg(table.left(60), target.left(60)));
    return role.column.notNull ? std::optional<qint64>(0) : std::nullopt;
}

// A row the schema refuses as it goes in, in the words of every other
// refusal: its table, its place and id, and the column SQLite names (NOT
// NULL, UNIQUE: "table.column"; CHECK: its expression). Rules of
// RestoredValues keep these from happening; this names what they miss.
[[noreturn]] void refusedBySchema(const SqliteError& e, const QString& table,
                                  const QList<ColumnRole>& roles, qint64 rowNumber,
                                  const QJsonValue& rowId) {
    if ((e.code() & 0xff) != SQLITE_CONSTRAINT)
        throw;
    qWarning("Restore refused: %s", e.what());
    const QString words = QString::fromUtf8(e.what());
    const qsizetype named = words.indexOf(QLatin1String("failed: "));
    QStringList columns;
    for (const ColumnRole& r : roles) {
        if (r.role == ColumnRole::Business || named < 0)
            continue;
        const QRegularExpression word(
            QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(r.column.name)));
        if (word.match(words, named).hasMatch())
            columns << r.column.name;
    }
    QString why = QStringLiteral("does not fit this business's data");
    switch (e.code()) {
        case SQLITE_CONSTRAINT_NOTNULL:
            why = QStringLiteral("must have a value");
            break;
        case SQLITE_CONSTRAINT_UNIQUE:
        case SQLITE_CONSTRAINT_PRIMARYKEY:
            why = columns.size() > 1 ? QStringLiteral("are the same as another row's")
                                     : QStringLiteral("is the same as another row's");
            break;
        case SQLITE_CONSTRAINT_CHECK:
            why = QStringLiteral("is not a value it may hold");
            break;
        default:
            break;
    }
    RestoredValues::refuse(table, columns.join(QStringLiteral(" and ")), rowNumber, rowId, why);
}

// The file's rows of one table, each under a new id (base + 1, base + 2, …
// in the file's order) with its references given the new ids of the rows
// they name; the new ids are noted in `ids` when other tables point here.
qint64 insertRows(SqliteDb& db, Statements& statements, const QString& table, BackupFile& backup,
                  qint64 businessId, Ticker& ticker, const BackupReferences& refs,
                  const RestoredValues& values, IdMap& ids, qint64 base, bool noteIds) {
    const QList<ColumnRole> roles = rolesOf(db, table, refs);
    if (noteIds)
        ids.reserve(table, backup.rowCount(table));
    qint64 inserted = 0;
    backup.forEachRow(table, [&](const QJsonObject& row) {
        ticker.tick();
        QList<const ColumnRole*> set;
        for (const ColumnRole& r : roles) {
            if (row.contains(r.column.name) || r.role == ColumnRole::OwnId ||
                r.role == ColumnRole::VoucherNumber)
                set.append(&r);
        }
        QStringList names, marks;
        for (const ColumnRole* r : std::as_const(set)) {
            checkBusiness(row, r->column, businessId, table);
            names << quoted(r->column.name);
            marks << QStringLiteral("?");
        }
        sqlite3_stmt* s = statements.get(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                             .arg(quoted(table), names.join(QStringLiteral(", ")),
                                                  marks.join(QStringLiteral(", "))));
        for (int i = 0; i < set.size(); ++i) {
            const ColumnRole& r = *set.at(i);
            if (r.role == ColumnRole::OwnId) {
                const QJsonValue old = row.value(r.column.name);
                if (!old.isDouble() || double(old.toInteger()) != old.toDouble())
                    throw ApiError(422, QStringLiteral("The backup is damaged: a row of %1 has "
                                                       "no id.")
                                            .arg(table.left(60)));
                const qint64 id = base + inserted + 1;
                if (noteIds)
                    ids.add(table, old.toInteger(), id);
                sqlite3_bind_int64(s, i + 1, id);
            } else if (r.role == ColumnRole::VoucherNumber && !row.contains(r.column.name)) {
                bind(s, i + 1, row.value(refs.ownId(table)), r.column, table);
            } else if (r.role == ColumnRole::Refers) {
                if (const std::optional<qint64> id = mapped(r, row, ids, table))
                    sqlite3_bind_int64(s, i + 1, *id);
                else
                    sqlite3_bind_null(s, i + 1);
            } else {
                const QJsonValue value = row.value(r.column.name);
                values.check(table, r.column.name, value, inserted + 1,
                             row.value(refs.ownId(table)));
                bind(s, i + 1, value, r.column, table);
            }
        }
        try {
            statements.run(s);
        } catch (const SqliteError& e) {
            refusedBySchema(e, table, roles, inserted + 1, row.value(refs.ownId(table)));
        }
        ++inserted;
    });
    if (noteIds && !ids.seal(table))
        throw ApiError(422, QStringLiteral("The backup is damaged: two rows of %1 have the same "
                                           "id.")
                                .arg(table.left(60)));
    return inserted;
}

// The areas of running figures a restore rebuilds: every one. The documents
// are posted afresh (their entries are numbered from their ids, which are
// new); the vouchers typed by hand stay as the file has them. A backup from
// before the ledger has no chart to post to yet: its documents are posted
// once the chart has its heads (postOlderBackup).
QStringList rebuiltAreas(bool withPostings) {
    QStringList out;
    for (const RunningArea& area : RunningFigures::areas()) {
        if (!area.rebuild.trimmed().isEmpty() &&
            (withPostings || area.name != QLatin1String("ledger postings")))
            out << area.name;
    }
    return out;
}

// Rows the rebuild added to a table that numbers a new row after its
// largest (no AUTOINCREMENT) take the lowest ids once the rows above are
// gone (a document's entries posted afresh), below the ids set aside, where
// the server's other rows are: they move above the table's largest, and
// every column that names them follows. Run with the triggers out.
void liftBelow(SqliteDb& db, const QHash<QString, qint64>& bases) {
    for (auto it = bases.cbegin(); it != bases.cend(); ++it) {
        const QString& table = it.key();
        if (db.scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = "
                                     "? AND sql LIKE '%AUTOINCREMENT%'"),
                      {table})
                .isValid())
            continue;
        const QList<QVariantMap> low =
            db.query(QStringLiteral(
                         "SELECT MIN(rowid) AS first, MAX(rowid) AS last FROM %1 WHERE rowid <= ?")
                         .arg(quoted(table)),
                     {it.value()});
        if (low.first().value(QStringLiteral("first")).isNull())
            continue;
        const qint64 first = low.first().value(QStringLiteral("first")).toLongLong();
        const qint64 last = low.first().value(QStringLiteral("last")).toLongLong();
        const qint64 offset =
            std::max(it.value(),
                     db.scalar(QStringLiteral("SELECT MAX(rowid) FROM %1").arg(quoted(table)))
                         .toLongLong()) +
            1 - first;
        db.execute(QStringLiteral("UPDATE %1 SET rowid = rowid + ? WHERE rowid BETWEEN ? AND ?")
                       .arg(quoted(table)),
                   {offset, first, last});
        for (const QVariantMap& row : db.query(
                 QStringLiteral("SELECT m.name AS child, k.\"from\" AS col FROM sqlite_master m, "
                                "pragma_foreign_key_list(m.name) k WHERE m.type = 'table' AND "
                                "k.\"table\" = ?"),
                 {table})) {
            db.execute(QStringLiteral("UPDATE %1 SET %2 = %2 + ? WHERE %2 BETWEEN ? AND ?")
                           .arg(quoted(row.value(QStringLiteral("child")).toString()),
                                quoted(row.value(QStringLiteral("col")).toString())),
                       {offset, first, last});
        }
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

void BusinessRestore::check(SqliteDb& db, qint64 businessId, const BackupFile& backup) {
    const QJsonObject& header = backup.header();
    if (header.value(QStringLiteral("format")).toString() != kFormat)
        throw ApiError(422, QStringLiteral("This file is not a Veltrona backup."));
    const QJsonValue version = header.value(QStringLiteral("schema_version"));
    const qint64 schema = version.isDouble() ? version.toInteger(-1) : -1;
    if (schema < 1)
        throw ApiError(422, QStringLiteral("The backup is damaged: it has no schema version."));
    if (schema > db.userVersion())
        throw ApiError(422, QStringLiteral("This backup was made by a newer server. Update the "
                                           "server before restoring it."));
    const QJsonObject business = header.value(QStringLiteral("business")).toObject();
    if (business.value(QStringLiteral("id")).toInteger(-1) != businessId)
        throw ApiError(422, QStringLiteral("This backup belongs to another business."));
    if (!backup.hasTables())
        throw ApiError(422, QStringLiteral("The backup is damaged: it holds no tables."));
}

QJsonObject BusinessRestore::settingsOf(const BackupFile& backup) {
    const QJsonValue settings = backup.header().value(QStringLiteral("settings"));
    return settings.isObject() ? BusinessSettings::validated(settings.toObject()) : QJsonObject();
}

QString BusinessRestore::lockOf(const BackupFile& backup) {
    const QJsonValue value = backup.header().value(QStringLiteral("locked_until"));
    if (value.isUndefined() || value.isNull())
        return {};
    const QString text = value.toString();
    if (!value.isString() || (!text.isEmpty() && !RequestValues::isDate(text)))
        throw ApiError(422, QStringLiteral("The backup is damaged: its books lock is not a "
                                           "date."));
    return text;
}

QStringList BusinessRestore::tablesRead(SqliteDb& db) {
    // Tables of figures are left to the rebuild, whatever the file holds of them.
    const QSet<QString> filled = filledByTriggers(db);
    QStringList names;
    for (const BusinessBackup::ScopedTable& t : BusinessBackup::scopedTables(db)) {
        if (!kNeverRestored.contains(t.name) &&
            (!filled.contains(t.name) || holdsRecords(db, t.name)))
            names << t.name;
    }
    const BackupReferences refs(db);
    const QStringList unknown = refs.unknownColumns(names);
    if (!unknown.isEmpty())
        throw std::logic_error("a restore does not know what these columns name: " +
                               unknown.join(QStringLiteral(", ")).toStdString());
    const QStringList unruled = RestoredValues(db, refs).unknownColumns(names);
    if (!unruled.isEmpty())
        throw std::logic_error(
            "a restore does not know what these columns take "
            "(store/restored_values.cpp): " +
            unruled.join(QStringLiteral(", ")).toStdString());
    return refs.loadOrder(names);
}

QHash<QString, qint64> BusinessRestore::newIds(SqliteDb& db, const BackupFile& backup) {
    const BackupReferences refs(db);
    QHash<QString, qint64> out;
    for (const QString& table : tablesRead(db)) {
        if (!refs.ownId(table).isEmpty())
            out.insert(table, std::max<qint64>(0, backup.rowCount(table)));
    }
    return out;
}

namespace {

BusinessRestore::Counts restoreAll(SqliteDb& db, qint64 businessId, BackupFile& backup,
                                   const QHash<QString, qint64>& bases,
                                   const BusinessRestore::Progress& progress) {
    BusinessRestore::check(db, businessId, backup);
    const QJsonValue version = backup.header().value(QStringLiteral("schema_version"));
    const qint64 schema = version.toInteger(-1);
    const QJsonObject checkedSettings = BusinessRestore::settingsOf(backup);
    BusinessRestore::lockOf(backup);  // refused here, before any row is read, when damaged

    // Rows may arrive before their parents; the keys are checked at commit.
    db.exec(QStringLiteral("PRAGMA defer_foreign_keys = ON"));

    // A restore puts back the whole of the business's data, closed periods
    // included: the books lock guards edits, not this. The lock lives on the
    // business row, which a restore leaves as it is, so it stands again after;
    // the switch's end then takes the backup's when it is later
    // (RestoreJobs::commit).
    const QString lockedUntil =
        db.scalar(QStringLiteral("SELECT locked_until FROM businesses WHERE id = ?"), {businessId})
            .toString();
    db.execute(QStringLiteral("UPDATE businesses SET locked_until = '' WHERE id = ?"),
               {businessId});

    QMap<QString, QString> conditions;
    QStringList order;
    for (const BusinessBackup::ScopedTable& t : BusinessBackup::scopedTables(db)) {
        if (kNeverRestored.contains(t.name))
            continue;
        conditions.insert(t.name, t.condition);
        order << t.name;
    }
    const BackupReferences refs(db);
    const RestoredValues values(db, refs);
    order = refs.loadOrder(order);
    const QStringList copied = BusinessRestore::tablesRead(db);
    qint64 total = 0;
    for (const QString& table : copied) total += std::max<qint64>(0, backup.rowCount(table));
    // The tables other rows point at keep their old ids → new ones.
    QSet<QString> pointedAt;
    for (const QString& table : copied) {
        for (const BackupReferences::Reference& r : refs.of(table)) {
            pointedAt.insert(r.target);
            for (const QString& t : r.kinds) pointedAt.insert(t);
        }
    }
    IdMap ids;
    // The running figures are rebuilt from the documents once they are in:
    // each area counts as much as a tenth of the rows, shared out.
    const QStringList areas = rebuiltAreas(schema >= ledgerVersion());
    const qint64 perArea = std::max<qint64>(1, total / 10 / std::max<qsizetype>(1, areas.size()));
    Ticker ticker(progress, total + perArea * areas.size());

    TriggersOff triggers(db);
    OlderBackups::NumbersUnchecked numbers(db, int(schema));
    // Out: children first, while the parents that select them still stand.
    for (auto it = order.crbegin(); it != order.crend(); ++it)
        db.execute(
            QStringLiteral("DELETE FROM %1 WHERE %2").arg(quoted(*it), conditions.value(*it)),
            {businessId});

    // In: the file's rows of every table of records; tables of figures are
    // left to the rebuild, whatever the file holds of them.
    BusinessRestore::Counts counts;
    try {
        Statements statements(db);
        for (const QString& table : std::as_const(copied)) {
            if (!refs.ownId(table).isEmpty() && !bases.contains(table))
                throw std::logic_error("no ids were set aside for " + table.toStdString());
            const qint64 n = insertRows(db, statements, table, backup, businessId, ticker, refs,
                                        values, ids, bases.value(table), pointedAt.contains(table));
            counts.byTable.insert(table, n);
            counts.rows += n;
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
    for (auto it = counts.byTable.cbegin(); it != counts.byTable.cend(); ++it) {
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
    numbers.done(businessId);
    OlderBackups::derive(db, businessId, int(schema));
    // The documents posted first; the entries they make may take ids below
    // those set aside, and are lifted above them before the figures that sum
    // the journal are rebuilt. A backup from before the ledger is posted by
    // the ledger's triggers; a later one is posted whole with none in.
    const bool postedWhole = schema >= ledgerVersion();
    if (postedWhole) {
        RunningFigures::rebuild(db, businessId, {QStringLiteral("ledger postings")});
    } else {
        triggers.restore();
        postOlderBackup(db, businessId, conditions);
    }
    {
        TriggersOff lifting(db);
        liftBelow(db, bases);
        lifting.restore();
    }
    // With the triggers out, each area gets its own just before its rebuild,
    // as at a start that rebuilds every area: a rebuild keeps the figures of
    // the areas before it, and none that a later rebuild makes whole again.
    for (const RunningArea& area : RunningFigures::areas()) {
        if (!areas.contains(area.name))
            continue;
        if (postedWhole) {
            for (const RunningFigures::Trigger& t : RunningFigures::triggersOf(area))
                db.exec(t.sql);
        }
        if (area.name != QLatin1String("ledger postings"))
            RunningFigures::rebuild(db, businessId, {area.name});
        for (qint64 i = 0; i < perArea; ++i) ticker.tick();
    }
    if (postedWhole) {
        // Every trigger back as it was, in its order.
        TriggersOff made(db);
        triggers.restore();
    }
    ticker.report();
    // The settings as they were: keys saved since the backup go too.
    db.execute(QStringLiteral("DELETE FROM business_settings WHERE business_id = ?"), {businessId});
    BusinessSettings::merge(db, businessId, checkedSettings);
    db.execute(QStringLiteral("UPDATE businesses SET locked_until = ? WHERE id = ?"),
               {lockedUntil, businessId});
    return counts;
}

}  // namespace

BusinessRestore::Counts BusinessRestore::restore(SqliteDb& db, qint64 businessId,
                                                 BackupFile& backup,
                                                 const QHash<QString, qint64>& bases,
                                                 const Progress& progress) {
    try {
        return restoreAll(db, businessId, backup, bases, progress);
    } catch (const SqliteError& e) {
        // Figures of the backup the books refuse once its documents are
        // posted (an entry of no amount): refused as a row that does not fit.
        const int primary = e.code() & 0xff;
        if (primary != SQLITE_CONSTRAINT && primary != SQLITE_MISMATCH)
            throw;
        qWarning("Restore refused: %s", e.what());
        throw ApiError(422, QStringLiteral("The backup does not fit this business's data and "
                                           "was not restored."));
    }
}

AuditEvent BusinessRestore::auditEvent(const BackupFile& backup, const Counts& counts) {
    const QLocale english(QLocale::English, QLocale::India);
    const auto many = [&](const char* table, const char* one, const char* more) {
        const qint64 n = counts.byTable.value(QLatin1String(table));
        return english.toString(n) + QLatin1Char(' ') + QLatin1String(n == 1 ? one : more);
    };
    const QDateTime made = QDateTime::fromString(
        backup.header().value(QStringLiteral("created_at")).toString(), Qt::ISODate);
    QString description = made.isValid()
                              ? QStringLiteral("Backup of %1 restored")
                                    .arg(made.toUTC().date().toString(QStringLiteral("dd-MM-yyyy")))
                              : QStringLiteral("Backup restored");
    description +=
        QStringLiteral(": %1, %2, %3 (%4 in %5)")
            .arg(many("sales_invoices", "invoice", "invoices"), many("parties", "party", "parties"),
                 many("products", "product", "products"),
                 english.toString(counts.rows) + QLatin1String(counts.rows == 1 ? " row" : " rows"),
                 english.toString(counts.tables) +
                     QLatin1String(counts.tables == 1 ? " table" : " tables"));
    return {QStringLiteral("restore"), QStringLiteral("backup"), std::nullopt,
            description.left(300)};
}

}  // namespace srv
