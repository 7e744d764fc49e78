#pragma once

#include "core/models/status_tone.h"
#include "core/pdf/document_input.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

// One quotation, proforma invoice or sales order as its detail screen shows
// it: the record and its lines exactly as the server sent them (they go to
// the document renderer unchanged), and the display rules of the screen.
struct SalesDocDetail {
    QJsonObject record;
    QList<QJsonObject> items;

    // The reply of quotation_detail or order_detail: `recordKey` ("quotation"
    // or "order"; not an object: empty) and `items` (not a list: none; entries
    // that are not objects are skipped).
    static SalesDocDetail fromReply(const QJsonObject& reply, const QString& recordKey);
};

// The reply of a conversion into an invoice.
struct ConversionReply {
    bool success = false;  // only the boolean true
    QString message;
    QJsonValue invoice;               // as sent (may be missing)
    std::optional<qint64> invoiceId;  // the invoice's id when it reads as an integer

    static ConversionReply fromJson(const QJsonObject& reply);
};

// The fixed texts and keys of a detail screen by document kind; quotations
// and proforma invoices share one screen that tells them apart by the record.
struct SalesDocDetailTexts {
    QString recordKey;       // "quotation" / "order"
    QString numberKey;       // "quotation_number" / "order_number"
    QString extraDateKey;    // "valid_until" / "delivery_date"
    QString extraDateLabel;  // "Valid Until" / "Delivery"
    QString notFound;        // "Quotation not found."
    QString convertQuestion;
    QString lockedTitle;  // "Quotation Locked"
    QString lockedEdit;
    QString deleteTitle;  // "Delete Quotation"
    QString lockedDelete;
    QString deleteQuestionPrefix;  // "Delete quotation " + number + "? …"
    QString defaultName;           // "Quotation" / "Sales Order"
    QString editRoute;             // "/quotations/add" / "/sales-orders/add"

    // Quotation covers proforma invoices as well.
    static SalesDocDetailTexts of(bool order);
};

namespace sales_doc_detail {

// The status text; a missing status counts as "PENDING".
QString status(const QJsonObject& record);
// Quotations: ACCEPTED green, REJECTED red, anything else amber. Orders:
// CONFIRMED brand blue, DELIVERED green, CANCELLED red, anything else amber.
StatusTone statusTone(bool order, const QString& status);
// Quotations convert while PENDING, orders while PENDING or CONFIRMED.
bool canConvert(bool order, const QString& status);
// Converted documents can be neither edited nor deleted: ACCEPTED, DELIVERED.
bool isLocked(bool order, const QString& status);
bool isProforma(const QJsonObject& record);
bool isInterState(const QJsonObject& record);
// "Proforma Detail", "Quotation Detail" or "Order Detail".
QString title(bool order, const QJsonObject& record);
// `customer_name`, else `party_name`, else empty.
QString customer(const QJsonObject& record);
// A value as text; missing or null: empty.
QString text(const QJsonObject& o, const QString& key);

// "<quantity> <unit> × ₹<price>  GST: <gst_rate>%": quantity and price by the
// quantity text rule, unit and GST rate as received (rate missing: 0).
QString itemSubtitle(const QJsonObject& item);
// The item's `total` in the currency format.
QString itemTotal(const QJsonObject& item);

struct TotalRow {
    QString label;
    QString value;
    bool grand = false;
};
// Subtotal; IGST, or CGST and SGST; Round Off when not 0 ("+ "/"- " and the
// absolute amount); Grand Total. All the server's figures.
QList<TotalRow> totals(const QJsonObject& record);

struct TemplateChoice {
    InvoiceTemplate layout;
    QString label;
    QString description;
};
// The six layouts offered for quotations and orders, in order.
const QList<TemplateChoice>& templateChoices();
// The choice whose key equals `key` exactly; classic for any other text
// ("tally" and "gstPro" included).
InvoiceTemplate templateFromKey(const QString& key);

// The name of the document's PDF: its number, else the kind's default.
QString documentName(bool order, const QJsonObject& record);
// "Delete quotation <number>? This cannot be undone." and its order twin.
QString deleteQuestion(bool order, const QJsonObject& record);

}  // namespace sales_doc_detail
