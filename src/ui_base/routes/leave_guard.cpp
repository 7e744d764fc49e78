#include "ui_base/routes/leave_guard.h"

#include "l10n/ui_text.h"
#include "ui_base/widgets/confirm_dialog.h"

#include <QWidget>

LeaveGuard::LeaveGuard(QWidget* page, UnsavedCheck unsaved)
    : QObject(page), m_unsaved(std::move(unsaved)) {}

void LeaveGuard::install(QWidget* page, UnsavedCheck unsaved) {
    if (!page)
        return;
    if (auto* old = page->findChild<LeaveGuard*>(QString(), Qt::FindDirectChildrenOnly))
        old->m_unsaved = std::move(unsaved);
    else
        new LeaveGuard(page, std::move(unsaved));
}

bool LeaveGuard::hasUnsavedChanges(const QWidget* page) {
    if (!page)
        return false;
    for (const LeaveGuard* guard : page->findChildren<LeaveGuard*>())
        if (guard->m_unsaved && guard->m_unsaved())
            return true;
    return false;
}

QCoro::Task<bool> LeaveGuard::mayLeave(QList<QPointer<QWidget>> pages) {
    QWidget* holding = nullptr;
    for (const QPointer<QWidget>& page : pages) {
        if (hasUnsavedChanges(page)) {
            holding = page;
            break;
        }
    }
    if (!holding)
        co_return true;
    // Named first: g++ 12 mishandles temporaries inside co_await.
    QCoro::Task<bool> asking =
        askToConfirm(holding, translateUiText(QStringLiteral("Discard changes?")),
                     translateUiText(QStringLiteral("The changes on this page are not saved.")),
                     translateUiText(QStringLiteral("Keep editing")),
                     translateUiText(QStringLiteral("Discard")), true);
    co_return co_await std::move(asking);
}
