/*
 * Runs the reading of a list screen and decides whether its loading, error, empty or row page is
 * shown. The screen supplies the loaders, the pages and functions that answer questions such as
 * how many rows there are. Typing, scrolling, returning from another page and the retry timer all
 * lead to load() or loadMore(), which hand the work to m_read. m_read reports back through
 * showState(), which chooses the page anew from the current state each time. The same function
 * also steers the "Loading more…" row, the offline note and the retry timer.
 */
#include "ui_base/widgets/list_core.h"

#include "core/transport/connectivity_service.h"
#include "core/utils/error_utils.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/error_view.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/offline_copy_note.h"
#include "ui_base/widgets/reload_on_return.h"
#include "ui_base/widgets/spinner_ring.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QAbstractScrollArea>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// While the rows shown are the copy, the list asks the server again after
// these waits (each failed try doubling it), so it comes back by itself
// soon after the server does, without asking every second of a long outage.
constexpr int kFirstCopyRetryMs = 5000;
constexpr int kLastCopyRetryMs = 30000;

}  // namespace

ListCore::ListCore(QWidget* parent)
    : QStackedWidget(parent),
      m_read(
          this, [this] { showState(); }, true),
      m_firstCopyRetryMs(kFirstCopyRetryMs),
      m_lastCopyRetryMs(kLastCopyRetryMs) {
    m_loadingPage = ui::addLoadingPage(this, AppTheme::tone(AppTheme::Tone::Brand));
    m_errorPage = new QWidget(this);
    // The layout stays empty until showState() has an error to put into it.
    new QVBoxLayout(m_errorPage);
    addWidget(m_errorPage);

    // Both stay hidden children of the core until the screen places them.
    m_moreRow = new QWidget(this);
    m_moreRow->setObjectName(QStringLiteral("loadingMore"));
    auto* moreLine = new QHBoxLayout(m_moreRow);
    moreLine->setContentsMargins(0, 6, 0, 6);
    moreLine->addStretch(1);
    auto* ring = new SpinnerRing(18, 2.5, AppTheme::tone(AppTheme::Tone::Brand), m_moreRow);
    ring->setSpinning(true);
    moreLine->addWidget(ring);
    auto* moreText = ui::plainLabel(QStringLiteral("Loading more…"), m_moreRow);
    AppTheme::setTextTone(moreText, AppTheme::Tone::Muted);
    moreLine->addWidget(moreText);
    moreLine->addStretch(1);
    m_moreRow->hide();

    m_searchTimer = new QTimer(this);
    // Each edit restarts the timer, so a search runs once typing has paused for kSearchDelayMs.
    m_searchTimer->setSingleShot(true);
    m_searchTimer->setInterval(kSearchDelayMs);
    connect(m_searchTimer, &QTimer::timeout, this, [this] { refresh(); });

    // Rows read from this computer's copy: said above them, and read again
    // once queued writes have gone out or, failing that, after a wait.
    m_offlineNote = new OfflineCopyNote(
        {}, [this] { load(true); }, this);
    // Back from a page that wrote (a payment, a journal), the rows are read
    // again; a load still under way reads them fresh anyway.
    setShows(kAllHeld);
    m_copyRetry = new QTimer(this);
    m_copyRetry->setSingleShot(true);
    // The state may have changed during the wait, so both conditions are checked again before the
    // quiet load.
    connect(m_copyRetry, &QTimer::timeout, this, [this] {
        if (showsOfflineCopy() && !isLoading())
            load(true);
    });
}

void ListCore::setShows(HeldSet shows) {
    // The constructor already installed a watch, so a later call must remove it first or one
    // return would be handled twice.
    delete m_reloadWatch;
    m_reloadWatch = ReloadOnReturn::install(
        this,
        [this] {
            if (m_loader && !isLoading())
                refresh();
        },
        shows);
}

void ListCore::setCopyRetryWaits(int firstMs, int lastMs) {
    m_firstCopyRetryMs = firstMs;
    m_lastCopyRetryMs = lastMs;
}

void ListCore::setContent(QWidget* page) {
    m_content = page;
    addWidget(page);
}

void ListCore::setEmptyPage(QWidget* page) {
    m_emptyPage = page;
    addWidget(page);
}

void ListCore::setLoader(Loader first) {
    m_loader = std::move(first);
}

void ListCore::setMoreLoader(Loader more, std::function<bool()> hasMore) {
    m_moreLoader = std::move(more);
    m_hasMore = std::move(hasMore);
}

void ListCore::setRowCount(std::function<int()> rows) {
    m_rowCount = std::move(rows);
}

void ListCore::followOutside(std::function<Outside()> state) {
    m_outside = std::move(state);
}

void ListCore::setSearchField(QLineEdit* field) {
    m_search = field;
    // Clearing a search that is in effect reloads at once, while other edits wait for the timer.
    // m_applied holds the trimmed text of the last load: with "abc" applied, emptying the field
    // refreshes immediately, but typing a blank into an unused field just starts the timer.
    connect(field, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.trimmed().isEmpty() && !m_applied.isEmpty())
            refresh();
        else
            m_searchTimer->start();
    });
}

QString ListCore::searchText() const {
    return m_search ? m_search->text() : QString();
}

void ListCore::pageOnScroll(QAbstractScrollArea* area, bool fillView) {
    QScrollBar* bar = area->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this,
            [this, area, fillView] { nearEnd(area, fillView); });
    // A list too short to scroll sends no valueChanged, so a change of range has to prompt the
    // check as well.
    if (fillView)
        connect(bar, &QScrollBar::rangeChanged, this,
                [this, area, fillView] { nearEnd(area, fillView); });
}

void ListCore::nearEnd(QAbstractScrollArea* area, bool fillView) {
    const QScrollBar* bar = area->verticalScrollBar();
    // A maximum of 0 means that all rows fit. With fillView this counts as being at the end and
    // asks for more; without it the list is left alone.
    if (m_view != View::List || (!fillView && bar->maximum() <= 0) ||
        bar->maximum() - bar->value() > kLoadMoreWithinPx)
        return;
    // One scroll movement fires many signals, and these checks keep a second page from being
    // requested while one is being read.
    if (!isLoading() && !isLoadingMore() && hasMore())
        runShowingErrors(this, [this] { return loadMore(); });
}

void ListCore::setOfflineCopySource(std::function<bool()> fromCache) {
    m_offlineNote->setSource(std::move(fromCache));
}

bool ListCore::showsOfflineCopy() const {
    return m_offlineNote->showsOfflineCopy();
}

bool ListCore::isLoading() const {
    // Once followOutside() has been used, the outside state replaces the list's own for loading
    // and errors. For loading more, either of the two counts.
    return m_outside ? m_outside().loading : m_read.isLoading();
}

bool ListCore::isLoadingMore() const {
    return m_read.isLoadingMore() || (m_outside && m_outside().loadingMore);
}

QString ListCore::errorText() const {
    return m_outside ? m_outside().error : m_read.error();
}

QCoro::Task<> ListCore::writeThenReload(QWidget* host, std::function<QCoro::Task<>()> write) {
    // The list and the host may both be destroyed while the write is awaited, so they are checked
    // through QPointers afterwards. The write function is taken by value and therefore lives in
    // the coroutine's frame during the wait.
    QPointer<ListCore> self(this);
    QPointer<QWidget> shownOver(host);
    try {
        auto writing = write();
        co_await std::move(writing);
    } catch (...) {
        // A failed write ends here: the error is shown if the host still exists, the rows are not
        // read again, and the caller sees no exception.
        if (shownOver)
            showErrorSnackBar(shownOver, std::current_exception());
        co_return;
    }
    if (self) {
        auto reading = reload();
        co_await std::move(reading);
    }
}

void ListCore::refresh() {
    runShowingErrors(this, [this] { return reload(); });
}

void ListCore::showState() {
    // The signal goes out before anything is read, so changes made by directly connected slots
    // count in the choice below.
    emit aboutToShow();
    const bool loading = isLoading();
    const QString error = errorText();
    // Without a row counter, having shown the list page once stands in for having rows.
    const bool shown = m_rowCount ? m_rowCount() > 0 : m_shownOnce;
    const bool holds = m_holds ? m_holds() : shown;
    // Rows already held can stay visible during a load. With 20 rows a quiet read leaves them on
    // screen, while an ordinary read with m_keepRows off switches to the loading page.
    const bool keep = holds && (m_keepRows || m_read.isQuiet());
    View view = View::List;
    // The order of the tests matters: loading comes before an error, and an error before the empty
    // page, so a failed read without rows is not presented as an empty list.
    if (loading && !keep)
        view = View::Loading;
    else if (!error.isEmpty() && !(keep && m_keepOnFailure))
        view = View::Error;
    else if (m_rowCount && m_emptyPage && !shown)
        view = View::Empty;

    // The error view is rebuilt only if its text differs, so repeated calls with the same error
    // keep the existing widget.
    if (view == View::Error && (!m_errorView || m_errorView->messageLabel()->text() != error)) {
        delete m_errorView;
        m_errorView = new ErrorView(
            error, [this] { refresh(); }, m_errorPage);
        m_errorPage->layout()->addWidget(m_errorView);
    }
    if (view == View::List)
        m_shownOnce = true;
    m_view = view;
    QWidget* page = view == View::Loading ? m_loadingPage
                    : view == View::Error ? m_errorPage
                    : view == View::Empty ? m_emptyPage
                                          : m_content;
    if (page)
        setCurrentWidget(page);
    // Until the screen has placed this row elsewhere it is a loose child of the stack, and showing
    // it would lay it over the current page. The same holds for the offline note.
    if (m_moreRow->parentWidget() != this)
        m_moreRow->setVisible(isLoadingMore());
    if (m_offlineNote->parentWidget() != this)
        m_offlineNote->follow(view == View::List);
    // This must follow the assignment of m_view, which it reads.
    followOfflineCopy();
    emit stateChanged();
}

void ListCore::followOfflineCopy() {
    // Leaving the copy, or the row page, resets the wait, so the next outage starts with the short
    // one again.
    if (!showsOfflineCopy() || m_view != View::List) {
        m_copyRetry->stop();
        m_copyRetryMs = 0;
        return;
    }
    // showState() runs often, and a timer already counting must be neither restarted nor have its
    // wait doubled.
    if (isLoading() || m_copyRetry->isActive())
        return;
    // With the default limits the waits are 5000, 10000, 20000 and then 30000 ms, since 40000 is
    // cut to the maximum.
    m_copyRetryMs =
        m_copyRetryMs == 0 ? m_firstCopyRetryMs : std::min(2 * m_copyRetryMs, m_lastCopyRetryMs);
    m_copyRetry->start(m_copyRetryMs);
}

QCoro::Task<> ListCore::reload() {
    return load(false);
}

QCoro::Task<> ListCore::load(bool quiet) {
    // This load already uses the current text, so a pending search would just repeat it.
    m_searchTimer->stop();
    m_applied = searchText().trimmed();
    const Loader loader = m_loader;
    return m_read.first(loader, quiet);
}

QCoro::Task<bool> ListCore::loadPageOf(Loader page, QString failurePrefix) {
    QPointer<ListCore> self(this);
    const PagedRead::PageOutcome outcome = co_await m_read.besides(page);
    // The list is checked first because the message below needs it. False means that the list is
    // gone or the read was dropped.
    if (!self || outcome.dropped)
        co_return false;
    if (outcome.failure)
        MessageBar::show(this, failurePrefix + friendlyError(outcome.failure),
                         QColor::fromRgba(MessageBar::kRed));
    // A failed read also returns true, after its message has been shown, so true does not promise
    // new rows.
    co_return true;
}

QCoro::Task<> ListCore::loadMore() {
    // nearEnd() makes the same checks, but loadMore() can also be called directly, and hasMore()
    // may have changed.
    if (!m_moreLoader || isLoading() || isLoadingMore() || !hasMore())
        co_return;
    QPointer<ListCore> self(this);
    // The copy lives in the coroutine's frame, so a setMoreLoader() call during the wait cannot
    // destroy the function in use.
    const Loader loader = m_moreLoader;
    const PagedRead::PageOutcome outcome =
        co_await m_read.more(loader, PagedRead::MoreFailure::ToCaller);
    if (self && outcome.failure)
        MessageBar::show(this, m_moreFailure + friendlyError(outcome.failure),
                         QColor::fromRgba(MessageBar::kRed));
}
