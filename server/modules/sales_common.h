#pragma once

// Shared pieces of /sales.php: reading request values, numbering documents,
// customers, products and stock, and the JSON forms of figures.
//
// Storage units: money in whole paise; quantities and percentage rates as
// Money units (millionths, "…_micro" columns).

#include "base/request_values.h"
#include "core/utils/invoice_math.h"
#include "core/utils/money.h"
#include "modules/action_context.h"
#include "modules/paged_list.h"
#include "store/note_gst.h"
#include "store/stock_moves.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <optional>

class SqliteDb;

namespace srv::sales {

void registerInvoiceActions(ActionRegistry& registry);
void registerQuotationAndOrderActions(ActionRegistry& registry);
void registerChallanAndCreditNoteActions(ActionRegistry& registry);
void registerConversionActions(ActionRegistry& registry);

// Creates a sales invoice from ctx.body exactly as `create_invoice` does
// (numbering, stored totals, stock, payment, balance, credit limit) in the
// caller's transaction, and returns its reply (`invoice`). For other modules
// that raise invoices, such as the recurring templates.
Reply raiseInvoice(ActionContext& ctx);

// --- request values -------------------------------------------------------

// A flag of the body under `key` (RequestValues::flag); off when missing or blank.
bool flag(const QJsonValue& value, const QString& key);
// An id (JSON number or text) that must be present: 422 otherwise.
qint64 requiredId(const QJsonValue& value, const QString& message);
// An ISO date "YYYY-MM-DD"; blank → `fallback`; anything else 422.
QString isoDate(const QJsonValue& value, const QString& fallback, const QString& invalidMessage);
// Today's date on the server's clock, ISO.
QString today(const ActionContext& ctx);
// Trimmed text of a body key.
QString trimmed(const QJsonObject& body, const QString& key);
// The payment mode "Credit" (any case): nothing is paid at the document's date.
bool isCredit(const QString& mode);
// The mode of money that moved (a payment, an advance, an expense) under
// `key` of the body: blank is "Cash"; "Credit" is refused (422), as a payment
// on credit moved no money and no book could say where it went.
QString paidMode(const QJsonObject& body, const QString& key);

// The most lines one document (an invoice, a bill, an order, a receipt's
// invoices) may hold: far beyond any bill a shop prints, and a bound on what
// one save may cost.
constexpr qsizetype kMaxDocumentLines = 5000;
// 422 when a document's list of lines is longer than kMaxDocumentLines.
void checkLineCount(qsizetype lines);

// A refusal raised while the line at `index` (from 0) was read, naming the
// line: "Line 3: Quantity must be a number".
ApiError lineRefusal(qsizetype index, const QString& message, int status = 422);

// Runs `read` for the line at `index`; a refusal it raises names the line.
template <typename Read>
decltype(auto) atLine(qsizetype index, Read&& read) {
    try {
        return read();
    } catch (const ApiError& e) {
        throw lineRefusal(index, e.message(), e.status());
    } catch (const MoneyError& e) {
        throw lineRefusal(index, e.text());
    }
}

// Hands each object of the body's `items` to `read`, in order; 422 when
// `items` is not a non-empty list of at most kMaxDocumentLines, or at the
// first entry that is not an object. A refusal names its line.
template <typename Read>
void forEachItem(const QJsonObject& body, Read&& read) {
    const QJsonValue items = body.value(QStringLiteral("items"));
    if (!items.isArray() || items.toArray().isEmpty())
        throw ApiError(422, QStringLiteral("Add at least one item"));
    checkLineCount(items.toArray().size());
    const QJsonArray lines = items.toArray();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        atLine(i, [&] {
            if (!lines.at(i).isObject())
                throw ApiError(422, QStringLiteral("Each item must be an object"));
            read(lines.at(i).toObject());
        });
    }
}

// The lines of a document read from its body alone (their numbers, texts
// and dates), so a long document's are read before the write lock is taken
// (an ActionSpec::prepare) and the handler, under the lock, only looks up
// what they name. A refusal is kept and raised where the handler takes the
// lines, so a body refused for its header first keeps that answer.
template <typename Line>
struct ItemsRead {
    QList<Line> lines;
    std::optional<ApiError> refusal;

    QList<Line> take() && {
        if (refusal)
            throw *refusal;
        return std::move(lines);
    }
};

template <typename Line, typename Parse>
ItemsRead<Line> readItems(const QJsonObject& body, Parse&& parse) {
    ItemsRead<Line> read;
    try {
        forEachItem(body, [&](const QJsonObject& item) { read.lines << parse(item); });
    } catch (const ApiError& e) {
        read.refusal = e;
    } catch (const MoneyError& e) {
        read.refusal = ApiError(422, e.text());
    }
    return read;
}

// The lines the action's prepare read, else read now.
template <typename Line, typename Parse>
QList<Line> takeItems(ActionContext& ctx, Parse&& parse) {
    if (auto* read = std::any_cast<ItemsRead<Line>>(&ctx.prepared())) {
        ItemsRead<Line> taken = std::move(*read);
        ctx.setPrepared({});  // taken once: a second reading reads the body
        return std::move(taken).take();
    }
    return readItems<Line>(ctx.body, parse).take();
}

// --- stored forms (paise: toPaise, fromPaise, rupees of base/request_values.h)

// A stored quantity or rate as the JSON number sent back.
double microNumber(qint64 units);
QString moneyText(qint64 paise);  // "1180.00"

// --- stored rows -------------------------------------------------------------

// The row of `table` with this id in the caller's business; 404 "<noun> not
// found" otherwise. `table` is a constant of the caller, never request data.
QVariantMap ownedRow(ActionContext& ctx, const QString& table, qint64 id, const QString& noun);
// A sales invoice of the caller's business that is not deleted; 404 otherwise.
QVariantMap liveInvoice(ActionContext& ctx, qint64 id);
// The number of the credit note raised against the invoice; empty when none.
QString creditNoteOf(SqliteDb& db, qint64 invoiceId);
// A list of `table`'s rows in the caller's business, newest first, paged;
// `where` adds conditions ("AND …") whose placeholders `params` bind. Deep
// pages are read from the oldest end; `total`, when the caller keeps the
// count running, saves the COUNT.
Reply newestFirst(ActionContext& ctx, const QString& table, const QString& where,
                  const QVariantList& params, const RowJson& toJson,
                  std::optional<qint64> total = std::nullopt);
// How many live (not deleted) rows of a document table the business has,
// kept running: `table` is "sales_invoices", "purchase_bills" or "expenses"
// (a constant of the caller, never request data).
qint64 liveCount(SqliteDb& db, qint64 businessId, const QString& table);

// --- notes of an amount ------------------------------------------------------

// A note of an amount with no lines: the note forms' standalone notes and
// Tally's Credit Note and Debit Note vouchers. Its reference, when it names
// one of the party's documents (an invoice; a bill, by our number or the
// vendor's), holds it to that document (the party's, dated on or after it,
// within what is left to take back of it, a credit note within the time to
// take back its GST) and takes back the document's mix: in proportion
// (NoteGst::share), or, when `stated`, exactly the taxable value, GST by
// head and round-off it says (NoteGst::stated). A note that names no
// document carries no GST; one that states GST and names none is refused
// (422) in words that say so.
struct AmountNote {
    qint64 partyId = 0;
    QString partyName;
    QString date;  // ISO
    qint64 amountPaise = 0;
    QString reference;
    QString reason;
    QString number;  // empty: the next of the series
    std::optional<NoteGst::Split> stated;
};
struct SavedNote {
    qint64 id = 0;
    QString number;
};
SavedNote insertCreditNote(ActionContext& ctx, const AmountNote& note);

// --- document headers -------------------------------------------------------

// The columns of a document's header a form sets, with their values; the
// names are constants of the caller, never request data.
using HeaderColumns = QList<QPair<QLatin1String, QVariant>>;
// The tax figures of a document's header: its subtotal, GST by head and
// round-off.
HeaderColumns taxColumns(const InvoiceTotals& t);
// A new document's header goes into `table` whole, beside `fixed` (its
// business and number), so the table's triggers see it once as it is rather
// than an empty row and then its figures; returns the new row's id.
qint64 insertHeader(SqliteDb& db, const QString& table, const HeaderColumns& fixed,
                    const HeaderColumns& header);
// An existing document's header replaced, its updated_at now.
void updateHeader(SqliteDb& db, const QString& table, qint64 id, const HeaderColumns& header);

// --- numbering ---------------------------------------------------------------

// The next number of a document kind for the business: prefix, "-" (unless
// the prefix already ends in a separator) and the counter, four digits at
// least, passing over numbers a document of the kind already has. The
// counter only ever moves forward and lives in the caller's transaction, so
// a refused or replayed write takes no number.
QString nextNumber(SqliteDb& db, qint64 businessId, const QString& kind, const QString& prefix);
// Whether a document of the kind ("invoice", "credit_note", …) of the
// business already has the number, case aside: numbers are unique per
// business and series.
bool numberTaken(SqliteDb& db, qint64 businessId, const QString& kind, const QString& number);
// A numbering prefix from the business's invoice settings, or `fallback`.
QString settingsPrefix(SqliteDb& db, qint64 businessId, const QString& key,
                       const QString& fallback);

// --- customers ---------------------------------------------------------------

struct Customer {
    qint64 id = 0;
    QString name, phone, gstin, address, state, pincode;
    qint64 balancePaise = 0;
    qint64 creditLimitPaise = 0;
};
// The customer of the caller's business named by `value`; 422 when missing,
// unknown or not a customer.
Customer customer(ActionContext& ctx, const QJsonValue& value);

// --- products and stock ----------------------------------------------------

struct Product {
    qint64 id = 0;
    QString name, hsnCode, unit;
    qint64 purchasePricePaise = 0;
    bool trackSerial = false;
    bool trackStock = true;
};
// A product of the caller's business; 422 when the id is missing or unknown.
// A document's lines pass `read`, so a product named on many lines is read
// once.
using ProductsRead = QHash<qint64, Product>;
Product product(ActionContext& ctx, const QJsonValue& value, ProductsRead* read = nullptr);
// The caller's products the body's `items` name, read in one statement, for
// `product` to find: a long document reads its products at once, not one
// statement a product. Ids that are not the business's are left for
// `product` to refuse.
ProductsRead productsNamed(ActionContext& ctx, const QJsonObject& body);

// The serial numbers typed on a line of a document (`noun`: "invoice",
// "bill"), split on commas and line breaks, checked: only a product that
// tracks serial numbers takes any, and then one per unit (the primary-unit
// quantity rounded to a whole number, halves up, as the entry form counts
// them); none may stand twice on the document, which `onDocument` (product
// id and serial) remembers across its lines. 422 otherwise. A line with no
// serials passes: documents raised from others carry none.
QStringList checkedSerials(const Product& p, const QString& typed, const Money& quantity,
                           const QString& noun, QSet<QPair<qint64, QString>>& onDocument);
// Moves the stock of a product that tracks stock; others stay as they are.
// Dated as the document that moves it, so the stock of any day is what the
// documents of that day left; the move names the invoice whose goods go out
// (a Tally voucher's lines, each on its own).
void moveStock(SqliteDb& db, qint64 businessId, qint64 productId, qint64 deltaMicro,
               const QString& date, qint64 invoiceId);
// The invoice's goods leave the stock (a save, a restore): a move a product
// its lines name, their quantities added, at the invoice's date, naming it;
// its batches take from the earliest expiry.
void sellStock(SqliteDb& db, qint64 businessId, qint64 invoiceId);
// The invoice's moves taken out again (an edit or a delete), as if it had
// never been typed; its batches give back what they gave. Lines saved before
// sales named their invoice left the stock in a move of no document of
// their day: what they took comes out of that.
void unsellStock(SqliteDb& db, qint64 businessId, qint64 invoiceId);
// What a line of an invoice cost as it is saved (sales_invoice_items.
// cost_paise): nothing for goods that leave the stock (NULL: the moving
// average's, Figures::lineCost), else its purchase price times its quantity.
QVariant savedLineCost(const Product& p, qint64 quantityMicro);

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

struct LineFigures {
    Money quantity;
    Money price;
    Money gstRate;
};
// An item's quantity (blank: 1), price and gst_rate (blank: 0), checked by
// checkLineFigures.
LineFigures plainFigures(const QJsonObject& item);

// The figures of a line that moves stock: the quantity in primary units and
// as entered (qty_display; without a unit conversion the two are the same,
// and a blank quantity counts as 1), price, discount (read only when
// `withDiscount`) and gst_rate, checked, with a primary quantity above 0.
struct StockedFigures {
    Money quantity;    // primary units: moves stock
    Money qtyDisplay;  // as entered: priced
    Money price;
    Money discount;
    Money gstRate;
};
StockedFigures stockedFigures(const QJsonObject& item, bool withDiscount);

QList<InvoiceLineInput> mathInputs(const QList<PlainLine>& lines);

// Checks a line's figures: quantity above 0, price not negative, GST rate
// and discount from 0 to 100.
void checkLineFigures(const Money& quantity, const Money& price, const Money& discount,
                      const Money& gstRate);

// --- JSON of stored rows ------------------------------------------------------

// "PAID" when nothing is due, "PARTIAL" when something is paid, else "UNPAID".
QString paymentStatus(qint64 duePaise, qint64 paidPaise);
// "1"/"0", the form the documents test.
QString flagText(bool on);
// The fields every stored invoice or bill line sends back (id, product,
// quantities, price, GST, amounts, serial numbers); callers add their own.
QJsonObject documentLineJson(const QVariantMap& row);

}  // namespace srv::sales
