#pragma once

#include <qcoro/qcorotask.h>
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QTimer;

// Wraps the home page and shows it unchanged, while checking for updates:
// 8 s after it is created and then every 24 hours. A check that finds an
// update shows the update dialog; never two at a time. A mandatory update's
// dialog cannot be dismissed (Escape, the window's close button); only its
// own buttons end it. Both timers end with the prompt.
//
// The update check and the dialog belong to the settings area, which
// installs them with setUpdateCheck and setDialogFactory; without a check
// the prompt only shows its child.
class UpdatePrompt : public QWidget {
    Q_OBJECT
public:
    struct Update {
        QString version;
        bool mandatory = false;
        QString notes;
        QString downloadUrl;
        QString releasedAt;
        QString sha256;
    };
    // Answers the available update, or nothing. May throw: a failed check
    // is silent and the next one runs on schedule.
    using UpdateCheck = std::function<QCoro::Task<std::optional<Update>>()>;
    using DialogFactory = std::function<QDialog*(QWidget* parent, const Update& update)>;

    static constexpr int kFirstCheckMs = 8000;
    static constexpr int kRepeatCheckMs = 86400 * 1000;

    explicit UpdatePrompt(QWidget* child, QWidget* parent = nullptr);
    ~UpdatePrompt() override;

    static void setUpdateCheck(UpdateCheck check);
    static void setDialogFactory(DialogFactory factory);

    QWidget* child() const { return m_child; }
    // The update dialog now open, or null.
    QDialog* openDialog() const { return m_dialog; }
    // Tests: shorter intervals, applied to the running timers.
    void setIntervalsForTesting(int firstMs, int repeatMs);

signals:
    // A check that ran has ended, whatever it found.
    void checkFinished();

private:
    QCoro::Task<> runCheck();

    QPointer<QWidget> m_child;
    QTimer* m_first = nullptr;
    QTimer* m_repeat = nullptr;
    QPointer<QDialog> m_dialog;
    bool m_checking = false;
};
