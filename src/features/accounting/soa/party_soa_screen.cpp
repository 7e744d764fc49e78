/*
 * Loads one party's ledger entries for a date range and shows them as a table, with four figures
 * above it and a closing balance below. The constructor builds the widgets, sets the loader,
 * connects the refresh and only then starts the first load. A load returns a function that
 * replaces m_rows and m_summary, and the stateChanged handler redraws figures and buttons from
 * them. pickRange stores two new dates and loads again; exportPdf works on copies of the loaded
 * data and uses m_exporting to keep a second run out.
 */
#include "features/accounting/soa/party_soa_screen.h"

#include "core/models/json_fields.h"
#include "core/platform/clock.h"
#include "core/repositories/accounting_repository.h"
#include "core/utils/app_error.h"
#include "core/utils/currency_utils.h"
#include "core/utils/error_utils.h"
#include "l10n/ui_text.h"
#include "ui_base/routes/route_arguments.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/spinner_ring.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kYearsAhead = 5;

// The conversion to double is for display only; the Money values in m_summary stay as they are.
QString money2(const Money& m) {
    return CurrencyUtils::format(m.toDouble());
}

// The colour is read once per call, so showFigures calls this at every refresh, when the balance
// may have changed sign.
void ink(QLabel* label, AppTheme::Tone tone) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, AppTheme::tone(tone));
    label->setPalette(p);
}

// The button is made without a parent and the caller places it in the app bar. The icon is drawn
// inside the bound function because its pixels carry the app bar colour, so another colour needs a
// new icon.
QToolButton* barButton(const char* name, const QString& tip, Glyph glyph) {
    auto* b = new QToolButton;
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    b->setIconSize(QSize(20, 20));
    AppTheme::bindColors(b, [b, glyph] {
        b->setIcon(glyphs::icon(glyph, AppTheme::current().appBarForeground, 20));
    });
    return b;
}

}  // namespace

// Only the year of today counts: on 3 March 2025 and on 30 December 2025 alike the result is 1
// January 2030.
QDate PartySoaScreen::latestPickable() {
    return QDate(Clock::today().year() + kYearsAhead, 1, 1);
}

PartySoaScreen::PartySoaScreen(QVariant arguments, LedgerDeps deps, QWidget* parent)
    : ReportScreen(QStringLiteral("Statement of Account"), parent), m_deps(deps.withDefaults()) {
    setObjectName(QStringLiteral("PartySoaScreen"));
    const auto party = route_args::party(arguments, QStringLiteral("Party"));
    // Two failures are kept apart: no party at all leaves m_hasParty false, while a party whose id
    // gives no number leaves m_partyId empty. The loader has a message for each, so the screen is
    // still built in both cases.
    m_hasParty = party.has_value();
    if (party) {
        m_partyId = party_ledger::partyIdOf(party->partyId.toVariant());
        m_partyName = party->partyName;
        m_type = party_ledger::normalType(party->type);
    }
    // Both dates must be set before showFigures and reload at the end of the constructor, which
    // read them.
    m_from = Clock::financialYearStart();
    m_to = Clock::today();
    setContentMargins(16, 12, 16, 12);

    // Header: the party, the period (a tap changes it), the four figures.
    m_name = ui::plainLabel(m_partyName, this);
    m_name->setObjectName(QStringLiteral("soaParty"));
    AppTheme::setFontSize(m_name, 16, QFont::Bold);
    addControl(m_name);
    m_period = new QPushButton;
    m_period->setObjectName(QStringLiteral("soaPeriod"));
    AppTheme::setButtonVariant(m_period, AppTheme::ButtonVariant::Text);
    m_period->setIcon(glyphs::icon(Glyph::Clock, AppTheme::tone(AppTheme::Tone::Brand), 16));
    connect(m_period, &QPushButton::clicked, this,
            [this] { runShowingErrors(this, [this] { return pickRange(); }); });
    addControl(m_period);
    addControl(new QWidget, 1);

    m_opening = addTile(QStringLiteral("Opening"), AppTheme::Tone::Muted);
    m_debit = addTile(QStringLiteral("Debit (Dr)"), AppTheme::Tone::Danger);
    m_credit = addTile(QStringLiteral("Credit (Cr)"), AppTheme::Tone::Success);
    m_closing = addTile(QStringLiteral("Closing"), AppTheme::Tone::Brand);

    // The table, and under it the count and the closing balance.
    model()->setColumns(party_ledger::statementColumns());
    setEmptyText(QStringLiteral("No transactions in this period."));
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    setBody(body);
    placeTable(column, 1);
    m_footer = new QFrame(body);
    m_footer->setObjectName(QStringLiteral("soaFooter"));
    AppTheme::setSurfaceRole(m_footer, AppTheme::SurfaceRole::Card);
    auto* row = new QHBoxLayout(m_footer);
    row->setContentsMargins(12, 8, 12, 8);
    m_count = ui::plainLabel(QString(), m_footer);
    m_count->setObjectName(QStringLiteral("soaCount"));
    row->addWidget(m_count);
    row->addStretch(1);
    auto* right = new QVBoxLayout;
    right->setSpacing(0);
    auto* caption = ui::plainLabel(translateUiText(QStringLiteral("Closing Balance")), m_footer);
    muteText(caption);
    m_closingAmount = ui::plainLabel(QString(), m_footer);
    m_closingAmount->setObjectName(QStringLiteral("soaClosingAmount"));
    AppTheme::setFontSize(m_closingAmount, 16, QFont::Bold);
    m_closingMeaning = ui::plainLabel(QString(), m_footer);
    m_closingMeaning->setObjectName(QStringLiteral("soaClosingMeaning"));
    for (QLabel* l : {caption, m_closingAmount, m_closingMeaning}) {
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        right->addWidget(l);
    }
    row->addLayout(right);
    column->addWidget(m_footer);

    m_change = barButton("changePeriod", QStringLiteral("Change period"), Glyph::Clock);
    connect(m_change, &QToolButton::clicked, this,
            [this] { runShowingErrors(this, [this] { return pickRange(); }); });
    addAppBarAction(m_change);
    m_exportPdf = barButton("exportPdf", QStringLiteral("Export PDF"), Glyph::Document);
    connect(m_exportPdf, &QToolButton::clicked, this,
            [this] { runShowingErrors(this, [this] { return exportPdf(); }); });
    addAppBarAction(m_exportPdf);
    m_exportRing = new SpinnerRing(18, 2, AppTheme::current().appBarForeground);
    addAppBarAction(m_exportRing);
    enableExport(QStringLiteral("Statement of Account ") + m_partyName);

    // Runs for each load and reads the dates at that moment, so a caller that changes the period
    // must store both dates before calling reload.
    setLoader([this]() -> QCoro::Task<Apply> {
        if (!m_hasParty)
            throw AppError(QStringLiteral("Party details missing."));
        if (!m_partyId)
            throw AppError(QStringLiteral("This party cannot be found: its id is not valid."));
        // Copied into the coroutine's own frame, so the callable lives until the wait ends even if
        // the screen and its m_deps are destroyed first.
        const auto whole = m_deps.whole;
        LedgerPage all = co_await whole(*m_partyId, m_type, m_from, m_to,
                                        AccountingRepository::kStatementOfAccountPerPage);
        // Rows and summary are replaced together in this step, so the table and the figures come
        // from the same reply.
        co_return [this, all = std::move(all)] {
            m_rows = all.entries;
            // A reply without a summary resets the figures to a default one; keeping the old
            // summary would show another period's totals beside the new rows.
            m_summary = all.summary.value_or(LedgerSummary());
            model()->setTableRows(party_ledger::statementRows(m_rows));
        };
    });
    // Connected before the first reload, so that the state changes of that load already reach the
    // figures and the buttons.
    connect(this, &ReportScreen::stateChanged, this, [this] {
        showFigures();
        updateActions();
    });
    showFigures();
    reload();
}

// Redraws the period text, the tiles and the footer from the current members. It asks for no data,
// so it can be called at any time after the widgets exist, also before the first reply.
void PartySoaScreen::showFigures() {
    m_period->setText(party_ledger::dateLabel(m_from) + QStringLiteral("  –  ") +
                      party_ledger::dateLabel(m_to) + QStringLiteral("  ") +
                      translateUiText(QStringLiteral("(tap to change)")));
    m_opening->setValue(money2(m_summary.opening));
    m_debit->setValue(money2(m_summary.debit));
    m_credit->setValue(money2(m_summary.credit));
    // The sign is dropped here and in the footer; there the colour and the wording carry it. A
    // closing of -250 shows as 250 in the Danger tone, and closingLabel still receives -250 with
    // the party type.
    m_closing->setValue(money2(m_summary.closing.abs()));
    // With no rows the footer disappears, but the tiles stay, so an opening balance can still be
    // seen for a period without transactions.
    m_footer->setVisible(!m_rows.isEmpty());
    m_count->setText(party_ledger::transactionsText(int(m_rows.size())));
    m_closingAmount->setText(money2(m_summary.closing.abs()));
    const AppTheme::Tone tone =
        m_summary.closing.isNegative() ? AppTheme::Tone::Danger : AppTheme::Tone::Success;
    ink(m_closingAmount, tone);
    m_closingMeaning->setText(
        translateUiText(party_ledger::closingLabel(m_summary.closing, m_type)));
}

// The PDF button needs a finished load, at least one row and no export under way. The ring follows
// m_exporting alone, so it keeps spinning if the period is reloaded during an export.
void PartySoaScreen::updateActions() {
    m_exportPdf->setVisible(!isLoading() && state() == State::Loaded && !m_rows.isEmpty() &&
                            !m_exporting);
    m_exportRing->setSpinning(m_exporting);
}

// Asks for the start, then for an end with the chosen start as its lower limit. The members change
// only after both answers, so cancelling either picker leaves the period and the table as they
// were.
QCoro::Task<> PartySoaScreen::pickRange() {
    // The screen can be closed while a picker is open, so self is tested after each wait before a
    // member is touched.
    QPointer<PartySoaScreen> self(this);
    const auto pick = m_deps.pickDate;
    const QDate last = latestPickable();
    const auto earliest = QDate(2020, 1, 1);
    const std::optional<QDate> from = co_await pick(m_from, earliest, last, this);
    if (!self || !from)
        co_return;
    const std::optional<QDate> to = co_await pick(m_to, *from, last, this);
    if (!self || !to)
        co_return;
    m_from = *from;
    m_to = *to;
    // Puts the new dates on the period button at once; the amounts are still those of the previous
    // load until the reload has replaced them.
    showFigures();
    co_await reload();
}

QCoro::Task<> PartySoaScreen::exportPdf() {
    // Hiding the button is not enough, since this method is public and can be called directly; a
    // second call or an empty statement ends here.
    if (m_exporting || m_rows.isEmpty())
        co_return;
    QPointer<PartySoaScreen> self(this);
    m_exporting = true;
    updateActions();
    // All the input is copied before the first wait. A reload in the meantime cannot change the
    // document half way, and the steps up to the messages need nothing from the screen, which may
    // be gone by then.
    const LedgerDeps deps = m_deps;
    const QVariantList entries = ledger_screens::statementEntries(m_rows);
    const QVariantMap summary = m_summary.statementMap();
    const QString name = m_partyName;
    const QString type = m_type;
    try {
        const QVariantMap business = deps.business();
        const QByteArray pdf = co_await deps.statement(business, entries, name, type, summary);
        const QString file = party_ledger::statementFileName(QStringLiteral("SOA_"), name);
        const QString note = co_await deps.share(pdf, file);
        // An empty note means there is nothing to tell, so no message appears.
        if (self && !note.isEmpty())
            MessageBar::show(self, note, QColor::fromRgba(MessageBar::kGreen));
    } catch (...) {
        // The exception ends here instead of leaving the coroutine, so the lines below run after a
        // failure too and m_exporting is cleared; otherwise no further export could start.
        if (self)
            MessageBar::show(
                self, QStringLiteral("PDF error: ") + friendlyError(std::current_exception()),
                QColor::fromRgba(MessageBar::kRed));
    }
    if (!self)
        co_return;
    m_exporting = false;
    updateActions();
}
