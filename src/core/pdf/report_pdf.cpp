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

Table Table::of(const TableModel& model) {
    Table table;
    QList<int> shown;
    const QList<TableColumn>& columns = model.columns();
    for (int c = 0; c < columns.size(); ++c) {
        if (!columns[c].onScreen)
            continue;
        shown << c;
        table.headers << columns[c].header;
        table.rightAligned << bool(columns[c].alignment & Qt::AlignRight);
    }
    for (int r = 0; r < model.rowCount(); ++r) {
        QStringList row;
        for (int c : shown) row << model.text(r, c);
        table.rows << row;
    }
    return table;
}

pdf::Document build(const QString& title, const QString& subtitle, const Table& table) {
    using namespace pdf;
    const auto align = [&](int c) {
        return table.rightAligned.value(c) ? Qt::AlignRight : Qt::AlignLeft;
    };
    std::vector<Column> columns;
    std::vector<BlockPtr> head;
    for (int c = 0; c < table.headers.size(); ++c) {
        columns.push_back({0, c == 0 ? 2.0 : 1.0});
        head.push_back(text(table.headers[c], {8.5, true, kInk}, align(c)));
    }
    std::vector<std::vector<BlockPtr>> rows;
    for (const QStringList& row : table.rows) {
        std::vector<BlockPtr> cells;
        for (int c = 0; c < table.headers.size(); ++c)
            cells.push_back(text(row.value(c), {8.5, false, kInk}, align(c)));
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
    if (table.rows.isEmpty())
        doc.body.push_back(text(QStringLiteral("Nothing to show for this period."),
                                {9, false, kMuted}));
    else
        doc.body.push_back(pdf::table(std::move(columns), std::move(head), std::move(rows), style));
    return doc;
}

QCoro::Task<QByteArray> render(const TableModel& model, QString title, QString subtitle) {
    const Table table = Table::of(model);
    return TemplateParts::renderOffThread(
        [title, subtitle, table] { return build(title, subtitle, table); });
}

}  // namespace ReportPdf
