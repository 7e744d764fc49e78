#pragma once

#include "core/models/business_user.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>
#include <QWidget>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTimer;
class QToolButton;
class QVBoxLayout;
class SpinnerRing;

// The users of the business with their roles, page by page with a search by
// name or e-mail: add a user, give one another role, remove one. The server
// decides what each request may do; the screen shows its answer.
class ManageUsersScreen : public QWidget {
    Q_OBJECT
public:
    enum class View { Loading, Error, Empty, List };
    static constexpr int kSearchDelayMs = 300;
    static constexpr int kLoadMoreWithinPx = 200;

    explicit ManageUsersScreen(QWidget* parent = nullptr);

    // Page 1 when `reset`, else the page after the last one loaded. Only the
    // latest request is applied: a reply to an older one is dropped.
    QCoro::Task<> load(bool reset = true);
    QCoro::Task<> openAddUser();
    QCoro::Task<> changeRole(int row, QString role);
    QCoro::Task<> removeUser(int row);

    View view() const { return m_view; }
    const QList<BusinessUser>& users() const { return m_users; }
    int page() const { return m_page; }
    int total() const { return m_total; }
    QString query() const { return m_query; }
    bool isLoading() const { return m_loading; }
    bool isLoadingMore() const { return m_loadingMore; }
    QLineEdit* searchField() const { return m_search; }
    QAction* clearAction() const { return m_clear; }
    QScrollArea* scrollArea() const { return m_scroll; }
    QLabel* emptyText() const { return m_emptyText; }
    QPushButton* emptyButton() const { return m_emptyButton; }
    QWidget* infoBand() const { return m_infoBand; }
    QList<QWidget*> cards() const { return m_cards; }
    // The row's menu button (its QMenu is a child of it); null for the
    // owner's row.
    QToolButton* menuButton(int row) const;

private:
    void showBody();
    void rebuildCards();
    QWidget* makeCard(const BusinessUser& user);
    void scrolled();
    void searchNow();

    QList<BusinessUser> m_users;
    int m_page = 1;
    int m_total = 0;
    QString m_query;
    bool m_loading = true;
    bool m_loadingMore = false;
    QString m_error;
    int m_generation = 0;
    View m_view = View::Loading;

    QLineEdit* m_search = nullptr;
    QAction* m_clear = nullptr;
    QTimer* m_searchTimer = nullptr;
    QStackedWidget* m_body = nullptr;
    QWidget* m_errorHolder = nullptr;
    QLabel* m_emptyText = nullptr;
    QPushButton* m_emptyButton = nullptr;
    QWidget* m_infoBand = nullptr;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_cardColumn = nullptr;
    SpinnerRing* m_moreSpinner = nullptr;
    QList<QWidget*> m_cards;
};
