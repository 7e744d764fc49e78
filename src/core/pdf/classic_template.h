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

pdf::Document build(const DocumentInput& in);
// Raises AppError when the document cannot be made.
QByteArray render(const DocumentInput& in);

}  // namespace ClassicTemplate
