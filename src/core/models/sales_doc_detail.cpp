/*
 * Reads quotations, proforma invoices and sales orders from server JSON, writes them back as JSON
 * or variant maps, and supplies the wording and rules of their detail screen. The `order` flag
 * picks the key names, status words and texts; it is stored in the record when read, so toJson
 * writes back under the same keys. A detail reply goes through fromReply, which joins the header
 * with its lines and leaves the parsing to fromJson. Create and conversion replies are read
 * separately, and a create reply reuses fromJson for the saved record.
 */
#include "core/models/sales_doc_detail.h"

#include "core/models/inventory_display.h"
#include "core/models/json_fields.h"
#include "core/utils/currency_utils.h"

#include <QJsonArray>

namespace {

using jsonfields::at;
using jsonfields::isAbsent;

QString textOf(const QJsonObject& o, const char* key) {
    return jsonfields::textForm(o, QLatin1String(key));
}

// Only the flag "1" (as text or number) is on, as the server writes it.
bool flagOne(const QJsonObject& o, const char* key) {
    return textOf(o, key) == QLatin1String("1");
}

QString flagText(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// Works on the trimmed text form, so 12 and " 12 " both give 12. Anything that is not a whole
// number gives none, and each caller decides whether that stays none or becomes 0.
std::optional<qint64> wholeId(const QJsonValue& v) {
    if (const auto n = readWholeNumber(jsonTextForm(v).trimmed()))
        return *n;
    return std::nullopt;
}

// Shared by fromJson and toJson, as is extraDateKey, so that a record is written under the key it
// was read from.
const char* numberKey(bool order) {
    return order ? "order_number" : "quotation_number";
}

const char* extraDateKey(bool order) {
    return order ? "delivery_date" : "valid_until";
}

QString currency(Money m) {
    return CurrencyUtils::format(m.toDouble());
}

}  // namespace

SalesDocLine SalesDocLine::fromJson(const QJsonObject& o) {
    SalesDocLine l;
    l.id = wholeId(at(o, "id")).value_or(0);
    l.productId = wholeId(at(o, "product_id")).value_or(0);
    l.productName = textOf(o, "product_name");
    l.hsnCode = textOf(o, "hsn_code");
    l.unit = textOf(o, "unit");
    // The optional fields are set only when their key was sent. toJson then leaves the missing
    // ones out instead of writing a 0 the server never gave.
    if (!isAbsent(at(o, "quantity")))
        l.quantity = parseMoney(at(o, "quantity"));
    if (const QJsonValue price =
            jsonfields::either(o, QLatin1String("price"), QLatin1String("rate"));
        !isAbsent(price))
        l.price = parseMoney(price);
    if (!isAbsent(at(o, "gst_rate")))
        l.gstRate = parseMoney(at(o, "gst_rate"));
    l.taxableAmount = parseMoney(at(o, "taxable_amount"));
    l.gstAmount = parseMoney(at(o, "gst_amount"));
    l.total =
        parseMoney(jsonfields::either(o, QLatin1String("total"), QLatin1String("total_amount")));
    return l;
}

// Writes aliased values under both names, so a reader that knows either "total" or "total_amount",
// or either "price" or "rate", finds the same figure.
QJsonObject SalesDocLine::toJson() const {
    using jsonfields::number;
    QJsonObject o{
        {QStringLiteral("id"), id},
        {QStringLiteral("product_id"), productId},
        {QStringLiteral("product_name"), productName},
        {QStringLiteral("hsn_code"), hsnCode},
        {QStringLiteral("unit"), unit},
        {QStringLiteral("taxable_amount"), number(taxableAmount)},
        {QStringLiteral("gst_amount"), number(gstAmount)},
        {QStringLiteral("total"), number(total)},
        {QStringLiteral("total_amount"), number(total)},
    };
    if (quantity)
        o.insert(QStringLiteral("quantity"), number(*quantity));
    if (price) {
        o.insert(QStringLiteral("price"), number(*price));
        o.insert(QStringLiteral("rate"), number(*price));
    }
    if (gstRate)
        o.insert(QStringLiteral("gst_rate"), number(*gstRate));
    return o;
}

SalesDoc SalesDoc::fromJson(const QJsonObject& r, bool order) {
    SalesDoc d;
    d.order = order;
    d.id = wholeId(at(r, "id"));
    d.number = textOf(r, numberKey(order));
    // When the status is absent, the member's initial "PENDING" stands. A status sent as empty
    // text replaces it, and then canConvert is false.
    if (const QJsonValue status = at(r, "status"); !isAbsent(status))
        d.status = jsonTextForm(status);
    d.customerId = wholeId(at(r, "customer_id")).value_or(0);
    d.customerName = textOf(r, "customer_name");
    // Tests for empty text, so a customer name sent as "" falls back to the party name just like a
    // missing one. partyName is still read on its own below and keeps what was sent.
    if (d.customerName.isEmpty())
        d.customerName = textOf(r, "party_name");
    d.partyName = textOf(r, "party_name");
    d.partyPhone = textOf(r, "party_phone");
    d.partyGstin = textOf(r, "party_gstin");
    d.date = textOf(r, "date");
    d.extraDate = textOf(r, extraDateKey(order));
    d.notes = textOf(r, "notes");
    d.isInterState = flagOne(r, "is_inter_state");
    d.isInterStateManual = flagOne(r, "is_inter_state_manual");
    // An order never becomes a proforma, even if its record carries the flag; toJson likewise
    // writes the flag only for non-orders.
    d.isProforma = !order && flagOne(r, "is_proforma");
    d.subtotal = parseMoney(at(r, "subtotal"));
    d.cgst = parseMoney(jsonfields::either(r, QLatin1String("cgst"), QLatin1String("total_cgst")));
    d.sgst = parseMoney(jsonfields::either(r, QLatin1String("sgst"), QLatin1String("total_sgst")));
    d.igst = parseMoney(jsonfields::either(r, QLatin1String("igst"), QLatin1String("total_igst")));
    d.totalTax = parseMoney(at(r, "total_tax"));
    d.roundOff = parseMoney(at(r, "round_off"));
    d.total =
        parseMoney(jsonfields::either(r, QLatin1String("total"), QLatin1String("total_amount")));
    for (const QJsonValue& v : at(r, "items").toArray())
        if (v.isObject())
            d.items << SalesDocLine::fromJson(v.toObject());
    return d;
}

SalesDoc SalesDoc::fromReply(const QJsonObject& reply, bool order) {
    QJsonObject record =
        reply.value(order ? QStringLiteral("order") : QStringLiteral("quotation")).toObject();
    // Replaces any lines inside the record with those beside it. If the reply has no "items", the
    // value is undefined and the insert removes the key, so the document ends up without lines.
    record.insert(QStringLiteral("items"), reply.value(QStringLiteral("items")));
    return fromJson(record, order);
}

QJsonObject SalesDoc::toJson() const {
    // The namespace must be spelled out: inside this class the plain name `number` means the
    // document's number, a QString, and not the conversion function.
    const auto num = [](Money m) {
        return jsonfields::number(m);
    };
    QJsonObject o{
        {QLatin1String(numberKey(order)), number},
        {QStringLiteral("status"), status},
        {QStringLiteral("customer_id"), customerId},
        {QStringLiteral("customer_name"), customerName},
        {QStringLiteral("party_name"), partyName},
        {QStringLiteral("party_phone"), partyPhone},
        {QStringLiteral("party_gstin"), partyGstin},
        {QStringLiteral("date"), date},
        {QLatin1String(extraDateKey(order)), extraDate},
        {QStringLiteral("notes"), notes},
        {QStringLiteral("is_inter_state"), flagText(isInterState)},
        {QStringLiteral("is_inter_state_manual"), flagText(isInterStateManual)},
        {QStringLiteral("subtotal"), num(subtotal)},
        {QStringLiteral("cgst"), num(cgst)},
        {QStringLiteral("total_cgst"), num(cgst)},
        {QStringLiteral("sgst"), num(sgst)},
        {QStringLiteral("total_sgst"), num(sgst)},
        {QStringLiteral("igst"), num(igst)},
        {QStringLiteral("total_igst"), num(igst)},
        {QStringLiteral("total_tax"), num(totalTax)},
        {QStringLiteral("round_off"), num(roundOff)},
        {QStringLiteral("total"), num(total)},
        {QStringLiteral("total_amount"), num(total)},
    };
    // Without an id the key is left out, so reading the result back gives none again and not 0.
    if (id)
        o.insert(QStringLiteral("id"), *id);
    if (!order)
        o.insert(QStringLiteral("is_proforma"), flagText(isProforma));
    // A document without lines gets no "items" key at all, not an empty array.
    if (!items.isEmpty()) {
        QJsonArray lines;
        for (const SalesDocLine& l : items) lines.append(l.toJson());
        o.insert(QStringLiteral("items"), lines);
    }
    return o;
}

// The header alone; the lines are taken out here because itemMaps delivers them as a separate
// list.
QVariantMap SalesDoc::documentMap() const {
    QJsonObject o = toJson();
    o.remove(QStringLiteral("items"));
    return o.toVariantMap();
}

QVariantList SalesDoc::itemMaps() const {
    QVariantList out;
    out.reserve(items.size());
    for (const SalesDocLine& l : items) out << l.toJson().toVariantMap();
    return out;
}

SalesDocCreateReply SalesDocCreateReply::fromJson(const QJsonObject& reply, bool order) {
    SalesDocCreateReply r;
    const QJsonValue success = reply.value(QStringLiteral("success"));
    // Requires a real boolean: 1 or "true" counts as refused.
    r.accepted = success.isBool() && success.toBool();
    r.message = jsonfields::textForm(reply, QLatin1String("message"));
    const QJsonValue saved =
        reply.value(order ? QStringLiteral("order") : QStringLiteral("quotation"));
    // An accepted reply may still leave `saved` empty, when it holds no document object, so
    // callers must test both fields. A refused reply never fills it, even if a document was sent.
    if (r.accepted && saved.isObject())
        r.saved = SalesDoc::fromJson(saved.toObject(), order);
    return r;
}

// Unlike the create reply, the invoice is read whatever `success` says, so callers need to check
// the flag before they use it.
ConversionReply ConversionReply::fromJson(const QJsonObject& reply) {
    ConversionReply r;
    const QJsonValue success = reply.value(QStringLiteral("success"));
    r.success = success.isBool() && success.toBool();
    r.message = jsonfields::textForm(reply, QLatin1String("message"));
    const QJsonValue invoice = reply.value(QStringLiteral("invoice"));
    if (invoice.isObject()) {
        // The header alone: the detail screen reads the lines afresh.
        QJsonObject header = invoice.toObject();
        // The id is kept apart from the parsed invoice so that one which is missing or not whole
        // shows up as none.
        r.invoiceId = wholeId(header.value(QStringLiteral("id")));
        header.insert(QStringLiteral("items"), QJsonArray());
        r.invoice = Invoice::fromJson(header);
    }
    return r;
}

SalesDocDetailTexts SalesDocDetailTexts::of(bool order) {
    SalesDocDetailTexts t;
    if (order) {
        t.extraDateLabel = QStringLiteral("Delivery");
        t.notFound = QStringLiteral("Order not found.");
        t.convertQuestion = QStringLiteral(
            "This will create a sales invoice from this order, reduce stock, and mark the order "
            "as Delivered.");
        t.lockedTitle = QStringLiteral("Order Locked");
        t.lockedEdit = QStringLiteral(
            "This order has already been converted to an invoice and cannot be edited.");
        t.deleteTitle = QStringLiteral("Delete Sales Order");
        t.lockedDelete = QStringLiteral(
            "This order has already been converted to an invoice and cannot be deleted.");
        t.deleteQuestionPrefix = QStringLiteral("Delete order ");
        t.defaultName = QStringLiteral("Sales Order");
        t.editRoute = QStringLiteral("/sales-orders/add");
        return t;
    }
    t.extraDateLabel = QStringLiteral("Valid Until");
    t.notFound = QStringLiteral("Quotation not found.");
    t.convertQuestion = QStringLiteral(
        "This will create a sales invoice from this quotation and mark it as Accepted.");
    t.lockedTitle = QStringLiteral("Quotation Locked");
    t.lockedEdit = QStringLiteral(
        "This quotation has already been converted to an invoice and cannot be edited.");
    t.deleteTitle = QStringLiteral("Delete Quotation");
    t.lockedDelete = QStringLiteral(
        "This quotation has already been converted to an invoice and cannot be deleted.");
    t.deleteQuestionPrefix = QStringLiteral("Delete quotation ");
    t.defaultName = QStringLiteral("Quotation");
    t.editRoute = QStringLiteral("/quotations/add");
    return t;
}

namespace sales_doc_detail {

// The status words are matched exactly and per kind: "DELIVERED" is Success for an order but falls
// through to Warning for a quotation.
StatusTone statusTone(bool order, const QString& status) {
    if (order && status == QLatin1String("CONFIRMED"))
        return StatusTone::Brand;
    if (status == (order ? QLatin1String("DELIVERED") : QLatin1String("ACCEPTED")))
        return StatusTone::Success;
    if (status == (order ? QLatin1String("CANCELLED") : QLatin1String("REJECTED")))
        return StatusTone::Danger;
    return StatusTone::Warning;
}

// No status is both convertible and locked, yet some are neither: a CANCELLED order or a REJECTED
// quotation cannot be converted, but isLocked does not hold it back either.
bool canConvert(bool order, const QString& status) {
    return status == QLatin1String("PENDING") || (order && status == QLatin1String("CONFIRMED"));
}

bool isLocked(bool order, const QString& status) {
    return status == (order ? QLatin1String("DELIVERED") : QLatin1String("ACCEPTED"));
}

QString title(bool order, const std::optional<SalesDoc>& doc) {
    if (order)
        return QStringLiteral("Order Detail");
    return doc && doc->isProforma ? QStringLiteral("Proforma Detail")
                                  : QStringLiteral("Quotation Detail");
}

QString itemSubtitle(const SalesDocLine& item) {
    // One arg call with all four texts fills the places in a single pass, so a unit that happens
    // to contain "%3" is not itself replaced. The last % of the pattern is a literal sign after
    // the rate.
    return QStringLiteral("%1 %2 × ₹%3  GST: %4%")
        .arg(quantityText(item.quantity.value_or(Money())), item.unit,
             quantityText(item.price.value_or(Money())),
             item.gstRate ? item.gstRate->toString() : QStringLiteral("0"));
}

QString itemTotal(const SalesDocLine& item) {
    return currency(item.total);
}

QList<TotalRow> totals(const SalesDoc& doc) {
    QList<TotalRow> rows;
    rows << TotalRow{QStringLiteral("Subtotal"), currency(doc.subtotal)};
    // The flag alone chooses the tax rows, not the amounts: an inter-state document shows IGST
    // even at zero, and its CGST and SGST are not shown.
    if (doc.isInterState) {
        rows << TotalRow{QStringLiteral("IGST"), currency(doc.igst)};
    } else {
        rows << TotalRow{QStringLiteral("CGST"), currency(doc.cgst)};
        rows << TotalRow{QStringLiteral("SGST"), currency(doc.sgst)};
    }
    // The sign is written as text and the amount formatted without one, so it is not shown twice:
    // a round-off of -0.40 becomes "- " followed by the formatted 0.40.
    if (!doc.roundOff.isZero())
        rows << TotalRow{QStringLiteral("Round Off"),
                         (doc.roundOff.isNegative() ? QStringLiteral("- ") : QStringLiteral("+ ")) +
                             currency(doc.roundOff.abs())};
    rows << TotalRow{QStringLiteral("Grand Total"), currency(doc.total), true};
    return rows;
}

const QList<TemplateChoice>& templateChoices() {
    // Built once on the first call and kept for the life of the program, so the returned reference
    // stays valid and callers need no copy.
    static const QList<TemplateChoice> choices{
        {InvoiceTemplate::classic, QStringLiteral("Classic"),
         QStringLiteral("Dark header, professional look")},
        {InvoiceTemplate::modern, QStringLiteral("Modern"),
         QStringLiteral("Blue accent, vibrant style")},
        {InvoiceTemplate::minimal, QStringLiteral("Minimal"),
         QStringLiteral("Clean & light, simple layout")},
        {InvoiceTemplate::executive, QStringLiteral("Executive"),
         QStringLiteral("Teal accent, premium feel")},
        {InvoiceTemplate::compact, QStringLiteral("Compact"),
         QStringLiteral("Warm amber, condensed layout")},
        {InvoiceTemplate::violet, QStringLiteral("Violet"),
         QStringLiteral("Purple accent, side-by-side From/For, per-line CGST/SGST")},
    };
    return choices;
}

InvoiceTemplate templateFromKey(const QString& key) {
    // Compares with the layout's name from InvoiceTemplates and not with the label, so labels can
    // be reworded without breaking stored keys.
    for (const TemplateChoice& c : templateChoices())
        if (InvoiceTemplates::name(c.layout) == key)
            return c.layout;
    return InvoiceTemplate::classic;
}

// A document without a number takes the kind's default; a proforma then gets "Quotation", because
// the texts depend on the order flag alone.
QString documentName(const SalesDoc& doc) {
    return doc.number.isEmpty() ? SalesDocDetailTexts::of(doc.order).defaultName : doc.number;
}

QString deleteQuestion(const SalesDoc& doc) {
    return SalesDocDetailTexts::of(doc.order).deleteQuestionPrefix + doc.number +
           QStringLiteral("? This cannot be undone.");
}

}  // namespace sales_doc_detail
