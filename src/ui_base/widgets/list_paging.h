#pragma once

#include "core/utils/error_utils.h"
#include "ui_base/widgets/message_bar.h"

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <utility>

// The first-page and next-page loads of a paged list screen.
//
// One first load counts at a time: a newer one (a changed search or filter)
// makes every load still under way drop its reply, so an older, slower reply
// never replaces newer rows. A failed first page keeps its message as
// error() for the screen to show in place of the list; a failed next page
// leaves the rows shown and says why in the snack bar. `show` is called
// whenever the state changes, and nothing is touched once `owner` is gone.
//
// `fetch` starts the request and returns its task; `apply` takes the page.
class ListPaging {
public:
    ListPaging(QWidget* owner, std::function<void()> show)
        : m_owner(owner), m_show(std::move(show)) {}

    bool loading() const { return m_loading; }
    bool loadingMore() const { return m_loadingMore; }
    bool busy() const { return m_loading || m_loadingMore; }
    const QString& error() const { return m_error; }
    // How many first loads have begun; tests wait on it.
    int loads() const { return m_generation; }

    template <class Fetch, class Apply>
    QCoro::Task<> first(Fetch fetch, Apply apply) {
        QPointer<QWidget> owner(m_owner);
        const int generation = ++m_generation;
        m_loading = true;
        // A further page under way belongs to the rows about to be replaced.
        m_loadingMore = false;
        m_error.clear();
        m_show();
        QString failure;
        try {
            auto fetching = fetch();
            auto page = co_await std::move(fetching);
            if (!owner || generation != m_generation)
                co_return;
            apply(std::move(page));
        } catch (...) {
            if (!owner || generation != m_generation)
                co_return;
            failure = friendlyError(std::current_exception());
        }
        m_error = failure;
        m_loading = false;
        m_show();
    }

    // Loads the next page unless a load is under way or `hasMore` is false.
    template <class Fetch, class Apply>
    QCoro::Task<> more(bool hasMore, Fetch fetch, Apply apply) {
        if (busy() || !hasMore)
            co_return;
        QPointer<QWidget> owner(m_owner);
        const int generation = m_generation;
        m_loadingMore = true;
        m_show();
        try {
            auto fetching = fetch();
            auto page = co_await std::move(fetching);
            if (!owner || generation != m_generation)
                co_return;
            apply(std::move(page));
        } catch (...) {
            if (!owner || generation != m_generation)
                co_return;
            showErrorSnackBar(owner, std::current_exception());
        }
        m_loadingMore = false;
        m_show();
    }

private:
    QWidget* m_owner;
    std::function<void()> m_show;
    bool m_loading = false;
    bool m_loadingMore = false;
    QString m_error;
    int m_generation = 0;
};
