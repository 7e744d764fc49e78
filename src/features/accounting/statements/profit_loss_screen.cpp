/*
 * Shows profit and loss for a chosen period as a result card, section cards and a closing net box,
 * and offers a CSV export of the same period. The loader asks for the figures between m_from and
 * m_to and returns a function that passes them to apply, which rebuilds all the cards. pickRange
 * changes the two dates through two dialogs in turn and then reloads. exportCsv sends only the
 * dates to the export service, not the figures on screen, and setExporting keeps its flag and the
 * ring in step.
 */
#include "features/accounting/statements/profit_loss_screen.h"

#include "core/export/export_service.h"
#include "core/models/financial_statements.h"
#include "core/platform/clock.h"
#include "core/repositories/accounting_repository.h"
#include "core/utils/currency_utils.h"
#include "core/utils/error_utils.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/document_pickers.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/spinner_ring.h"
#include "ui_base/widgets/statement_rows.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

// The one way from a statement's tone to a theme tone here, so the result, the section marks and
// the amounts are coloured by the same mapping.
AppTheme::Tone themeTone(StatusTone tone) {
    return ui::toneOf(tone);
}

}  // namespace

ProfitLossScreen::ProfitLossScreen(QWidget* parent)
    : ReportScreen(QStringLiteral("Profit & Loss"), parent) {
    setObjectName(QStringLiteral("ProfitLossScreen"));
    setContentMargins(16, 12, 16, 12);
    // Read once and used for both dates, so they cannot fall on two sides of midnight at the turn
    // of a year. On 14 August 2025 the period starts as 1 January to 14 August 2025.
    const QDate today = Clock::today();
    m_from = QDate(today.year(), 1, 1);
    m_to = today;

    // The period bar: the dates and "Change".
    auto* bar = new QFrame;
    bar->setObjectName(QStringLiteral("periodBar"));
    AppTheme::setTint(bar, AppTheme::Tone::Brand, AppTheme::TintShape::Plain);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(12, 8, 12, 8);
    auto* mark = new QLabel(bar);
    mark->setPixmap(glyphs::pixmap(Glyph::Clock, AppTheme::tone(AppTheme::Tone::Brand), 18));
    m_period = ui::plainLabel(QString(), bar);
    m_period->setObjectName(QStringLiteral("periodText"));
    AppTheme::setFontSize(m_period, 14, QFont::DemiBold);
    QPushButton* change = ui::linkButton(QStringLiteral("Change"), bar);
    change->setObjectName(QStringLiteral("changePeriod"));
    connect(change, &QPushButton::clicked, this, [this] { pickRange(); });
    barRow->addWidget(mark);
    barRow->addWidget(m_period, 1);
    barRow->addWidget(change);
    addControl(bar, 1);

    m_list = new QWidget;
    m_list->setObjectName(QStringLiteral("statementCards"));
    m_cards = statement_rows::cardColumn(m_list);
    setBody(m_list);

    // App bar: "Export CSV" (a ring while it runs), then the period button.
    m_exportSlot = new QStackedWidget;
    m_exportButton = new QToolButton;
    m_exportButton->setObjectName(QStringLiteral("exportCsvButton"));
    m_exportButton->setToolTip(QStringLiteral("Export CSV"));
    m_exportButton->setIconSize(QSize(22, 22));
    m_ring = new SpinnerRing(20, 2.5, AppTheme::current().appBarForeground);
    m_exportSlot->addWidget(m_exportButton);
    m_exportSlot->addWidget(m_ring);
    m_exportSlot->setFixedSize(36, 36);
    connect(m_exportButton, &QToolButton::clicked, this, [this] { exportCsv(); });
    addAppBarAction(m_exportSlot);
    m_rangeButton = new QToolButton;
    m_rangeButton->setObjectName(QStringLiteral("periodButton"));
    m_rangeButton->setToolTip(QStringLiteral("Change period"));
    m_rangeButton->setIconSize(QSize(22, 22));
    connect(m_rangeButton, &QToolButton::clicked, this, [this] { pickRange(); });
    addAppBarAction(m_rangeButton);
    // Comes after both buttons are made, because the bound function sets the icon of each.
    AppTheme::bindColors(this, [this] {
        const QColor ink = AppTheme::current().appBarForeground;
        m_exportButton->setIcon(glyphs::icon(Glyph::CircleArrowDown, ink, 22));
        m_rangeButton->setIcon(glyphs::icon(Glyph::Clock, ink, 22));
    });

    // Fills the period text and draws the cards with empty figures; it needs m_period, m_list and
    // m_cards, which are made above.
    apply({});
    setLoader([this]() -> QCoro::Task<Apply> {
        auto request = AccountingRepository::instance().profitLoss(m_from, m_to);
        ReportTables::ProfitLoss figures = co_await std::move(request);
        // Mutable because the captured figures are moved into apply; the function is meant for one
        // call.
        co_return [this, figures = std::move(figures)]() mutable {
            apply(std::move(figures));
        };
    });
    reload();
}

// Counts from today: 5 June 2025 gives 5 June 2026, and 29 February 2024 gives 28 February 2025,
// as that year has no 29th.
QDate ProfitLossScreen::lastPickableDay() {
    return Clock::today().addYears(1);
}

// Returns as soon as the first dialog is open; the rest happens in the callbacks. The dates are
// stored only in the inner one, after both choices, so leaving either dialog without a choice
// keeps the old period.
void ProfitLossScreen::pickRange() {
    QPointer<ProfitLossScreen> self(this);
    auto* start = new DatePickerDialog(
        m_from, QDate(2020, 1, 1), lastPickableDay(),
        [self](QDate first) {
            // The callback can run later than this method, so the screen is reached through self
            // and checked first.
            if (!self)
                return;
            auto* end = new DatePickerDialog(
                std::max(self->m_to, first), first, lastPickableDay(),
                [self, first](QDate last) {
                    if (!self)
                        return;
                    self->m_from = first;
                    self->m_to = last;
                    // Both dates are already stored, since the loader reads them from the members.
                    self->reload();
                },
                self);
            end->setObjectName(QStringLiteral("endPicker"));
            end->open();
        },
        this);
    start->setObjectName(QStringLiteral("startPicker"));
    start->open();
}

void ProfitLossScreen::setExporting(bool on) {
    m_exporting = on;
    // The cast gives both branches one type; the ring and the button have different classes, and
    // the conditional operator would not find their common base by itself.
    m_exportSlot->setCurrentWidget(on ? static_cast<QWidget*>(m_ring) : m_exportButton);
    m_ring->setSpinning(on);
}

// Runs one export at a time: a click while m_exporting is set does nothing. A failure is shown as
// a message, while success shows none from here.
QCoro::Task<> ProfitLossScreen::exportCsv() {
    if (m_exporting)
        co_return;
    QPointer<ProfitLossScreen> self(this);
    setExporting(true);
    // The dates become text such as 2025-01-01 before the wait, so a period picked during the
    // export does not affect it.
    const QString from = m_from.toString(Qt::ISODate);
    const QString to = m_to.toString(Qt::ISODate);
    try {
        auto task = ExportService::exportProfitLoss(from, to);
        co_await std::move(task);
    } catch (...) {
        const QString reason = friendlyError(std::current_exception());
        if (self)
            MessageBar::show(self, QStringLiteral("Export failed: ") + reason);
    }
    // Reached after success and after failure, because the handler above does not throw again.
    // Without it the ring would go on spinning and every later export would be refused.
    if (self)
        self->setExporting(false);
}

// Rebuilds everything from one set of figures. The text of the period bar changes only here, so
// newly picked dates appear together with their figures and not before.
void ProfitLossScreen::apply(ReportTables::ProfitLoss figures) {
    m_figures = std::move(figures);
    m_period->setText(StatementDisplay::periodText(m_from, m_to));
    // Removes the cards of the previous call; the column is filled anew from the top below.
    statement_rows::clear(m_cards);
    const double net = m_figures.netProfit;
    const AppTheme::Tone result = themeTone(StatementDisplay::resultTone(net));

    // The result, tinted in its colour, its amount without sign.
    QFrame* resultCard = new QFrame(m_list);
    resultCard->setObjectName(QStringLiteral("resultCard"));
    AppTheme::setTint(resultCard, result);
    auto* resultLines = new QVBoxLayout(resultCard);
    resultLines->setContentsMargins(16, 12, 16, 12);
    QLabel* word = ui::plainLabel(StatementDisplay::resultWord(net), resultCard);
    word->setObjectName(QStringLiteral("resultWord"));
    AppTheme::setTextTone(word, result);
    AppTheme::setFontSize(word, 14, QFont::DemiBold);
    // The word and the colour tell profit from loss, so the sign is left out: a net of -1250 is
    // formatted as 1250 here and as -1250 in the box at the end.
    QLabel* amount = ui::plainLabel(CurrencyUtils::format(std::abs(net)), resultCard);
    amount->setObjectName(QStringLiteral("resultAmount"));
    AppTheme::setTextTone(amount, result);
    AppTheme::setFontSize(amount, 26, QFont::Bold);
    resultLines->addWidget(word);
    resultLines->addWidget(amount);
    m_cards->addWidget(resultCard);

    // Both point to the card being filled. A Heading sets them, and Divider and Row use them
    // unchecked, so profitLossLines has to return a Heading before any other kind of line.
    QVBoxLayout* lines = nullptr;
    QFrame* card = nullptr;
    for (const StatementDisplay::StatementLine& line :
         StatementDisplay::profitLossLines(m_figures)) {
        switch (line.kind) {
            case StatementDisplay::StatementLine::Heading: {
                card = ui::card(m_list);
                card->setObjectName(QStringLiteral("sectionCard"));
                lines = new QVBoxLayout(card);
                lines->setContentsMargins(14, 10, 14, 10);
                lines->setSpacing(6);
                // A heading without a label still starts a new card, only without the coloured
                // mark and title.
                if (!line.label.isEmpty()) {
                    auto* head = new QHBoxLayout;
                    auto* mark = new QFrame(card);
                    mark->setFixedSize(4, 18);
                    AppTheme::setTint(mark, themeTone(line.tone), AppTheme::TintShape::Chip);
                    head->addWidget(mark);
                    QLabel* title = ui::sectionHeading(line.label, card);
                    head->addWidget(title, 1);
                    lines->addLayout(head);
                }
                m_cards->addWidget(card);
                break;
            }
            case StatementDisplay::StatementLine::Divider:
                statement_rows::divider(lines, card);
                break;
            case StatementDisplay::StatementLine::Row: {
                const statement_rows::Row r = statement_rows::row(
                    lines, card, line.label, CurrencyUtils::format(line.amount), line.bold);
                r.value->setObjectName(QStringLiteral("lineAmount"));
                AppTheme::setTextTone(r.value, themeTone(line.tone));
                // The amount takes the line's tone in every row, the label only in bold ones, so
                // that plain rows keep a neutral label.
                if (line.bold)
                    AppTheme::setTextTone(r.label, themeTone(line.tone));
                break;
            }
        }
    }

    // The net figure with its sign, in a box outlined in the result's colour.
    QFrame* netBox = new QFrame(m_list);
    netBox->setObjectName(QStringLiteral("netBox"));
    AppTheme::setTint(netBox, result, AppTheme::TintShape::Notice);
    auto* netLines = new QVBoxLayout(netBox);
    netLines->setContentsMargins(14, 10, 14, 10);
    const statement_rows::Row r = statement_rows::row(
        netLines, netBox, QStringLiteral("Net Profit / Loss"), CurrencyUtils::format(net), true);
    r.value->setObjectName(QStringLiteral("netAmount"));
    AppTheme::setTextTone(r.label, result);
    AppTheme::setTextTone(r.value, result);
    m_cards->addWidget(netBox);
}
