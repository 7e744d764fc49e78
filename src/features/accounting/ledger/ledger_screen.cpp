/*
 * Shows either one party's ledger or, without a usable party, a hub of tiles leading to the other
 * accounting screens. The constructor picks the mode once and builds only that set of widgets. In
 * ledger mode the period dates drive everything: a change to them repaints the buttons and chips
 * and then reloads, and the loader's result fills the table, the paging state and the summary
 * tiles together. The held summary in turn decides whether a statement can be made. Work that
 * waits on a reader, dialog or PDF checks that the screen still exists before touching it again.
 */
#include "features/accounting/ledger/ledger_screen.h"

#include "core/models/json_fields.h"
#include "core/platform/clock.h"
#include "core/repositories/accounting_repository.h"
#include "core/utils/app_error.h"
#include "core/utils/currency_utils.h"
#include "core/utils/error_utils.h"
#include "l10n/ui_text.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/routes/route_arguments.h"
#include "ui_base/widgets/clickable_card.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/spinner_ring.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Title and subtitle are English source strings, translated only when the tile is built. The
// untranslated title also forms the tile's object name, for example "tile:Trial Balance", so
// rewording it changes that name too.
struct HubTile {
    const char* title;
    const char* subtitle;
    Glyph glyph;
    const char* route;
};

// In the hub's order.
const HubTile kHubTiles[] = {
    {"Chart of Accounts", "Default and custom ledger accounts", Glyph::ListBullets,
     "/chart-of-accounts"},
    {"Journal Entries", "Record balanced debit and credit entries", Glyph::Document,
     "/journal-entries"},
    {"Trial Balance", "Verify debit and credit totals", Glyph::Chart, "/trial-balance"},
    {"Balance Sheet", "Assets, liabilities, and equity", Glyph::Bank, "/balance-sheet"},
    {"Cash Flow", "Operating, investing, and financing movement", Glyph::LineChart, "/cash-flow"},
    {"Reports", "Profit and loss, summaries, and statements", Glyph::Chart, "/reports"},
    {"GST Reports", "Tax reports and compliance views", Glyph::Receipt, "/gst-reports"},
};

// Each row is a key and its label. The key is passed to Clock::quickPeriod, indexes m_chips, and
// is looked up again in showPeriod, so a key added here needs an entry there or its chip is never
// shown as checked.
const char* const kChips[][2] = {
    {"this_month", "This Month"},
    {"last_month", "Last Month"},
    {"this_quarter", "This Quarter"},
    {"all", "All"},
};

// A free function because the title goes to the base class constructor, before any member of the
// screen is set.
QString titleFor(const QVariant& arguments) {
    const auto party = route_args::party(arguments);
    if (!party || party->partyName.isEmpty())
        return QStringLiteral("Accounting");
    return party_ledger::typeLabel(party->type) + QStringLiteral(" Ledger: ") + party->partyName;
}

// For the summary tiles only. The statement takes its figures from m_summary itself, so the
// conversion to double and the dropped decimals do not reach it.
QString money0(const Money& m) {
    return CurrencyUtils::formatNoDecimal(m.toDouble());
}

}  // namespace

// withDefaults runs here once, so the rest of the class calls the members of m_deps without
// testing whether they are empty.
LedgerScreen::LedgerScreen(QVariant arguments, LedgerDeps deps, QWidget* parent)
    : ReportScreen(titleFor(arguments), parent), m_deps(deps.withDefaults()) {
    setObjectName(QStringLiteral("LedgerScreen"));
    const auto party = route_args::party(arguments);
    // No party: the hub, with no request. A party whose id is empty is no
    // party either.
    if (!party || jsonfields::isAbsent(party->partyId) ||
        (party->partyId.isString() && party->partyId.toString().trimmed().isEmpty())) {
        buildHub();
        refreshButton()->hide();
        reload();
        return;
    }
    // An id that cannot be read as a whole number leaves m_partyId empty. The ledger is still
    // built in that case, and the loader reports the error instead of the screen falling back to
    // the hub.
    m_partyId = party_ledger::partyIdOf(party->partyId.toVariant());
    m_partyName = party->partyName;
    m_type = party_ledger::normalType(party->type);
    buildLedger();
    // Has to follow buildLedger, which installs the loader and creates the widgets its result is
    // written to.
    reload();
}

void LedgerScreen::buildHub() {
    m_hub = new QWidget;
    m_hub->setObjectName(QStringLiteral("accountingHub"));
    auto* column = new QVBoxLayout(m_hub);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* card = new QFrame(m_hub);
    card->setObjectName(QStringLiteral("hubCard"));
    AppTheme::setSurfaceRole(card, AppTheme::SurfaceRole::Card);
    auto* inCard = new QVBoxLayout(card);
    inCard->setContentsMargins(16, 14, 16, 14);
    auto* heading = ui::plainLabel(translateUiText(QStringLiteral("Accounting Hub")), card);
    AppTheme::setFontSize(heading, 16, QFont::Bold);
    inCard->addWidget(heading);
    auto* text = ui::plainLabel(
        translateUiText(QStringLiteral("Open chart of accounts, journal entries, trial balance, "
                                       "balance sheet, cash flow, or drill into customer and "
                                       "vendor ledgers.")),
        card);
    text->setWordWrap(true);
    muteText(text);
    inCard->addWidget(text);
    auto* buttons = new QHBoxLayout;
    // Captured by value in the click handlers, since this local is gone by the time a button or
    // tile is clicked. Without a navigator a click does nothing.
    const auto replaceWith = [this](const QString& route) {
        if (Navigator* nav = Navigator::of(this)) {
            // The result is not awaited. A QCoro task starts running when it is called and carries
            // on after its handle is dropped, so leaving this scope does not cancel the
            // navigation.
            const QCoro::Task<QVariant> opened = nav->pushReplacement(route);
        }
    };
    for (const auto& [label, route] :
         {std::pair{QStringLiteral("Customer Ledger"), QStringLiteral("/customers")},
          std::pair{QStringLiteral("Vendor Ledger"), QStringLiteral("/vendors")}}) {
        auto* button = new QPushButton(translateUiText(label), card);
        button->setObjectName(QStringLiteral("hub:") + label);
        AppTheme::setButtonVariant(button, AppTheme::ButtonVariant::Outlined);
        connect(button, &QPushButton::clicked, this, [replaceWith, route] { replaceWith(route); });
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    inCard->addLayout(buttons);
    column->addWidget(card);

    auto* grid = new QGridLayout;
    grid->setSpacing(10);
    for (int c = 0; c < 2; ++c) grid->setColumnStretch(c, 1);
    int at = 0;
    for (const HubTile& t : kHubTiles) {
        const QString route = QString::fromLatin1(t.route);
        auto* tile = new ClickableCard([replaceWith, route] { replaceWith(route); });
        const QString title = QString::fromUtf8(t.title);
        tile->setObjectName(QStringLiteral("tile:") + title);
        tile->setProperty("route", route);
        tile->setAccessibleName(translateUiText(title));
        // Lets the tile take focus by Tab as well as by click, which a plain widget does not do by
        // default.
        tile->setFocusPolicy(Qt::StrongFocus);
        AppTheme::setSurfaceRole(tile, AppTheme::SurfaceRole::Card);
        auto* row = new QHBoxLayout(tile);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(10);
        auto* icon = new QLabel(tile);
        icon->setPixmap(
            glyphs::icon(t.glyph, AppTheme::tone(AppTheme::Tone::Brand), 22).pixmap(22, 22));
        row->addWidget(icon);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* name = ui::plainLabel(translateUiText(title), tile);
        AppTheme::setFontSize(name, 14, QFont::DemiBold);
        auto* sub = ui::plainLabel(translateUiText(QString::fromUtf8(t.subtitle)), tile);
        AppTheme::setFontSize(sub, 12);
        muteText(sub);
        texts->addWidget(name);
        texts->addWidget(sub);
        row->addLayout(texts, 1);
        auto* chevron = new QLabel(tile);
        chevron->setPixmap(
            glyphs::icon(Glyph::ChevronRight, AppTheme::tone(AppTheme::Tone::Muted), 18)
                .pixmap(18, 18));
        row->addWidget(chevron);
        // Fills two columns row by row: index 4, Cash Flow, lands in row 2, column 0, and index 6,
        // GST Reports, sits alone in row 3, column 0.
        grid->addWidget(tile, at / 2, at % 2);
        m_tiles << tile;
        ++at;
    }
    // The tiles were created without a parent. Adding the grid to the column, which already
    // belongs to m_hub, makes m_hub their parent and so their owner.
    column->addLayout(grid);
    column->addStretch(1);
    setContentMargins(16, 16, 16, 16);
    setBody(m_hub);
}

// Creates the widgets first, then the loaders, and calls showPeriod and showSummary last because
// both dereference the buttons, chips and tiles made here. Nothing is requested until the
// constructor calls reload.
void LedgerScreen::buildLedger() {
    setKeepsContentWhileLoading(true);
    setContentMargins(16, 12, 16, 16);

    // The period: From and To, "Clear filter" while either is set, the chips.
    m_fromButton = new QPushButton;
    m_fromButton->setObjectName(QStringLiteral("fromDate"));
    m_toButton = new QPushButton;
    m_toButton->setObjectName(QStringLiteral("toDate"));
    for (QPushButton* b : {m_fromButton, m_toButton}) {
        AppTheme::setButtonVariant(b, AppTheme::ButtonVariant::Outlined);
        b->setIcon(glyphs::icon(Glyph::Clock, AppTheme::tone(AppTheme::Tone::Brand), 16));
        addControl(b);
    }
    connect(m_fromButton, &QPushButton::clicked, this,
            [this] { runShowingErrors(this, [this] { return pickFromDate(); }); });
    connect(m_toButton, &QPushButton::clicked, this,
            [this] { runShowingErrors(this, [this] { return pickToDate(); }); });
    m_clear = new QToolButton;
    m_clear->setObjectName(QStringLiteral("clearFilter"));
    m_clear->setToolTip(QStringLiteral("Clear filter"));
    m_clear->setAccessibleName(QStringLiteral("Clear filter"));
    m_clear->setIcon(glyphs::icon(Glyph::Close, AppTheme::tone(AppTheme::Tone::Danger), 18));
    // Takes the same path as the "All" chip, so both leave the same dates and both reload.
    connect(m_clear, &QToolButton::clicked, this,
            [this] { applyQuickFilter(QStringLiteral("all")); });
    addControl(m_clear);
    for (const auto& [key, label] : kChips) {
        auto* chip = new QPushButton(translateUiText(QString::fromLatin1(label)));
        chip->setObjectName(QStringLiteral("chip:") + QLatin1String(key));
        // A click flips the chip by itself before the handler runs. showPeriod then sets every
        // chip again from the dates, so clicking a chip that is already on does not leave it off
        // while its period still applies.
        chip->setCheckable(true);
        AppTheme::setButtonVariant(chip, AppTheme::ButtonVariant::Chip);
        const QString k = QString::fromLatin1(key);
        connect(chip, &QPushButton::clicked, this, [this, k] { applyQuickFilter(k); });
        m_chips.insert(k, chip);
        addControl(chip);
    }
    auto* spacer = new QWidget;
    addControl(spacer, 1);

    m_opening = addTile(QStringLiteral("Opening Balance"), AppTheme::Tone::Muted);
    m_debit = addTile(QStringLiteral("Total Debit"), AppTheme::Tone::Danger);
    m_credit = addTile(QStringLiteral("Total Credit"), AppTheme::Tone::Success);
    m_closing = addTile(QStringLiteral("Closing Balance"), AppTheme::Tone::Brand);

    model()->setColumns(party_ledger::ledgerColumns());
    setEmptyText(QStringLiteral("No transactions found"));

    // The statement: a PDF button while a summary is held, a ring while it
    // is made.
    m_statement = new QToolButton;
    m_statement->setObjectName(QStringLiteral("statementButton"));
    m_statement->setToolTip(QStringLiteral("Generate Statement"));
    m_statement->setAccessibleName(QStringLiteral("Generate Statement"));
    m_statement->setIconSize(QSize(20, 20));
    AppTheme::bindColors(m_statement, [button = m_statement] {
        button->setIcon(glyphs::icon(Glyph::Document, AppTheme::current().appBarForeground, 20));
    });
    connect(m_statement, &QToolButton::clicked, this,
            [this] { runShowingErrors(this, [this] { return generateStatement(); }); });
    addAppBarAction(m_statement);
    m_statementRing = new SpinnerRing(18, 2, AppTheme::current().appBarForeground);
    m_statementRing->setObjectName(QStringLiteral("statementRing"));
    addAppBarAction(m_statementRing);

    // The whole period in the files, not only the pages loaded.
    m_exportModel = new TableModel(party_ledger::ledgerColumns(), this);
    enableExport(QStringLiteral("Ledger ") + m_partyName,
                 [this](QPointer<ExportProgress>) -> QCoro::Task<QPointer<const TableModel>> {
                     // Lives in the coroutine's own frame, so it can still be tested after the
                     // wait even if the screen has been destroyed meanwhile.
                     QPointer<LedgerScreen> self(this);
                     if (!m_partyId)
                         throw AppError(QStringLiteral("This party cannot be found."));
                     // The copy keeps the function object alive for as long as its task runs, even
                     // if m_deps goes away with the screen.
                     const auto whole = m_deps.whole;
                     const LedgerPage all =
                         co_await whole(*m_partyId, m_type, m_from, m_to,
                                        AccountingRepository::kStatementOfAccountPerPage);
                     if (!self)
                         co_return QPointer<const TableModel>();
                     m_exportModel->setTableRows(party_ledger::ledgerRows(all.entries));
                     co_return QPointer<const TableModel>(m_exportModel);
                 });

    // Fetches page 1 for the current dates and returns a closure that stores it. Members are
    // written only in that closure, so a request that throws leaves the entries, paging state and
    // summary as they were.
    setLoader([this]() -> QCoro::Task<Apply> {
        // An id that is not a whole number never reaches a URL.
        if (!m_partyId)
            throw AppError(QStringLiteral("This party cannot be found: its id is not valid."));
        const auto page = m_deps.page;
        LedgerPage first = co_await page(*m_partyId, m_type, 1,
                                         AccountingRepository::kLedgerPerPage, m_from, m_to);
        // Replaces the whole list along with page, total and summary, since the "more" loader
        // works out its next page and its stopping point from these values.
        co_return [this, first = std::move(first)] {
            m_entries = first.entries;
            m_page = first.page;
            m_total = first.total;
            m_summary = first.summary;
            model()->setTableRows(party_ledger::ledgerRows(m_entries));
            showSummary();
        };
    });
    // Asks for the page after the last one stored and adds it to the end. The second function says
    // whether anything is left: 50 entries held of 120 gives true, 120 of 120 gives false, and an
    // empty ledger, 0 of 0, gives false at once.
    setMoreLoader(
        [this]() -> QCoro::Task<Apply> {
            const auto page = m_deps.page;
            LedgerPage more = co_await page(*m_partyId, m_type, m_page + 1,
                                            AccountingRepository::kLedgerPerPage, m_from, m_to);
            co_return [this, more = std::move(more)] {
                m_entries.append(more.entries);
                m_page = more.page;
                m_total = more.total;
                m_summary = more.summary;
                // Adds only the new rows, whereas m_entries above has to hold all of them because
                // its size is compared with the total.
                model()->appendTableRows(party_ledger::ledgerRows(more.entries));
                showSummary();
            };
        },
        [this] { return m_entries.size() < m_total; });
    setMoreFailureText(QStringLiteral("Failed to load more ledger entries: "));
    connect(table()->view()->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int value) {
                const QScrollBar* bar = table()->view()->verticalScrollBar();
                // The maximum is 0 when all rows fit the view, and without the first test the
                // second would then hold at any position. With a maximum of 1000 and a margin of
                // 200, loading would start from 800.
                if (bar->maximum() > 0 && value >= bar->maximum() - kLoadMoreWithinPx)
                    runShowingErrors(this, [this] { return loadMore(); });
            });
    // Whether the statement button is offered depends on the loading state, so it is worked out
    // again whenever that state changes.
    connect(this, &ReportScreen::stateChanged, this, [this] { updateActions(); });
    showPeriod();
    showSummary();
}

// Visibility is set before the early return, so tiles from an earlier load are hidden when the
// latest result has no summary. The optional is read only after that test.
void LedgerScreen::showSummary() {
    for (SummaryTile* tile : {m_opening, m_debit, m_credit, m_closing})
        tile->setVisible(m_summary.has_value());
    if (!m_summary)
        return;
    m_opening->setValue(money0(m_summary->opening));
    m_debit->setValue(money0(m_summary->debit));
    m_credit->setValue(money0(m_summary->credit));
    m_closing->setValue(money0(m_summary->closing));
}

// Derives the button texts, the clear button and the chips from m_from and m_to alone, with an
// invalid date meaning that end is not set. No chip is remembered as chosen, so dates picked by
// hand can light one as well.
void LedgerScreen::showPeriod() {
    const auto label = [](QPushButton* b, const QString& unset, const QString& set, QDate d) {
        b->setText(d.isValid() ? translateUiText(set) + party_ledger::dateLabel(d)
                               : translateUiText(unset));
        QPalette p = b->palette();
        p.setColor(QPalette::ButtonText,
                   AppTheme::tone(d.isValid() ? AppTheme::Tone::Brand : AppTheme::Tone::Muted));
        b->setPalette(p);
    };
    label(m_fromButton, QStringLiteral("From Date"), QStringLiteral("From: "), m_from);
    label(m_toButton, QStringLiteral("To Date"), QStringLiteral("To: "), m_to);
    m_clear->setVisible(m_from.isValid() || m_to.isValid());

    const QDate today = Clock::today();
    const QDate monthStart(today.year(), today.month(), 1);
    const Clock::Period quarter = Clock::quickPeriod(u"this_quarter");
    QHash<QString, bool> on;
    on.insert(QStringLiteral("all"), !m_from.isValid() && !m_to.isValid());
    on.insert(QStringLiteral("this_month"),
              m_from == monthStart && m_to.isValid() && m_to.month() == today.month());
    on.insert(QStringLiteral("last_month"), m_from.isValid() && m_from.day() == 1 &&
                                                m_from.month() == monthStart.addMonths(-1).month());
    // Both ends must equal the current quarter's, so moving either date by a day turns this chip
    // off.
    on.insert(QStringLiteral("this_quarter"), m_from == quarter.from && m_to == quarter.to);
    // setChecked does not emit clicked, so updating the chips here cannot call applyQuickFilter
    // and start another reload. A key with no entry in the map reads as false.
    for (auto it = m_chips.begin(); it != m_chips.end(); ++it)
        it.value()->setChecked(on.value(it.key()));
}

// The one place where both dates change together. They are stored before reload because the loader
// reads them from the members when it runs.
void LedgerScreen::setPeriodDates(QDate from, QDate to) {
    m_from = from;
    m_to = to;
    showPeriod();
    reload();
}

void LedgerScreen::applyQuickFilter(const QString& key) {
    const Clock::Period p = Clock::quickPeriod(key);
    // Reloads even when the period stays as it was.
    setPeriodDates(p.from, p.to);
}

// Offers days from 1 January 2000 up to the To date, or up to today when To is unset. With To at
// 10 March 2024, the last day offered is 10 March 2024, which keeps From from passing it.
QCoro::Task<> LedgerScreen::pickFromDate() {
    QPointer<LedgerScreen> self(this);
    const QDate today = Clock::today();
    // Copied so the picker function outlives the wait even if the screen and its m_deps do not.
    const auto pick = m_deps.pickDate;
    // Named first: g++ 12 releases a conditional's temporary inside co_await twice.
    const QDate shown = m_from.isValid() ? m_from : today;
    const QDate last = m_to.isValid() ? m_to : today;
    const auto earliest = QDate(2000, 1, 1);
    const std::optional<QDate> picked = co_await pick(shown, earliest, last, this);
    // The order matters: the screen may have been closed while the dialog was open, and m_from may
    // be read only once self is known to be alive. A cancel or the same day again ends here
    // without a reload.
    if (!self || !picked || *picked == m_from)
        co_return;
    setPeriodDates(*picked, m_to);
}

// The counterpart of pickFromDate, with From as the lower bound and today as the upper. With From
// at 1 April 2024 and today 20 May 2024, it offers 1 April to 20 May.
QCoro::Task<> LedgerScreen::pickToDate() {
    QPointer<LedgerScreen> self(this);
    const QDate today = Clock::today();
    const auto pick = m_deps.pickDate;
    // Named first: g++ 12 releases a conditional's temporary inside co_await twice.
    const QDate shown = m_to.isValid() ? m_to : today;
    const QDate first = m_from.isValid() ? m_from : QDate(2000, 1, 1);
    const std::optional<QDate> picked = co_await pick(shown, first, today, this);
    if (!self || !picked || *picked == m_to)
        co_return;
    setPeriodDates(m_from, *picked);
}

// The button and the spinning ring exclude each other through m_generating. generateStatement
// calls this itself on both changes of that flag.
void LedgerScreen::updateActions() {
    const bool offered = !m_partyName.isEmpty() && !isLoading() && m_summary.has_value();
    m_statement->setVisible(offered && !m_generating);
    m_statementRing->setSpinning(m_generating);
}

// Reads the whole period, makes the PDF and shares it, in that order. The first test repeats the
// button's conditions and also refuses a second run while one is under way, or a party without a
// valid id.
QCoro::Task<> LedgerScreen::generateStatement() {
    if (m_partyName.isEmpty() || !m_summary || m_generating || !m_partyId)
        co_return;
    QPointer<LedgerScreen> self(this);
    m_generating = true;
    updateActions();
    // The steps after each wait use these copies rather than members, because the screen may be
    // gone by then. The summary is also fixed here, so a reload during the work cannot swap the
    // totals halfway.
    const LedgerDeps deps = m_deps;
    const qint64 id = *m_partyId;
    const QString name = m_partyName;
    const QString type = m_type;
    const QVariantMap summary = m_summary->statementMap();
    try {
        const QVariantMap business = deps.business();
        // The dates are read from the members before the first wait, so changing the period
        // afterwards does not affect the statement being made.
        const LedgerPage all =
            co_await deps.whole(id, type, m_from, m_to, AccountingRepository::kStatementPerPage);
        const QVariantList entries = ledger_screens::statementEntries(all.entries);
        const QByteArray pdf = co_await deps.statement(business, entries, name, type, summary);
        const QString file = party_ledger::statementFileName(QStringLiteral("Statement_"), name);
        const QString note = co_await deps.share(pdf, file);
        // An empty note means there is nothing to tell the user, so no message appears.
        if (self && !note.isEmpty())
            MessageBar::show(self, note, QColor::fromRgba(MessageBar::kGreen));
    } catch (...) {
        // Catches a failure from any of the steps above. friendlyError gets the exception through
        // std::current_exception, which refers to it only inside this handler.
        if (self)
            MessageBar::show(self,
                             QStringLiteral("Failed: ") + friendlyError(std::current_exception()),
                             QColor::fromRgba(MessageBar::kRed));
    }
    if (!self)
        co_return;
    // Reached after success and failure alike. If the flag stayed set, the button would remain
    // hidden and every later call would return at the first test.
    m_generating = false;
    updateActions();
}
