// What the sales invoice form reads to price its lines and credit a
// salesman: /business_plus.php `pricing` (the customer's price level and
// party-wise rates) and /business_tools.php `last_prices` (the customer's
// latest sale price per product), `salesmen`, `save_salesman` and
// `delete_salesman`.

#include "base/request_values.h"
#include "core/database/sqlite_db.h"
#include "modules/action_context.h"
#include "modules/modules.h"
#include "modules/paged_list.h"
#include "modules/sales_common.h"

#include <QJsonObject>
#include <QSet>

namespace srv {

namespace {

// Serves the invoice form's price lookups and keeps the list of salesmen. The two lookups, pricing
// and lastPrices, resolve the customer through one helper and answer with objects keyed by product
// id, so the form can find a line's price without searching. The salesman actions read and write
// the salesmen table under the caller's business, and the list and the save both shape their rows
// with the converter here. Commission is held as Money units in commission_pct_micro and leaves as
// a plain number.
QJsonObject salesmanJson(const QVariantMap& r) {
    return QJsonObject{
        {QStringLiteral("id"), r.value(QStringLiteral("id")).toLongLong()},
        {QStringLiteral("name"), r.value(QStringLiteral("name")).toString()},
        {QStringLiteral("phone"), r.value(QStringLiteral("phone")).toString()},
        {QStringLiteral("commission_pct"),
         sales::microNumber(r.value(QStringLiteral("commission_pct_micro")).toLongLong())},
    };
}

// The query parameter is text, while sales::customer takes a JSON value as it comes from a request
// body; wrapping it lets both kinds of request share one lookup.
sales::Customer queriedCustomer(ActionContext& ctx) {
    return sales::customer(ctx, QJsonValue(ctx.param(QStringLiteral("customer_id"))));
}

Reply pricing(ActionContext& ctx) {
    const sales::Customer c = queriedCustomer(ctx);
    SqliteDb& db = ctx.db();
    // The query needs no business filter because c.id comes from the customer lookup just above.
    const QString level =
        db.scalar(QStringLiteral("SELECT price_level FROM parties WHERE id = ?"), {c.id})
            .toString();
    QJsonObject rates;
    const auto rows = db.query(QStringLiteral("SELECT product_id, rate_micro FROM party_rates "
                                              "WHERE business_id = ? AND customer_id = ?"),
                               {ctx.caller.businessId, c.id});
    // JSON object keys are strings, so product 42 becomes "42". A product without an agreed rate
    // has no key, and a customer without rates gets an empty object, not an error.
    for (const QVariantMap& r : rows)
        rates.insert(QString::number(r.value(QStringLiteral("product_id")).toLongLong()),
                     sales::microNumber(r.value(QStringLiteral("rate_micro")).toLongLong()));
    return Reply::ok(QStringLiteral("OK"), {{QStringLiteral("price_level"), level},
                                            {QStringLiteral("party_rates"), rates}});
}

// The price and unit of the customer's latest live sale of each product: the
// newest invoice by date, then by id, and its last line of the product, as
// the running figure keeps them (store/running/last_prices.cpp).
Reply lastPrices(ActionContext& ctx) {
    const sales::Customer c = queriedCustomer(ctx);
    // These prices are read ready-made from customer_last_prices, so the cost depends on how many
    // products the customer has bought, not on how many invoices there are.
    const auto rows = ctx.db().query(
        QStringLiteral("SELECT product_id, price_micro, unit_used FROM customer_last_prices "
                       "WHERE customer_id = ? AND business_id = ?"),
        {c.id, ctx.caller.businessId});
    QJsonObject data;
    // The unit goes with the price because a price means little without it: 600 for a box is not
    // 600 for a piece. The keys are product ids as text, as in pricing.
    for (const QVariantMap& r : rows)
        data.insert(
            QString::number(r.value(QStringLiteral("product_id")).toLongLong()),
            QJsonObject{
                {QStringLiteral("price"),
                 sales::microNumber(r.value(QStringLiteral("price_micro")).toLongLong())},
                {QStringLiteral("unit_used"), r.value(QStringLiteral("unit_used")).toString()}});
    return Reply::ok(QStringLiteral("OK"), {{QStringLiteral("data"), data}});
}

Reply listSalesmen(ActionContext& ctx) {
    // The columns are the ones salesmanJson reads; a field added there must be selected here too.
    // The id after the name keeps the order of namesakes fixed from page to page.
    return pagedList(ctx, QStringLiteral("id, name, phone, commission_pct_micro"),
                     QStringLiteral("FROM salesmen WHERE business_id = ?"), {ctx.caller.businessId},
                     QStringLiteral("name COLLATE NOCASE, id"), salesmanJson);
}

Reply saveSalesman(ActionContext& ctx) {
    // Trimmed before the check, so a name of blanks is refused as empty.
    const QString name = RequestValues::text(ctx.body, QStringLiteral("name")).trimmed();
    if (name.isEmpty())
        throw ApiError(422, QStringLiteral("Name is required"));
    const QString phone = RequestValues::text(ctx.body, QStringLiteral("phone")).trimmed();
    // A commission left out counts as 0. As an edit writes all three fields, an edit that omits it
    // also sets the stored commission to 0.
    const Money pct = RequestValues::money(ctx.body.value(QStringLiteral("commission_pct")),
                                           QStringLiteral("Commission must be a number"))
                          .value_or(Money());
    // Both ends are allowed: 0 and 100 pass, 100.5 does not.
    if (pct.isNegative() || pct > Money(100))
        throw ApiError(422, QStringLiteral("Commission must be from 0 to 100 %"));
    SqliteDb& db = ctx.db();
    const std::optional<qint64> id = RequestValues::integer(ctx.body.value(QStringLiteral("id")),
                                                            QStringLiteral("Invalid salesman id"));
    qint64 savedId = 0;
    if (id) {
        // The UPDATE names only the id, so this check is what comes between a request and a row of
        // another business.
        sales::ownedRow(ctx, QStringLiteral("salesmen"), *id, QStringLiteral("Salesman"));
        db.execute(QStringLiteral("UPDATE salesmen SET name = ?, phone = ?, "
                                  "commission_pct_micro = ? WHERE id = ?"),
                   {name, phone, pct.units(), *id});
        savedId = *id;
    } else {
        db.execute(QStringLiteral("INSERT INTO salesmen (business_id, name, phone, "
                                  "commission_pct_micro) VALUES (?, ?, ?, ?)"),
                   {ctx.caller.businessId, name, phone, pct.units()});
        // Must be read before another insert on this connection, which would replace the value.
        savedId = db.lastInsertRowId();
    }
    // Read back so that the reply shows what was stored. first() relies on the row having just
    // been inserted or updated.
    const auto rows = db.query(QStringLiteral("SELECT * FROM salesmen WHERE id = ?"), {savedId});
    return Reply::ok(QStringLiteral("Salesman saved"),
                     {{QStringLiteral("salesman"), salesmanJson(rows.first())}});
}

Reply deleteSalesman(ActionContext& ctx) {
    const qint64 id = sales::requiredId(ctx.body.value(QStringLiteral("id")),
                                        QStringLiteral("Invalid salesman id"));
    // Has to precede the DELETE, which filters on the id alone.
    sales::ownedRow(ctx, QStringLiteral("salesmen"), id, QStringLiteral("Salesman"));
    // Invoices keep the id they were saved with; the salesman only leaves the list.
    ctx.db().execute(QStringLiteral("DELETE FROM salesmen WHERE id = ?"), {id});
    return Reply::ok(QStringLiteral("Salesman deleted"));
}

}  // namespace

void registerPricingToolsActions(ActionRegistry& registry) {
    registry.add("business_plus", {{"pricing", Method::Get, pricing}});
    registry.add("business_tools", {
                                       {"last_prices", Method::Get, lastPrices},
                                       {"salesmen", Method::Get, listSalesmen},
                                       {"save_salesman", Method::Post, saveSalesman},
                                       {"delete_salesman", Method::Post, deleteSalesman},
                                   });
}

}  // namespace srv
