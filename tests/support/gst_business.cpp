/*
 * Builds one business's fixture for GST tests by two routes: requests to the test server with the
 * owner's token, and direct SQL on the server's database file. The constructor must finish first,
 * since the token and business id it stores feed the later calls. Documents go through make(),
 * which files each number under a test's own name, and withNumbers() later puts those numbers into
 * expected text. Refused requests only log a warning, so a test notices them through a zero id or
 * missing data.
 */
#include "support/gst_business.h"

#include "core/database/sqlite_db.h"
#include "core/utils/gst_utils.h"

#include <QDebug>
#include <QMap>

namespace test {

// Keeps a reference to the server, which therefore has to outlive this object.
GstBusiness::GstBusiness(TestServer& s, const QString& name, const QString& email,
                         const QString& gstin, const QString& state)
    : server(s) {
    token = server.registerAndLogin(name, email, QStringLiteral("secret1"), name);
    SqliteDb db;
    db.open(server.dbPath());
    // Names may repeat, so the highest id picks the newest business of that name.
    id = db.scalar(QStringLiteral("SELECT id FROM businesses WHERE name = ? ORDER BY id DESC "
                                  "LIMIT 1"),
                   {name})
             .toLongLong();
    db.execute(QStringLiteral("UPDATE businesses SET gstin = ?, state = ? WHERE id = ?"),
               {gstin, state, id});
}

QString GstBusiness::gstin(const QString& state, const QString& pan, bool broken) {
    const QString body = state + pan + QStringLiteral("1Z");
    for (const QChar c : QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ")) {
        const QString candidate = body + c;
        // With broken false this stops at the one character that validates. With broken true it
        // stops at the first that fails: "0", or "1" when "0" happens to be right.
        if (GstUtils::isValidGstin(candidate) != broken)
            return candidate;
    }
    // Reached when no character validates, as with a malformed state or PAN.
    return {};
}

qint64 GstBusiness::party(const QString& type, const QString& name, const QString& gstin,
                          const QString& state) const {
    const HttpResult r =
        server.post(QStringLiteral("/parties.php?action=add"),
                    {{"type", type}, {"name", name}, {"gstin", gstin}, {"state", state}}, token);
    // The reply holds the new record under its type, so type serves as both request field and
    // reply key. A missing id reads as 0.
    const qint64 partyId = r.json.value(type).toObject().value("id").toInteger();
    if (r.status != 200 || partyId == 0)
        qWarning() << "adding the party" << name << "was refused:" << r.body;
    return partyId;
}

qint64 GstBusiness::product(const QString& name, const QString& hsn, const QString& unit) const {
    SqliteDb db;
    db.open(server.dbPath());
    db.execute(QStringLiteral("INSERT INTO products (business_id, name, hsn_code, unit, "
                              "stock_micro, track_stock) VALUES (?, ?, ?, ?, 0, 0)"),
               {id, name, hsn, unit});
    // SQLite keeps the last row id per connection, so it must be read from the same db that ran
    // the insert.
    return db.lastInsertRowId();
}

QJsonObject GstBusiness::line(qint64 product, const QString& qty, const QString& price,
                              const QString& rate) {
    return {{"product_id", QString::number(product)},
            {"quantity", qty},
            {"qty_display", qty},
            {"price", price},
            {"discount", "0"},
            {"gst_rate", rate}};
}

QMap<QString, qint64> GstBusiness::posting(const QString& source, const QString& number) const {
    SqliteDb db;
    db.open(server.dbPath());
    QMap<QString, qint64> out;
    // Debits count positive and credits negative within each account: a debit of 11800 and a
    // credit of 10000 paise on one account give 1800.
    for (const QVariantMap& r : db.query(
             QStringLiteral("SELECT a.system_key AS account, SUM(CASE l.entry_type WHEN 'DEBIT' "
                            "THEN l.amount_paise ELSE -l.amount_paise END) AS amount "
                            "FROM journal_entries e JOIN journal_lines l ON l.entry_id = e.id "
                            "JOIN ledger_accounts a ON a.id = l.account_id "
                            "WHERE e.business_id = ? AND e.source = ? AND e.entry_number = ? "
                            "GROUP BY a.system_key"),
             {id, source, number}))
        out.insert(r.value(QStringLiteral("account")).toString(),
                   r.value(QStringLiteral("amount")).toLongLong());
    return out;
}

qint64 GstBusiness::make(const QString& path, const QJsonObject& body, const char* key,
                         const QString& name) {
    const HttpResult r = server.post(path, body, token);
    if (r.status != 200)
        qWarning() << path << "refused:" << r.body;
    const QJsonObject made = r.json.value(QLatin1String(key)).toObject();
    // An object under key supplies its invoice_number; a plain string is itself the number, and
    // the returned id is then 0. Reusing a name replaces its earlier number.
    numbers.insert(name, made.isEmpty() ? r.json.value(QLatin1String(key)).toString()
                                        : made.value("invoice_number").toString());
    return made.value("id").toInteger();
}

qint64 GstBusiness::sell(const QString& name, qint64 customer, const QString& date, bool inter,
                         const QJsonArray& items) {
    return make(QStringLiteral("/sales.php?action=create_invoice"),
                {{"customer_id", QString::number(customer)},
                 {"date", date},
                 {"invoice_type", "TAX_INVOICE"},
                 {"payment_mode", "Credit"},
                 {"is_inter_state", inter ? "1" : "0"},
                 {"round_off", "0"},
                 {"items", items}},
                "invoice", name);
}

QJsonObject GstBusiness::get(const QString& path) const {
    const HttpResult r = server.get(path, token);
    if (r.status != 200)
        qWarning() << path << "failed:" << r.body;
    return r.json;
}

QString GstBusiness::withNumbers(QString text) const {
    // The closing quote is part of the match, so @INV-1" cannot hit the start of @INV-10".
    for (auto it = numbers.cbegin(); it != numbers.cend(); ++it)
        text.replace(QLatin1Char('@') + it.key() + QLatin1Char('"'), it.value() + QLatin1Char('"'));
    return text;
}

}  // namespace test
