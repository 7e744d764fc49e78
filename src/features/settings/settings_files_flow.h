#pragma once

#include "core/models/backup_restore.h"

#include <qcoro/qcorotask.h>
#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <optional>

class QLabel;
class QListWidget;
class QProgressBar;

// The settings hub's "Backup Data", "Restore Data", "Export Settings" and
// "Import Settings": the server's backup and configuration carried to and
// from files in the "settings_exports" folder (SettingsFileService). Each
// tells its outcome in a message bar over the hub, and only while the hub
// still exists. None of them throws.
namespace settings_files {

// Writes the server's backup to a new file and offers it to the share sheet.
QCoro::Task<> backupData(QPointer<QWidget> hub);
// Writes the server's settings to a new file and offers it to the share sheet.
QCoro::Task<> exportSettings(QPointer<QWidget> hub);
// The saved file the user chose (backups or settings files, newest first);
// none when there are none (amber bar) or the user cancelled.
QCoro::Task<std::optional<QString>> pickSavedFile(QPointer<QWidget> hub, bool backups);
// After a confirmation, sends a chosen backup back to the server, whatever
// its size, with a progress dialog while it is sent and restored; once it is
// taken, this computer's list snapshots and general settings are renewed.
QCoro::Task<> restoreData(QPointer<QWidget> hub);
// Sends a chosen settings file to the server, then reloads the general settings.
QCoro::Task<> importSettings(QPointer<QWidget> hub);

}  // namespace settings_files

// "Restoring Data": how far a restore has got, while the backup is checked,
// sent and put back by the server. It cannot be closed while it runs (the
// server goes on with the restore whatever this computer does); the flow
// closes it when the restore ends.
class RestoreProgressDialog : public QDialog {
    Q_OBJECT
public:
    explicit RestoreProgressDialog(QWidget* parent = nullptr);
    void showProgress(const RestoreProgress& progress);
    // Closes the dialog for good.
    void finish();
    void reject() override;

    QString text() const;
    int barValue() const;

private:
    QLabel* m_text = nullptr;
    QProgressBar* m_bar = nullptr;
    bool m_finished = false;
};

// "Select Backup File" / "Select Settings File": one row per file (its name),
// Enter or a click takes the row; Cancel or Escape takes none.
class SavedFileDialog : public QDialog {
    Q_OBJECT
public:
    SavedFileDialog(const QStringList& files, bool backups, QWidget* parent = nullptr);
    QListWidget* list() const { return m_list; }
    // The file taken; none after Cancel.
    const std::optional<QString>& chosen() const { return m_chosen; }

private:
    QStringList m_files;
    QListWidget* m_list = nullptr;
    std::optional<QString> m_chosen;
};
