/*
 * Shows one month's GST figures as two tabs of cards and exports them in two ways. The month and
 * year boxes set m_month and m_year and reload; the loader fetches the figures for that pair,
 * stores them in m_figures and rebuilds the cards from them. The CSV export writes the figures
 * already held, while the JSON export makes its own request, asks about any warnings and then
 * delivers the file. m_exporting lets one JSON export run at a time.
 */
#include "features/accounting/gst_reports_screen.h"

#include "core/export/export_service.h"
#include "core/platform/clock.h"
#include "core/repositories/accounting_repository.h"
#include "core/utils/currency_utils.h"
#include "l10n/ui_text.h"
#include "ui_base/widgets/dialog_result.h"
#include "ui_base/widgets/figure_card.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/page_focus.h"
#include "ui_base/widgets/spinner_ring.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

QString money(const Money& m) {
    return CurrencyUtils::format(m.toDouble());
}

// Puts a caption and its field in one holder, so they are placed as a single control. The layout
// makes the holder the field's parent, and the buddy link lets a mnemonic in the caption move the
// focus to the field.
QWidget* labelled(const QString& label, QWidget* field) {
    auto* holder = new QWidget;
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* text = new QLabel(translateUiText(label), holder);
    text->setBuddy(field);
    row->addWidget(text);
    row->addWidget(field);
    return holder;
}

// Cards two to a row, so each stays short enough to read across.
QGridLayout* cardGrid() {
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(12);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    return grid;
}

}  // namespace

GstReportsScreen::GstReportsScreen(QWidget* parent)
    : ReportScreen(QStringLiteral("GST Reports"), parent) {
    setObjectName(QStringLiteral("GstReportsScreen"));
    setContentMargins(16, 16, 16, 16);
    const QDate today = Clock::today();
    m_month = today.month();
    m_year = today.year();

    m_monthBox = new QComboBox;
    m_monthBox->setObjectName(QStringLiteral("monthBox"));
    for (int m = 1; m <= 12; ++m) m_monthBox->addItem(gst_returns::monthAbbreviation(m), m);
    // The months were added in order from 1, so the index is the month less one: April, month 4,
    // is at index 3.
    m_monthBox->setCurrentIndex(m_month - 1);
    // activated fires when the user picks an entry, not on setCurrentIndex, so chooseMonth and
    // fillYears can set the boxes without starting another load.
    connect(m_monthBox, &QComboBox::activated, this,
            [this](int index) { chooseMonth(m_monthBox->itemData(index).toInt()); });
    m_yearBox = new QComboBox;
    m_yearBox->setObjectName(QStringLiteral("yearBox"));
    fillYears();
    connect(m_yearBox, &QComboBox::activated, this,
            [this](int index) { chooseYear(m_yearBox->itemData(index).toInt()); });
    m_load = new QPushButton(translateUiText(QStringLiteral("Load")));
    m_load->setObjectName(QStringLiteral("loadButton"));
    AppTheme::setButtonVariant(m_load, AppTheme::ButtonVariant::Filled);
    connect(m_load, &QPushButton::clicked, this, [this] { reload(); });
    // The page opens on the month, four Tabs from either export, not on the
    // app bar's buttons.
    PageFocus::setInitialFocus(m_monthBox);
    addControl(labelled(QStringLiteral("Month"), m_monthBox));
    addControl(labelled(QStringLiteral("Year"), m_yearBox));
    addControl(m_load);
    // An empty control takes the spare width, which keeps the boxes and the button together.
    addControl(new QWidget, 1);

    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("gstTabs"));
    auto* gstr1 = new QWidget;
    auto* gstr1Outer = new QVBoxLayout(gstr1);
    gstr1Outer->setContentsMargins(0, 12, 0, 0);
    // Left empty here and filled by showFigures. The grid is a member so that each load can
    // replace its cards while the export button below stays in place.
    m_gstr1Grid = cardGrid();
    gstr1Outer->addLayout(m_gstr1Grid);
    m_jsonButton =
        new QPushButton(translateUiText(QStringLiteral("Export GSTR-1 JSON (GST portal format)")));
    m_jsonButton->setObjectName(QStringLiteral("gstr1JsonButton"));
    AppTheme::setButtonVariant(m_jsonButton, AppTheme::ButtonVariant::Filled);
    m_jsonButton->setIcon(glyphs::icon(Glyph::Document, AppTheme::current().onPrimary, 18));
    m_jsonSpinner = new SpinnerRing(16, 2, AppTheme::tone(AppTheme::Tone::Brand));
    m_jsonSpinner->setObjectName(QStringLiteral("gstr1JsonProgress"));
    m_jsonSpinner->setSpinning(false);
    auto* jsonRow = new QHBoxLayout;
    jsonRow->addWidget(m_jsonSpinner);
    jsonRow->addWidget(m_jsonButton);
    jsonRow->addStretch(1);
    gstr1Outer->addLayout(jsonRow);
    gstr1Outer->addStretch(1);
    connect(m_jsonButton, &QPushButton::clicked, this,
            [this] { const QCoro::Task<> started = exportGstr1Json(); });

    auto* gstr3b = new QWidget;
    auto* gstr3bOuter = new QVBoxLayout(gstr3b);
    gstr3bOuter->setContentsMargins(0, 12, 0, 0);
    m_gstr3bGrid = cardGrid();
    gstr3bOuter->addLayout(m_gstr3bGrid);
    m_csvButton = new QPushButton(translateUiText(QStringLiteral("Export / Share CSV")));
    m_csvButton->setObjectName(QStringLiteral("gstCsvButton"));
    AppTheme::setButtonVariant(m_csvButton, AppTheme::ButtonVariant::Filled);
    m_csvButton->setIcon(glyphs::icon(Glyph::ArrowDown, AppTheme::current().onPrimary, 18));
    gstr3bOuter->addWidget(m_csvButton, 0, Qt::AlignLeft);
    gstr3bOuter->addStretch(1);
    connect(m_csvButton, &QPushButton::clicked, this,
            [this] { const QCoro::Task<> started = exportCsv(); });

    m_tabs->addTab(gstr1, translateUiText(QStringLiteral("GSTR-1 (Sales)")));
    m_tabs->addTab(gstr3b, translateUiText(QStringLiteral("GSTR-3B (Summary)")));
    setBody(m_tabs);

    setLoader([this]() -> QCoro::Task<Apply> {
        GstReturnFigures figures =
            co_await AccountingRepository::instance().getGstReturns(m_month, m_year);
        // The figures are stored and the cards rebuilt in one step, so the cards and m_figures,
        // which the CSV export reads, stay in agreement.
        co_return [this, figures = std::move(figures)] {
            m_figures = figures;
            showFigures();
        };
    });
    // Builds the cards from default figures, so both tabs have their layout before the first reply
    // arrives.
    showFigures();
    reload();
}

// Offers five years centred on the clock's year: 2030 gives 2028 to 2032. m_year is read and not
// changed; if it lies outside that range, findData returns -1 and the box shows no selection.
void GstReportsScreen::fillYears() {
    const int thisYear = Clock::today().year();
    // Clearing and refilling a combo box changes its current index several times; blocking its
    // signals keeps those steps from reaching listeners.
    const QSignalBlocker quiet(m_yearBox);
    m_yearBox->clear();
    for (int y = thisYear - 2; y <= thisYear + 2; ++y) m_yearBox->addItem(QString::number(y), y);
    const int at = m_yearBox->findData(m_year);
    m_yearBox->setCurrentIndex(at);
}

// The years are worked out again at each showing, so a page shown again after the year has turned
// offers the new range. The figures are not reloaded here.
void GstReportsScreen::showEvent(QShowEvent* event) {
    fillYears();
    ReportScreen::showEvent(event);
}

// Takes a month from 1 to 12. The box is set as well, so that a call from code leaves it showing
// the same month as a pick by the user.
void GstReportsScreen::chooseMonth(int month) {
    m_month = month;
    m_monthBox->setCurrentIndex(month - 1);
    reload();
}

void GstReportsScreen::chooseYear(int year) {
    m_year = year;
    // Also selects the new year in the box, so m_year must be set first.
    fillYears();
    reload();
}

// Builds every card anew from m_figures and makes no request. The two card lists are emptied along
// with the grids, so they don't keep pointers to the cards of the previous figures.
void GstReportsScreen::showFigures() {
    ui::clearLayout(m_gstr1Grid);
    ui::clearLayout(m_gstr3bGrid);
    m_gstr1Cards.clear();
    m_gstr3bCards.clear();
    const Gstr1Figures& a = m_figures.gstr1;
    const Gstr3bFigures& b = m_figures.gstr3b;

    auto* b2b = new FigureCard(QStringLiteral("B2B Sales (Registered Buyers)"));
    b2b->addRow(QStringLiteral("Total Invoices"), a.b2bCount);
    b2b->addRow(QStringLiteral("Taxable Amount"), money(a.b2bTaxable));
    b2b->addRow(QStringLiteral("IGST"), money(a.b2bIgst));
    b2b->addRow(QStringLiteral("CGST"), money(a.b2bCgst));
    b2b->addRow(QStringLiteral("SGST"), money(a.b2bSgst));
    auto* b2c = new FigureCard(QStringLiteral("B2C Sales (Unregistered Buyers)"));
    b2c->addRow(QStringLiteral("Total Invoices"), a.b2cCount);
    b2c->addRow(QStringLiteral("Large Inter-state (B2CL)"), a.b2clCount);
    b2c->addRow(QStringLiteral("Taxable Amount"), money(a.b2cTaxable));
    b2c->addRow(QStringLiteral("Total GST"), money(a.b2cGst));
    auto* other = new FigureCard(QStringLiteral("Other"));
    other->addRow(QStringLiteral("Nil Rated Supplies"), money(a.nilRated));
    other->addRow(QStringLiteral("Credit Notes"),
                  a.cdnCount + QStringLiteral("  (") + money(a.cdnValue) + QLatin1Char(')'));
    auto* rates = new FigureCard(QStringLiteral("GST-wise Summary"));
    for (const gst_returns::RateRow& row : gst_returns::rateRows(a))
        rates->addRow(row.label, money(row.amount));
    m_gstr1Cards = {b2b, b2c, other, rates};
    // Card i goes to row i / 2 and column i % 2, so the third card, i = 2, starts the second row.
    // Aligning to the top keeps a short card from being stretched to the height of its neighbour.
    for (int i = 0; i < m_gstr1Cards.size(); ++i)
        m_gstr1Grid->addWidget(m_gstr1Cards[i], i / 2, i % 2, Qt::AlignTop);

    auto* outward = new FigureCard(QStringLiteral("Outward Supplies (Sales)"));
    outward->addRow(QStringLiteral("Total Taxable Value"), money(b.outwardTaxable), true);
    outward->addRow(QStringLiteral("IGST"), money(b.outwardIgst));
    outward->addRow(QStringLiteral("CGST"), money(b.outwardCgst));
    outward->addRow(QStringLiteral("SGST"), money(b.outwardSgst));
    outward->addRow(QStringLiteral("Nil Rated and Exempt Supplies"), money(b.outwardNilExempt));
    auto* inward = new FigureCard(QStringLiteral("Inward Supplies (Purchase - ITC)"));
    inward->addRow(QStringLiteral("Total Taxable Value"), money(b.inwardTaxable), true);
    inward->addRow(QStringLiteral("Eligible ITC (IGST)"), money(b.itcIgst));
    inward->addRow(QStringLiteral("Eligible ITC (CGST)"), money(b.itcCgst));
    inward->addRow(QStringLiteral("Eligible ITC (SGST)"), money(b.itcSgst));
    auto* net = new FigureCard(QStringLiteral("Net Tax Payable"));
    net->addRow(QStringLiteral("Output GST"), money(b.outputGst), true);
    // The minus is text put before the formatted amount; the figure itself is not negated.
    net->addRow(QStringLiteral("ITC (Input Tax Credit)"), QStringLiteral("- ") + money(b.totalItc));
    net->addRow(QStringLiteral("ITC Brought Forward"), money(b.itcBroughtForward));
    // Tax that earlier credit notes took back beyond their head's tax pays
    // this month's tax of the head first; shown only in a month that has it.
    if (!b.negativeBroughtForward.isZero())
        net->addRow(QStringLiteral("Negative Tax Brought Forward"),
                    money(b.negativeBroughtForward));
    net->addDivider();
    net->addRow(QStringLiteral("Net Tax Payable"), money(b.netTax), {true, AppTheme::Tone::Brand});
    net->addRow(QStringLiteral("ITC Carried Forward"), money(b.itcCarriedForward));
    // Follows the same rule as the row brought forward: it appears when there is an amount to
    // carry.
    if (!b.negativeCarriedForward.isZero())
        net->addRow(QStringLiteral("Negative Tax Carried Forward"),
                    money(b.negativeCarriedForward));
    m_gstr3bCards = {outward, inward, net};
    for (int i = 0; i < m_gstr3bCards.size(); ++i)
        m_gstr3bGrid->addWidget(m_gstr3bCards[i], i / 2, i % 2, Qt::AlignTop);
}

// Keeps the flag, the button and the spinner in step. A call with true must be followed by one
// with false while the screen lives, or the button stays disabled and later exports return at
// once. The icon gives way to the spinner and is drawn again in the theme's colour of that moment.
void GstReportsScreen::setExporting(bool on) {
    m_exporting = on;
    m_jsonButton->setEnabled(!on);
    m_jsonButton->setIcon(on ? QIcon()
                             : glyphs::icon(Glyph::Document, AppTheme::current().onPrimary, 18));
    m_jsonSpinner->setSpinning(on);
}

QCoro::Task<> GstReportsScreen::exportCsv() {
    QPointer<GstReportsScreen> self(this);
    // The contents and the file name both come from this one copy, so they describe the same
    // month: the one last loaded, with no new request.
    const GstReturnFigures figures = m_figures;
    try {
        const QByteArray bytes = gst_returns::reportCsv(figures);
        const QString name = gst_returns::reportCsvFileName(figures);
        co_await ExportService::deliverFile(bytes, name);
    } catch (...) {
        // Delivery may outlast the screen, and then there is nowhere to show the error.
        if (self)
            showErrorSnackBar(self, std::current_exception(),
                              translateUiText(QStringLiteral("Export failed:")) + QLatin1Char(' '));
    }
}

// Resolves to true when the dialog is accepted with "Export anyway"; Cancel or Esc rejects it and
// gives false. The list is taken by value, so the coroutine keeps its own copy across the wait.
QCoro::Task<bool> GstReportsScreen::confirmWarnings(QStringList warnings) {
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("gstr1WarningsDialog"));
    dialog->setWindowTitle(translateUiText(gst_returns::warningsTitle(int(warnings.size()))));
    auto* column = new QVBoxLayout(dialog);
    auto* title = new QLabel(dialog->windowTitle(), dialog);
    title->setObjectName(QStringLiteral("warningsTitle"));
    title->setTextFormat(Qt::PlainText);
    AppTheme::setFontSize(title, 16, QFont::Bold);
    column->addWidget(title);
    auto* scroll = new QScrollArea(dialog);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFixedWidth(480);
    auto* list = new QWidget;
    auto* lines = new QVBoxLayout(list);
    auto* lead = new QLabel(
        translateUiText(
            QStringLiteral("Fix these before filing, or the GST portal may reject the return:")),
        list);
    lead->setWordWrap(true);
    lines->addWidget(lead);
    const QPixmap sign =
        glyphs::icon(Glyph::Warning, AppTheme::tone(AppTheme::Tone::Warning), 16).pixmap(16, 16);
    ui::addMarkedLines(lines, list, warnings, sign, QStringLiteral("warningLine"));
    scroll->setWidget(list);
    // With this limit a long list of warnings scrolls inside the dialog and the buttons below stay
    // within reach.
    scroll->setMaximumHeight(420);
    column->addWidget(scroll);
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* cancel =
        buttons->addButton(translateUiText(QStringLiteral("Cancel")), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    QPushButton* go = buttons->addButton(translateUiText(QStringLiteral("Export anyway")),
                                         QDialogButtonBox::AcceptRole);
    go->setObjectName(QStringLiteral("exportAnywayButton"));
    // Enter presses the default button, so it goes ahead with the export.
    go->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    column->addWidget(buttons);
    // The dialog is a child of the screen and may be destroyed along with it. Nothing of the
    // screen is used after the wait; the caller checks its own guard before going on.
    QPointer<QDialog> guard(dialog);
    const int result = co_await awaitDialog(dialog);
    if (guard)
        guard->deleteLater();
    co_return result == QDialog::Accepted;
}

// Fetches the file, asks about its warnings if it has any, then delivers it. The screen may be
// destroyed during each of these waits, so `self` is tested after each one before the screen is
// used again. A call made while an export runs returns at once.
QCoro::Task<> GstReportsScreen::exportGstr1Json() {
    if (m_exporting)
        co_return;
    setExporting(true);
    QPointer<GstReportsScreen> self(this);
    // Read before the first wait, so the file is for the period chosen when the export began, even
    // if the boxes change later.
    const int month = m_month;
    const int year = m_year;
    try {
        gst_returns::Gstr1File file =
            co_await AccountingRepository::instance().getGstr1File(month, year);
        if (!self)
            co_return;
        bool write = true;
        if (!file.warnings.isEmpty()) {
            // Declining leaves `write` false, so nothing is delivered and no message is shown, but
            // the code still runs on to the reset at the end.
            write = co_await confirmWarnings(file.warnings);
            if (!self)
                co_return;
        }
        if (write) {
            const QByteArray bytes = file.bytes();
            const QString name = file.fileName();
            const std::optional<QString> saved = co_await ExportService::deliverFile(bytes, name);
            // An empty result shows no message; "Saved" appears just when deliverFile returns a
            // value to show after it.
            if (self && saved)
                MessageBar::show(
                    self, translateUiText(QStringLiteral("Saved")) + QLatin1Char(' ') + *saved,
                    QColor::fromRgba(MessageBar::kPlain));
        }
    } catch (...) {
        if (self) {
            showErrorSnackBar(
                self, std::current_exception(),
                translateUiText(QStringLiteral("GSTR-1 export failed:")) + QLatin1Char(' '),
                [self] {
                    if (self)
                        const QCoro::Task<> again = self->exportGstr1Json();
                });
        }
    }
    // Reached after a delivery, a declined warning and a failure alike, so the button comes back
    // in each case if the screen still exists. It stands after the try block so that one reset
    // serves them all.
    if (self)
        self->setExporting(false);
}
