#pragma once

#include "core/utils/rbac.h"

#include <QPointer>
#include <QWidget>

class AuthService;

// Shows its child only while the signed-in user's role holds `permission`;
// otherwise the guard takes no room at all: no refusal text, nothing
// disabled, the guarded content is simply absent. It follows the session
// store, so a role change (a business switch, a refreshed role) shows or
// hides the content at once.
//
// The guard owns its own visibility; hide or show the child's surroundings,
// not the guard.
class PermissionGuard : public QWidget {
    Q_OBJECT
public:
    // Takes ownership of `child`. Without a session store every check is made
    // as for staff.
    PermissionGuard(AuthService* auth, Permission permission, QWidget* child,
                    QWidget* parent = nullptr);

    Permission permission() const { return m_permission; }
    QWidget* child() const { return m_child; }
    // Whether the child is offered now.
    bool allowed() const;

protected:
    bool event(QEvent* event) override;

private:
    void refresh();

    QPointer<AuthService> m_auth;
    Permission m_permission;
    QWidget* m_child;
};
