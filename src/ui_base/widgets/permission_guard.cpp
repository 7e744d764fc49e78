#include "ui_base/widgets/permission_guard.h"

#include "core/services/auth_service.h"

#include <QEvent>
#include <QVBoxLayout>

PermissionGuard::PermissionGuard(AuthService* auth, Permission permission, QWidget* child,
                                 QWidget* parent)
    : QWidget(parent), m_auth(auth), m_permission(permission), m_child(child) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (m_child)
        layout->addWidget(m_child);
    if (m_auth)
        connect(m_auth, &AuthService::changed, this, &PermissionGuard::refresh);
    refresh();
}

bool PermissionGuard::allowed() const {
    return Rbac::can(m_auth ? m_auth->role() : std::nullopt, m_permission);
}

bool PermissionGuard::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // A guard built before it had a parent may have hidden itself; once placed
    // it decides again (show() on a parentless widget would open a window).
    if (event->type() == QEvent::ParentChange)
        refresh();
    return handled;
}

void PermissionGuard::refresh() {
    const bool show = allowed();
    if (m_child)
        m_child->setVisible(show);
    if (!show) {
        // Hidden, so that a layout leaves no gap where the content would be.
        setVisible(false);
    } else if (parentWidget() && isHidden()) {
        setVisible(true);
    }
}
