/*
 * Gives test classes a base that signs shops up over HTTP, seeds products and memberships straight
 * into the server's database, and wraps the sales requests. A test usually opens a shop, adds
 * products, builds a body with one of the static builders, posts it with the shop's token, then
 * reads the effect back through a list, a detail or the database. The builders touch no server and
 * check nothing, so a test may alter a body or pass malformed text before sending it. The helpers
 * assert nothing either: a failed step shows up as a zero id, an empty object or a negative marker
 * value, which the test has to compare.
 */
#pragma once

// What the /sales.php tests share: a server of their own, a business per
// test with its owner and a customer, products seeded in the database, the
// bodies the forms write and the calls they make.

#include "core/database/sqlite_db.h"
#include "core/utils/invoice_math.h"
#include "support/test_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QtTest>

namespace sales_fixture {

using test::HttpResult;
using test::TestServer;

inline const QString kCreate = QStringLiteral("/sales.php?action=create_invoice");
inline const QString kPay = QStringLiteral("/sales.php?action=record_payment");

// Text without a decimal point gets ".0" added, so "118" becomes "118.0" while "118.5" stays as it
// is, matching the style of the amounts in the bodies below.
inline QString decimalText(const Money& m) {
    QString t = m.toString();
    return t.contains(QLatin1Char('.')) ? t : t + QStringLiteral(".0");
}

// The result is in rupees, taken to two decimals, and not a count of paise: 12.344 gives 12.34.
inline double paise(const Money& m) {
    return m.round(2).toDouble();
}

// A key that is missing, or holds text instead of a JSON number, gives -12345, so it can't pass
// for an expected 0.
inline double num(const QJsonObject& o, const char* key) {
    return o.value(QLatin1String(key)).toDouble(-12345);
}

// Gives an empty object when the key is absent; num() on that then gives its -12345.
inline QJsonObject obj(const HttpResult& r, const char* key) {
    return r.json.value(QLatin1String(key)).toObject();
}

// Without a "data" array the result is empty, so a loop over a failed answer simply runs no
// rounds.
inline QJsonArray rows(const HttpResult& r) {
    return r.json.value(QStringLiteral("data")).toArray();
}

// A business of its own for one test: owner token, id, a customer.
struct Shop {
    QString token;
    qint64 businessId = 0;
    // Stays 0 when the answer to adding the customer carries no id.
    qint64 customerId = 0;
};

// One object serves all the test functions of a derived class, so rows written by one test are
// still there for the next; a shop per test keeps counts and balances apart.
class SalesFixture : public QObject {
protected:
    // The shop most tests write to, with its product "Widget" (stock 1000).
    void openMainShop() {
        // Has to run before detail() is called without a token, and before m_widget is used.
        m_shop = newShop(QStringLiteral("main"));
        m_widget = addProduct(m_shop, QStringLiteral("Widget"), 1000);
    }

    // The tag makes the user, the email and the business name, so each shop needs a tag of its
    // own.
    Shop newShop(const QString& tag) {
        Shop shop;
        const QString business = tag + QStringLiteral(" Business");
        shop.token = m_server.registerAndLogin(tag, tag + QStringLiteral("@example.in"),
                                               QStringLiteral("secret1"), business);
        // Signing up hands back only a token, so the id is looked up by the business name; the
        // newest row wins if the name occurs twice.
        withDb([&](SqliteDb& db) {
            shop.businessId =
                db.scalar(QStringLiteral("SELECT id FROM businesses WHERE name = ? ORDER BY id "
                                         "DESC LIMIT 1"),
                          {business})
                    .toLongLong();
        });
        const HttpResult added =
            m_server.post(QStringLiteral("/parties.php?action=add"),
                          {{QStringLiteral("type"), QStringLiteral("customer")},
                           {QStringLiteral("name"), QStringLiteral("Asha Traders")},
                           {QStringLiteral("phone"), QStringLiteral("9876543210")},
                           {QStringLiteral("gstin"), QStringLiteral("27AAPFU0939F1ZV")}},
                          shop.token);
        shop.customerId =
            added.json.value(QStringLiteral("customer")).toObject().value("id").toInteger();
        return shop;
    }

    // A signed-in member of the shop's business with the given role.
    QString member(const Shop& shop, const QString& tag, const QString& role) {
        const QString email = tag + QStringLiteral("@example.in");
        // This first call is there to create the user; its token is dropped, since the membership
        // doesn't exist yet.
        m_server.registerAndLogin(tag, email, QStringLiteral("secret1"), QString());
        withDb([&](SqliteDb& db) {
            const qint64 user =
                db.scalar(QStringLiteral("SELECT id FROM users WHERE email = ?"), {email})
                    .toLongLong();
            db.execute(QStringLiteral("INSERT INTO memberships (user_id, business_id, role) "
                                      "VALUES (?, ?, ?)"),
                       {user, shop.businessId, role});
            // Points the user at the shop's business, so that the sign-in below comes after both
            // the membership and the default are in place.
            db.execute(QStringLiteral("UPDATE users SET default_business_id = ? WHERE id = ?"),
                       {shop.businessId, user});
        });
        return m_server.registerAndLogin(tag, email, QStringLiteral("secret1"), QString());
    }

    // Products are seeded in the database; the inventory actions come later.
    qint64 addProduct(const Shop& shop, const QString& name, int stock = 0, bool track = true) {
        qint64 id = 0;
        withDb([&](SqliteDb& db) {
            // The stock is written as a scaled whole number; widening to qint64 before multiplying
            // keeps the product in 64 bits. The purchase price of 5000 paise is 50 rupees.
            db.execute(QStringLiteral("INSERT INTO products (business_id, name, hsn_code, unit, "
                                      "purchase_price_paise, stock_micro, track_stock) "
                                      "VALUES (?, ?, '8471', 'Pcs', 5000, ?, ?)"),
                       {shop.businessId, name, qint64(stock) * Money::kScale, int(track)});
            // SQLite keeps the last row id per connection, so it must be read here, before db goes
            // away.
            id = db.lastInsertRowId();
        });
        return id;
    }

    double stock(qint64 product) {
        double value = 0;
        withDb([&](SqliteDb& db) {
            // Undoes the scaling of addProduct: a product seeded with 1000 reads as 1000.0.
            value = Money::fromUnits(
                        db.scalar(QStringLiteral("SELECT stock_micro FROM products WHERE id = ?"),
                                  {product})
                            .toLongLong())
                        .toDouble();
        });
        return value;
    }

    // Reads the balance as the customer list reports it. A customer who isn't listed gives -1, a
    // row without a numeric balance -12345.
    double balance(const Shop& shop) {
        const HttpResult r = m_server.get(QStringLiteral("/parties.php?type=customer"), shop.token);
        for (const QJsonValue& row : rows(r))
            if (row.toObject().value(QStringLiteral("id")).toInteger() == shop.customerId)
                return num(row.toObject(), "balance");
        return -1;
    }

    // Takes the list's own total and not the length of the page; -1 means the answer had none,
    // which tells a refusal from a shop with 0 invoices.
    qint64 invoiceCount(const Shop& shop) {
        return list(QStringLiteral("invoices"), shop.token)
            .json.value(QStringLiteral("total"))
            .toInteger(-1);
    }

    // Opens a separate connection to the server's database file for the length of one call.
    // Callers capture by reference to carry results out, and must not keep db itself.
    template <typename Fn>
    void withDb(Fn fn) {
        SqliteDb db;
        db.open(m_server.dbPath());
        fn(db);
    }

    // Quantity and price go out exactly as the text given, so bad input can be sent too. The unit
    // is the one addProduct seeds.
    static QJsonObject item(qint64 product, const char* qty, const char* price) {
        return {{QStringLiteral("product_id"), QString::number(product)},
                {QStringLiteral("quantity"), QLatin1String(qty)},
                {QStringLiteral("qty_display"), QLatin1String(qty)},
                {QStringLiteral("unit_used"), QStringLiteral("Pcs")},
                {QStringLiteral("price"), QLatin1String(price)},
                {QStringLiteral("discount"), QStringLiteral("0.0")},
                {QStringLiteral("gst_rate"), QStringLiteral("18.0")}};
    }

    // The create body as the invoice form writes it.
    static QJsonObject invoiceBody(qint64 customer, const QJsonArray& items,
                                   const QString& mode = QStringLiteral("Cash")) {
        return {{QStringLiteral("customer_id"), QString::number(customer)},
                {QStringLiteral("date"), QStringLiteral("2024-04-01")},
                {QStringLiteral("due_date"), QString()},
                {QStringLiteral("invoice_type"), QStringLiteral("TAX_INVOICE")},
                {QStringLiteral("payment_mode"), mode},
                {QStringLiteral("is_inter_state"), QStringLiteral("0")},
                {QStringLiteral("is_inter_state_manual"), QStringLiteral("0")},
                {QStringLiteral("round_off"), QStringLiteral("0")},
                {QStringLiteral("notes"), QString()},
                {QStringLiteral("flat_discount"), QStringLiteral("0.0")},
                {QStringLiteral("tcs_section"), QString()},
                {QStringLiteral("tcs_rate"), QStringLiteral("0.0")},
                {QStringLiteral("items"), items}};
    }
    // Lets a test write its lines in braces, {item(...), item(...)}.
    static QJsonObject invoiceBody(qint64 customer, std::initializer_list<QJsonObject> lines,
                                   const QString& mode = QStringLiteral("Cash")) {
        // Passing a QJsonArray picks the overload above; passing the braced list on would call
        // this one again.
        QJsonArray items;
        for (const QJsonObject& l : lines) items.append(l);
        return invoiceBody(customer, items, mode);
    }

    // Quotation and order bodies: texts, one line at 18 %.
    static QJsonObject quoteBody(qint64 customer, qint64 product, const char* qty = "1.0",
                                 const char* price = "100.0") {
        return {{QStringLiteral("customer_id"), QString::number(customer)},
                {QStringLiteral("date"), QStringLiteral("2024-04-01")},
                {QStringLiteral("valid_until"), QString()},
                {QStringLiteral("is_inter_state"), QStringLiteral("0")},
                {QStringLiteral("is_inter_state_manual"), QStringLiteral("0")},
                {QStringLiteral("round_off"), QStringLiteral("0")},
                {QStringLiteral("is_proforma"), QStringLiteral("0")},
                {QStringLiteral("notes"), QStringLiteral("Thanks")},
                {QStringLiteral("items"),
                 QJsonArray{QJsonObject{{QStringLiteral("product_id"), QString::number(product)},
                                        {QStringLiteral("quantity"), QLatin1String(qty)},
                                        {QStringLiteral("price"), QLatin1String(price)},
                                        {QStringLiteral("gst_rate"), QStringLiteral("18.0")}}}}};
    }

    static QJsonObject challanBody(qint64 customer) {
        // The spaces around "PO 17" are sent as they are, so a test can tell whether they are
        // trimmed.
        return {{QStringLiteral("customer_id"), QString::number(customer)},
                {QStringLiteral("date"), QStringLiteral("2024-04-05")},
                {QStringLiteral("invoice_ref"), QStringLiteral(" PO 17 ")},
                {QStringLiteral("notes"), QStringLiteral("10 cartons")}};
    }

    static QJsonObject noteBody(qint64 customer, const char* amount) {
        return {{QStringLiteral("customer_id"), QString::number(customer)},
                {QStringLiteral("date"), QStringLiteral("2024-04-06")},
                {QStringLiteral("amount"), QLatin1String(amount)},
                {QStringLiteral("reason"), QStringLiteral("Goodwill")},
                {QStringLiteral("invoice_ref"), QString()}};
    }

    HttpResult postSales(const char* action, const QJsonObject& body, const QString& token) {
        return m_server.post(QStringLiteral("/sales.php?action=%1").arg(QLatin1String(action)),
                             body, token);
    }
    // The text follows "action=", so further parameters can be added to it, as in
    // "invoices&page=2".
    HttpResult list(const QString& actionAndQuery, const QString& token) {
        return m_server.get(QStringLiteral("/sales.php?action=") + actionAndQuery, token);
    }
    // An empty token means the main shop's owner, so this can't be used to ask without being
    // signed in.
    HttpResult detail(qint64 id, const QString& token = {}) {
        return m_server.get(QStringLiteral("/sales.php?action=invoice_detail&id=%1").arg(id),
                            token.isEmpty() ? m_shop.token : token);
    }
    HttpResult del(const QString& action, qint64 id, const QString& token) {
        return m_server.request(QStringLiteral("DELETE"),
                                QStringLiteral("/sales.php?action=%1&id=%2").arg(action).arg(id),
                                {}, token);
    }
    // The amount is any JSON value, so a test can send a number, a text or something that is
    // neither. The date is the day after that of invoiceBody.
    HttpResult pay(qint64 id, const QJsonValue& amount, const QString& token) {
        return m_server.post(kPay,
                             {{QStringLiteral("invoice_id"), id},
                              {QStringLiteral("amount"), amount},
                              {QStringLiteral("mode"), QStringLiteral("Cash")},
                              {QStringLiteral("payment_date"), QStringLiteral("2024-04-02")}},
                             token);
    }

    TestServer m_server;
    Shop m_shop;
    qint64 m_widget = 0;
};

}  // namespace sales_fixture
