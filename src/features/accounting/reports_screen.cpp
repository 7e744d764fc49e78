/*
 * Builds a hub with overview figures on top, a grid of tiles that open reports and further grids
 * of tiles that start exports. Two static tables describe the tiles, and the constructor turns
 * them into cards once. The overview arrives later through the loader, and showOverview rebuilds
 * its figure cards on each reply. A tapped export tile starts its task and hands it to runExport,
 * which waits for the end and shows a failure.
 */
#include "features/accounting/reports_screen.h"

#include "core/export/export_service.h"
#include "core/repositories/accounting_repository.h"
#include "core/utils/currency_utils.h"
#include "l10n/ui_text.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/widgets/clickable_card.h"
#include "ui_base/widgets/figure_card.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/page_focus.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// One row of the report grid. Several rows may share a route and differ in the argument alone, as
// the five GST tools rows do with 0 to 4.
struct ReportTile {
    const char* title;
    const char* subtitle;
    const char* route;
    Glyph glyph;
    int argument = -1;  // the first tab of the GST tools; -1: none
};

// In the hub's order.
const ReportTile kReportTiles[] = {
    {"Day Book", "All transactions by date", "/day-book", Glyph::Book},
    {"Cash Book", "Cash & bank transactions", "/cash-book", Glyph::Wallet},
    {"Chart of Accounts", "Default and custom ledger accounts", "/chart-of-accounts",
     Glyph::ListBullets},
    {"Journal Entries", "Manual accounting entries", "/journal-entries", Glyph::Document},
    {"Trial Balance", "Debit / credit balancing report", "/trial-balance", Glyph::Chart},
    {"Balance Sheet", "Assets, liabilities and equity", "/balance-sheet", Glyph::Chart},
    {"Cash Flow", "Operating, investing and financing flows", "/cash-flow", Glyph::LineChart},
    {"Sales Summary", "Sales report with GST", "/sales-summary", Glyph::TrendUp},
    {"Purchase Summary", "Purchase & expense report", "/purchase-summary", Glyph::Cart},
    {"Profit & Loss", "P&L statement", "/profit-loss", Glyph::Money},
    {"Bill-wise Profit & Loss", "Profit on every sales invoice (sale value − item cost)",
     "/bill-wise-pl", Glyph::Receipt},
    {"Party-wise Profit & Loss", "Sales, cost and profit per customer", "/party-wise-pl",
     Glyph::People},
    {"Stock Summary", "Current stock value", "/stock-summary", Glyph::Box},
    {"Outstanding Report", "Customer & vendor dues", "/outstanding", Glyph::Pending},
    {"GST Reports", "GSTR-1, GSTR-3B", "/gst-reports", Glyph::Receipt},
    {"e-Invoice & e-Way Bill", "IRP / e-way bill JSON, IRN & EWB numbers", "/gst-tools",
     Glyph::Truck, 0},
    {"GSTR-2B Matching", "Match portal ITC with your purchase bills", "/gst-tools", Glyph::Swap, 1},
    {"GSTR-9 Annual Summary", "Outward, ITC, tax and HSN summary for the year", "/gst-tools",
     Glyph::Document, 2},
    {"TDS Register", "TDS deducted on purchase bills, by section", "/gst-tools", Glyph::Book, 3},
    {"TDS Receivable", "TDS customers deducted from your receipts", "/gst-tools",
     Glyph::CircleArrowDown, 4},
    {"TCS Register", "TCS collected on sales invoices, by section", "/tcs-register", Glyph::Book},
    {"Fixed Assets", "Asset register with depreciation (in Balance Sheet)", "/fixed-assets",
     Glyph::Storefront},
    {"Salesman Commission", "Sales and commission per salesman", "/salesmen", Glyph::Person},
    {"Godown Stock", "Stock by godown and transfers", "/godowns", Glyph::Warehouse},
    {"Batch Expiry", "Expired and soon-to-expire batches", "/expiry-report", Glyph::Clock},
    {"Serial Number Report", "Serials in stock and sold, with invoice & customer",
     "/serial-numbers", Glyph::Hash},
    {"Party-wise Item Rates", "Agreed rates per customer and item", "/party-rates", Glyph::Tag},
};

// One row of the export grids. The section is both the heading and the grouping key, so rows of
// one section must stand next to each other: the constructor begins a new grid whenever it
// changes. The start member is a plain function pointer, so the lambdas in the table cannot
// capture anything.
struct ExportTile {
    const char* section;
    const char* title;
    const char* subtitle;
    QCoro::Task<> (*start)();
};

// The order here is the order on screen, under three headings: one Tally export, four workbooks,
// then six CSV files.
const ExportTile kExportTiles[] = {
    {"Export to Tally", "Tally XML (Sales + Purchase)", "Import vouchers into Tally Prime",
     [] {
         return ExportService::exportTallyXml();
     }},
    {"Export to Excel (.xlsx)", "Sales Invoices (XLSX)", "Sales invoices as Excel workbook",
     [] {
         return ExportService::exportSalesInvoicesXlsx();
     }},
    {"Export to Excel (.xlsx)", "Customer Receivables (XLSX)", "Outstanding dues from customers",
     [] {
         // One exporter serves both sides of the dues; this word selects customers, and the next
         // entry passes "vendor".
         return ExportService::exportOutstandingXlsx(QStringLiteral("customer"));
     }},
    {"Export to Excel (.xlsx)", "Vendor Payables (XLSX)", "Outstanding dues to vendors",
     [] {
         return ExportService::exportOutstandingXlsx(QStringLiteral("vendor"));
     }},
    {"Export to Excel (.xlsx)", "Profit & Loss (XLSX)", "P&L with expense category breakdown",
     [] {
         return ExportService::exportProfitLossXlsx();
     }},
    {"Export to CSV / Tally", "Sales Invoices (CSV)", "Export all sales invoices",
     [] {
         return ExportService::exportSalesInvoices();
     }},
    {"Export to CSV / Tally", "Purchase Invoices (CSV)", "Export all purchase invoices",
     [] {
         return ExportService::exportPurchaseInvoices();
     }},
    {"Export to CSV / Tally", "Day Book (CSV)", "All transactions — Tally journal format",
     [] {
         return ExportService::exportDayBook();
     }},
    {"Export to CSV / Tally", "Stock Summary (CSV)", "Current stock levels & values",
     [] {
         return ExportService::exportStockSummary();
     }},
    {"Export to CSV / Tally", "Customer Receivables (CSV)", "Outstanding dues from customers",
     [] {
         return ExportService::exportOutstanding(QStringLiteral("customer"));
     }},
    {"Export to CSV / Tally", "Vendor Payables (CSV)", "Outstanding dues to vendors",
     [] {
         return ExportService::exportOutstanding(QStringLiteral("vendor"));
     }},
};

// The label shows the translated text, but its object name keeps the original, so it can be found
// under the same name in any language.
QLabel* sectionTitle(const QString& text) {
    auto* label = new QLabel(translateUiText(text));
    // Without this QLabel guesses the format and would render text that looks like markup.
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QStringLiteral("section:") + text);
    AppTheme::setFontSize(label, 16, QFont::Bold);
    return label;
}

// A tile with an icon, a title over a subtitle and a trailing mark (an
// arrow for a report, a download mark for an export).
ClickableCard* tile(const QString& title, const QString& subtitle, Glyph glyph, Glyph trailing,
                    std::function<void()> onTap) {
    auto* card = new ClickableCard(std::move(onTap));
    // Named by the untranslated title, as the section headings are, while the accessible name is
    // translated because it is read out to the user.
    card->setObjectName(QStringLiteral("tile:") + title);
    card->setAccessibleName(translateUiText(title));
    // Lets the card take the focus by Tab as well as by click, which the hub's initial focus on
    // the first tile relies on.
    card->setFocusPolicy(Qt::StrongFocus);
    AppTheme::setSurfaceRole(card, AppTheme::SurfaceRole::Card);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    auto* icon = new QLabel(card);
    icon->setPixmap(glyphs::icon(glyph, AppTheme::tone(AppTheme::Tone::Brand), 22).pixmap(22, 22));
    row->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = new QLabel(translateUiText(title), card);
    name->setTextFormat(Qt::PlainText);
    AppTheme::setFontSize(name, 14, QFont::DemiBold);
    auto* sub = new QLabel(translateUiText(subtitle), card);
    sub->setTextFormat(Qt::PlainText);
    // With three tiles side by side a long subtitle needs several lines; unwrapped, it would force
    // its column wider.
    sub->setWordWrap(true);
    AppTheme::setFontSize(sub, 12);
    ReportScreen::muteText(sub);
    texts->addWidget(name);
    texts->addWidget(sub);
    row->addLayout(texts, 1);
    auto* mark = new QLabel(card);
    mark->setPixmap(
        glyphs::icon(trailing, AppTheme::tone(AppTheme::Tone::Muted), 18).pixmap(18, 18));
    row->addWidget(mark);
    return card;
}

// Tiles three to a row.
QGridLayout* tileGrid() {
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    // Equal stretch shares spare width evenly, including when the last row has fewer than three
    // tiles.
    for (int c = 0; c < 3; ++c) grid->setColumnStretch(c, 1);
    return grid;
}

}  // namespace

ReportsScreen::ReportsScreen(QWidget* parent) : ReportScreen(QStringLiteral("Reports"), parent) {
    setObjectName(QStringLiteral("ReportsScreen"));
    setContentMargins(16, 16, 16, 16);

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(sectionTitle(QStringLiteral("Financial Overview")));
    // Holds the place under the heading until the overview arrives. showOverview fills this
    // widget, so late figures still land above the quick reports.
    m_cardHolder = new QWidget(body);
    m_cardRow = new QVBoxLayout(m_cardHolder);
    m_cardRow->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_cardHolder);

    column->addWidget(sectionTitle(QStringLiteral("Quick Reports")));
    QGridLayout* reports = tileGrid();
    // Counts the tiles of the grid being filled; the export loop below uses it again.
    int at = 0;
    for (const ReportTile& t : kReportTiles) {
        const QString route = QString::fromLatin1(t.route);
        // 0 is a real tab, so the test is for 0 and above, and -1 becomes an invalid variant that
        // stands for no argument.
        const QVariant argument = t.argument >= 0 ? QVariant(t.argument) : QVariant();
        // The titles and subtitles hold characters outside Latin-1, such as the long dash and the
        // minus sign, so they are decoded as UTF-8. The routes are plain ASCII, for which Latin-1
        // is enough.
        ClickableCard* card = tile(QString::fromUtf8(t.title), QString::fromUtf8(t.subtitle),
                                   t.glyph, Glyph::ChevronRight, [this, route, argument] {
                                       if (Navigator* nav = Navigator::of(this)) {
                                           // The push starts at once and its result is not needed.
                                           // Naming the task and letting it go at the end of the
                                           // block does not stop the coroutine.
                                           const QCoro::Task<QVariant> opened =
                                               nav->push(route, argument);
                                       }
                                   });
        // The route and its argument are also kept on the card, where they can be read without
        // opening the report.
        card->setProperty("route", route);
        card->setProperty("routeArgument", argument);
        // Tile 7 goes to row 2, column 1, both counted from 0.
        reports->addWidget(card, at / 3, at % 3);
        m_reportTiles << card;
        ++at;
    }
    column->addLayout(reports);
    // The hub is a menu of reports: the keyboard starts on its first tile.
    PageFocus::setInitialFocus(m_reportTiles.first());

    QString section;
    QGridLayout* exports = nullptr;
    for (const ExportTile& t : kExportTiles) {
        // The section is empty before the first row, so that row already takes this branch and the
        // grid exists before a card is added to it.
        if (section != QLatin1String(t.section)) {
            section = QString::fromLatin1(t.section);
            column->addWidget(sectionTitle(section));
            exports = tileGrid();
            column->addLayout(exports);
            // Each section fills its own grid from the top left. The first one needs the reset
            // too, as the counter still holds the number of report tiles.
            at = 0;
        }
        auto start = t.start;
        ClickableCard* card = tile(QString::fromUtf8(t.title), QString::fromUtf8(t.subtitle),
                                   Glyph::Document, Glyph::ArrowDown, [this, start] {
                                       // start() is called on every tap and gives a fresh task
                                       // each time. That is why the table stores functions and not
                                       // tasks, which run only once.
                                       const QCoro::Task<> exporting = runExport(start());
                                   });
        exports->addWidget(card, at / 3, at % 3);
        m_exportTiles << card;
        ++at;
    }
    column->addStretch(1);
    setBody(body);

    // The overview is fetched first, and the members and cards are touched only inside the
    // returned closure. That closure is not mutable, so m_overview receives a copy of the captured
    // value.
    setLoader([this]() -> QCoro::Task<Apply> {
        ReportsOverview overview = co_await AccountingRepository::instance().getOverview();
        co_return [this, overview = std::move(overview)] {
            m_overview = overview;
            showOverview();
        };
    });
    // Follows the layout work, because showOverview needs the card holder and its layout.
    reload();
}

// Runs on each reply, so it first clears what the last one drew. deleteLater leaves the
// destruction of the old cards to the event loop, and the list is emptied at once so that it holds
// no card about to go.
void ReportsScreen::showOverview() {
    for (FigureCard* card : m_cards) card->deleteLater();
    m_cards.clear();
    // takeAt hands over the old row, which must then be deleted here. Deleting a layout does not
    // delete its widgets, which is why the cards are dealt with separately above. On the first
    // reply there is no row and takeAt returns null.
    if (QLayoutItem* old = m_cardRow->takeAt(0))
        delete old;
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    const ReportsOverview& o = m_overview;
    const auto money = [](double v) {
        return CurrencyUtils::format(v);
    };
    using Tone = AppTheme::Tone;

    auto* pl = new FigureCard(QStringLiteral("Profit & Loss"), Glyph::TrendUp, Tone::Brand);
    pl->addRow(QStringLiteral("Total Sales"), money(o.figure("total_sales")));
    // The cost of the goods sold, not the bills ("Purchases" on the
    // dashboard), and the expenses with depreciation, not the profit and
    // loss's "Total Expenses" alone: the labels say which figure it is.
    pl->addRow(QStringLiteral("Cost of Goods Sold"), money(o.figure("total_purchase")));
    pl->addRow(QStringLiteral("Expenses & Depreciation"), money(o.figure("total_expenses")));
    pl->addDivider();
    // Zero counts as a profit: 0 is shown in the success tone, and only a figure below it in the
    // danger tone.
    const double net = o.netProfit();
    pl->addRow(QStringLiteral("Net Profit / Loss"), money(net),
               {true, net >= 0 ? Tone::Success : Tone::Danger});

    auto* cash = new FigureCard(QStringLiteral("Cash & Bank"), Glyph::Wallet, Tone::Success);
    cash->addRow(QStringLiteral("Cash in Hand"), money(o.figure("cash_balance")));
    cash->addRow(QStringLiteral("Bank Balance"), money(o.figure("bank_balance")));
    cash->addDivider();
    cash->addRow(QStringLiteral("Total Balance"), money(o.totalBalance()), true);

    auto* dues = new FigureCard(QStringLiteral("Outstanding"), Glyph::Pending, Tone::Warning);
    // Money to come in has the success tone and money to pay out the danger tone, whatever the
    // amounts.
    dues->addRow(QStringLiteral("Receivable (from customers)"), money(o.figure("receivable")),
                 {false, Tone::Success});
    dues->addRow(QStringLiteral("Payable (to vendors)"), money(o.figure("payable")),
                 {false, Tone::Danger});

    // The list sets the order from left to right. Top alignment lets each card keep its own
    // height, since the first one has more rows than the others. The cards are remembered so that
    // the next reply can remove them.
    for (FigureCard* card : {pl, cash, dues}) {
        row->addWidget(card, 1, Qt::AlignTop);
        m_cards << card;
    }
    // The cards were made without a parent. Joining the holder's layout gives them one, so they
    // appear inside the screen and not as windows of their own.
    m_cardRow->addLayout(row);
}

// Takes the task by value, so it lives in this coroutine's frame until the export ends, long after
// the tap handler has returned.
QCoro::Task<> ReportsScreen::runExport(QCoro::Task<> exporting) {
    QPointer<ReportsScreen> self(this);
    // The tap handler does not wait for this coroutine, so an exception leaving it would reach
    // nobody; all are caught here. A cancelled export ends quietly through its own handler, and
    // any other failure goes to the one after it.
    try {
        co_await std::move(exporting);
    } catch (const ExportCancelled&) {
    } catch (...) {
        // The screen may have been closed while the export ran, and the message needs a living
        // widget to be shown on.
        if (self)
            showErrorSnackBar(self, std::current_exception(),
                              translateUiText(QStringLiteral("Export failed:")) + QLatin1Char(' '));
    }
}
