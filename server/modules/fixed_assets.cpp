// The fixed asset register of /business_plus.php: `fixed_assets` (every asset
// with its depreciation and book value as on a date, and the totals),
// `save_fixed_asset`, `dispose_fixed_asset` (sell or scrap, or undo that) and
// `delete_fixed_asset`.

#include "modules/fixed_assets.h"

#include "base/request_values.h"
#include "core/database/sqlite_db.h"
#include "modules/action_context.h"
#include "modules/modules.h"
#include "modules/sales_common.h"

#include <QJsonArray>
#include <QJsonObject>

namespace srv {

namespace fixed_assets {

// Works out the depreciation charged from the purchase date up to `until`, in paise, by walking
// the years of ownership one at a time. NONE, like any other unknown method, gives 0, and so do an
// invalid date, a rate or cost that is not positive, and an `until` on or before the purchase day.
// A cost of 100000 at 10 % WDV gives 10000 after one year and 19000 after two, because the second
// year is charged on 90000.
qint64 accumulatedPaise(const DepreciationInput& in, const QDate& until) {
    const QString method = in.method.toUpper();
    if (method != QLatin1String("WDV") && method != QLatin1String("SLM"))
        return 0;
    if (!in.purchased.isValid() || !until.isValid() || until <= in.purchased)
        return 0;
    if (!in.ratePct.isPositive() || !in.cost.isPositive())
        return 0;
    // Clamping salvage to the range from zero to cost keeps `room` from going negative or above
    // the cost. When salvage equals cost, `room` is zero and the loop never runs.
    const Money floor = std::max(Money(), std::min(in.salvage, in.cost));
    const Money room = in.cost - floor;  // the most that may ever be charged
    const Money rate = in.ratePct / Money(100);
    Money charged;
    Money value = in.cost;
    QDate yearStart = in.purchased;
    // Years run from the purchase date, not from a financial or calendar year. The loop also ends
    // once the whole of `room` has been charged.
    for (int year = 1; charged < room; ++year) {
        // Counting from `purchased` each time keeps the anniversary steady. An asset bought on 29
        // February gets 28 February in common years but returns to the 29th in leap years, which
        // adding one year to `yearStart` would lose.
        const QDate yearEnd = in.purchased.addYears(year);
        // SLM charges the same share of cost less salvage each year, while WDV charges a share of
        // what is left and meets salvage only through the cap below. With cost 100000, salvage
        // 10000 and 10 %, SLM charges 9000 every year; WDV charges 10000, then 9000, then 8100.
        const Money fullYear = method == QLatin1String("SLM") ? room * rate : value * rate;
        Money charge;
        if (yearEnd <= until) {
            charge = fullYear.round(2);
        } else {
            // The last, unfinished year is charged by days, over the real length of that year, 365
            // or 366. Bought on 2022-04-01 and taken to 2022-07-01, a full-year charge of 10000
            // becomes 10000 * 91 / 365 = 2493.15.
            const qint64 days = yearStart.daysTo(until);
            const qint64 yearDays = yearStart.daysTo(yearEnd);
            charge = (fullYear * Money(days) / Money(yearDays)).round(2);
        }
        // Cuts the charge that would take the value below salvage. With cost 1000, salvage 850 and
        // 10 % WDV, the first year takes 100 and the second takes 50 instead of 90.
        charge = std::min(charge, room - charged);
        charged += charge;
        value -= charge;
        // A charge that rounds to zero leaves `value` unchanged, so later years would be zero as
        // well. WDV gets there with tiny balances: 10 % of 0.04 rounds to 0.00.
        if (yearEnd >= until || charge.isZero())
            break;
        yearStart = yearEnd;
    }
    return toPaise(charged);
}

}  // namespace fixed_assets

namespace {

using fixed_assets::DepreciationInput;

const QStringList kMethods{QStringLiteral("WDV"), QStringLiteral("SLM"), QStringLiteral("NONE")};
// These spellings are the ones stored; `saveAsset` accepts any letter case and replaces it with
// the entry here.
const QStringList kPaidFrom{QStringLiteral("Bank"), QStringLiteral("Cash"),
                            QStringLiteral("Capital")};

// An amount that must not be below zero: none when missing or blank.
std::optional<qint64> amountPaise(const QJsonObject& body, const QString& key,
                                  const QString& label) {
    return RequestValues::nonNegativePaise(body.value(key),
                                           label + QStringLiteral(" must be a number"),
                                           label + QStringLiteral(" cannot be negative"));
}

// Empty text gives an invalid QDate, which `listAssets` reads as an asset that has not been
// disposed.
QDate dateOf(const QVariant& text) {
    return QDate::fromString(text.toString(), Qt::ISODate);
}

// Depreciation is computed afresh for each request and not stored, so a change to cost, rate or
// dates shows at once for any `as_of` date.
Reply listAssets(ActionContext& ctx) {
    const QString asOfText =
        sales::isoDate(QJsonValue(ctx.param(QStringLiteral("as_of"))), sales::today(ctx),
                       QStringLiteral("Invalid as_of date"));
    const QDate asOf = QDate::fromString(asOfText, Qt::ISODate);
    const auto rows =
        ctx.db().query(QStringLiteral("SELECT * FROM fixed_assets WHERE business_id = "
                                      "? ORDER BY purchase_date, id"),
                       {ctx.caller.businessId});
    QJsonArray data;
    qint64 totalCost = 0;
    qint64 totalDepreciation = 0;
    qint64 totalNet = 0;
    for (const QVariantMap& r : rows) {
        const qint64 cost = r.value(QStringLiteral("cost_paise")).toLongLong();
        const qint64 salvage = r.value(QStringLiteral("salvage_paise")).toLongLong();
        const QDate purchased = dateOf(r.value(QStringLiteral("purchase_date")));
        const QString disposedText = r.value(QStringLiteral("disposed_date")).toString();
        const QDate disposed = dateOf(disposedText);
        // Depreciation stops when the asset leaves the business.
        const QDate until = disposed.isValid() ? std::min(asOf, disposed) : asOf;
        // The rate is stored as the raw units of Money, written by `saveAsset` with `units()`, so
        // it has to be read back with `fromUnits`.
        const DepreciationInput in{
            .cost = fromPaise(cost),
            .salvage = fromPaise(salvage),
            .ratePct =
                Money::fromUnits(r.value(QStringLiteral("depreciation_rate_micro")).toLongLong()),
            .method = r.value(QStringLiteral("depreciation_method")).toString(),
            .purchased = purchased,
        };
        // An asset bought after `asOf` gets 0 here, so its row shows the full cost as net value
        // although the totals leave it out.
        const qint64 accumulated = fixed_assets::accumulatedPaise(in, until);
        const qint64 net = cost - accumulated;
        // The totals are what the business holds on the date: bought by then
        // and not yet sold or scrapped.
        const bool held = purchased <= asOf && !(disposed.isValid() && disposed <= asOf);
        // An asset disposed on 2024-06-30 still counts in the totals as on 2024-06-29, but not as
        // on 2024-06-30.
        if (held) {
            totalCost += cost;
            totalDepreciation += accumulated;
            totalNet += net;
        }
        // Every asset of the business is listed, held or not. For one already disposed by `asOf`,
        // the net value is the book value on the disposal date.
        data.append(QJsonObject{
            {QStringLiteral("id"), r.value(QStringLiteral("id")).toLongLong()},
            {QStringLiteral("name"), r.value(QStringLiteral("name")).toString()},
            {QStringLiteral("category"), r.value(QStringLiteral("category")).toString()},
            {QStringLiteral("purchase_date"), r.value(QStringLiteral("purchase_date")).toString()},
            {QStringLiteral("cost"), rupees(cost)},
            {QStringLiteral("paid_from"), r.value(QStringLiteral("paid_from")).toString()},
            {QStringLiteral("depreciation_method"), in.method},
            {QStringLiteral("depreciation_rate"), in.ratePct.toDouble()},
            {QStringLiteral("salvage_value"), rupees(salvage)},
            {QStringLiteral("notes"), r.value(QStringLiteral("notes")).toString()},
            {QStringLiteral("accumulated_depreciation"), rupees(accumulated)},
            {QStringLiteral("net_value"), rupees(net)},
            {QStringLiteral("disposed_date"), disposedText},
            {QStringLiteral("disposal_amount"),
             rupees(r.value(QStringLiteral("disposal_amount_paise")).toLongLong())},
        });
    }
    const QJsonObject totals{{QStringLiteral("cost"), rupees(totalCost)},
                             {QStringLiteral("depreciation"), rupees(totalDepreciation)},
                             {QStringLiteral("net_value"), rupees(totalNet)}};
    return Reply::ok(QStringLiteral("OK"), {{QStringLiteral("data"), data},
                                            {QStringLiteral("as_of"), asOfText},
                                            {QStringLiteral("totals"), totals}});
}

// Adds an asset, or rewrites one when the body has an id. An update sets all the editable columns,
// so the caller must send the whole asset: a method left out becomes WDV and a missing source of
// payment becomes Bank.
Reply saveAsset(ActionContext& ctx) {
    const QJsonObject& body = ctx.body;
    const QString name = sales::trimmed(body, QStringLiteral("name"));
    if (name.isEmpty())
        throw ApiError(422, QStringLiteral("Enter the asset name"));
    const QString category = sales::trimmed(body, QStringLiteral("category"));
    const QString notes = sales::trimmed(body, QStringLiteral("notes"));
    const QString purchaseDate =
        sales::isoDate(body.value(QStringLiteral("purchase_date")), sales::today(ctx),
                       QStringLiteral("Invalid purchase date"));
    // A missing cost becomes 0, so it gets the same message as a cost of zero.
    const qint64 cost =
        amountPaise(body, QStringLiteral("cost"), QStringLiteral("Cost")).value_or(0);
    if (cost <= 0)
        throw ApiError(422, QStringLiteral("Enter cost"));
    const qint64 salvage =
        amountPaise(body, QStringLiteral("salvage_value"), QStringLiteral("Salvage value"))
            .value_or(0);
    // Salvage equal to the cost is allowed; such an asset never depreciates.
    if (salvage > cost)
        throw ApiError(422, QStringLiteral("Salvage value cannot be more than the cost"));
    // A missing rate is saved as 0, which means no depreciation whatever the method.
    const Money rate = RequestValues::money(body.value(QStringLiteral("depreciation_rate")),
                                            QStringLiteral("Rate must be a number"))
                           .value_or(Money());
    if (rate.isNegative() || rate > Money(100))
        throw ApiError(422, QStringLiteral("Rate must be from 0 to 100 %"));
    QString method = sales::trimmed(body, QStringLiteral("depreciation_method")).toUpper();
    if (method.isEmpty())
        method = QStringLiteral("WDV");
    if (!kMethods.contains(method))
        throw ApiError(422, QStringLiteral("Depreciation method must be WDV, SLM or NONE"));
    QString paidFrom = sales::trimmed(body, QStringLiteral("paid_from"));
    if (paidFrom.isEmpty())
        paidFrom = QStringLiteral("Bank");
    const auto known = std::find_if(kPaidFrom.begin(), kPaidFrom.end(), [&](const QString& p) {
        return p.compare(paidFrom, Qt::CaseInsensitive) == 0;
    });
    if (known == kPaidFrom.end())
        throw ApiError(422, QStringLiteral("Paid from must be Bank, Cash or Capital"));
    paidFrom = *known;

    SqliteDb& db = ctx.db();
    const std::optional<qint64> id = RequestValues::integer(body.value(QStringLiteral("id")),
                                                            QStringLiteral("Invalid asset id"));
    if (id) {
        // The UPDATE below matches on id alone, so the tie to the caller's business rests on this
        // lookup coming first.
        const QVariantMap row =
            sales::ownedRow(ctx, QStringLiteral("fixed_assets"), *id, QStringLiteral("Asset"));
        const QString disposed = row.value(QStringLiteral("disposed_date")).toString();
        // ISO dates sort as text in date order, so comparing the strings is enough. A purchase on
        // the disposal day itself is accepted.
        if (!disposed.isEmpty() && disposed < purchaseDate)
            throw ApiError(422,
                           QStringLiteral("The purchase date is after the asset was disposed"));
        // The disposal columns are left alone, so editing a disposed asset keeps its disposal.
        db.execute(QStringLiteral("UPDATE fixed_assets SET name = ?, category = ?, "
                                  "purchase_date = ?, cost_paise = ?, paid_from = ?, "
                                  "depreciation_method = ?, depreciation_rate_micro = ?, "
                                  "salvage_paise = ?, notes = ?, "
                                  "updated_at = strftime('%Y-%m-%dT%H:%M:%SZ', 'now') "
                                  "WHERE id = ?"),
                   {name, category, purchaseDate, cost, paidFrom, method, rate.units(), salvage,
                    notes, *id});
    } else {
        db.execute(QStringLiteral("INSERT INTO fixed_assets (business_id, name, category, "
                                  "purchase_date, cost_paise, paid_from, depreciation_method, "
                                  "depreciation_rate_micro, salvage_paise, notes) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   {ctx.caller.businessId, name, category, purchaseDate, cost, paidFrom, method,
                    rate.units(), salvage, notes});
    }
    return Reply::ok(QStringLiteral("Asset saved"),
                     {{QStringLiteral("id"), id ? *id : db.lastInsertRowId()}});
}

// Sells, scraps or undoes, depending on the date and amount sent. Disposing an asset again
// replaces the earlier date and amount.
Reply disposeAsset(ActionContext& ctx) {
    const qint64 id =
        sales::requiredId(ctx.body.value(QStringLiteral("id")), QStringLiteral("Invalid asset id"));
    const QVariantMap row =
        sales::ownedRow(ctx, QStringLiteral("fixed_assets"), id, QStringLiteral("Asset"));
    // An empty date undoes the sale or scrapping.
    const QString date = sales::isoDate(ctx.body.value(QStringLiteral("disposed_date")), QString(),
                                        QStringLiteral("Invalid disposal date"));
    // Stays 0 when the date is empty, so undoing a disposal also clears the amount received, and
    // any amount sent along is ignored.
    qint64 amount = 0;
    if (!date.isEmpty()) {
        if (date < row.value(QStringLiteral("purchase_date")).toString())
            throw ApiError(422, QStringLiteral("An asset cannot be sold before it was bought"));
        // No amount means nothing was received, as when an asset is scrapped.
        amount = amountPaise(ctx.body, QStringLiteral("disposal_amount"),
                             QStringLiteral("Amount received"))
                     .value_or(0);
    }
    ctx.db().execute(QStringLiteral("UPDATE fixed_assets SET disposed_date = ?, "
                                    "disposal_amount_paise = ?, "
                                    "updated_at = strftime('%Y-%m-%dT%H:%M:%SZ', 'now') "
                                    "WHERE id = ?"),
                     {date, amount, id});
    return Reply::ok(date.isEmpty() ? QStringLiteral("Disposal undone")
                                    : QStringLiteral("Asset disposed"));
}

// Removes the row for good, whether or not the asset was disposed, so it also vanishes from lists
// for past dates.
Reply deleteAsset(ActionContext& ctx) {
    const qint64 id =
        sales::requiredId(ctx.body.value(QStringLiteral("id")), QStringLiteral("Invalid asset id"));
    // The returned row is not needed; the call is made for its check, as the DELETE matches on id
    // alone.
    sales::ownedRow(ctx, QStringLiteral("fixed_assets"), id, QStringLiteral("Asset"));
    ctx.db().execute(QStringLiteral("DELETE FROM fixed_assets WHERE id = ?"), {id});
    return Reply::ok(QStringLiteral("Asset deleted"));
}

}  // namespace

// The handlers are local to this file, so this table is what makes them reachable. Only the
// listing uses GET; the actions that change data use POST.
void registerFixedAssetActions(ActionRegistry& registry) {
    registry.add("business_plus", {
                                      {"fixed_assets", Method::Get, listAssets},
                                      {"save_fixed_asset", Method::Post, saveAsset},
                                      {"dispose_fixed_asset", Method::Post, disposeAsset},
                                      {"delete_fixed_asset", Method::Post, deleteAsset},
                                  });
}

}  // namespace srv
