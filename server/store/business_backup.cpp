/*
 * Writes one business's data as a single JSON object, in pieces, so that the table rows never have
 * to be in memory together. scopedTables derives from the schema which tables belong to a business
 * and a condition that selects its rows; write puts out the leading fields and then has writeRows
 * run one statement per table. All text goes through JsonPieces, which collects it and hands it to
 * the caller's sink. A sink that answers false ends the work, and that false comes back out of
 * write, while a SQLite failure in Statement is thrown as SqliteError.
 */
#include "store/business_backup.h"

#include "core/database/sqlite_db.h"
#include "store/accounts.h"
#include "store/books_lock.h"
#include "store/business_settings.h"

#include <sqlite3.h>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QMap>
#include <QSet>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace srv {

namespace {

// Written on their own (business, settings, members) or never part of a
// backup; running totals are derived from the documents.
const QSet<QString>& notCopied() {
    // A table not named here is copied as soon as scopedTables can tie it to a business, so a new
    // table of derived totals or credentials has to be added. A table reachable only through one
    // of these, other than businesses, is left out as well.
    static const QSet<QString> names{
        QStringLiteral("businesses"),
        QStringLiteral("business_settings"),
        QStringLiteral("memberships"),
        QStringLiteral("users"),
        QStringLiteral("tokens"),
        QStringLiteral("idempotency_records"),
        QStringLiteral("restore_jobs"),
        QStringLiteral("password_resets"),
        QStringLiteral("password_reset_requests"),
        QStringLiteral("live_counts"),
        QStringLiteral("document_counts"),
        QStringLiteral("sales_month_totals"),
        QStringLiteral("day_figures"),          // no more kept; older backups may hold it
        QStringLiteral("expense_day_figures"),  // no more kept; older backups may hold it
        QStringLiteral("unpaid_due_days"),
        QStringLiteral("sales_day_customers"),
        QStringLiteral("purchase_vendor_days"),
        QStringLiteral("purchase_product_days"),
        QStringLiteral("payment_list_totals"),
        QStringLiteral("book_moves"),
        QStringLiteral("book_day_figures"),
        QStringLiteral("stock_day_figures"),    // no more kept; older backups may hold it
        QStringLiteral("stock_month_figures"),  // no more kept; older backups may hold it
        QStringLiteral("stock_costs"),          // no more kept; older backups may hold it
        QStringLiteral("stock_move_values"),
        QStringLiteral("stock_value_days"),
        QStringLiteral("stock_chain_days"),
        QStringLiteral("stock_rework"),
    };
    return names;
}

bool isSecretColumn(const QString& column) {
    static const QSet<QString> secretWords{QStringLiteral("password"), QStringLiteral("passwd"),
                                           QStringLiteral("token"),    QStringLiteral("secret"),
                                           QStringLiteral("otp"),      QStringLiteral("hash"),
                                           QStringLiteral("salt")};
    const QString c = column.toLower();
    if (c.contains(QLatin1String("password")))
        return true;
    // Apart from "password", a word counts only as a whole part between underscores: api_token is
    // secret, but footprint is not, although it contains "otp".
    for (const QString& word : c.split(QLatin1Char('_'))) {
        if (secretWords.contains(word))
            return true;
    }
    return false;
}

// Names come from the schema, never from a request; quoted all the same.
QString quoted(const QString& name) {
    QString n = name;
    // A quote inside a name is doubled, as SQL asks: a"b becomes "a""b".
    return QLatin1Char('"') + n.replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

QStringList columnsOf(SqliteDb& db, const QString& table) {
    QStringList out;
    const auto rows =
        db.query(QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid"), {table});
    for (const QVariantMap& row : rows) out << row.value(QStringLiteral("name")).toString();
    return out;
}

QStringList primaryKeyOf(SqliteDb& db, const QString& table) {
    QStringList out;
    // The pk value is the column's place within the key, so a composite key comes back in key
    // order. A table without a declared key gives an empty list.
    const auto rows = db.query(
        QStringLiteral("SELECT name FROM pragma_table_info(?) WHERE pk > 0 ORDER BY pk"), {table});
    for (const QVariantMap& row : rows) out << row.value(QStringLiteral("name")).toString();
    return out;
}

struct ForeignKey {
    QString from;
    QString parent;
    QString to;  // empty: the parent's primary key
};

// Single-column foreign keys only.
QList<ForeignKey> foreignKeysOf(SqliteDb& db, const QString& table) {
    // A composite key is left out because the condition built from these entries compares one
    // column with one subquery.
    const auto rows = db.query(
        QStringLiteral("SELECT \"from\", \"table\", \"to\" FROM pragma_foreign_key_list(?) "
                       "WHERE id IN (SELECT id FROM pragma_foreign_key_list(?) "
                       "GROUP BY id HAVING COUNT(*) = 1) ORDER BY id"),
        {table, table});
    QList<ForeignKey> out;
    for (const QVariantMap& row : rows) {
        out.append({row.value(QStringLiteral("from")).toString(),
                    row.value(QStringLiteral("table")).toString(),
                    row.value(QStringLiteral("to")).toString()});
    }
    return out;
}

// Appends the text (UTF-8) as a quoted JSON string, escaped as Qt escapes it.
void appendJsonString(std::string& text, const char* data, size_t size) {
    static const char kHex[] = "0123456789abcdef";
    text.push_back('"');
    // Plain bytes are copied as whole runs, not one by one. For a"b the quote at index 1 appends
    // "a", writes the escaped quote and sets the run to start at 2, and the append after the loop
    // adds "b". Bytes from 0x80 up are copied untouched, so the input must already be valid UTF-8.
    size_t plain = 0;  // start of the run copied as it is
    for (size_t i = 0; i < size; ++i) {
        const auto c = static_cast<unsigned char>(data[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        text.append(data + plain, i - plain);
        plain = i + 1;
        text.push_back('\\');
        switch (c) {
            case '"':
                text.push_back('"');
                break;
            case '\\':
                text.push_back('\\');
                break;
            case '\b':
                text.push_back('b');
                break;
            case '\f':
                text.push_back('f');
                break;
            case '\n':
                text.push_back('n');
                break;
            case '\r':
                text.push_back('r');
                break;
            case '\t':
                text.push_back('t');
                break;
            default:
                text.append("u00");
                text.push_back(kHex[c >> 4]);
                text.push_back(kHex[c & 0xf]);
        }
    }
    text.append(data + plain, size - plain);
    text.push_back('"');
}

// JSON text handed over in pieces of about BusinessBackup::kPieceBytes.
class JsonPieces {
public:
    explicit JsonPieces(const BusinessBackup::Sink& out) : m_out(out) {
        // The size is checked only between rows, so the text can outgrow a piece by up to one row;
        // the extra room spares a reallocation when that row is small.
        m_text.reserve(BusinessBackup::kPieceBytes + 16 * 1024);
    }

    void raw(std::string_view text) { m_text.append(text); }
    void bytes(const QByteArray& text) { m_text.append(text.constData(), size_t(text.size())); }
    void json(const QJsonObject& object) {
        bytes(QJsonDocument(object).toJson(QJsonDocument::Compact));
    }
    void json(const QJsonArray& array) {
        bytes(QJsonDocument(array).toJson(QJsonDocument::Compact));
    }
    void integer(qint64 value) {
        // The longest value, -9223372036854775808, takes 20 characters, so the conversion cannot
        // run out of room. to_chars writes no terminating zero, hence the length taken from its
        // end pointer.
        char buf[24];
        const auto end = std::to_chars(buf, buf + sizeof(buf), value).ptr;
        m_text.append(buf, size_t(end - buf));
    }
    // As Qt writes a double: shortest exact form; no JSON number for the rest.
    void real(double value) {
        if (std::isfinite(value))
            bytes(QByteArray::number(value, 'g', QLocale::FloatingPointShortest));
        else
            raw("null");
    }
    // A quoted JSON string of UTF-8 text, escaped as Qt escapes it. Bytes
    // that are not UTF-8 become U+FFFD, as they would in a QString.
    void string(const char* data, size_t size) {
        // Pure ASCII is already valid UTF-8 and goes straight to the escaping; only other text
        // pays for the round trip through QString, which replaces invalid bytes.
        bool ascii = true;
        for (size_t i = 0; i < size && ascii; ++i)
            ascii = static_cast<unsigned char>(data[i]) < 0x80;
        if (!ascii) {
            const QByteArray utf8 = QString::fromUtf8(data, qsizetype(size)).toUtf8();
            escaped(utf8.constData(), size_t(utf8.size()));
            return;
        }
        escaped(data, size);
    }
    void string(const QString& text) {
        const QByteArray utf8 = text.toUtf8();
        escaped(utf8.constData(), size_t(utf8.size()));
    }

    // Hands over the text so far once it has grown to a piece.
    bool flushIfFull() { return m_text.size() < BusinessBackup::kPieceBytes || flush(); }
    bool flush() {
        // Once the sink has answered false, m_ok stays false and the sink is not called again. The
        // text is cleared all the same, so it cannot pile up after a failure, and every later
        // flush reports false too.
        if (m_ok && !m_text.empty())
            m_ok = m_out(m_text);
        m_text.clear();
        return m_ok;
    }

private:
    void escaped(const char* data, size_t size) { appendJsonString(m_text, data, size); }

    // Held by reference, so the sink must outlive this object.
    const BusinessBackup::Sink& m_out;
    std::string m_text;
    bool m_ok = true;
};

// A prepared statement over the connection, finalized when it goes.
class Statement {
public:
    Statement(SqliteDb& db, const QString& sql) : m_db(db.handle()) {
        const QByteArray text = sql.toUtf8();
        const int rc =
            sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &m_stmt, nullptr);
        // A constructor that throws never runs its destructor, but nothing leaks: SQLite sets the
        // statement to null when preparing fails.
        if (rc != SQLITE_OK)
            fail(rc);
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    // A copy would finalize the same statement a second time.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    sqlite3_stmt* get() const { return m_stmt; }
    // True on a row, false at the end.
    bool step() {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        // Anything but a row or the end, a busy database included, is thrown, so an error in the
        // middle of a table cannot pass for its last row.
        if (rc != SQLITE_DONE)
            fail(rc);
        return false;
    }
    [[noreturn]] void fail(int rc) const {
        // The message belongs to the latest call on the connection, so it must be read before
        // another statement runs there.
        throw SqliteError(rc, QString::fromUtf8(sqlite3_errmsg(m_db)));
    }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

// The rows of one table as a JSON array of objects, each row's keys in the
// order of `columns` (sorted, as Qt sorts an object's keys).
bool writeRows(SqliteDb& db, const BusinessBackup::ScopedTable& table, const QStringList& columns,
               qint64 businessId, JsonPieces& out) {
    out.raw("[");
    // Happens when write has held back all of a table's columns as secret. A SELECT without
    // columns would not parse, so the table is written as an empty array.
    if (columns.isEmpty()) {
        out.raw("]");
        return out.flushIfFull();
    }
    QStringList selected;
    // Escaped once per table and reused for each row; the position in this list matches the column
    // index of the statement.
    std::vector<std::string> keys;  // "\"name\":" as written before each value
    for (const QString& column : columns) {
        selected << quoted(column);
        std::string key;
        const QByteArray name = column.toUtf8();
        appendJsonString(key, name.constData(), size_t(name.size()));
        key += ':';
        keys.push_back(std::move(key));
    }
    // Sorting by the primary key gives the same rows the same order in each backup. Without a key
    // the order is whatever SQLite returns.
    const QStringList pk = primaryKeyOf(db, table.name);
    QStringList order;
    for (const QString& column : pk) order << quoted(column);
    // The three texts are filled in by one arg call, so a percent sign followed by a digit inside
    // a name or condition is not taken for another placeholder.
    QString sql =
        QStringLiteral("SELECT %1 FROM %2 WHERE %3")
            .arg(selected.join(QStringLiteral(", ")), quoted(table.name), table.condition);
    if (!order.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));

    Statement stmt(db, sql);
    sqlite3_stmt* s = stmt.get();
    // A condition from scopedTables holds exactly one placeholder however deeply it is nested, so
    // a single bind is enough.
    sqlite3_bind_int64(s, 1, businessId);
    bool first = true;
    while (stmt.step()) {
        out.raw(first ? "{" : ",{");
        first = false;
        for (int c = 0; c < int(keys.size()); ++c) {
            if (c > 0)
                out.raw(",");
            out.raw(keys[size_t(c)]);
            // SQLite types each value and not the column, so the same column may give a number in
            // one row and text in the next.
            switch (sqlite3_column_type(s, c)) {
                case SQLITE_INTEGER:
                    out.integer(sqlite3_column_int64(s, c));
                    break;
                case SQLITE_FLOAT:
                    out.real(sqlite3_column_double(s, c));
                    break;
                case SQLITE_TEXT:
                    out.string(reinterpret_cast<const char*>(sqlite3_column_text(s, c)),
                               size_t(sqlite3_column_bytes(s, c)));
                    break;
                case SQLITE_BLOB: {
                    // fromRawData does not copy: the bytes belong to SQLite and last only until
                    // the next step, so they are encoded at once. In the output nothing marks a
                    // blob, and a reader has to tell it from text by the column.
                    const QByteArray blob =
                        QByteArray::fromRawData(static_cast<const char*>(sqlite3_column_blob(s, c)),
                                                sqlite3_column_bytes(s, c));
                    const QByteArray base64 = blob.toBase64();
                    out.string(base64.constData(), size_t(base64.size()));
                    break;
                }
                default:
                    out.raw("null");
            }
        }
        out.raw("}");
        // Checked after each row, which bounds the memory used to about one piece plus one row.
        if (!out.flushIfFull())
            return false;
    }
    out.raw("]");
    return out.flushIfFull();
}

}  // namespace

QList<BusinessBackup::ScopedTable> BusinessBackup::scopedTables(SqliteDb& db) {
    QStringList tables;
    const auto rows =
        db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name"));
    for (const QVariantMap& row : rows) {
        const QString name = row.value(QStringLiteral("name")).toString();
        if (!notCopied().contains(name))
            tables << name;
    }

    // Condition selecting one business's rows, by table; the root is the business itself.
    QMap<QString, QString> condition{{QStringLiteral("businesses"), QStringLiteral("\"id\" = ?")}};
    // Repeats until a pass adds nothing, since a child can come before its parent by name. Suppose
    // invoice_items has no business_id but a key invoice_id to invoices: the first pass skips it
    // and gives invoices its condition, and the second gives invoice_items "invoice_id" IN (SELECT
    // "id" FROM "invoices" WHERE "business_id" = ?).
    bool grew = true;
    while (grew) {
        grew = false;
        for (const QString& table : tables) {
            if (condition.contains(table))
                continue;
            // The table's own business_id wins over a path through foreign keys: it is direct and
            // needs no subquery.
            if (columnsOf(db, table).contains(QStringLiteral("business_id"))) {
                condition.insert(table, QStringLiteral("\"business_id\" = ?"));
                grew = true;
                continue;
            }
            for (const ForeignKey& fk : foreignKeysOf(db, table)) {
                // The first key whose parent already has a condition decides, and the others are
                // not looked at. A row with NULL in that column is therefore not selected, even if
                // another key would lead to the business.
                if (!condition.contains(fk.parent))
                    continue;
                QString to = fk.to;
                // SQLite names no parent column when the REFERENCES clause gives only the table,
                // which means the parent's primary key. The rowid is used when that key is not
                // exactly one column.
                if (to.isEmpty()) {
                    const QStringList pk = primaryKeyOf(db, fk.parent);
                    to = pk.size() == 1 ? pk.first() : QStringLiteral("rowid");
                }
                condition.insert(table, QStringLiteral("%1 IN (SELECT %2 FROM %3 WHERE %4)")
                                            .arg(quoted(fk.from), quoted(to), quoted(fk.parent),
                                                 condition.value(fk.parent)));
                grew = true;
                break;
            }
        }
    }

    QList<ScopedTable> out;
    for (const QString& table : tables) {
        // A table that no path ties to a business is left out without an error. Going through
        // tables rather than the map also keeps the order by name and leaves out the root,
        // businesses.
        if (condition.contains(table))
            out.append({table, condition.value(table)});
    }
    return out;
}

bool BusinessBackup::write(SqliteDb& db, qint64 businessId, qint64 now, const Sink& sink) {
    QJsonArray members;
    // The users and memberships tables are not copied, so these four fields are all that the
    // backup tells about a member.
    const auto memberRows = db.query(
        QStringLiteral("SELECT u.id, u.name, u.email, m.role FROM memberships m "
                       "JOIN users u ON u.id = m.user_id WHERE m.business_id = ? ORDER BY u.id"),
        {businessId});
    for (const QVariantMap& row : memberRows) {
        members.append(
            QJsonObject{{QStringLiteral("user_id"), row.value(QStringLiteral("id")).toLongLong()},
                        {QStringLiteral("name"), row.value(QStringLiteral("name")).toString()},
                        {QStringLiteral("email"), row.value(QStringLiteral("email")).toString()},
                        {QStringLiteral("role"), row.value(QStringLiteral("role")).toString()}});
    }

    // From here the object is put together by hand: the literals carry the commas and braces, and
    // the keys stand in alphabetical order as Qt would write them. A new key belongs at its sorted
    // place.
    JsonPieces out(sink);
    out.raw("{\"business\":");
    out.json(Accounts::businessJson(db, businessId));
    out.raw(",\"created_at\":");
    // The time is taken as seconds since the epoch and written in UTC: 0 would give
    // 1970-01-01T00:00:00Z.
    out.string(QDateTime::fromSecsSinceEpoch(now, Qt::UTC).toString(Qt::ISODate));
    // The books lock travels with the books: a restore never opens them.
    out.raw(",\"format\":\"veltrona-backup\",\"locked_until\":");
    out.string(BooksLock::lockedUntil(db, businessId));
    out.raw(",\"members\":");
    out.json(members);
    out.raw(",\"schema_version\":");
    out.integer(db.userVersion());
    out.raw(",\"settings\":");
    out.json(BusinessSettings::effective(db, businessId));
    out.raw(",\"tables\":{");
    bool first = true;
    // Each table is read by a statement of its own, so the tables are sure to agree with each
    // other only if the caller holds a transaction around the call.
    for (const ScopedTable& table : scopedTables(db)) {
        QStringList columns;
        for (const QString& column : columnsOf(db, table.name)) {
            // A secret column is dropped before the SELECT is built, so its values are never read,
            // and its key does not appear in the rows.
            if (!isSecretColumn(column))
                columns << column;
        }
        columns.sort();
        if (!first)
            out.raw(",");
        first = false;
        out.string(table.name);
        out.raw(":");
        // A false here leaves the JSON unfinished, with earlier pieces already handed over, so the
        // caller has to discard what it received.
        if (!writeRows(db, table, columns, businessId, out))
            return false;
    }
    out.raw("}}");
    // Hands over the rest, which may be less than a piece. Its result also covers the earlier
    // flushes, as a failure is remembered.
    return out.flush();
}

}  // namespace srv
