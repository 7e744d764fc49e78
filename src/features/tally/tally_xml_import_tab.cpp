/*
 * Takes an XML file through two stages. pickFile() has it read and parsed in the background and
 * shows how many records of four kinds it holds; runImport() then posts those records one at a
 * time through ImportRepository and logs the outcome. m_counts and m_records carry the result from
 * one stage to the next, and m_reading and m_importing keep the stages apart. refresh() derives
 * what is visible and enabled from these fields, so it has to be called after they change. Both
 * stages are coroutines that the tab may not outlive, so they check a QPointer to it after
 * waiting.
 */
#include "features/tally/tally_xml_import_tab.h"

#include "core/platform/clock.h"
#include "core/platform/file_dialogs.h"
#include "core/repositories/import_repository.h"
#include "core/utils/app_error.h"
#include "core/utils/error_utils.h"
#include "core/utils/in_background.h"
#include "features/tally/tally_widgets.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/form_page_frame.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/page_focus.h"
#include "ui_base/widgets/progress_strip.h"
#include "ui_base/widgets/spinner_ring.h"
#include "ui_base/widgets/ui_helpers.h"

#include <qcoro/qcorofuture.h>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

using Kind = ImportRepository::TallyKind;
using Outcome = ImportRepository::TallyOutcome;

const QString kHowTo = QStringLiteral(
    "1. Open Tally → Gateway of Tally\n"
    "2. For Masters: Display → Accounts Info / Inventory Info → Export\n"
    "3. For Invoices/Payments: Display → Day Book → set date range → Alt+E → XML\n"
    "4. One XML can contain Parties, Products, Invoices AND Payments together\n"
    "5. Save the .xml file, then pick it below");

// Reads, decodes and parses the file on the thread pool; the share read
// reaches `onProgress` on the caller's thread while `context` lives.
QCoro::Task<tally_xml::Records> readRecords(QString path, QObject* context,
                                            std::function<void(double)> onProgress) {
    // Lives in this coroutine's frame and belongs to the caller's thread, so calls queued to it
    // run there. The frame stays suspended until the work is done, which keeps relayPtr valid for
    // the worker; `context` gives no such promise, as it may be destroyed during the read.
    QObject relay;
    QObject* relayPtr = &relay;
    QPointer<QObject> receiver(context);
    // Captures by value, so the worker thread holds its own copies of the path and the callback.
    auto work = [path, relayPtr, receiver, onProgress]() {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw AppError(
                QStringLiteral("The file could not be opened: %1").arg(file.errorString()));
        // Checked before readAll(), so an oversized file is refused without being loaded into
        // memory. A file of exactly the limit is still accepted.
        if (file.size() > tally_xml::kMaxFileBytes)
            throw AppError(QStringLiteral("The file is larger than %1 MB; export a shorter "
                                          "period from Tally.")
                               .arg(tally_xml::kMaxFileBytes / (1024 * 1024)));
        return tally_xml::readFile(file.readAll(), [relayPtr, receiver, onProgress](double share) {
            // Runs on the worker: it queues the share for the relay's thread and goes on parsing
            // without waiting. Calls still queued when the relay is destroyed are discarded by Qt.
            QMetaObject::invokeMethod(
                relayPtr,
                [receiver, onProgress, share] {
                    // Tested on the caller's thread, right before use, because the receiver may
                    // have gone since the share was queued.
                    if (receiver)
                        onProgress(share);
                },
                Qt::QueuedConnection);
        });
    };
    tally_xml::Records records = co_await inBackground(work);
    co_return records;
}

// Outcome counts of one step, or of the whole run. A posted record raises exactly one of the first
// four numbers; alreadyThere is a part of skipped, not an addition to it, and is not carried into
// the run's total.
struct Tally {
    int imported = 0, skipped = 0, errors = 0, queued = 0;
    int alreadyThere = 0;  // skips because the record was imported before
};

// The server's reason for a record it holds already.
constexpr const char* kAlreadyImported = "Already imported";
// Skipped or refused records named in the log per step, at most.
constexpr int kRecordsTold = 20;

// ", 2 saved offline, sent when the connection returns" when any was queued.
QString offlineText(int queued) {
    // Gives an empty string for zero, so the caller can append the result without a test.
    return queued > 0
               ? QStringLiteral(", %1 saved offline, sent when the connection returns").arg(queued)
               : QString();
}

}  // namespace

TallyXmlImportTab::TallyXmlImportTab(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TallyXmlImportTab"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    const CentredColumn body = buildCentredColumn(this, 860, QMargins(16, 16, 16, 24), 12);
    QScrollArea* scroll = body.scroll;
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    QWidget* host = body.host;
    QVBoxLayout* column = body.column;

    column->addWidget(
        new TallyInfoCard(glyphs::pixmap(Glyph::Book, AppTheme::tone(AppTheme::Tone::Brand), 22),
                          QStringLiteral("How to export from Tally"), kHowTo, host));

    m_pick = new QPushButton(host);
    m_pick->setObjectName(QStringLiteral("pickButton"));
    m_pick->setIcon(glyphs::icon(Glyph::Inbox, AppTheme::tone(AppTheme::Tone::Brand), 18));
    m_pick->setMinimumHeight(44);
    AppTheme::setButtonVariant(m_pick, AppTheme::ButtonVariant::Outlined);
    column->addWidget(m_pick);
    PageFocus::setInitialFocus(m_pick);
    m_readProgress = new ProgressStrip(host);
    m_readProgress->setObjectName(QStringLiteral("readProgress"));
    column->addWidget(m_readProgress);

    m_fileBox = ui::card(host);
    m_fileBox->setObjectName(QStringLiteral("fileBox"));
    auto* fileRow = new QHBoxLayout(m_fileBox);
    fileRow->setContentsMargins(12, 10, 12, 10);
    auto* fileIcon = new QLabel(m_fileBox);
    fileIcon->setPixmap(glyphs::pixmap(Glyph::Document, AppTheme::tone(AppTheme::Tone::Brand), 18));
    m_fileLabel = ui::plainLabel(QString(), m_fileBox);
    m_fileLabel->setObjectName(QStringLiteral("fileName"));
    m_fileLabel->setWordWrap(true);
    fileRow->addWidget(fileIcon);
    fileRow->addWidget(m_fileLabel, 1);
    column->addWidget(m_fileBox);

    // Groups the chips, the import button and its progress strip, so refresh() shows or hides them
    // with one call.
    m_found = new QWidget(host);
    auto* foundColumn = new QVBoxLayout(m_found);
    foundColumn->setContentsMargins(0, 0, 0, 0);
    foundColumn->setSpacing(8);
    foundColumn->addWidget(ui::sectionHeading(QStringLiteral("Found in file:"), m_found));
    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    // The order must match the array filled in pickFile() (ledgers, stock items, vouchers,
    // payments), because refresh() pairs chips and counts by index.
    m_chips = {new TallyCountChip(QStringLiteral("Parties"), AppTheme::Tone::Brand, m_found),
               new TallyCountChip(QStringLiteral("Products"), AppTheme::Tone::Success, m_found),
               new TallyCountChip(QStringLiteral("Invoices"), AppTheme::Named::Purple, m_found),
               new TallyCountChip(QStringLiteral("Payments"), AppTheme::Tone::Warning, m_found)};
    for (TallyCountChip* chip : m_chips) chips->addWidget(chip, 1);
    foundColumn->addLayout(chips);
    m_import = new QPushButton(m_found);
    m_import->setObjectName(QStringLiteral("importButton"));
    m_import->setMinimumHeight(44);
    m_importSpinner = new SpinnerRing(18, 2, Qt::white, m_import);
    // Placed by hand, as the button has no layout. At the button's minimum height of 44, a ring 18
    // high starting at 13 is centred: 13 + 18 + 13 = 44.
    m_importSpinner->move(12, 13);
    m_importSpinner->hide();
    foundColumn->addWidget(m_import);
    m_importProgress = new ProgressStrip(m_found);
    m_importProgress->setObjectName(QStringLiteral("importProgress"));
    foundColumn->addWidget(m_importProgress);
    column->addWidget(m_found);

    m_logSection = new TallyLogSection(QStringLiteral("Import Log"), host);
    column->addWidget(m_logSection);
    column->addStretch(1);

    // The returned task is dropped on purpose: a QCoro task starts at once and keeps running
    // without its handle. Nobody waits for the result, so failures are handled inside the
    // coroutines.
    connect(m_pick, &QPushButton::clicked, this, [this] { pickFile(); });
    connect(m_import, &QPushButton::clicked, this, [this] { runImport(); });
    // Gives both buttons their first text and hides the parts that have nothing to show before a
    // file is picked.
    refresh();
}

QStringList TallyXmlImportTab::log() const {
    return m_logSection->lines();
}

void TallyXmlImportTab::addLog(const QString& message) {
    m_logSection->add(message);
}

void TallyXmlImportTab::clearLog() {
    m_logSection->clear();
}

// Sets the whole page from the file name, the counts, the two busy flags and the log. It changes
// none of those fields, so calling it once too often does no harm; a caller that changes a field
// has to call it afterwards.
void TallyXmlImportTab::refresh() {
    m_pick->setText(m_fileName.isEmpty() ? QStringLiteral("Select Tally XML File")
                                         : QStringLiteral("Change File"));
    m_pick->setEnabled(!m_importing && !m_reading);
    m_readProgress->setVisible(m_reading);
    m_fileBox->setVisible(!m_fileName.isEmpty());
    m_fileLabel->setText(m_fileName);
    // Depends on whether a file was parsed, not on what it held: a file without records shows four
    // zeros, while a failed read hides the group.
    m_found->setVisible(m_counts.has_value());
    bool any = false;
    for (std::size_t i = 0; i < m_chips.size(); ++i) {
        const int n = m_counts ? (*m_counts)[i] : 0;
        m_chips[i]->setCount(n);
        any = any || n > 0;
    }
    m_import->setText(m_importing ? QStringLiteral("Importing...")
                                  : QStringLiteral("Import into Veltrona"));
    m_import->setIcon(m_importing ? QIcon() : glyphs::icon(Glyph::ArrowDown, Qt::white, 18));
    // One kind of record is enough: counts of 0, 0, 3, 0 turn the button on, and 0, 0, 0, 0 leave
    // it off.
    m_import->setEnabled(!m_importing && any);
    m_importSpinner->setSpinning(m_importing);
    m_importProgress->setVisible(m_importing);
    m_logSection->setVisible(!m_logSection->lines().isEmpty());
}

QCoro::Task<> TallyXmlImportTab::pickFile() {
    // Holds the same rule as the disabled button, for calls that do not come from a click.
    if (m_importing || m_reading)
        co_return;
    QPointer<TallyXmlImportTab> self(this);
    std::optional<QString> path;
    try {
        QCoro::Task<std::optional<QString>> asked =
            FileDialogs::instance().openFile(this, QStringLiteral("Select Tally XML Export File"),
                                             QStringLiteral("Tally XML (*.xml)"));
        path = co_await std::move(asked);
    } catch (...) {
        // A dialog that fails is treated like one that was cancelled: the empty path ends the
        // method below.
        path.reset();
    }
    // A cancelled dialog changes nothing.
    if (!self || !path || path->isEmpty())
        co_return;

    // The previous file's counts and records are dropped before the read starts, so they can't be
    // imported under the new file's name if the read fails. The name itself stays on show even
    // then.
    m_fileName = QFileInfo(*path).fileName();
    m_counts.reset();
    m_records.reset();
    clearLog();
    m_reading = true;
    m_readProgress->setValue(0);
    addLog(QStringLiteral("Reading: ") + m_fileName);
    refresh();
    try {
        // Guards the strip itself, since the callback is copied into the background work and may
        // be called late.
        QPointer<ProgressStrip> strip(m_readProgress);
        auto onProgress = [strip](double share) {
            if (strip)
                strip->setValue(share);
        };
        QCoro::Task<tally_xml::Records> reading = readRecords(*path, this, onProgress);
        tally_xml::Records records = co_await std::move(reading);
        // The tab may have been closed during the wait; from here on its members are used, so this
        // test must come first.
        if (!self)
            co_return;
        // The sizes are taken before the records are moved into m_records, as the lists in
        // `records` can't be relied on after the move.
        m_counts = std::array<int, 4>{int(records.ledgers.size()), int(records.stockItems.size()),
                                      int(records.vouchers.size()), int(records.payments.size())};
        m_records = std::move(records);
        const auto& c = *m_counts;
        addLog(QStringLiteral("Found: %1 ledgers, %2 items, %3 vouchers, %4 payments")
                   .arg(c[0])
                   .arg(c[1])
                   .arg(c[2])
                   .arg(c[3]));
        // The counts stay set in this case, so the user sees the four zeros beside this hint.
        if (m_records->empty())
            addLog(QString::fromUtf8(
                "⚠ Nothing found. Export Masters + Vouchers from Tally as XML format."));
    } catch (...) {
        // The error can arrive after the tab has gone, so the handler needs the same test before
        // it touches a member.
        if (!self)
            co_return;
        m_counts.reset();
        m_records.reset();
        addLog(QStringLiteral("Error: ") + friendlyError(std::current_exception()));
    }
    // Reached after success and failure alike. The flag is cleared before refresh(), which turns
    // the buttons back on, and keepKeyboard() comes last because it looks for an enabled button.
    m_reading = false;
    refresh();
    keepKeyboard();
}

void TallyXmlImportTab::keepKeyboard() {
    // The file button is off while a file is read and the import button
    // while it imports, which leaves the keyboard nowhere: it goes to what
    // comes next, the import when there is something to import.
    if (!isVisible())
        return;
    // Focus counts as lost when it is nowhere, on the window itself, on a hidden or disabled
    // widget, or still inside this tab. A usable widget outside the tab keeps it.
    QWidget* focus = QApplication::focusWidget();
    if (focus && focus != window() && focus->isVisible() && focus->isEnabled() &&
        !isAncestorOf(focus))
        return;  // the user went on elsewhere
    if (m_import->isVisible() && m_import->isEnabled())
        m_import->setFocus(Qt::OtherFocusReason);
    else if (m_pick->isEnabled())
        m_pick->setFocus(Qt::OtherFocusReason);
}

// Posts ledgers, stock items, vouchers and payments in that order, waiting for each reply before
// sending the next record. Closing the tab does not stop the run: the remaining records are still
// posted, and just the log and the progress strip fall away.
QCoro::Task<> TallyXmlImportTab::runImport() {
    if (m_importing || m_reading || !m_records)
        co_return;
    QPointer<TallyXmlImportTab> self(this);
    // A copy in the coroutine's frame. The steps below keep references into it, and the run may go
    // on after the tab and its m_records are destroyed.
    const tally_xml::Records records = *m_records;
    m_importing = true;
    m_importProgress->setValue(0);
    clearLog();
    addLog(QStringLiteral("Starting import..."));
    refresh();

    // Holds what differs between the four kinds, so a single loop can post them. Another kind
    // would need an entry in `steps` and its size added to `all`.
    struct Step {
        qsizetype count;
        Kind kind;
        QString starting;  // "%1" the count
        std::function<QString(const Tally&)> done;
        // Posts the record at an index of the step's list.
        std::function<QCoro::Task<ImportRepository::TallyReply>(qsizetype)> post;
        // How the log names the record at an index.
        std::function<QString(qsizetype)> label;
    };
    ImportRepository& repository = ImportRepository::instance();
    // Makes a step's post function. It refers to the list without copying it, so the list must
    // outlive the steps, as those in `records` do. The list's element type settles which
    // postTallyRecord() call is made.
    const auto poster = [&repository](const auto& list) {
        return [&repository, &list](qsizetype i) {
            return repository.postTallyRecord(list[i]);
        };
    };
    const auto labeller = [](const auto& list) {
        return [&list](qsizetype i) {
            return list[i].label();
        };
    };
    const QList<Step> steps = {
        {records.ledgers.size(), Kind::Party, QStringLiteral("Importing %1 ledgers as parties..."),
         [](const Tally& t) {
             return QStringLiteral("Parties: %1 imported, %2 errors").arg(t.imported).arg(t.errors);
         },
         poster(records.ledgers), labeller(records.ledgers)},
        {records.stockItems.size(), Kind::Product,
         QStringLiteral("Importing %1 stock items as products..."),
         [](const Tally& t) {
             return QStringLiteral("Products: %1 imported, %2 errors")
                 .arg(t.imported)
                 .arg(t.errors);
         },
         poster(records.stockItems), labeller(records.stockItems)},
        {records.vouchers.size(), Kind::Voucher,
         QStringLiteral("Importing %1 vouchers as invoices..."),
         [](const Tally& t) {
             // "already exist" only when that is what the server said of each.
             return QStringLiteral("Invoices: %1 imported, %2 skipped%3, %4 errors")
                 .arg(t.imported)
                 .arg(t.skipped)
                 .arg(t.skipped > 0 && t.skipped == t.alreadyThere
                          ? QStringLiteral(" (already exist)")
                          : QString())
                 .arg(t.errors);
         },
         poster(records.vouchers), labeller(records.vouchers)},
        {records.payments.size(), Kind::Payment,
         QStringLiteral("Importing %1 payment/receipt vouchers..."),
         [](const Tally& t) {
             return QStringLiteral("Payments: %1 imported, %2 skipped (duplicates), %3 errors")
                 .arg(t.imported)
                 .arg(t.skipped)
                 .arg(t.errors);
         },
         poster(records.payments), labeller(records.payments)},
    };
    // The strip measures the whole run, not one step. With 10 ledgers and 30 vouchers, the first
    // voucher brings it to 11 / 40 = 0.275. When this is 0 no step runs, so there is no division
    // by zero.
    const qsizetype all = records.ledgers.size() + records.stockItems.size() +
                          records.vouchers.size() + records.payments.size();
    qsizetype posted = 0;
    Tally total;
    for (const Step& step : steps) {
        // A kind missing from the file leaves no line in the log.
        if (step.count == 0)
            continue;
        if (self)
            addLog(step.starting.arg(step.count));
        Tally t;
        int told = 0;  // records of this step named in the log
        // A record skipped or refused is named with the server's reason, so
        // the log says what to fix ("Books are closed up to …"), up to a
        // screenful per step.
        const auto tell = [&](qsizetype i, const QString& what) {
            // `told` keeps counting past the limit, so the summary after the loop knows the rest:
            // 25 problems give 20 named records and "… and 5 more".
            if (self && told++ < kRecordsTold)
                addLog(QStringLiteral("  ") + step.label(i) + QStringLiteral(": ") + what);
        };
        for (qsizetype i = 0; i < step.count; ++i) {
            // The try block sits inside the loop, so one refused record counts as an error and the
            // next is still sent.
            try {
                QCoro::Task<ImportRepository::TallyReply> sending = step.post(i);
                const ImportRepository::TallyReply reply = co_await std::move(sending);
                // Parties and products have no skipped count: their reply is
                // not read beyond arriving.
                if (reply.outcome == Outcome::Queued) {
                    // Kept apart from the imported ones, as these records still have to reach the
                    // server.
                    ++t.queued;
                } else if (reply.outcome == Outcome::Skipped &&
                           (step.kind == Kind::Voucher || step.kind == Kind::Payment)) {
                    ++t.skipped;
                    // Records with this exact reason are counted but not named. If 3 invoices are
                    // skipped and all 3 match, the step's closing line adds "(already exist)";
                    // with 2 of 3 it does not, and the third is named with its own reason.
                    if (reply.reason == QLatin1String(kAlreadyImported))
                        ++t.alreadyThere;
                    else
                        tell(i, QStringLiteral("skipped — ") +
                                    (reply.reason.isEmpty() ? QStringLiteral("no reason given")
                                                            : reply.reason));
                } else {
                    // Takes what is left, including a Skipped reply for a party or product.
                    ++t.imported;
                }
            } catch (...) {
                ++t.errors;
                tell(i, QStringLiteral("error — ") + friendlyError(std::current_exception()));
            }
            // Counts failures too, so the strip reaches its end even when records were refused.
            ++posted;
            if (self)
                m_importProgress->setValue(double(posted) / double(all));
        }
        if (self && told > kRecordsTold)
            addLog(QStringLiteral("  … and %1 more").arg(told - kRecordsTold));
        total.imported += t.imported;
        total.skipped += t.skipped;
        total.errors += t.errors;
        total.queued += t.queued;
        if (self)
            addLog(step.done(t) + offlineText(t.queued));
    }
    if (self) {
        // A rule of 21 horizontal line characters that sets the closing summary apart.
        addLog(QString(21, QChar(0x2500)));
        QString done = QStringLiteral("Done. Imported: %1 | Skipped: %2 | Errors: %3")
                           .arg(total.imported)
                           .arg(total.skipped)
                           .arg(total.errors);
        if (total.queued > 0)
            done += QStringLiteral(" | Saved offline: %1, sent when the connection returns")
                        .arg(total.queued);
        addLog(done);
    }
    try {
        // Comes before the check for the tab, so the cached pages are dropped even if it was
        // closed during the run.
        QCoro::Task<> dropping = repository.dropTallySnapshots();
        co_await std::move(dropping);
    } catch (...) {
        // A stale cached first page is reloaded from the server anyway.
    }
    if (!self)
        co_return;
    // The records and counts are kept, so refresh() turns the import button back on and the same
    // file can be run again.
    m_importing = false;
    refresh();
    keepKeyboard();
}
