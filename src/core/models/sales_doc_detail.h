#pragma once

#include "core/models/invoice.h"
#include "core/models/status_tone.h"
#include "core/pdf/document_input.h"
#include "core/utils/money.h"

#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

// Quotations, proforma invoices and sales orders as the server holds them:
// one record type for a list row and for the detail with its lines, read
// leniently (missing or oddly typed fields never fail), and the display rules
// of their detail screen. A quotation and a proforma invoice are one record
// told apart by its proforma flag.

// One line of a document.
struct SalesDocLine {
    qint64 id = 0;
    qint64 productId = 0;
    QString productName;
    QString hsnCode;
    QString unit;
    std::optional<Money> quantity;  // none when not sent
    std::optional<Money> price;     // "price", alias "rate"; none when not sent
    std::optional<Money> gstRate;   // none when not sent
    Money taxableAmount;
    Money gstAmount;
    Money total;  // "total", alias "total_amount"

    static SalesDocLine fromJson(const QJsonObject& o);
    // The line as the document renderer reads it.
    QJsonObject toJson() const;

    friend bool operator==(const SalesDocLine&, const SalesDocLine&) = default;
};

struct SalesDoc {
    bool order = false;                          // a sales order, else a quotation or proforma
    std::optional<qint64> id;                    // none when not sent
    QString number;                              // "quotation_number" / "order_number"
    QString status = QStringLiteral("PENDING");  // when not sent
    qint64 customerId = 0;
    QString customerName;  // "customer_name", else "party_name"
    QString partyName;
    QString partyPhone;
    QString partyGstin;
    QString date;       // as sent
    QString extraDate;  // "valid_until" / "delivery_date", as sent
    QString notes;
    bool isInterState = false;  // only the flag "1" (text or number)
    bool isInterStateManual = false;
    bool isProforma = false;  // quotations: only the flag "1"
    Money subtotal;
    Money cgst;
    Money sgst;
    Money igst;
    Money totalTax;
    Money roundOff;
    Money total;
    QList<SalesDocLine> items;  // the detail's lines; a list row has none

    // One record of a list or a reply; items are read when the record holds
    // them (a list of objects; any other entry is skipped).
    static SalesDoc fromJson(const QJsonObject& record, bool order);
    // The reply of quotation_detail or order_detail: the record under
    // "quotation" / "order" (not an object: an empty record) with the
    // reply's "items" beside it.
    static SalesDoc fromReply(const QJsonObject& reply, bool order);
    // The record as the server writes it, with its lines when it has any:
    // the document map of the renderer and the rows of the offline copy.
    QJsonObject toJson() const;
    QVariantMap documentMap() const;
    QVariantList itemMaps() const;

    friend bool operator==(const SalesDoc&, const SalesDoc&) = default;
};
Q_DECLARE_METATYPE(SalesDoc)

// What a create of a quotation, proforma or order answered: refused (the
// server's success false, with its message), live with the saved document,
// or queued without it.
struct SalesDocCreateReply {
    bool accepted = false;
    QString message;
    std::optional<SalesDoc> saved;

    static SalesDocCreateReply fromJson(const QJsonObject& reply, bool order);
};

// The reply of a conversion into an invoice.
struct ConversionReply {
    bool success = false;  // only the boolean true
    QString message;
    std::optional<Invoice> invoice;   // the new invoice's header, when sent
    std::optional<qint64> invoiceId;  // its id when it reads as an integer

    static ConversionReply fromJson(const QJsonObject& reply);
};

// What a detail screen says and where it goes, by document kind; quotations
// and proforma invoices share one screen that tells them apart by the record.
struct SalesDocDetailTexts {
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

// Quotations: ACCEPTED green, REJECTED red, anything else amber. Orders:
// CONFIRMED brand blue, DELIVERED green, CANCELLED red, anything else amber.
StatusTone statusTone(bool order, const QString& status);
// Quotations convert while PENDING, orders while PENDING or CONFIRMED.
bool canConvert(bool order, const QString& status);
// Converted documents can be neither edited nor deleted: ACCEPTED, DELIVERED.
bool isLocked(bool order, const QString& status);
// "Proforma Detail", "Quotation Detail" or "Order Detail"; none shown yet:
// the quotation's title.
QString title(bool order, const std::optional<SalesDoc>& doc);

// "<quantity> <unit> × ₹<price>  GST: <gst_rate>%": quantity and price by the
// quantity text rule, the GST rate in its shortest form (missing: 0).
QString itemSubtitle(const SalesDocLine& item);
// The line's total in the currency format.
QString itemTotal(const SalesDocLine& item);

struct TotalRow {
    QString label;
    QString value;
    bool grand = false;
};
// Subtotal; IGST, or CGST and SGST; Round Off when not 0 ("+ "/"- " and the
// absolute amount); Grand Total. All the server's figures.
QList<TotalRow> totals(const SalesDoc& doc);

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
QString documentName(const SalesDoc& doc);
// "Delete quotation <number>? This cannot be undone." and its order twin.
QString deleteQuestion(const SalesDoc& doc);

}  // namespace sales_doc_detail
