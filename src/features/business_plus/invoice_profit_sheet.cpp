/*
 * Shows the profit of one sales invoice in a modal sheet that is filled while it is already open.
 * The constructor builds three stacked pages (loading, failure, figures), and load switches
 * between them around a single request. showInvoiceProfitSheet starts load without waiting for it,
 * then waits for the dialog to close. The report button only sets a flag and accepts the dialog;
 * the navigation happens in showInvoiceProfitSheet once the sheet has closed.
 */
#include "features/business_plus/invoice_profit_sheet.h"

#include "core/models/table_model.h"
#include "core/repositories/business_plus_repository.h"
#include "core/utils/error_utils.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/widgets/dialog_result.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/report_table.h"
#include "ui_base/widgets/spinner_ring.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// These values are used as QStackedWidget indexes, so their order must match the order in which
// the constructor adds the pages.
enum Page { LoadingPage, FailedPage, ShownPage };

}  // namespace

InvoiceProfitSheet::InvoiceProfitSheet(qint64 invoiceId, QWidget* parent)
    : QDialog(parent), m_id(invoiceId) {
    setObjectName(QStringLiteral("InvoiceProfitSheet"));
    setWindowTitle(QStringLiteral("Profit on this invoice"));
    setModal(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(this);
    outer->addWidget(m_pages);

    auto* loading = new QWidget;
    auto* l = new QVBoxLayout(loading);
    m_spinner = new SpinnerRing(36, 3.5, AppTheme::tone(AppTheme::Tone::Brand), loading);
    l->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_pages->addWidget(loading);

    m_failure = ui::plainLabel(QString(), nullptr);
    m_failure->setObjectName(QStringLiteral("profitFailure"));
    m_failure->setAlignment(Qt::AlignCenter);
    m_failure->setWordWrap(true);
    m_pages->addWidget(m_failure);

    // The figures scroll with the sheet.
    auto* scroll = new QScrollArea;
    // Lets the content grow with the viewport, so the table's stretch takes up spare height; when
    // the content needs more room than that, it scrolls.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(12);
    column->addWidget(ui::sectionHeading(QStringLiteral("Profit on this invoice"), content));
    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(8);
    // showProfit addresses the tiles by position: 0 sale value, 1 cost, 2 profit. The "0.0%" in
    // the third label is only there until the reply brings the real margin.
    m_tiles << new SummaryTile(QStringLiteral("Sale value (excl. GST)"), QString(),
                               QColor::fromRgba(SummaryTile::kDefaultColour), content);
    m_tiles << new SummaryTile(QStringLiteral("Cost"), QString(),
                               AppTheme::tone(AppTheme::Tone::Warning), content);
    m_tiles << new SummaryTile(QStringLiteral("Profit (0.0%)"), QString(),
                               AppTheme::tone(AppTheme::Tone::Success), content);
    for (SummaryTile* tile : std::as_const(m_tiles)) tiles->addWidget(tile, 1);
    column->addLayout(tiles);
    // Starts without columns; invoiceProfitTable fills the model when the reply arrives.
    m_model = new TableModel({}, this);
    m_table = new ReportTable(m_model, content);
    m_table->setObjectName(QStringLiteral("profitItems"));
    m_table->setMinimumHeight(160);
    column->addWidget(m_table, 1);
    QLabel* note = ui::plainLabel(ProfitDisplay::costNote(), content);
    note->setWordWrap(true);
    AppTheme::setFontSize(note, 12);
    AppTheme::setTextTone(note, AppTheme::Tone::Muted);
    column->addWidget(note);
    // The doubled ampersand is Qt's escape for a literal one; a single "&" would mark a keyboard
    // shortcut and not be shown.
    m_report =
        new QPushButton(glyphs::icon(Glyph::Receipt, AppTheme::tone(AppTheme::Tone::Brand), 18),
                        QStringLiteral("Open Bill-wise P&&L report"), content);
    m_report->setObjectName(QStringLiteral("openBillWiseReport"));
    AppTheme::setButtonVariant(m_report, AppTheme::ButtonVariant::Text);
    connect(m_report, &QPushButton::clicked, this, [this] {
        // Set before accept, because the waiting caller reads the flag once the dialog has
        // finished.
        m_wantsReport = true;
        accept();
    });
    column->addWidget(m_report, 0, Qt::AlignLeft);
    scroll->setWidget(content);
    m_pages->addWidget(scroll);

    // 60 % of the window's height at first, as wide as reads well.
    const QWidget* window = parent ? parent->window() : nullptr;
    // A 700 by 500 window gives 300, raised to 320 below, and a width of 660; a 1000 by 800 window
    // gives 480 and the full 760. Without a parent the sheet is 760 by 460.
    const int height = window ? window->height() * 6 / 10 : 460;
    resize(std::min(760, window ? window->width() - 40 : 760), std::max(height, 320));
}

bool InvoiceProfitSheet::isLoading() const {
    return m_pages->currentIndex() == LoadingPage;
}

QString InvoiceProfitSheet::failureText() const {
    return m_pages->currentIndex() == FailedPage ? m_failure->text() : QString();
}

// QList::value yields a null pointer for an index out of range, so an unknown tile gives an empty
// string instead of an invalid access.
QString InvoiceProfitSheet::tileValue(int tile) const {
    return m_tiles.value(tile) ? m_tiles[tile]->value() : QString();
}

QString InvoiceProfitSheet::tileLabel(int tile) const {
    return m_tiles.value(tile) ? m_tiles[tile]->label() : QString();
}

QColor InvoiceProfitSheet::profitColour() const {
    return m_tiles[2]->colour();
}

// Calling it again goes back to the loading page and sends a new request. Anything thrown while
// fetching or showing the figures ends on the failure page.
QCoro::Task<> InvoiceProfitSheet::load() {
    QPointer<InvoiceProfitSheet> self(this);
    m_pages->setCurrentIndex(LoadingPage);
    m_spinner->setSpinning(true);
    try {
        const InvoiceProfit profit =
            co_await BusinessPlusRepository::instance().getInvoiceProfit(m_id);
        // The sheet can be destroyed during the request, so no member may be touched before this
        // check.
        if (!self)
            co_return;
        showProfit(profit);
    } catch (...) {
        if (!self)
            co_return;
        m_failure->setText(friendlyError(std::current_exception()));
        m_pages->setCurrentIndex(FailedPage);
    }
    m_spinner->setSpinning(false);
}

// Fills everything first and switches the page last, so the figures page is not shown half
// updated.
void InvoiceProfitSheet::showProfit(const InvoiceProfit& profit) {
    const ProfitFigures& f = profit.invoice;
    m_tiles[0]->setValue(money(f.saleValue));
    m_tiles[1]->setValue(money(f.cost));
    m_tiles[2]->setLabel(QStringLiteral("Profit (") + ProfitDisplay::marginText(f) +
                         QLatin1Char(')'));
    m_tiles[2]->setValue(CurrencyUtils::format(numOf(f.profit)));
    m_tiles[2]->setColour(ui::toneColor(ProfitDisplay::profitTone(f.profit)));
    ProfitDisplay::invoiceProfitTable(*m_model, profit);
    m_pages->setCurrentIndex(ShownPage);
}

QCoro::Task<> showInvoiceProfitSheet(QWidget* context, qint64 invoiceId) {
    QPointer<QWidget> caller(context);
    // Looked up before the dialog opens and held weakly, since both the calling screen and its
    // navigator may go away while the sheet is up.
    QPointer<Navigator> nav(Navigator::of(context));
    auto* sheet = new InvoiceProfitSheet(invoiceId, context);
    QPointer<InvoiceProfitSheet> guard(sheet);
    // QCoro tasks start running at once, so the request is under way while the dialog is awaited
    // on the next line.
    sheet->load();
    co_await awaitDialog(sheet);
    // Read before the sheet is scheduled for deletion; a sheet destroyed along with its parent
    // counts as no request for the report.
    const bool report = guard && guard->wantsReport();
    if (guard)
        guard->deleteLater();
    if (report && caller && nav)
        co_await nav->push(QStringLiteral("/bill-wise-pl"));
}
