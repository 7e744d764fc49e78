#pragma once

#include "core/services/session_scope.h"

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QString>
#include <functional>

// What the list stores share: the loading and paging state, the error text,
// the change notification, and the rule that a reply belongs to the request
// that asked it.
//
// Every read takes a ticket. Starting a newer read of the same list (or
// emptying the store) makes older tickets stale, and a stale reply is
// dropped: a search typed quickly ends with the result of the last text
// typed, whatever order the replies come in.
//
// The rows belong to the signed-in user and business. sessionChanged()
// empties the store when either differs from the one its rows were read
// under; every read checks the same before it starts. The root view connects
// AuthService::changed to sessionChanged() of each store.
class ListStore : public QObject {
    Q_OBJECT
public:
    explicit ListStore(QObject* parent = nullptr);

    bool isLoading() const { return m_isLoading; }
    bool isLoadingMore() const { return m_isLoadingMore; }
    // The text of the last failure; empty when there is none.
    QString error() const { return m_error; }
    int currentPage() const { return m_currentPage; }
    bool hasMore() const { return m_hasMore; }
    // Whether the rows held were read from this computer's copy because the
    // server did not answer.
    bool fromCache() const { return m_fromCache; }

    // Rows per page of the paged reads.
    static constexpr int kPageSize = 50;

public slots:
    // Empties the store when the signed-in user or business has changed
    // since its rows were read.
    void sessionChanged();

signals:
    void changed();

protected:
    void notifyListeners() { emit changed(); }

    // A ticket for a read of the list that replaces the rows; older list
    // tickets (page 1, whole list and further pages) become stale.
    int listTicket();
    // A ticket for a further page: stale once the list is read again.
    int pageTicket() const { return m_listGeneration; }
    bool isCurrentList(int ticket) const { return ticket == m_listGeneration; }
    // A reply still counts when no newer read replaced it and the session
    // is the one it was asked under.
    bool stillCurrent(int ticket);

    // Runs a write, then (the store still being there) the reload after it;
    // a failed write reaches the caller and reloads nothing.
    QCoro::Task<> writeThenReload(std::function<QCoro::Task<>()> write,
                                  std::function<QCoro::Task<>()> reload);

    // Empties the store (as sessionChanged does) when the session differs
    // from the rows' one; every operation calls it before it starts.
    void checkSession();
    // Back to the first values; every outstanding reply becomes stale.
    virtual void reset();

    bool m_isLoading = false;
    bool m_isLoadingMore = false;
    QString m_error;
    int m_currentPage = 1;
    bool m_hasMore = true;
    bool m_fromCache = false;

private:
    int m_listGeneration = 0;
    SessionScope m_scope;
};
