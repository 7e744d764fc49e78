#pragma once

#include "core/models/business_profile.h"

#include <qcoro/qcorotask.h>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <optional>

class QLineEdit;
class QPushButton;
class SpinnerRing;

// "Change Password": the current password, the new one twice. Update checks
// that the two new texts match and are long enough, then sends both texts as
// typed. A reply closes the dialog and tells the outcome over the hub; a
// request that fails (no connection, an error status) keeps the dialog and
// what was typed, and says why over the hub.
class ChangePasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit ChangePasswordDialog(QWidget* hub);

    QLineEdit* currentField() const { return m_current; }
    QLineEdit* newField() const { return m_new; }
    QLineEdit* confirmField() const { return m_confirm; }
    QPushButton* updateButton() const { return m_update; }
    bool isBusy() const { return m_busy; }

    // The Update action. Never throws.
    QCoro::Task<> update();

signals:
    // After each Update has ended, sent or not.
    void updateFinished();

private:
    void setBusy(bool busy);

    QPointer<QWidget> m_hub;
    QLineEdit* m_current = nullptr;
    QLineEdit* m_new = nullptr;
    QLineEdit* m_confirm = nullptr;
    QPushButton* m_update = nullptr;
    SpinnerRing* m_spinner = nullptr;
    bool m_busy = false;
};

// "Switch Business": one row per business of the login, in the order the
// server sent them. The current business is marked and takes no tap; a tap
// on another closes the dialog with that business chosen.
class SwitchBusinessDialog : public QDialog {
    Q_OBJECT
public:
    struct Choice {
        qint64 id = 0;
        QString name;
    };
    SwitchBusinessDialog(const QList<BusinessProfile>& businesses, qint64 currentId,
                         QWidget* parent = nullptr);

    // The business tapped; none after Cancel.
    const std::optional<Choice>& chosen() const { return m_chosen; }
    // The rows, in order (the current one is a plain frame, the others cards).
    const QList<QWidget*>& rows() const { return m_rows; }

private:
    std::optional<Choice> m_chosen;
    QList<QWidget*> m_rows;
};
