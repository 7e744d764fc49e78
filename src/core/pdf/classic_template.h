#pragma once

#include "core/pdf/document_input.h"
#include "core/pdf/pdf_layout.h"

#include <QByteArray>

// The classic family of invoice layouts (classic, modern, minimal,
// executive, compact): one page body, five page headers.
namespace ClassicTemplate {

// The header for the layout's index (1 modern, 2 minimal, 3 executive,
// 4 compact, any other classic).
pdf::BlockPtr header(InvoiceTemplate layout, const QVariantMap& business,
                     const QVariantMap& document, const QString& title);
pdf::BlockPtr footer(int page, int count);
pdf::BlockPtr amountInWords(double amount);

// The payment link of the UPI QR code:
// upi://pay?pa=...&pn=...&am=...&cu=INR&tn=Invoice+...
QString upiUri(const QString& upiId, const QString& payee, double due,
               const QString& invoiceNumber);
// Whether the document prints a QR code (payment or e-invoice).
bool needsQr(const DocumentInput& in);

// Pieces the other invoice layouts share with this family.
// One label/value row of a totals panel (the value at the right); an
// invalid colour is the panel's dark text.
pdf::BlockPtr totalsRow(const QString& label, const QString& value, bool bold = false,
                        QColor color = QColor());
// The status stamp (when shown) and the signatory block.
pdf::BlockPtr signatureBlock(const QVariantMap& business, const QString& status, bool showStamp);
// `payment_status`, or "UNPAID" when the key is missing.
QString paymentStatus(const QVariantMap& document);
pdf::BlockPtr itemTable(const QVariantList& items);
// The full totals panel of the document's figures.
pdf::BlockPtr totalsPanel(const QVariantMap& document);
// The e-invoice block and the payment QR code, each appended to `body`
// only when the document has one.
void addEInvoice(std::vector<pdf::BlockPtr>& body, const DocumentInput& in);
void addPaymentQr(std::vector<pdf::BlockPtr>& body, const DocumentInput& in);

pdf::Document build(const DocumentInput& in);
// Raises AppError when the document cannot be made.
QByteArray render(const DocumentInput& in);

}  // namespace ClassicTemplate
