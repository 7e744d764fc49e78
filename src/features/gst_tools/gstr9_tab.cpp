/*
 * Loads one financial year's summary and lays it out as five cards and two HSN tables. The year
 * lives in m_year; chooseYear changes it, brings the combo box and export title into line and
 * reloads. The loader takes the year from there and returns a function that stores the reply in
 * m_summary and calls showSummary. showSummary rebuilds the cards from scratch but refills the
 * same two table models, one belonging to the base screen and one to this tab.
 */
#include "features/gst_tools/gstr9_tab.h"

#include "core/platform/clock.h"
#include "core/repositories/business_tools_repository.h"
#include "l10n/ui_text.h"
#include "ui_base/widgets/figure_card.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// The year is the start year as a plain number, so 2024 gives "GSTR-9 HSN Outward FY 2024".
QString exportTitle(int year) {
    return QStringLiteral("GSTR-9 HSN Outward FY ") + QString::number(year);
}

QLabel* heading(const QString& text, QWidget* parent) {
    auto* label = ui::plainLabel(translateUiText(text), parent);
    AppTheme::setFontSize(label, 15, QFont::Bold);
    return label;
}

}  // namespace

Gstr9Tab::Gstr9Tab(QWidget* parent) : ReportScreen(QStringLiteral("GSTR-9 Annual"), parent) {
    setObjectName(QStringLiteral("Gstr9Tab"));
    setEmbedded();
    const QDate today = Clock::today();
    // Set first, because the combo box selection, the export title and the first load below all
    // read it.
    m_year = gst_tools::defaultGstr9Year(today);

    m_yearBox = new QComboBox;
    m_yearBox->setObjectName(QStringLiteral("fyBox"));
    m_yearBox->setAccessibleName(QStringLiteral("Financial year"));
    // The start year is kept as item data, so the rest of the code looks years up by number and
    // the label is for display.
    for (int y : gst_tools::gstr9Years(today)) m_yearBox->addItem(gst_tools::fyLabel(y), y);
    m_yearBox->setCurrentIndex(m_yearBox->findData(m_year));
    // activated reports a choice by the user and not a setCurrentIndex call, so selecting the year
    // from code does not come back through this connection.
    connect(m_yearBox, &QComboBox::activated, this,
            [this](int index) { chooseYear(m_yearBox->itemData(index).toInt()); });
    addControl(m_yearBox);
    enableExport(exportTitle(m_year));

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    setBody(body);  // first: the table it takes below stays shown
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_cardColumn = new QVBoxLayout;
    m_cardColumn->setSpacing(12);
    column->addLayout(m_cardColumn);
    column->addWidget(heading(QStringLiteral("Table 17 — HSN summary of outward supplies"), body));
    placeTable(column);
    column->addWidget(heading(QStringLiteral("Table 18 — HSN summary of inward supplies"), body));
    // The inward rows need a model of their own, because the screen's model() holds the outward
    // rows.
    m_inward = new TableModel({}, this);
    m_inwardTable = new ReportTable(m_inward, body);
    m_inwardTable->setObjectName(QStringLiteral("inwardHsnTable"));
    m_inwardTable->setEmptyText(QStringLiteral("No HSN rows for this year."));
    column->addWidget(m_inwardTable);
    setEmptyText(QStringLiteral("No HSN rows for this year."));
    addNote(
        QStringLiteral("Figures come from your books for April–March. Compare with filed "
                       "GSTR-1/3B before filing GSTR-9 on the portal."));

    setLoader([this]() -> QCoro::Task<Apply> {
        // Taken once before the await, so the request keeps its year even if chooseYear changes
        // m_year meanwhile.
        const int year = m_year;
        gst_tools::AnnualSummary summary =
            co_await BusinessToolsRepository::instance().getGstr9(year);
        co_return [this, summary = std::move(summary)] {
            m_summary = summary;
            showSummary();
        };
    });
    // Draws the cards from the default-constructed summary, so the page has its layout before the
    // first reply.
    showSummary();
    reload();
}

void Gstr9Tab::chooseYear(int startYear) {
    m_year = startYear;
    const QSignalBlocker quiet(m_yearBox);
    // A year that is not in the list gives -1 and leaves the box without a selection, while the
    // load below still asks for that year.
    m_yearBox->setCurrentIndex(m_yearBox->findData(startYear));
    exportButton()->setTitle(exportTitle(startYear));
    reload();
}

// Builds the new cards first, then swaps them for the old grid and refills both tables. It depends
// on m_summary alone.
void Gstr9Tab::showSummary() {
    const gst_tools::AnnualSummary& s = m_summary;
    auto* t4 = new FigureCard(QStringLiteral("Table 4 — Outward taxable supplies"));
    t4->addRow(QStringLiteral("B2B (registered) — taxable"), s.b2bTaxable);
    t4->addRow(QStringLiteral("B2B tax (IGST + CGST + SGST)"), s.b2bTax);
    t4->addRow(QStringLiteral("B2C (unregistered) — taxable"), s.b2cTaxable);
    t4->addRow(QStringLiteral("B2C tax"), s.b2cTax);
    t4->addRow(QStringLiteral("Total taxable"), s.totalTaxable, true);
    auto* t5 = new FigureCard(QStringLiteral("Table 5 — Nil-rated / exempt"));
    t5->addRow(QStringLiteral("Nil-rated outward value"), s.nilRated);
    auto* notes = new FigureCard(QStringLiteral("Credit / debit notes (amount)"));
    // The count goes into the caption and the amount into the value: a count of 3 reads "Credit
    // notes (3)".
    notes->addRow(QStringLiteral("Credit notes (") + s.creditCount + QLatin1Char(')'),
                  s.creditAmount);
    notes->addRow(QStringLiteral("Debit notes (") + s.debitCount + QLatin1Char(')'), s.debitAmount);
    auto* t6 = new FigureCard(QStringLiteral("Table 6 — ITC on inward supplies"));
    t6->addRow(QStringLiteral("Taxable value of purchases"), s.inwardTaxable);
    t6->addRow(QStringLiteral("IGST"), s.inwardIgst);
    t6->addRow(QStringLiteral("CGST"), s.inwardCgst);
    t6->addRow(QStringLiteral("SGST"), s.inwardSgst);
    auto* t9 = new FigureCard(QStringLiteral("Table 9 — Tax payable vs ITC"));
    t9->addRow(QStringLiteral("IGST payable"), s.payableIgst);
    t9->addRow(QStringLiteral("CGST payable"), s.payableCgst);
    t9->addRow(QStringLiteral("SGST payable"), s.payableSgst);
    t9->addRow(QStringLiteral("Net IGST after ITC"), s.netIgst);
    t9->addRow(QStringLiteral("Net CGST after ITC"), s.netCgst);
    t9->addRow(QStringLiteral("Net SGST after ITC"), s.netSgst);
    // Replaces the whole list before the old grid is discarded, so m_cards does not keep pointers
    // to cards about to be deleted.
    m_cards = {t4, t5, notes, t6, t9};
    // Two cards to a row, so each stays short enough to read across.
    auto* grid = new QWidget;
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(1, 1);
    // Five cards fill three rows: index 3 goes to row 1, column 1, and index 4 stands alone in row
    // 2, column 0.
    for (int i = 0; i < m_cards.size(); ++i)
        layout->addWidget(m_cards[i], i / 2, i % 2, Qt::AlignTop);
    // takeAt hands over the layout item but the item does not own its widget, so the two are freed
    // separately. The old cards are children of their grid and go with it.
    while (QLayoutItem* old = m_cardColumn->takeAt(0)) {
        if (QWidget* w = old->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete old;
    }
    // The grid has no parent until the layout takes it in.
    m_cardColumn->addWidget(grid);
    gst_tools::hsnTable(*model(), s.outwardHsn);
    gst_tools::hsnTable(*m_inward, s.inwardHsn);
}
