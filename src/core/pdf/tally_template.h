#pragma once

#include "core/pdf/document_input.h"
#include "core/pdf/pdf_layout.h"

#include <QByteArray>

// The Tally-style invoice layout: a ruled, boxed form with a title band, the
// seller and the invoice particulars, the buyer, a Particulars table whose
// tax and total lines run on below the items, a per-line tax analysis and a
// declaration with signature boxes.
namespace TallyTemplate {

pdf::Document build(const DocumentInput& in);
// Raises AppError when the document cannot be made.
QByteArray render(const DocumentInput& in);

}  // namespace TallyTemplate
