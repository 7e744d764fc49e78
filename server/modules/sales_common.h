#pragma once

// Shared pieces of /sales.php: reading request values, numbering documents,
// customers, products and stock, and the JSON forms of figures.
//
// Storage units: money in whole paise; quantities and percentage rates as
// Money units (millionths, "…_micro" columns).

#include "core/utils/invoice_math.h"
#include "core/utils/money.h"
#include "http/action_registry.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

class SqliteDb;

namespace srv::sales {

void registerInvoiceActions(ActionRegistry& registry);
void registerQuotationAndOrderActions(ActionRegistry& registry);
void registerChallanAndCreditNoteActions(ActionRegistry& registry);

// The handler, with an amount out of Money's range refused as bad input
// instead of a server fault.
Handler guarded(Handler handler);

// --- request values -------------------------------------------------------

// A decimal from a JSON number or numeric text; missing, null or blank →
// none; anything else refused with 422 and `invalidMessage`.
std::optional<Money> decimal(const QJsonValue& value, const QString& invalidMessage);
// A flag sent as "1"/"0" (also 1, true, "true", "yes").
bool flag(const QJsonValue& value);
// An id (JSON number or text) that must be present: 422 otherwise.
qint64 requiredId(const QJsonValue& value, const QString& message);
// An ISO date "YYYY-MM-DD"; blank → `fallback`; anything else 422.
QString isoDate(const QJsonValue& value, const QString& fallback, const QString& invalidMessage);
// Today's date on the server's clock, ISO.
QString today(const ActionContext& ctx);
// Trimmed text of a body key.
QString trimmed(const QJsonObject& body, const QString& key);

// --- stored forms ----------------------------------------------------------

// Rounded half away from zero to the paisa.
qint64 toPaise(Money amount);
Money fromPaise(qint64 paise);
double rupees(qint64 paise);
// A stored quantity or rate as the JSON number sent back.
double microNumber(qint64 units);
QString moneyText(qint64 paise);  // "1180.00"

// --- paging ------------------------------------------------------------------

// `page` and `limit` of a list query; no limit → every row as one page.
struct Paging {
    qint64 page = 1;
    std::optional<qint64> limit;
    qint64 sqlLimit() const { return limit ? *limit : -1; }
    qint64 sqlOffset() const { return limit ? (page - 1) * *limit : 0; }
    qint64 replyLimit(qint64 total) const { return limit.value_or(total); }
    // A page beyond the end: no query needed (and no offset overflow).
    bool pastEnd(qint64 total) const { return limit && (page - 1) > total / *limit; }
};
Paging paging(const ActionContext& ctx);
// A LIKE pattern for `text` anywhere, with its wildcards escaped (ESCAPE '\').
QString likePattern(const QString& text);

// --- numbering ---------------------------------------------------------------

// The next number of a document kind for the business: prefix, "-" (unless
// the prefix already ends in a separator) and the counter, four digits at
// least. The counter only ever moves forward and lives in the caller's
// transaction, so a refused or replayed write takes no number.
QString nextNumber(SqliteDb& db, qint64 businessId, const QString& kind, const QString& prefix);
// A numbering prefix from the business's invoice settings, or `fallback`.
QString settingsPrefix(SqliteDb& db, qint64 businessId, const QString& key,
                       const QString& fallback);

// --- customers ---------------------------------------------------------------

struct Customer {
    qint64 id = 0;
    QString name, phone, gstin, address, state;
    qint64 balancePaise = 0;
    qint64 creditLimitPaise = 0;
};
// The customer of the caller's business named by `value`; 422 when missing,
// unknown or not a customer.
Customer customer(ActionContext& ctx, const QJsonValue& value);
// Customer balance > 0: the customer owes the business.
void moveBalance(SqliteDb& db, qint64 businessId, qint64 customerId, qint64 deltaPaise);

// --- products and stock ----------------------------------------------------

struct Product {
    qint64 id = 0;
    QString name, hsnCode, unit;
    qint64 purchasePricePaise = 0;
};
// A product of the caller's business; 422 when the id is missing or unknown.
Product product(ActionContext& ctx, const QJsonValue& value);
// Moves the stock of a product that tracks stock; others stay as they are.
void moveStock(SqliteDb& db, qint64 businessId, qint64 productId, qint64 deltaMicro);

// --- document lines without discounts (quotations, orders) ------------------

struct PlainLine {
    Product product;
    Money quantity;
    Money price;
    Money gstRate;
};
// Reads `items` of a body: a non-empty list of {product_id, quantity, price,
// gst_rate}. Quantities above 0; prices, rates in range.
QList<PlainLine> plainLines(ActionContext& ctx);
QList<InvoiceLineInput> mathInputs(const QList<PlainLine>& lines);

// Checks a line's figures: quantity above 0, price not negative, GST rate
// and discount from 0 to 100.
void checkLineFigures(const Money& quantity, const Money& price, const Money& discount,
                      const Money& gstRate);

// --- JSON of stored rows ------------------------------------------------------

// "1"/"0", the form the documents test.
QString flagText(bool on);
// An integer id from a row value.
qint64 rowId(const QVariant& value);

}  // namespace srv::sales
