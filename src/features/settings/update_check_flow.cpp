/*
 * Runs the update check in two ways: on request from a screen, with a waiting dialog and a message
 * or dialog for the outcome, and on behalf of UpdatePrompt, which gets only an available update.
 * Both go through UpdateService::checkForUpdate(); two converters carry its result to
 * UpdatePrompt's own struct and back, so UpdateDialog serves both. The requested check holds its
 * widgets by QPointer, as they may be gone once the answer arrives.
 */
#include "features/settings/update_check_flow.h"

#include "core/services/update_service.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/spinner_ring.h"
#include "ui_base/widgets/update_dialog.h"
#include "ui_base/widgets/update_prompt.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>

namespace {

// Stays until the check ends: neither Escape nor the close button ends it.
class CheckingDialog : public QDialog {
public:
    explicit CheckingDialog(QWidget* parent) : QDialog(parent) {
        setObjectName(QStringLiteral("updateCheckingDialog"));
        setWindowTitle(QStringLiteral("Check for Updates"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(24, 20, 24, 20);
        row->setSpacing(16);
        auto* ring = new SpinnerRing(28, 3, AppTheme::tone(AppTheme::Tone::Brand), this);
        ring->setSpinning(true);
        row->addWidget(ring);
        auto* text = new QLabel(QStringLiteral("Checking for updates…"), this);
        text->setObjectName(QStringLiteral("updateCheckingText"));
        text->setTextFormat(Qt::PlainText);
        AppTheme::setTextStyle(text, AppTheme::TextStyle::DialogContent);
        row->addWidget(text);
    }
    // QDialog sends both Escape and a window close here, so doing nothing keeps it open;
    // finishCheck() has to call the base version by name to get past this.
    void reject() override {}
    void finishCheck() { QDialog::reject(); }
};

UpdatePrompt::Update toUpdate(const UpdateInfo& info) {
    UpdatePrompt::Update u;
    u.version = info.latestVersion;
    u.mandatory = info.mandatory;
    u.notes = info.changelog;
    u.downloadUrl = info.downloadUrl;
    u.releasedAt = info.releasedAt;
    u.sha256 = info.sha256;
    return u;
}

UpdateInfo toInfo(const UpdatePrompt::Update& u) {
    UpdateInfo info;
    info.latestVersion = u.version;
    info.mandatory = u.mandatory;
    info.changelog = u.notes;
    info.downloadUrl = u.downloadUrl;
    info.releasedAt = u.releasedAt;
    // availableUpdate() yields an Update only when this flag was true, so the struct does not
    // carry it.
    info.updateAvailable = true;
    info.sha256 = u.sha256;
    return info;
}

// No answer and no newer version both come back as nullopt here; runCheckForUpdates() tells them
// apart.
QCoro::Task<std::optional<UpdatePrompt::Update>> availableUpdate() {
    QCoro::Task<std::optional<UpdateInfo>> checking = UpdateService::checkForUpdate();
    const std::optional<UpdateInfo> info = co_await std::move(checking);
    if (!info || !info->updateAvailable)
        co_return std::nullopt;
    co_return toUpdate(*info);
}

}  // namespace

QCoro::Task<> runCheckForUpdates(QWidget* parent) {
    if (!parent)
        co_return;
    QPointer<QWidget> self(parent);
    try {
        // A child of the window, not of `parent`, so it can outlive the screen or vanish with the
        // window. open() returns at once and leaves the event loop free for the check.
        QPointer<CheckingDialog> busy = new CheckingDialog(parent->window());
        busy->setAttribute(Qt::WA_DeleteOnClose);
        busy->setModal(true);
        busy->open();
        QCoro::Task<std::optional<UpdateInfo>> checking = UpdateService::checkForUpdate();
        const std::optional<UpdateInfo> info = co_await std::move(checking);
        // Done before the look at `self`: if only the screen has gone, the dialog would otherwise
        // stay over the window with no way to dismiss it.
        if (busy)
            busy->finishCheck();
        if (!self)
            co_return;
        if (!info) {
            MessageBar::show(
                self,
                QStringLiteral("Could not reach update server. Check your internet connection."),
                QColor::fromRgba(MessageBar::kPlain));
        } else if (info->updateAvailable) {
            auto* dialog = new UpdateDialog(*info, self->window());
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->setModal(true);
            dialog->open();
        } else {
            MessageBar::show(
                self,
                QStringLiteral("You are on the latest version (%1).").arg(info->latestVersion),
                QColor::fromRgba(MessageBar::kGreen));
        }
    } catch (...) {
        if (self) {
            MessageBar::show(
                self,
                QStringLiteral("Could not reach update server. Check your internet connection."),
                QColor::fromRgba(MessageBar::kPlain));
        }
    }
}

void installUpdatePrompt() {
    UpdatePrompt::setUpdateCheck(&availableUpdate);
    UpdatePrompt::setDialogFactory([](QWidget* parent, const UpdatePrompt::Update& update) {
        return new UpdateDialog(toInfo(update), parent);
    });
}
