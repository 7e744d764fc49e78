/*
 * Copies a TableModel into a self-contained pdf::Document and has it laid out in the background.
 * build picks the on-screen columns, turns headers and cells into text blocks and puts title,
 * subtitle and table in the body. render calls build first and passes on only the finished
 * document, so the background job never touches the model.
 */
#include "core/pdf/report_pdf.h"

#include "core/models/table_model.h"
#include "core/pdf/classic_template.h"
#include "core/pdf/template_parts.h"

namespace ReportPdf {

namespace {

const QColor kInk(0x1F, 0x29, 0x37);
const QColor kMuted(0x6B, 0x72, 0x80);
const QColor kRule(0xD1, 0xD5, 0xDB);
const QColor kHeaderFill(0xF3, 0xF4, 0xF6);

}  // namespace

pdf::Document build(const QString& title, const QString& subtitle, const TableModel& model) {
    using namespace pdf;
    QList<int> shown;
    const QList<TableColumn>& modelColumns = model.columns();
    for (int c = 0; c < modelColumns.size(); ++c)
        if (modelColumns[c].onScreen)
            shown << c;
    // Tests the right-hand flag only, so a centred column prints left-aligned.
    const auto align = [&](int column) {
        return (modelColumns[column].alignment & Qt::AlignRight) ? Qt::AlignRight : Qt::AlignLeft;
    };
    std::vector<Column> columns;
    std::vector<BlockPtr> head;
    for (int i = 0; i < shown.size(); ++i) {
        // The first shown column weighs double: with four shown, it takes 2 of 5 shares.
        columns.push_back({0, i == 0 ? 2.0 : 1.0});
        head.push_back(text(modelColumns[shown[i]].header, {8.5, true, kInk}, align(shown[i])));
    }
    std::vector<std::vector<BlockPtr>> rows;
    rows.reserve(size_t(model.rowCount()));
    for (int r = 0; r < model.rowCount(); ++r) {
        std::vector<BlockPtr> cells;
        for (int c : shown) cells.push_back(text(model.text(r, c), {8.5, false, kInk}, align(c)));
        rows.push_back(std::move(cells));
    }
    TableStyle style;
    style.grid = kRule;
    style.headerFill = kHeaderFill;
    Document doc;
    doc.title = title;
    doc.footer = ClassicTemplate::footer;
    doc.body = {text(title, {15, true, kInk}), gap(0, 2), text(subtitle, {9, false, kMuted}),
                gap(0, 10)};
    // Without rows the header is dropped too, and a single muted sentence stands in.
    if (rows.empty())
        doc.body.push_back(
            text(QStringLiteral("Nothing to show for this period."), {9, false, kMuted}));
    else
        doc.body.push_back(pdf::table(std::move(columns), std::move(head), std::move(rows), style));
    return doc;
}

QCoro::Task<QByteArray> render(const TableModel& model, QString title, QString subtitle) {
    // Runs at the call itself, since render is a plain function and not a coroutine.
    const pdf::Document doc = build(title, subtitle, model);
    return TemplateParts::renderOffThread([doc] { return doc; });
}

}  // namespace ReportPdf
