#pragma once

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QString>
#include <exception>
#include <functional>
#include <optional>

class QObject;

// How a list's rows are read from the server, page by page: the one place
// that knows that a newer read of the list makes every older reply stale
// (the latest reply wins, whatever order the replies arrive in), that a
// further page belongs to the rows it follows and is dropped once they are
// read again, and what the list says meanwhile (loading, loading more, the
// last failure). The list stores and the screens' list core read through it:
// each says what a read fetches and how its reply changes the rows, and
// keeps no ticket, loading flag or error of its own.
//
// A read hands back the change its reply makes (Apply); the change runs only
// while that read is still the latest and its owner still exists, and a
// change that throws counts as the read's failure.
class PagedRead {
public:
    using Apply = std::function<void()>;
    using Fetch = std::function<QCoro::Task<Apply>()>;

    // Where a further page's failure goes: into error(), or back to the
    // caller (error() left as it was).
    enum class MoreFailure { InError, ToCaller };
    // What a further page, or a page beside the list's own, came to.
    struct PageOutcome {
        bool dropped = false;        // a first read began meanwhile, or the owner is gone
        std::exception_ptr failure;  // handed back to the caller; null on success
    };

    // `owner` holds this read (as a member); a reply that arrives after it is
    // gone is dropped. `changed` runs after every change of the state below.
    // `loadingAtFirst`: the list counts as loading until its first read.
    PagedRead(QObject* owner, std::function<void()> changed, bool loadingAtFirst = false);

    // Runs before each reply is judged, so that it may make the read stale
    // (a store empties itself, and so every read, when the session changed).
    void setBeforeReply(std::function<void()> check) { m_beforeReply = std::move(check); }

    bool isLoading() const { return m_loading; }
    bool isLoadingMore() const { return m_loadingMore; }
    // The running first read retries what is shown: a failure keeps it.
    bool isQuiet() const { return m_quiet; }
    // The text of the last failure; empty when there is none.
    const QString& error() const { return m_error; }
    // How many first reads have begun, and how many have had their reply
    // (applied or, a newer one having begun, dropped).
    int loads() const { return m_generation; }
    int settled() const { return m_settled; }
    // Whether no first read began since loads() was `ticket`.
    bool isLatest(int ticket) const { return ticket == m_generation; }

    // Page 1, or the whole list, replacing the rows: every older reply
    // becomes stale. A failure lands in error(); with `quiet` (a retry of
    // what is shown) only a success changes error().
    QCoro::Task<> first(Fetch fetch, bool quiet = false);
    // A further page, added to the rows: dropped when a first read began
    // meanwhile.
    QCoro::Task<PageOutcome> more(Fetch fetch, MoreFailure onFailure);
    // A page of rows the first read filled beside the list's own (a second
    // tab): applied unless a first read began meanwhile, with no loading
    // state of its own; its failure goes back to the caller.
    QCoro::Task<PageOutcome> besides(Fetch fetch);

    // Back to the first values: not loading, no error; every reply still
    // outstanding becomes stale.
    void reset();

private:
    struct Reply {
        bool latest = false;
        std::exception_ptr failure;
    };
    // Awaits `fetch` and, while the read under `ticket` is the latest,
    // applies its reply. None when the owner is gone.
    QCoro::Task<std::optional<Reply>> reply(Fetch fetch, int ticket);

    QPointer<QObject> m_owner;
    std::function<void()> m_changed;
    std::function<void()> m_beforeReply;
    bool m_loading = false;
    bool m_loadingMore = false;
    bool m_quiet = false;
    QString m_error;
    int m_generation = 0;
    int m_settled = 0;
};
