/*
 * Runs backup, export, restore and import as free coroutines that report to the hub widget through
 * message bars. The hub is held by QPointer because it may be closed while file or server work
 * goes on. Restore and import both begin with pickSavedFile(); restore also asks for confirmation
 * and shows a progress dialog, and both reload the business settings after success. The two
 * dialogs at the end serve these flows: one cannot be dismissed while the work runs, the other
 * turns a clicked name back into its full path.
 */
#include "features/settings/settings_files_flow.h"

#include "core/platform/share_sheet.h"
#include "core/services/business_settings_service.h"
#include "core/services/settings_file_service.h"
#include "core/services/settings_transfer.h"
#include "core/utils/app_error.h"
#include "core/utils/error_utils.h"
#include "features/settings/settings_ui.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/confirm_dialog.h"
#include "ui_base/widgets/dialog_result.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/message_bar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace settings_files {

namespace {

const QColor kRed = QColor::fromRgba(MessageBar::kRed);
const QColor kGreen = QColor::fromRgba(MessageBar::kGreen);
const QColor kAmber = QColor::fromRgba(MessageBar::kAmber);

// Does nothing once the hub is gone, so the flows can report from any point, their catch blocks
// included, without testing the hub first.
void tell(const QPointer<QWidget>& hub, const QString& text, const QColor& colour) {
    if (hub)
        MessageBar::show(hub, text, colour);
}

// Keeps a failure from showing an empty bar when the result carries no message of its own.
QString orDefault(const QString& message, const char* fallback) {
    return message.isEmpty() ? QString::fromLatin1(fallback) : message;
}

// Offers the saved file; a file that is there though nothing could show its
// folder is saved all the same, and the text says where it is.
QCoro::Task<QString> offerSaved(QString file, QString name, QString saved) {
    try {
        // Any other exception passes to the caller, whose catch shows it in red.
        co_await ShareSheet::instance().shareFile(file, name);
    } catch (const FolderNotShown& unseen) {
        // With saved "Backup saved: ", name "day.bak" and folder "Documents" the text is "Backup
        // saved: day.bak (in Documents)". It is returned like any success, so the caller shows it
        // in green.
        co_return saved + name + QStringLiteral(" (in ") + unseen.folder() + QLatin1Char(')');
    }
    co_return saved + name;
}

}  // namespace

// Writes the backup first and offers it afterwards, so the file exists before anything is shared.
// A result without success ends here with its message; an exception goes to the catch.
QCoro::Task<> backupData(QPointer<QWidget> hub) {
    tell(hub, QStringLiteral("Preparing backup..."), QColor::fromRgba(MessageBar::kPlain));
    try {
        const settings_transfer::FileWritten written = co_await settings_transfer::backupToFile();
        if (!written.success) {
            tell(hub, orDefault(written.message, "Backup failed"), kRed);
            co_return;
        }
        const QString file = written.file;
        const QString name = SettingsFileService::fileName(file);
        auto offered = offerSaved(file, name, QStringLiteral("Backup saved: "));
        const QString text = co_await std::move(offered);
        tell(hub, text, kGreen);
    } catch (...) {
        tell(hub, friendlyError(std::current_exception()), kRed);
    }
}

QCoro::Task<> exportSettings(QPointer<QWidget> hub) {
    try {
        const settings_transfer::FileWritten written = co_await settings_transfer::exportToFile();
        // Thrown so that an unsuccessful result and a real exception take the same way out,
        // through the one catch below.
        if (!written.success)
            throw AppError(orDefault(written.message, "Export failed"));
        const QString file = written.file;
        const QString name = SettingsFileService::fileName(file);
        auto offered = offerSaved(file, name, QStringLiteral("Settings exported: "));
        const QString text = co_await std::move(offered);
        tell(hub, text, kGreen);
    } catch (...) {
        tell(hub, friendlyError(std::current_exception()), kRed);
    }
}

// Gives the path of the chosen file, or nothing when the listing failed, no file exists, the hub
// was closed or the dialog was cancelled. A failed or empty listing has already been reported
// here, so callers just stop.
QCoro::Task<std::optional<QString>> pickSavedFile(QPointer<QWidget> hub, bool backups) {
    QStringList files;
    try {
        SettingsFileService& service = SettingsFileService::instance();
        auto listing = backups ? service.listBackups() : service.listSettingsConfigs();
        files = co_await std::move(listing);
    } catch (...) {
        tell(hub, friendlyError(std::current_exception()), kRed);
        co_return std::nullopt;
    }
    if (files.isEmpty()) {
        tell(hub,
             backups ? QStringLiteral("No saved backup files found")
                     : QStringLiteral("No saved settings files found"),
             kAmber);
        co_return std::nullopt;
    }
    // The listing was awaited, so the hub may have gone since; the dialog needs it as its parent.
    if (!hub)
        co_return std::nullopt;
    auto* dialog = new SavedFileDialog(files, backups, hub);
    // The dialog is a child of the hub and is destroyed with it, even while it is being awaited.
    // The guard tells whether it can still be read.
    QPointer<SavedFileDialog> guard(dialog);
    co_await awaitDialog(dialog);
    std::optional<QString> chosen;
    if (guard) {
        chosen = guard->chosen();
        guard->deleteLater();
    }
    co_return chosen;
}

// Goes through choosing, confirming, restoring and reloading in that order. Nothing is overwritten
// before the question has been answered with yes.
QCoro::Task<> restoreData(QPointer<QWidget> hub) {
    const std::optional<QString> file = co_await pickSavedFile(hub, true);
    if (!file || !hub)
        co_return;
    const QString name = SettingsFileService::fileName(*file);
    const QString question = QStringLiteral("Restore from ") + name +
                             QStringLiteral("?\n\nThis will overwrite current company data.");
    // Arguments of an awaited call are named locals: g++ 12 destroys
    // temporaries inside a co_await expression twice.
    const QString title = QStringLiteral("Restore Data");
    const QString cancel = QStringLiteral("Cancel");
    const QString confirm = QStringLiteral("Restore");
    QWidget* parent = hub;
    auto asked = askToConfirm(parent, title, question, cancel, confirm, true);
    const bool yes = co_await std::move(asked);
    if (!yes || !hub)
        co_return;
    QPointer<RestoreProgressDialog> dialog(new RestoreProgressDialog(hub));
    // open() returns at once, unlike exec(), so the coroutine goes on to start the restore while
    // the dialog blocks the window under it.
    dialog->open();
    // Shared by the success and failure paths. It must go through finish(), because the dialog
    // ignores reject() until then, and it does nothing if the dialog went away with the hub.
    const auto closeDialog = [&dialog] {
        if (dialog) {
            dialog->finish();
            dialog->deleteLater();
        }
    };
    try {
        const QString path = *file;
        // The callback holds its own QPointer, so progress that arrives after the dialog has been
        // destroyed is dropped.
        settings_transfer::ProgressFn shown = [dialog](const RestoreProgress& progress) {
            if (dialog)
                dialog->showProgress(progress);
        };
        auto restoring = settings_transfer::restoreFromFile(path, std::move(shown));
        const SettingsWriteResult result = co_await std::move(restoring);
        // Closed before any message is shown, so that the bar does not appear beneath a modal
        // dialog.
        closeDialog();
        if (!hub)
            co_return;
        if (!result.success) {
            tell(hub, orDefault(result.message, "Restore failed"), kRed);
            co_return;
        }
    } catch (...) {
        closeDialog();
        tell(hub, friendlyError(std::current_exception()), kRed);
        co_return;
    }
    // The rates, currency and other settings this computer holds are the
    // ones from before the restore.
    try {
        // Has a try block of its own, because the data is already restored at this point: a
        // failure here must be told as a failed reload and not as a failed restore.
        co_await BusinessSettingsService::instance().loadRemote();
        tell(hub, QStringLiteral("Data restored successfully"), kGreen);
    } catch (...) {
        tell(hub,
             QStringLiteral("Data restored, but this computer's settings could not be "
                            "reloaded: ") +
                 friendlyError(std::current_exception()),
             kRed);
    }
}

// Works like a restore but without a question or a progress dialog: choosing the file starts the
// import at once.
QCoro::Task<> importSettings(QPointer<QWidget> hub) {
    const std::optional<QString> file = co_await pickSavedFile(hub, false);
    if (!file)
        co_return;
    try {
        const QString path = *file;
        const SettingsWriteResult result = co_await settings_transfer::importFromFile(path);
        if (!hub)
            co_return;
        if (!result.success) {
            tell(hub, orDefault(result.message, "Import failed"), kRed);
            co_return;
        }
        co_await BusinessSettingsService::instance().loadRemote();
        tell(hub, QStringLiteral("Settings imported successfully"), kGreen);
    } catch (...) {
        tell(hub, friendlyError(std::current_exception()), kRed);
    }
}

}  // namespace settings_files

RestoreProgressDialog::RestoreProgressDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("restoreProgressDialog"));
    setModal(true);
    QVBoxLayout* column = settings_ui::dialogColumn(this, QStringLiteral("Restoring Data"), 400);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("restoreProgressBar"));
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(6);
    column->addWidget(m_bar);
    m_text = settings_ui::mutedLine(QString(), this);
    m_text->setObjectName(QStringLiteral("restoreProgressText"));
    column->addWidget(m_text);
    column->addWidget(settings_ui::mutedLine(
        QStringLiteral("Keep the app open until the restore ends."), this, 12));
    // Gives the text and the bar a defined state before the first progress arrives.
    showProgress(RestoreProgress{});
}

// A negative permille means the total is not known: the range becomes 0 to 0, which Qt draws as a
// busy bar. With 250 the range is 0 to 1000 and the bar stands at a quarter. The range is set
// first because QProgressBar ignores a value outside its current range.
void RestoreProgressDialog::showProgress(const RestoreProgress& progress) {
    m_text->setText(progress.text());
    const int permille = progress.permille();
    // A bar with no maximum shows that work goes on, however long.
    m_bar->setRange(0, permille < 0 ? 0 : 1000);
    m_bar->setValue(std::max(permille, 0));
}

// Sets the flag before closing, so that from here on reject() is no longer held back either.
void RestoreProgressDialog::finish() {
    m_finished = true;
    accept();
}

// Escape and the window's close button both arrive here, so ignoring the call keeps the dialog
// open until finish() has run.
void RestoreProgressDialog::reject() {
    if (m_finished)
        QDialog::reject();
}

QString RestoreProgressDialog::text() const {
    return m_text->text();
}

// Gives -1 for a busy bar, told by its maximum of 0, and otherwise the permille, so 250 comes back
// as 250.
int RestoreProgressDialog::barValue() const {
    return m_bar->maximum() == 0 ? -1 : m_bar->value();
}

// Lists bare file names but keeps the full paths in m_files in the same order, so a row number
// leads back to its path. Rows must therefore not be sorted or filtered in the list alone.
SavedFileDialog::SavedFileDialog(const QStringList& files, bool backups, QWidget* parent)
    : QDialog(parent), m_files(files) {
    setObjectName(QStringLiteral("savedFileDialog"));
    QVBoxLayout* column = settings_ui::dialogColumn(
        this,
        backups ? QStringLiteral("Select Backup File") : QStringLiteral("Select Settings File"),
        440);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("savedFiles"));
    const QIcon icon = glyphs::icon(backups ? Glyph::Upload : Glyph::Document,
                                    AppTheme::tone(AppTheme::Tone::Brand), 20);
    for (const QString& file : files)
        m_list->addItem(new QListWidgetItem(icon, SettingsFileService::fileName(file)));
    m_list->setCurrentRow(0);
    m_list->setMaximumHeight(360);
    // Stores the path and closes the dialog in one step, so there is no separate button to
    // confirm. Cancelling never gets here and leaves m_chosen unset.
    const auto take = [this](const QModelIndex& index) {
        if (!index.isValid())
            return;
        m_chosen = m_files.value(index.row());
        accept();
    };
    connect(m_list, &QListWidget::clicked, this, take);
    // Covers the Enter key, which a click handler alone would miss; the first row is made current
    // above so that the key has something to take.
    connect(m_list, &QListWidget::activated, this, take);
    column->addWidget(m_list);

    QHBoxLayout* actions = settings_ui::actionRow();
    QPushButton* cancel =
        settings_ui::button(actions, this, QStringLiteral("Cancel"), "cancelButton");
    // A button in a QDialog is otherwise pressed by Enter, which here would cancel the dialog
    // while a file is meant to be taken.
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    column->addLayout(actions);
    // Puts the keyboard on the list, so the arrow keys and Enter work as soon as the dialog opens.
    m_list->setFocus();
}
