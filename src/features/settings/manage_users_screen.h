#pragma once

#include "core/models/business_user.h"
#include "core/models/paged_list_model.h"
#include "ui_base/widgets/card_list_screen.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>

class QAction;
class QLabel;
class QPushButton;
class QToolButton;

// The users of the business with their roles, page by page with a search by
// name or e-mail: add a user, give one another role, remove one. The server
// decides what each request may do; the screen shows its answer.
class ManageUsersScreen : public CardListScreen {
    Q_OBJECT
public:
    explicit ManageUsersScreen(QWidget* parent = nullptr);

    QCoro::Task<> openAddUser();
    QCoro::Task<> changeRole(int row, QString role);
    QCoro::Task<> removeUser(int row);

    const QList<BusinessUser>& users() const { return m_model->rows(); }
    QAction* clearAction() const { return m_clear; }
    QLabel* emptyText() const;
    QPushButton* emptyButton() const;
    QWidget* infoBand() const { return m_infoBand; }
    // The row's menu button (its QMenu is a child of it); null for the
    // owner's row.
    QToolButton* menuButton(int row) const;

protected:
    void afterShow(View view) override;

private:
    QWidget* makeCard(const BusinessUser& user);
    int rowOf(const QString& id) const;

    PagedListModel<BusinessUser>* m_model = nullptr;
    QAction* m_clear = nullptr;
    QWidget* m_infoBand = nullptr;
};
