/*
 * Assembles a short business document from plain values and renders it in the background.
 * SimpleDocument::build borrows its title row, cards and closing note from VioletTemplate and its
 * row and footer from ClassicTemplate. PdfService::generateSimpleDocument packs its arguments into
 * a job that calls build on the worker thread.
 */
#include "core/pdf/simple_document.h"

#include "core/pdf/classic_template.h"
#include "core/pdf/pdf_service.h"
#include "core/pdf/template_parts.h"
#include "core/pdf/violet_template.h"

using namespace pdf;

namespace SimpleDocument {

Document build(const QVariantMap& business, const QString& date, const QString& number,
               const Rows& rows, const QVariantMap& party, const QString& title) {
    // One stem feeds the heading, the cards and both labels: "Credit Note" gives "Credit Note No"
    // and "Credit Note Date".
    const QString stem = VioletTemplate::titleCase(title);
    std::vector<BlockPtr> lines;
    // Rows keep the caller's order, and duplicate labels are each printed.
    for (const auto& [label, value] : rows)
        lines.push_back(ClassicTemplate::totalsRow(label, value));
    BoxStyle frame;
    frame.border = TemplateParts::argb(0xFFB0BEC5);
    frame.borderWidth = 0.5;
    frame.radius = 4;
    frame.padding = QMarginsF(10, 10, 10, 10);

    Document doc;
    // The number names the PDF; the title as passed in steps in when it is empty.
    doc.title = number.isEmpty() ? title : number;
    doc.footer = ClassicTemplate::footer;
    doc.body = {VioletTemplate::titleRow(stem, business),
                gap(0, 10),
                row({Cell::natural(VioletTemplate::meta(stem + QStringLiteral(" No"), number)),
                     Cell::width(gap(30, 0), 30),
                     Cell::natural(VioletTemplate::meta(stem + QStringLiteral(" Date"), date))},
                    Align::Center),
                gap(0, 14),
                VioletTemplate::cardRow(stem, business, party),
                gap(0, 14),
                box(column(lines, Align::Stretch), frame),
                gap(0, 20),
                VioletTemplate::closingNote()};
    return doc;
}

}  // namespace SimpleDocument

QCoro::Task<QByteArray> PdfService::generateSimpleDocument(QVariantMap business, QString date,
                                                           QString number,
                                                           QList<QPair<QString, QString>> rows,
                                                           QVariantMap party, QString title) {
    // Captured by value, so the job owns its data while it runs on another thread.
    const auto build = [business, date, number, rows, party, title] {
        return SimpleDocument::build(business, date, number, rows, party, title);
    };
    co_return co_await TemplateParts::renderOffThread(build);
}
