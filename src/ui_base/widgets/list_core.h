#pragma once

#include "core/models/paged_list_model.h"
#include "core/providers/paged_read.h"
#include "core/services/data_changes.h"
#include "ui_base/widgets/error_view.h"
#include "ui_base/widgets/offline_copy_note.h"

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QStackedWidget>
#include <QString>
#include <functional>

class QAbstractScrollArea;
class QLineEdit;
class QTimer;

// How every list, register and report loads: the one place that knows the
// four views of a list (loading, failed with Retry, empty, the rows), that a
// newer load makes every older reply stale, that a search typed into the
// list asks the server once the typing pauses, that a further page is asked
// as the user nears the end (or presses "Load more") and never while another
// is out, that rows read from this computer's copy are said to be so and
// read again as soon as the server answers, and that rows are read again
// when the list comes back into view after a write made elsewhere.
//
// A screen gives its request (a loader that fetches and hands back the
// change to make), its rows' page and, where it has one, its empty page,
// and keeps no state of its own about any of this:
//
//   core->setContent(cards);
//   core->setEmptyPage(emptyNote);
//   core->setSearchField(search);
//   core->setPages<Payment>(model, [](int page, QString query) {
//       return Repository::instance().payments(page, query);
//   });
//   core->reload();
//
// A list whose rows a store shared with other screens loads (the store
// keeps its own paging and errors) follows that store's state instead of its
// own: followOutside().
class ListCore : public QStackedWidget {
    Q_OBJECT
public:
    enum class View { Loading, Error, Empty, List, Failed = Error };
    // How long typing in the search field must pause before the list asks.
    static constexpr int kSearchDelayMs = 300;
    // How near the end of the rows a scroll asks for the next page.
    static constexpr int kLoadMoreWithinPx = 200;

    // What a finished load hands back: the change it makes to the rows, run
    // only while that load is still the latest (PagedRead).
    using Apply = PagedRead::Apply;
    using Loader = PagedRead::Fetch;
    template <typename T>
    using PageSource = std::function<QCoro::Task<PaginatedResult<T>>(int page, QString search)>;

    // The state of a store that loads the rows itself.
    struct Outside {
        bool loading = false;
        bool loadingMore = false;
        QString error;
    };

    explicit ListCore(QWidget* parent = nullptr);

    // --- built once, by the screen
    // The page of the rows (a list view, a column of cards, a table).
    void setContent(QWidget* page);
    // Shown when the list holds no rows; without one the rows' page shows
    // (a table says "no rows" itself).
    void setEmptyPage(QWidget* page);
    QWidget* emptyPage() const { return m_emptyPage; }
    void setLoader(Loader first);
    void setMoreLoader(Loader more, std::function<bool()> hasMore);
    // Whether a further page exists, where the list says so otherwise than
    // its pages do (fewer rows held than the server counts).
    void setHasMore(std::function<bool()> hasMore) { m_hasMore = std::move(hasMore); }
    // A paged server list: page 1 (with the search text) replaces the rows,
    // further pages are appended, and the rows' count and offline mark come
    // from the model.
    template <typename T>
    void setPages(PagedListModel<T>* model, PageSource<T> source);
    // How many rows are shown; without it the list is never empty.
    void setRowCount(std::function<int()> rows);
    // Whether rows are held at all, where a filter of the loaded rows may
    // hide them all (a reload then keeps them); by default, rows shown.
    void setHoldsRows(std::function<bool()> holds) { m_holds = std::move(holds); }
    // Once rows are held, a reload keeps them in view until its reply
    // arrives (a list searched as the user types keeps its rows) instead of
    // the loading ring, and, unless `onFailure` is false (a report whose
    // figures would no longer match its period), after the reload fails.
    void setKeepsRowsWhileLoading(bool keep, bool onFailure = true) {
        m_keepRows = keep;
        m_keepOnFailure = onFailure;
    }
    // The rows are loaded by a store: its state is the list's. Call
    // showState() when the store changes.
    void followOutside(std::function<Outside()> state);
    // Rows a store shared with other screens loads and pages (it keeps its
    // own errors and offline mark): `first` and `next` ask it, and each
    // change of the store shows the list again.
    template <typename Store>
    void followStore(Store* store, std::function<QCoro::Task<>()> first,
                     std::function<QCoro::Task<>()> next);
    // Typing in `field` reloads the list once the typing pauses (emptying a
    // search the rows were read with, at once); the loader reads the field's
    // text.
    void setSearchField(QLineEdit* field);
    // A scroll of `area` near its end asks for the next page; with
    // `fillView`, so does a page that leaves the area without a scroll bar.
    void pageOnScroll(QAbstractScrollArea* area, bool fillView = false);
    // Whether the rows held are this computer's copy of them.
    void setOfflineCopySource(std::function<bool()> fromCache);
    // What the red message bar says before the reason a further page failed.
    void setMoreFailureText(const QString& prefix) { m_moreFailure = prefix; }
    // What the rows show, so that only writes that change it load them
    // again (DataChanges' table); everything unless said.
    void setShows(HeldSet shows);
    // The waits before the copy is asked for again: the first, doubling up
    // to the last (5 s and 30 s unless set).
    void setCopyRetryWaits(int firstMs, int lastMs);

    // The note said over copied rows, and the small progress row shown while
    // a further page loads: the screen places both (hidden until needed).
    OfflineCopyNote* offlineNote() const { return m_offlineNote; }
    QWidget* moreRow() const { return m_moreRow; }

    // --- running
    // Page 1 (with the search text), replacing the rows.
    QCoro::Task<> reload();
    // The next page, unless one is loading or there is none.
    QCoro::Task<> loadMore();
    // A further page of rows the first load filled besides the list's own
    // (a second tab): applied unless a newer first load began meanwhile; a
    // failure is said in the red message bar after `failurePrefix`. False
    // when the page was dropped (a newer load, or the list is gone).
    QCoro::Task<bool> loadPageOf(Loader page, QString failurePrefix);
    // A reload nobody awaits (a button, a timer).
    void refresh();
    // Runs `write` (an add, an edit, a removal of a row) and, once it went
    // through, loads the rows again; a failure says why in the red message
    // bar over `host` and loads nothing.
    QCoro::Task<> writeThenReload(QWidget* host, std::function<QCoro::Task<>()> write);
    // Shows the view the state calls for; the core calls it after every
    // change of its own, a screen after a change of a store it follows.
    void showState();

    View view() const { return m_view; }
    bool isLoading() const;
    bool isLoadingMore() const;
    bool hasMore() const { return m_hasMore && m_hasMore(); }
    QString errorText() const;
    // How many loads have begun, and how many have had their reply (applied
    // or, when a newer one began, dropped); tests wait on them.
    int loads() const { return m_read.loads(); }
    int settledLoads() const { return m_read.settled(); }
    bool showsOfflineCopy() const;
    QString searchText() const;
    // The search text, trimmed, that the rows shown were asked with.
    const QString& appliedSearch() const { return m_applied; }
    QTimer* searchTimer() const { return m_searchTimer; }
    // The failure shown, while the list is failed.
    ErrorView* errorView() const { return m_errorView; }

signals:
    // Before the view is chosen: a screen brings its rows up to date.
    void aboutToShow();
    // After every change of view or state (a load began, failed or was
    // applied, a page was added).
    void stateChanged();

private:
    QCoro::Task<> load(bool quiet);
    void nearEnd(QAbstractScrollArea* area, bool fillView);
    void followOfflineCopy();

    Loader m_loader;
    Loader m_moreLoader;
    std::function<bool()> m_hasMore;
    std::function<int()> m_rowCount;
    std::function<bool()> m_holds;
    std::function<Outside()> m_outside;
    QString m_moreFailure;
    bool m_keepRows = false;
    bool m_keepOnFailure = true;

    View m_view = View::Loading;
    // As good as loading until the first load; a quiet load retries the
    // copy, and the rows stay.
    PagedRead m_read;
    bool m_shownOnce = false;
    QString m_applied;

    QWidget* m_loadingPage = nullptr;
    QWidget* m_errorPage = nullptr;
    QPointer<ErrorView> m_errorView;
    QWidget* m_emptyPage = nullptr;
    QWidget* m_content = nullptr;
    QWidget* m_moreRow = nullptr;
    OfflineCopyNote* m_offlineNote = nullptr;
    QPointer<QLineEdit> m_search;
    QTimer* m_searchTimer = nullptr;
    QTimer* m_copyRetry = nullptr;
    QPointer<QObject> m_reloadWatch;
    int m_copyRetryMs = 0;
    int m_firstCopyRetryMs;
    int m_lastCopyRetryMs;
};

template <typename T>
void ListCore::setPages(PagedListModel<T>* model, PageSource<T> source) {
    setLoader([this, model, source]() -> QCoro::Task<Apply> {
        auto fetching = source(1, searchText());
        PaginatedResult<T> page = co_await std::move(fetching);
        co_return [model, page = std::move(page)]() mutable {
            model->setFirstPage(std::move(page));
        };
    });
    setMoreLoader(
        [this, model, source]() -> QCoro::Task<Apply> {
            auto fetching = source(model->nextPage(), searchText());
            PaginatedResult<T> page = co_await std::move(fetching);
            co_return [model, page = std::move(page)]() mutable {
                model->appendPage(std::move(page));
            };
        },
        [model] { return model->hasMore(); });
    setRowCount([model] { return model->rowCount(); });
    setOfflineCopySource([model] { return model->fromCache(); });
}

template <typename Store>
void ListCore::followStore(Store* store, std::function<QCoro::Task<>()> first,
                           std::function<QCoro::Task<>()> next) {
    QPointer<Store> held(store);
    followOutside([held]() -> Outside {
        if (!held)
            return {};
        return {held->isLoading(), held->isLoadingMore(), held->error()};
    });
    setLoader([first]() -> QCoro::Task<Apply> {
        co_await first();
        co_return {};
    });
    setMoreLoader(
        [next]() -> QCoro::Task<Apply> {
            co_await next();
            co_return {};
        },
        [held] { return held && held->hasMore(); });
    setOfflineCopySource([held] { return held && held->fromCache(); });
    connect(store, &Store::changed, this, &ListCore::showState);
}
