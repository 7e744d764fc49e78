// /business_plus.php party-wise rates: `party_rates`, `save_party_rate` and
// `delete_party_rate`. One agreed unit price (excluding GST) per customer and
// product; `pricing` hands them to the invoice form.

#include "base/request_values.h"
#include "core/database/sqlite_db.h"
#include "modules/action_context.h"
#include "modules/modules.h"
#include "modules/paged_list.h"
#include "modules/sales_common.h"

#include <QJsonObject>

namespace srv {

namespace {

// Lists, stores and removes agreed prices in the party_rates table, which the upsert's conflict
// key holds to one row per business, customer and product. Each action takes the business from
// ctx.caller, never from the request. A save validates the whole body before its first write, and
// the rate travels as Money, is stored as its units() in rate_micro and goes out again through
// sales::microNumber. The list passes its rows to pagedList with the function here as the row
// converter, so the selected columns and the keys read here have to match.
QJsonObject partyRateJson(const QVariantMap& r) {
    return QJsonObject{
        {QStringLiteral("id"), r.value(QStringLiteral("id")).toLongLong()},
        {QStringLiteral("customer_id"), r.value(QStringLiteral("customer_id")).toLongLong()},
        {QStringLiteral("customer_name"), r.value(QStringLiteral("customer_name")).toString()},
        {QStringLiteral("product_id"), r.value(QStringLiteral("product_id")).toLongLong()},
        {QStringLiteral("product_name"), r.value(QStringLiteral("product_name")).toString()},
        {QStringLiteral("sale_price"),
         rupees(r.value(QStringLiteral("sale_price_paise")).toLongLong())},
        {QStringLiteral("rate"),
         sales::microNumber(r.value(QStringLiteral("rate_micro")).toLongLong())},
    };
}

// By customer, then item, so one customer's rates stand together.
Reply listPartyRates(ActionContext& ctx) {
    // Both joins are inner, so a rate whose customer or product row is gone does not show. The
    // closing r.id settles the order of equal names; without it, rows could repeat or go missing
    // between pages.
    return pagedList(ctx,
                     QStringLiteral("r.id, r.customer_id, c.name AS customer_name, r.product_id, "
                                    "p.name AS product_name, p.sale_price_paise, r.rate_micro"),
                     QStringLiteral("FROM party_rates r JOIN parties c ON c.id = r.customer_id "
                                    "JOIN products p ON p.id = r.product_id "
                                    "WHERE r.business_id = ?"),
                     {ctx.caller.businessId},
                     QStringLiteral("c.name COLLATE NOCASE, p.name COLLATE NOCASE, r.id"),
                     partyRateJson);
}

// Upserts the rate of a customer and product. With the `id` of the row that
// was edited, that row goes first, so changing the customer or the item
// moves the rate instead of leaving the old one behind.
Reply savePartyRate(ActionContext& ctx) {
    const sales::Customer c = sales::customer(ctx, ctx.body.value(QStringLiteral("customer_id")));
    const sales::Product p = sales::product(ctx, ctx.body.value(QStringLiteral("product_id")));
    const std::optional<Money> rate = RequestValues::money(ctx.body.value(QStringLiteral("rate")),
                                                           QStringLiteral("Rate must be a number"));
    // An absent rate is refused along with zero and negative ones: there is no "no rate" value to
    // store, and a rate is taken away by deleting its row.
    if (!rate || !(*rate > Money()))
        throw ApiError(422, QStringLiteral("Rate must be above 0"));
    const std::optional<qint64> id =
        RequestValues::integer(ctx.body.value(QStringLiteral("id")), QStringLiteral("Invalid id"));
    SqliteDb& db = ctx.db();
    const qint64 business = ctx.caller.businessId;
    if (id) {
        // The DELETE below filters on the id alone, so the ownership check has to come before it.
        sales::ownedRow(ctx, QStringLiteral("party_rates"), *id, QStringLiteral("Party rate"));
        db.execute(QStringLiteral("DELETE FROM party_rates WHERE id = ?"), {*id});
    }
    db.execute(QStringLiteral("INSERT INTO party_rates (business_id, customer_id, product_id, "
                              "rate_micro) VALUES (?, ?, ?, ?) "
                              "ON CONFLICT (business_id, customer_id, product_id) "
                              "DO UPDATE SET rate_micro = excluded.rate_micro"),
               {business, c.id, p.id, rate->units()});
    // The id is read back by its key because SQLite does not set the last insert rowid when the
    // conflict turns the insert into an update. It may differ from the id sent: moving row 5 to a
    // pair that row 9 already holds deletes 5, updates 9 and answers 9.
    const qint64 savedId =
        db.scalar(QStringLiteral("SELECT id FROM party_rates WHERE business_id = ? AND "
                                 "customer_id = ? AND product_id = ?"),
                  {business, c.id, p.id})
            .toLongLong();
    return Reply::ok(QStringLiteral("Rate saved"), {{QStringLiteral("id"), savedId}});
}

Reply deletePartyRate(ActionContext& ctx) {
    const qint64 id =
        sales::requiredId(ctx.body.value(QStringLiteral("id")), QStringLiteral("Invalid id"));
    // Checked first, as in savePartyRate, since the DELETE itself does not name the business.
    sales::ownedRow(ctx, QStringLiteral("party_rates"), id, QStringLiteral("Party rate"));
    ctx.db().execute(QStringLiteral("DELETE FROM party_rates WHERE id = ?"), {id});
    return Reply::ok(QStringLiteral("Rate deleted"));
}

}  // namespace

void registerPartyRateActions(ActionRegistry& registry) {
    registry.add("business_plus", {
                                      {"party_rates", Method::Get, listPartyRates},
                                      {"save_party_rate", Method::Post, savePartyRate},
                                      {"delete_party_rate", Method::Post, deletePartyRate},
                                  });
}

}  // namespace srv
