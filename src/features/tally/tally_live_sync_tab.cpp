/*
 * Builds the tab and runs its load, save, test and sync jobs as coroutines that hand control back
 * to the event loop while they wait. Both a test and a sync first write the fields into the shared
 * TallyService, so the service works with what is on screen. A sync then fetches lists of records
 * from that service and posts them one by one through ImportRepository, adding up counts for the
 * log. The jobs set flags such as m_testing and m_syncing and call refresh(), which redraws the
 * controls from them. The tab can be destroyed during a wait, so code that touches it afterwards
 * checks a QPointer first.
 */
#include "features/tally/tally_live_sync_tab.h"

#include "core/platform/clock.h"
#include "core/repositories/import_repository.h"
#include "core/services/tally_service.h"
#include "core/utils/error_utils.h"
#include "features/tally/tally_widgets.h"
#include "features/tally/tally_xml_import_tab.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/document_pickers.h"
#include "ui_base/widgets/form_labels.h"
#include "ui_base/widgets/form_page_frame.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/page_focus.h"
#include "ui_base/widgets/spinner_ring.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

using Outcome = ImportRepository::TallyOutcome;

// What one step of a sync counted.
struct Count {
    // A posted record lands in exactly one of these four. A fetch that failed also counts in
    // errors, as one, however many records it would have brought.
    int done = 0, skipped = 0, errors = 0, queued = 0;
    QString firstError;  // the user text of the first error

    // Later errors raise the number but keep the first text, so a run of equal failures gives one
    // message in the log.
    void failed(const QString& text) {
        ++errors;
        if (firstError.isEmpty())
            firstError = text;
    }
    // With readsSkipped false, a Skipped reply counts as done. Ten replies with 3 Skipped and 1
    // Queued give done 9 and queued 1; with readsSkipped true they give done 6, skipped 3 and
    // queued 1.
    void add(Outcome outcome, bool readsSkipped) {
        if (outcome == Outcome::Queued)
            ++queued;
        else if (outcome == Outcome::Skipped && readsSkipped)
            ++skipped;
        else
            ++done;
    }
};

// ", 2 saved offline, sent when the connection returns" when any was queued.
QString offlineText(int queued) {
    // The text starts with a comma because it is appended to a finished count line; with nothing
    // queued that line stays as it is.
    return queued > 0
               ? QStringLiteral(", %1 saved offline, sent when the connection returns").arg(queued)
               : QString();
}

// Wording for a fetch that failed without ending the run. The caller also counts the error, since
// this only builds the text.
QString chunkFailed(const QString& text) {
    return QStringLiteral("  ⚠ Chunk failed: ") + text +
           QStringLiteral(" — continuing with next chunk");
}

// Posts every record, one at a time, counting what each reply says.
template <typename Record>
QCoro::Task<> postAll(QList<Record> records, bool readsSkipped, Count* count) {
    // The list is taken by value, so the coroutine keeps its own copy across every wait. The Count
    // stays the caller's and must outlive the task, which holds because sync() awaits each one
    // before its Count goes out of scope.
    ImportRepository& repository = ImportRepository::instance();
    for (const Record& record : records) {
        // The try is inside the loop, so a record that fails is counted and the next one is still
        // sent. An error raised while the request is under way comes out at the co_await and is
        // caught here too.
        try {
            QCoro::Task<ImportRepository::TallyReply> sending = repository.postTallyRecord(record);
            const ImportRepository::TallyReply reply = co_await std::move(sending);
            count->add(reply.outcome, readsSkipped);
        } catch (...) {
            count->failed(friendlyError(std::current_exception()));
        }
    }
}

// Drops the time of day as well: 15/03/2024 14:30 becomes 01/03/2024 00:00.
QDateTime firstOfMonth(const QDate& day) {
    return QDateTime(QDate(day.year(), day.month(), 1), QTime(0, 0));
}

}  // namespace

TallyLiveSyncTab::TallyLiveSyncTab(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TallyLiveSyncTab"));
    // The range starts as the last 30 days: 30 × 86400 = 2592000 seconds. Both ends keep the
    // current time of day.
    m_to = Clock::now();
    m_from = m_to.addSecs(-2592000);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    const CentredColumn body = buildCentredColumn(this, 860, QMargins(16, 16, 16, 24), 12);
    QScrollArea* scroll = body.scroll;
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    QWidget* host = body.host;
    QVBoxLayout* column = body.column;

    const QColor brand = AppTheme::tone(AppTheme::Tone::Brand);
    column->addWidget(new TallyInfoCard(
        glyphs::pixmap(Glyph::Sync, brand, 22), QStringLiteral("Tally Connection Settings"),
        QStringLiteral("Enable HTTP server in Tally: F12 → Configure → Advanced Configuration → "
                       "Enable ODBC/HTTP Server = Yes, Port = 9000"),
        host));

    const auto field = [host](const char* name, const QString& hint, Glyph icon) {
        auto* edit = new QLineEdit(host);
        edit->setObjectName(QLatin1String(name));
        edit->setPlaceholderText(hint);
        edit->setClearButtonEnabled(false);
        // Glyph::Hash stands for "no icon" here: the port field passes it and gets no leading
        // picture.
        if (icon != Glyph::Hash)
            edit->addAction(glyphs::icon(icon, AppTheme::tone(AppTheme::Tone::Muted), 18),
                            QLineEdit::LeadingPosition);
        return edit;
    };
    m_host = field("hostField", QStringLiteral("localhost or 192.168.1.x"), Glyph::Dashboard);
    m_port = field("portField", QStringLiteral("9000"), Glyph::Hash);
    m_port->setMaxLength(5);
    // The pattern also accepts an empty field. That matters because QLineEdit emits returnPressed
    // only for acceptable text, so Enter works in an empty port field and saveSettings() then
    // falls back to 9000.
    m_port->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,5}")), m_port));
    m_port->setInputMethodHints(Qt::ImhDigitsOnly);
    m_company = field("companyField", QStringLiteral("Leave blank to use active company"),
                      Glyph::Storefront);
    auto* hostRow = new QHBoxLayout;
    hostRow->setSpacing(12);
    hostRow->addLayout(FormLabels::labelled(QStringLiteral("Tally Host / IP"), m_host, host), 3);
    hostRow->addLayout(FormLabels::labelled(QStringLiteral("Port"), m_port, host), 1);
    column->addLayout(hostRow);
    column->addLayout(
        FormLabels::labelled(QStringLiteral("Company Name (optional)"), m_company, host));
    PageFocus::setInitialFocus(m_host);

    auto* testRow = new QHBoxLayout;
    testRow->setSpacing(12);
    m_test = new QPushButton(host);
    m_test->setObjectName(QStringLiteral("testButton"));
    m_test->setMinimumHeight(40);
    AppTheme::setButtonVariant(m_test, AppTheme::ButtonVariant::Outlined);
    m_testSpinner = new SpinnerRing(16, 2, brand, m_test);
    // The spinner is in no layout and is placed by hand: (40 - 16) / 2 = 12 centres it vertically
    // at the button's minimum height.
    m_testSpinner->move(12, 12);
    m_testSpinner->hide();
    m_testOutcome = ui::plainLabel(QString(), host);
    m_testOutcome->setObjectName(QStringLiteral("testOutcome"));
    AppTheme::setFontSize(m_testOutcome, 14, QFont::DemiBold);
    testRow->addWidget(m_test);
    testRow->addWidget(m_testOutcome, 1);
    column->addLayout(testRow);

    column->addWidget(ui::sectionHeading(QStringLiteral("What to sync"), host));
    m_parties = new TallySyncToggle(
        Glyph::People, QStringLiteral("Parties (Customers & Vendors)"),
        QStringLiteral("Sundry Debtors → Customers, Creditors → Vendors"), true, host);
    m_products = new TallySyncToggle(
        Glyph::Box, QStringLiteral("Products (Stock Items)"),
        QStringLiteral("Stock items with HSN code, GST rate, opening stock"), true, host);
    m_vouchers = new TallySyncToggle(
        Glyph::Receipt, QStringLiteral("Vouchers (Sales, Purchase, Credit & Debit Notes)"),
        QStringLiteral("Imports vouchers for the selected date range"), true, host);
    m_payments = new TallySyncToggle(
        Glyph::Wallet, QStringLiteral("Payments & Receipts"),
        QStringLiteral("Payment-Out to vendors, Receipt from customers"), true, host);
    // Vouchers and payments decide whether the date tiles show, so a change of these switches has
    // to redraw the tab.
    for (TallySyncToggle* t : {m_parties, m_products, m_vouchers, m_payments}) {
        column->addWidget(t);
        connect(t, &TallySyncToggle::toggled, this, [this] { refresh(); });
    }

    column->addWidget(ui::sectionHeading(QStringLiteral("Keep in sync going forward"), host));
    // Kept out of the loop above because it does not choose what a sync pulls. It is a stored
    // setting, written as soon as it is switched.
    m_autoPushToggle = new TallySyncToggle(
        Glyph::Sync, QStringLiteral("Auto-push to Tally"),
        QStringLiteral("Sales & purchase invoices, credit/debit notes, payments/receipts, and new "
                       "customers/vendors/products created in Veltrona are also created in Tally "
                       "(Tally must be reachable at save time)"),
        false, host);
    m_autoPushToggle->setObjectName(QStringLiteral("autoPushToggle"));
    column->addWidget(m_autoPushToggle);
    connect(m_autoPushToggle, &TallySyncToggle::toggled, this, [this](bool on) {
        m_autoPush = on;
        saveSettings();
    });

    // One parent for both tiles, so that refresh() can show or hide them together.
    m_dates = new QWidget(host);
    m_dates->setObjectName(QStringLiteral("dateTiles"));
    auto* dateRow = new QHBoxLayout(m_dates);
    dateRow->setContentsMargins(0, 0, 0, 0);
    dateRow->setSpacing(12);
    m_fromTile = new TallyDateTile(QStringLiteral("From Date"), m_dates);
    m_fromTile->setObjectName(QStringLiteral("fromTile"));
    m_toTile = new TallyDateTile(QStringLiteral("To Date"), m_dates);
    m_toTile->setObjectName(QStringLiteral("toTile"));
    dateRow->addWidget(m_fromTile, 1);
    dateRow->addWidget(m_toTile, 1);
    column->addWidget(m_dates);
    connect(m_fromTile, &QPushButton::clicked, this, [this] { pickDate(true); });
    connect(m_toTile, &QPushButton::clicked, this, [this] { pickDate(false); });

    m_sync = new QPushButton(host);
    m_sync->setObjectName(QStringLiteral("syncButton"));
    m_sync->setMinimumHeight(44);
    m_syncSpinner = new SpinnerRing(18, 2, Qt::white, m_sync);
    // Centred the same way as the test spinner: (44 - 18) / 2 = 13.
    m_syncSpinner->move(12, 13);
    m_syncSpinner->hide();
    column->addWidget(m_sync);

    m_logSection = new TallyLogSection(QStringLiteral("Sync Log"), host);
    column->addWidget(m_logSection);
    column->addStretch(1);

    connect(m_test, &QPushButton::clicked, this, [this] { testConnection(); });
    connect(m_sync, &QPushButton::clicked, this, [this] { sync(); });
    // Enter in a settings field tests the connection those settings make.
    for (QLineEdit* edit : {m_host, m_port, m_company})
        connect(edit, &QLineEdit::returnPressed, this, [this] {
            // Enter reaches the field even while the button is disabled, so this check keeps it
            // from starting a test during another test or a sync.
            if (m_test->isEnabled())
                testConnection();
        });
    // Gives the buttons their texts and the tiles their dates, which are not set above. It uses
    // nearly all the widgets, so it must come after they are created. Loading comes last because
    // the coroutine starts running at once and may fill the fields before the constructor returns.
    refresh();
    loadSettings();
}

QList<TallyLiveSyncTab::Piece> TallyLiveSyncTab::monthlyChunks(const QDateTime& from,
                                                               const QDateTime& to) {
    // From 15/01/2024 10:00 to 10/03/2024 10:00 the cursor takes 01/01, 01/02 and 01/03. The
    // pieces are 15/01 to 31/01, 01/02 to 29/02 and 01/03 to 10/03: the first start is moved up to
    // `from` and the last end down to `to`.
    QList<Piece> pieces;
    for (QDateTime cursor = firstOfMonth(from.date()); cursor <= to;
         cursor = firstOfMonth(cursor.date().addMonths(1))) {
        // The first of the next month less one day, which gets month lengths and leap years right.
        // It is midnight at the start of that last day, not its end.
        const QDateTime monthEnd = firstOfMonth(cursor.date().addMonths(1)).addDays(-1);
        pieces.append({cursor < from ? from : cursor, monthEnd <= to ? monthEnd : to});
    }
    // Happens when `to` lies before the first day of the month of `from`, as with 05/03 to 20/02.
    // Callers can thus count on at least one piece.
    if (pieces.isEmpty())
        pieces.append({from, to});
    return pieces;
}

QString TallyLiveSyncTab::fmt(const QDateTime& date) {
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}

// The switches themselves hold the choices; there is no second copy to keep in step.
bool TallyLiveSyncTab::chosen(Choice choice) const {
    switch (choice) {
        case Choice::Parties:
            return m_parties->isOn();
        case Choice::Products:
            return m_products->isOn();
        case Choice::Vouchers:
            return m_vouchers->isOn();
        case Choice::Payments:
            return m_payments->isOn();
    }
    // Reached only by a value outside the four enumerators.
    return false;
}

void TallyLiveSyncTab::choose(Choice choice, bool on) {
    TallySyncToggle* t = choice == Choice::Parties    ? m_parties
                         : choice == Choice::Products ? m_products
                         : choice == Choice::Vouchers ? m_vouchers
                                                      : m_payments;
    // The redraw is called directly, so the date tiles are right whether or not setOn() emits
    // toggled.
    t->setOn(on);
    refresh();
}

void TallyLiveSyncTab::setRange(const QDateTime& from, const QDateTime& to) {
    m_from = from;
    m_to = to;
    refresh();
}

QStringList TallyLiveSyncTab::log() const {
    return m_logSection->lines();
}

void TallyLiveSyncTab::addLog(const QString& message) {
    m_logSection->add(message);
}

// Works out the state of the controls from the members alone, so it can be called at any time and
// repeatedly. Code that changes a flag, the range or the test result has to call it for the change
// to show.
void TallyLiveSyncTab::refresh() {
    m_test->setText(m_testing ? QStringLiteral("Testing...") : QStringLiteral("Test Connection"));
    m_test->setIcon(
        m_testing ? QIcon() : glyphs::icon(Glyph::Sync, AppTheme::tone(AppTheme::Tone::Brand), 18));
    // Also disabled during a sync, because a test would first write the fields into the
    // TallyService that the sync is using.
    m_test->setEnabled(!m_testing && !m_syncing);
    m_testSpinner->setSpinning(m_testing);
    // An empty m_testResult means that no test has finished since the last one began, so neither
    // verdict is shown.
    if (m_testing || !m_testResult) {
        m_testOutcome->clear();
    } else {
        m_testOutcome->setText(*m_testResult ? QStringLiteral("✓ Connected")
                                             : QStringLiteral("✗ Failed"));
        AppTheme::setTextTone(m_testOutcome,
                              *m_testResult ? AppTheme::Tone::Success : AppTheme::Tone::Danger);
    }
    // Only these two steps use the date range.
    m_dates->setVisible(m_vouchers->isOn() || m_payments->isOn());
    m_fromTile->setDate(m_from);
    m_toTile->setDate(m_to);
    m_sync->setText(m_syncing ? QStringLiteral("Syncing...")
                              : QStringLiteral("Start Sync from Tally"));
    m_sync->setIcon(m_syncing ? QIcon() : glyphs::icon(Glyph::Sync, Qt::white, 18));
    m_sync->setEnabled(!m_syncing);
    m_syncSpinner->setSpinning(m_syncing);
    m_logSection->setVisible(!m_logSection->lines().isEmpty());
}

QCoro::Task<> TallyLiveSyncTab::loadSettings() {
    // The service is a singleton and can be used after the wait, but the tab may be gone, so no
    // member is touched before the check.
    QPointer<TallyLiveSyncTab> self(this);
    TallyService& tally = TallyService::instance();
    QCoro::Task<> loading = tally.loadSettings();
    co_await std::move(loading);
    if (!self)
        co_return;
    m_host->setText(tally.host());
    m_port->setText(QString::number(tally.port()));
    m_company->setText(tally.company());
    // Set before the switch, and after the text fields are filled: should setOn() run the toggled
    // handler, the save there would write back the values just loaded.
    m_autoPush = tally.autoPush();
    m_autoPushToggle->setOn(m_autoPush);
    // Cleared last, so loading() turns false only when the fields hold the stored values.
    m_loading = false;
}

// Needs no QPointer: the fields are read before the wait and nothing of the tab is used after it.
QCoro::Task<> TallyLiveSyncTab::saveSettings() {
    TallyService& tally = TallyService::instance();
    const QString host = m_host->text().trimmed();
    // A blank host is stored as localhost, while the field itself stays blank.
    tally.setHost(host.isEmpty() ? QStringLiteral("localhost") : host);
    bool whole = false;
    const int port = m_port->text().trimmed().toInt(&whole);
    // Text that is no whole number, the empty field included, gives 9000.
    tally.setPort(whole ? port : 9000);
    tally.setCompany(m_company->text().trimmed());
    tally.setAutoPush(m_autoPush);
    QCoro::Task<> saving = tally.saveSettings();
    co_await std::move(saving);
}

QCoro::Task<> TallyLiveSyncTab::testConnection() {
    QPointer<TallyLiveSyncTab> self(this);
    // Saved first so that the test uses the host, port and company now in the fields.
    QCoro::Task<> saving = saveSettings();
    co_await std::move(saving);
    if (!self)
        co_return;
    m_testing = true;
    // Forgets the old verdict, so testResult() stays empty until this test answers.
    m_testResult.reset();
    refresh();
    QCoro::Task<bool> testing = TallyService::instance().testConnection();
    const bool ok = co_await std::move(testing);
    if (!self)
        co_return;
    m_testing = false;
    m_testResult = ok;
    refresh();
}

void TallyLiveSyncTab::pickDate(bool from) {
    QPointer<TallyLiveSyncTab> self(this);
    const QDateTime current = from ? m_from : m_to;
    // open() returns at once, so the callback runs later, when the tab may no longer exist. The
    // dialog deletes itself on closing.
    auto* dialog = new DatePickerDialog(
        current.date(), QDate(2020, 1, 1), Clock::now().date(),
        [self, from, current](QDate day) {
            if (!self)
                return;
            // Only the day changes. If the range began on 05/06 at 14:30 and 01/06 is picked, it
            // then begins on 01/06 at 14:30.
            const QDateTime picked(day, current.time());
            (from ? self->m_from : self->m_to) = picked;
            self->refresh();
        },
        this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

QCoro::Task<> TallyLiveSyncTab::sync() {
    if (m_syncing)
        co_return;
    QPointer<TallyLiveSyncTab> self(this);
    // What the run needs once it has started, so it can go on to its end when
    // the tab is closed.
    const bool parties = chosen(Choice::Parties);
    const bool products = chosen(Choice::Products);
    const bool vouchers = chosen(Choice::Vouchers);
    const bool payments = chosen(Choice::Payments);
    const QDateTime from = m_from;
    const QDateTime to = m_to;
    m_syncing = true;  // before the save, so a second click does not start another run
    refresh();
    QCoro::Task<> saving = saveSettings();
    co_await std::move(saving);
    // A tab closed during the save ends the run before anything is fetched. Once past this point
    // the run goes on without the tab.
    if (!self)
        co_return;
    m_logSection->clear();
    refresh();
    // Messages are dropped once the tab is gone; fetching and posting continue.
    const auto log = [self](const QString& message) {
        if (self)
            self->addLog(message);
    };
    TallyService& tally = TallyService::instance();
    log(QStringLiteral("Connecting to Tally at ") + tally.baseUrl() + QStringLiteral("..."));
    // Totals over all steps for the closing line. Skipped records are in none of them and appear
    // only in the lines of their own step.
    int total = 0, errors = 0, queued = 0;
    // An exception that reaches this try ends the whole run: if fetching the parties throws,
    // products, vouchers and payments are not attempted. Failures handled further in are counted
    // and the run goes on.
    try {
        if (parties) {
            log(QStringLiteral("Fetching parties from Tally..."));
            QCoro::Task<QList<TallyPartyRecord>> fetching = tally.fetchLedgers();
            const QList<TallyPartyRecord> ledgers = co_await std::move(fetching);
            log(QStringLiteral("Found %1 ledgers. Importing...").arg(ledgers.size()));
            Count c;
            // Passes false, so parties the server reports as Skipped are counted as synced. The
            // products below do the same.
            QCoro::Task<> posting = postAll(ledgers, false, &c);
            co_await std::move(posting);
            log(QStringLiteral("Parties: %1 synced, %2 errors").arg(c.done).arg(c.errors) +
                offlineText(c.queued));
            total += c.done;
            errors += c.errors;
            queued += c.queued;
        }
        if (products) {
            log(QStringLiteral("Fetching stock items from Tally..."));
            QCoro::Task<TallyService::Fetched<TallyProductRecord>> fetching =
                tally.fetchStockItems();
            const TallyService::Fetched<TallyProductRecord> items = co_await std::move(fetching);
            // With no records and fewer than two failures the next branch applies, which reports
            // that none were found and counts no error.
            if (items.records.isEmpty() && items.failures.size() >= 2) {
                // Neither request got an answer: Tally is not there, which
                // is no empty stock.
                log(chunkFailed(friendlyError(items.failures.first())));
                ++errors;
            } else if (items.records.isEmpty()) {
                log(QStringLiteral("Products: 0 found via HTTP (Tally limitation)."));
                log(QStringLiteral("  ℹ Products are auto-created from vouchers above."));
                log(
                    QStringLiteral("  ℹ For full data (HSN, GST rates): use Offline XML Import "
                                   "tab."));
            } else {
                log(QStringLiteral("Found %1 stock items. Importing...").arg(items.records.size()));
                Count c;
                QCoro::Task<> posting = postAll(items.records, false, &c);
                co_await std::move(posting);
                log(QStringLiteral("Products: %1 synced, %2 errors").arg(c.done).arg(c.errors) +
                    offlineText(c.queued));
                total += c.done;
                errors += c.errors;
                queued += c.queued;
            }
        }
        // Vouchers and payments share these pieces, so both ask for the same date ranges.
        const QList<Piece> pieces = monthlyChunks(from, to);
        // The dates are shown only when there are several pieces to tell apart. The reference is
        // good for the whole run because both live in this coroutine.
        const auto label = [&pieces](const Piece& p) {
            return pieces.size() > 1 ? QStringLiteral(" [") + fmt(p.start) + QStringLiteral(" – ") +
                                           fmt(p.end) + QLatin1Char(']')
                                     : QString();
        };
        if (vouchers) {
            for (const QString& type :
                 {QStringLiteral("Sales"), QStringLiteral("Purchase"),
                  QStringLiteral("Credit Note"), QStringLiteral("Debit Note")}) {
                // One count per voucher type, gathered over its pieces, so each type gets a single
                // result line.
                Count c;
                for (const Piece& piece : pieces) {
                    log(QStringLiteral("Fetching ") + type + QStringLiteral(" vouchers") +
                        label(piece) + QStringLiteral("..."));
                    // Declared outside the try so that posting can follow it. Only the fetch is
                    // guarded here, as postAll() catches the errors of single records itself.
                    QList<TallyInvoiceRecord> found;
                    try {
                        QCoro::Task<QList<TallyInvoiceRecord>> fetching =
                            tally.fetchVouchers(piece.start, piece.end, type);
                        found = co_await std::move(fetching);
                    } catch (...) {
                        const QString text = friendlyError(std::current_exception());
                        log(chunkFailed(text));
                        c.failed(text);
                        // Gives up this piece only; the next month of the same type is still
                        // fetched.
                        continue;
                    }
                    QCoro::Task<> posting = postAll(found, true, &c);
                    co_await std::move(posting);
                }
                log(type +
                    QStringLiteral(" invoices: %1 imported, %2 skipped, %3 errors")
                        .arg(c.done)
                        .arg(c.skipped)
                        .arg(c.errors) +
                    offlineText(c.queued));
                // postAll() writes nothing to the log, so for a record that failed this is where
                // its error text can show.
                if (c.errors > 0)
                    log(QStringLiteral("  ⚠ First error: ") + c.firstError);
                total += c.done;
                errors += c.errors;
                queued += c.queued;
            }
            // Written once the four types are through, also when some pieces or records failed,
            // since those are only counted. A run without vouchers does not reach it.
            QCoro::Task<> stamping = tally.saveLastSyncTime(Clock::now());
            co_await std::move(stamping);
        }
        if (payments) {
            Count c;
            for (const Piece& piece : pieces) {
                log(QStringLiteral("Fetching Payment & Receipt vouchers") + label(piece) +
                    QStringLiteral("..."));
                QCoro::Task<TallyService::Fetched<TallyPaymentRecord>> fetching =
                    tally.fetchPaymentVouchers(piece.start, piece.end);
                const TallyService::Fetched<TallyPaymentRecord> found =
                    co_await std::move(fetching);
                // This fetch returns its failures beside the records, so a piece that failed in
                // part still has the records it did get posted below.
                for (const std::exception_ptr& failure : found.failures) {
                    const QString text = friendlyError(failure);
                    log(chunkFailed(text));
                    c.failed(text);
                }
                QCoro::Task<> posting = postAll(found.records, true, &c);
                co_await std::move(posting);
            }
            log(QStringLiteral("Payments: %1 imported, %2 skipped (duplicates), %3 errors")
                    .arg(c.done)
                    .arg(c.skipped)
                    .arg(c.errors) +
                offlineText(c.queued));
            total += c.done;
            errors += c.errors;
            queued += c.queued;
        }
        // A line of 21 dashes that sets the totals apart from the steps.
        log(QString(21, QChar(0x2500)));
        // With 40 done, 2 errors and 3 queued the line reads "Sync complete. Imported: 40 |
        // Errors: 2 | Saved offline: 3, sent when the connection returns".
        QString done =
            QStringLiteral("Sync complete. Imported: %1 | Errors: %2").arg(total).arg(errors);
        if (queued > 0)
            done += QStringLiteral(" | Saved offline: %1, sent when the connection returns")
                        .arg(queued);
        log(done);
    } catch (...) {
        // Takes the place of the "Sync complete" line. Records posted before the error are not
        // taken back, and control goes on to the code below, so the button is enabled again.
        log(QStringLiteral("❌ Error: ") + friendlyError(std::current_exception()));
    }
    if (!self)
        co_return;
    m_syncing = false;
    refresh();
}
