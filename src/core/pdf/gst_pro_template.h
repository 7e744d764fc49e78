#pragma once

#include "core/pdf/document_input.h"
#include "core/pdf/pdf_layout.h"

#include <QByteArray>

// The GST Pro invoice layout: a dark band with the logo tile, the seller and
// an invoice-particulars panel, bill-to and supply cards, the classic item
// table, totals, words and QR blocks, and a bank card.
namespace GstProTemplate {

pdf::Document build(const DocumentInput& in);
// Raises AppError when the document cannot be made.
QByteArray render(const DocumentInput& in);

}  // namespace GstProTemplate
