/*
 * Runs the reads of one list and decides which replies may change it. m_generation serves as the
 * ticket: first() and reset() raise it, while more() and besides() borrow its current value.
 * reply() awaits the fetch and applies the change only if the ticket still matches; the loading
 * flags and error text then follow in the caller.
 */
#include "core/providers/paged_read.h"

#include "core/utils/error_utils.h"

#include <QObject>

PagedRead::PagedRead(QObject* owner, std::function<void()> changed, bool loadingAtFirst)
    : m_owner(owner), m_changed(std::move(changed)), m_loading(loadingAtFirst) {}

void PagedRead::reset() {
    ++m_generation;
    m_loading = false;
    m_loadingMore = false;
    m_quiet = false;
    m_error.clear();
}

// `fetch` is taken by value so that this coroutine's frame keeps the closure, and the captures its
// suspended body reads, alive until the reply.
QCoro::Task<std::optional<PagedRead::Reply>> PagedRead::reply(Fetch fetch, int ticket) {
    // This read is a member of its owner: once the owner is gone, so is it.
    const QPointer<QObject> owner = m_owner;
    Apply apply;
    Reply r;
    try {
        if (fetch)
            apply = co_await fetch();
    } catch (...) {
        r.failure = std::current_exception();
    }
    if (!owner)
        co_return std::nullopt;
    if (m_beforeReply)
        m_beforeReply();
    r.latest = isLatest(ticket);
    if (r.latest && !r.failure && apply) {
        try {
            apply();
        } catch (...) {
            r.failure = std::current_exception();
        }
    }
    co_return r;
}

QCoro::Task<> PagedRead::first(Fetch fetch, bool quiet) {
    const int ticket = ++m_generation;
    m_loading = true;
    // A further page under way belongs to the rows about to be replaced.
    m_loadingMore = false;
    m_quiet = quiet;
    if (!quiet)
        m_error.clear();
    m_changed();
    const std::optional<Reply> r = co_await reply(fetch, ticket);
    if (!r)
        co_return;
    // Counted before the stale check, so a replaced read settles too. With reads 1 and 2 under
    // way, the reply to 1 stops here and leaves m_loading to read 2.
    ++m_settled;
    if (!r->latest)
        co_return;
    m_loading = false;
    m_quiet = false;
    if (!quiet || !r->failure)
        m_error = r->failure ? friendlyError(r->failure) : QString();
    m_changed();
}

QCoro::Task<PagedRead::PageOutcome> PagedRead::more(Fetch fetch, MoreFailure onFailure) {
    m_loadingMore = true;
    m_changed();
    const std::optional<Reply> r = co_await reply(fetch, m_generation);
    PageOutcome outcome;
    outcome.dropped = !r || !r->latest;
    // m_loadingMore is left alone: whatever raised the generation has cleared it already, and a
    // newer further page may have set it again.
    if (outcome.dropped)
        co_return outcome;
    if (onFailure == MoreFailure::ToCaller)
        outcome.failure = r->failure;
    else if (r->failure)
        m_error = friendlyError(r->failure);
    m_loadingMore = false;
    m_changed();
    co_return outcome;
}

QCoro::Task<PagedRead::PageOutcome> PagedRead::besides(Fetch fetch) {
    const std::optional<Reply> r = co_await reply(fetch, m_generation);
    PageOutcome outcome;
    outcome.dropped = !r || !r->latest;
    if (!outcome.dropped)
        outcome.failure = r->failure;
    co_return outcome;
}
