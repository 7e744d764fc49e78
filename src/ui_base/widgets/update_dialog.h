#pragma once

#include "core/services/update_service.h"

#include <qcoro/qcorotask.h>
#include <QDialog>

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

// Offers one release: its version, date, what is new and, for a mandatory
// update, a red note. "Download & Install" downloads the installer with a
// progress bar, verifies its SHA-256 against the one the check sent and
// starts it (the application then ends); a failed download or a damaged file
// shows its error and "Try again". A mandatory update offers no way to close
// the dialog: no "Later", and Escape and the window's close button do
// nothing. The caller shows it modally.
class UpdateDialog : public QDialog {
    Q_OBJECT
public:
    explicit UpdateDialog(UpdateInfo info, QWidget* parent = nullptr);

    const UpdateInfo& info() const { return m_info; }
    bool isDownloading() const { return m_downloading; }
    double progress() const { return m_progress; }
    QString errorText() const { return m_error; }

    // Screenshots: the dialog as it looks in the middle of a download or after
    // a failure, without one.
    void showStateForTesting(bool downloading, double progress, const QString& error);

    void reject() override;

private:
    QCoro::Task<> runUpdate();
    void refresh();

    UpdateInfo m_info;
    bool m_downloading = false;
    double m_progress = 0;
    QString m_error;

    QFrame* m_progressBox = nullptr;
    QProgressBar* m_bar = nullptr;
    QLabel* m_progressText = nullptr;
    QLabel* m_errorLabel = nullptr;
    QLabel* m_wait = nullptr;
    QPushButton* m_later = nullptr;
    QPushButton* m_install = nullptr;
};
