#include "core/models/sales_doc_detail.h"

#include "core/models/inventory_display.h"
#include "core/models/json_fields.h"
#include "core/utils/currency_utils.h"

#include <QJsonArray>

SalesDocDetail SalesDocDetail::fromReply(const QJsonObject& reply, const QString& recordKey) {
    SalesDocDetail d;
    d.record = reply.value(recordKey).toObject();
    for (const QJsonValue& v : reply.value(QStringLiteral("items")).toArray())
        if (v.isObject())
            d.items << v.toObject();
    return d;
}

ConversionReply ConversionReply::fromJson(const QJsonObject& reply) {
    ConversionReply r;
    const QJsonValue success = reply.value(QStringLiteral("success"));
    r.success = success.isBool() && success.toBool();
    r.message = sales_doc_detail::text(reply, QStringLiteral("message"));
    r.invoice = reply.value(QStringLiteral("invoice"));
    if (r.invoice.isObject()) {
        const QJsonValue id = r.invoice.toObject().value(QStringLiteral("id"));
        if (const auto whole = readWholeNumber(jsonTextForm(id)))
            r.invoiceId = *whole;
    }
    return r;
}

SalesDocDetailTexts SalesDocDetailTexts::of(bool order) {
    SalesDocDetailTexts t;
    if (order) {
        t.recordKey = QStringLiteral("order");
        t.numberKey = QStringLiteral("order_number");
        t.extraDateKey = QStringLiteral("delivery_date");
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
    t.recordKey = QStringLiteral("quotation");
    t.numberKey = QStringLiteral("quotation_number");
    t.extraDateKey = QStringLiteral("valid_until");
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

namespace {

const QString kPending = QStringLiteral("PENDING");

QString currencyText(const QJsonValue& v) {
    return CurrencyUtils::format(parseMoney(v).toDouble());
}

}  // namespace

QString text(const QJsonObject& o, const QString& key) {
    const QJsonValue v = o.value(key);
    return jsonfields::isAbsent(v) ? QString() : jsonTextForm(v);
}

QString status(const QJsonObject& record) {
    const QJsonValue v = record.value(QStringLiteral("status"));
    return jsonfields::isAbsent(v) ? kPending : jsonTextForm(v);
}

StatusTone statusTone(bool order, const QString& status) {
    if (order && status == QLatin1String("CONFIRMED"))
        return StatusTone::Brand;
    if (status == (order ? QLatin1String("DELIVERED") : QLatin1String("ACCEPTED")))
        return StatusTone::Success;
    if (status == (order ? QLatin1String("CANCELLED") : QLatin1String("REJECTED")))
        return StatusTone::Danger;
    return StatusTone::Warning;
}

bool canConvert(bool order, const QString& status) {
    return status == kPending || (order && status == QLatin1String("CONFIRMED"));
}

bool isLocked(bool order, const QString& status) {
    return status == (order ? QLatin1String("DELIVERED") : QLatin1String("ACCEPTED"));
}

bool isProforma(const QJsonObject& record) {
    return text(record, QStringLiteral("is_proforma")) == QLatin1String("1");
}

bool isInterState(const QJsonObject& record) {
    return text(record, QStringLiteral("is_inter_state")) == QLatin1String("1");
}

QString title(bool order, const QJsonObject& record) {
    if (order)
        return QStringLiteral("Order Detail");
    return isProforma(record) ? QStringLiteral("Proforma Detail")
                              : QStringLiteral("Quotation Detail");
}

QString customer(const QJsonObject& record) {
    const QString name = text(record, QStringLiteral("customer_name"));
    return name.isEmpty() ? text(record, QStringLiteral("party_name")) : name;
}

QString itemSubtitle(const QJsonObject& item) {
    const QJsonValue rate = item.value(QStringLiteral("gst_rate"));
    return QStringLiteral("%1 %2 × ₹%3  GST: %4%")
        .arg(quantityText(parseMoney(item.value(QStringLiteral("quantity")))),
             text(item, QStringLiteral("unit")),
             quantityText(parseMoney(item.value(QStringLiteral("price")))),
             jsonfields::isAbsent(rate) ? QStringLiteral("0") : jsonTextForm(rate));
}

QString itemTotal(const QJsonObject& item) {
    return currencyText(item.value(QStringLiteral("total")));
}

QList<TotalRow> totals(const QJsonObject& record) {
    QList<TotalRow> rows;
    rows << TotalRow{QStringLiteral("Subtotal"), currencyText(record.value(QStringLiteral("subtotal")))};
    if (isInterState(record)) {
        rows << TotalRow{QStringLiteral("IGST"), currencyText(record.value(QStringLiteral("igst")))};
    } else {
        rows << TotalRow{QStringLiteral("CGST"), currencyText(record.value(QStringLiteral("cgst")))};
        rows << TotalRow{QStringLiteral("SGST"), currencyText(record.value(QStringLiteral("sgst")))};
    }
    const Money roundOff = parseMoney(record.value(QStringLiteral("round_off")));
    if (!roundOff.isZero())
        rows << TotalRow{QStringLiteral("Round Off"),
                         (roundOff.isNegative() ? QStringLiteral("- ") : QStringLiteral("+ ")) +
                             CurrencyUtils::format(roundOff.abs().toDouble())};
    rows << TotalRow{QStringLiteral("Grand Total"), currencyText(record.value(QStringLiteral("total"))),
                     true};
    return rows;
}

const QList<TemplateChoice>& templateChoices() {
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
    for (const TemplateChoice& c : templateChoices())
        if (InvoiceTemplates::name(c.layout) == key)
            return c.layout;
    return InvoiceTemplate::classic;
}

QString documentName(bool order, const QJsonObject& record) {
    const SalesDocDetailTexts t = SalesDocDetailTexts::of(order);
    const QString number = text(record, t.numberKey);
    return number.isEmpty() ? t.defaultName : number;
}

QString deleteQuestion(bool order, const QJsonObject& record) {
    const SalesDocDetailTexts t = SalesDocDetailTexts::of(order);
    return t.deleteQuestionPrefix + text(record, t.numberKey) +
           QStringLiteral("? This cannot be undone.");
}

}  // namespace sales_doc_detail
