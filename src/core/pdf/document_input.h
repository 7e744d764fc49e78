#pragma once

#include <QMetaType>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

class QrEncoder;

// The printable invoice layouts, in the order whose index the classic family
// reads; stored by name (the preference "invoice_template").
enum class InvoiceTemplate { classic, modern, minimal, executive, compact, tally, gstPro, violet };
Q_DECLARE_METATYPE(InvoiceTemplate)

namespace InvoiceTemplates {
// "classic", "modern", ... "gstPro", "violet".
QString name(InvoiceTemplate t);
// The stored name back into a value; any other text (other capitals, empty)
// gives classic.
InvoiceTemplate fromName(const QString& stored);
// As fromName, for documents offered six layouts (no tally, no gstPro).
InvoiceTemplate fromNameForQuotes(const QString& stored);
// "InvoiceTemplate.classic".
QString text(InvoiceTemplate t);
// Every value in order.
QList<InvoiceTemplate> all();
}  // namespace InvoiceTemplates

// One invoice-like document to lay out: the maps of the rendering contract
// (business, document, items), the layout and title, and what the layout
// needs from outside.
struct DocumentInput {
    QVariantMap business;
    QVariantMap document;
    QVariantList items;
    InvoiceTemplate layout = InvoiceTemplate::classic;
    QString title;
    bool showStatusStamp = true;
    // The business UPI id for the payment QR code; none or empty: no code.
    std::optional<QString> upiId;
    // Draws the QR codes; needed only when the document has one.
    const QrEncoder* qr = nullptr;
};
