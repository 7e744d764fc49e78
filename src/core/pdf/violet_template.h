#pragma once

#include "core/pdf/document_input.h"
#include "core/pdf/pdf_layout.h"

#include <QByteArray>

// The Violet invoice layout: a large title, number and date pairs, From and
// For cards, a striped item table with the tax split by line, a framed
// totals panel and numbered notes. Its blocks also make the simple
// document.
namespace VioletTemplate {

// Each blank-separated word keeps its first character and has the rest
// lowercased ("TAX INVOICE" → "Tax Invoice"); empty words stay.
QString titleCase(const QString& text);

// Label over value.
pdf::BlockPtr meta(const QString& label, const QString& value);
// A framed card of a title and lines.
pdf::BlockPtr card(const QString& title, std::vector<pdf::BlockPtr> lines);
std::vector<pdf::BlockPtr> fromLines(const QVariantMap& business);
std::vector<pdf::BlockPtr> toLines(const QVariantMap& party);
// The title (and the logo when there is one) across the width.
pdf::BlockPtr titleRow(const QString& title, const QVariantMap& business);
// The From and For cards side by side.
pdf::BlockPtr cardRow(const QString& stem, const QVariantMap& business, const QVariantMap& party);
// "This is an electronically generated document, ..." in grey.
pdf::BlockPtr closingNote();

pdf::Document build(const DocumentInput& in);
// Raises AppError when the document cannot be made.
QByteArray render(const DocumentInput& in);

}  // namespace VioletTemplate
