#pragma once

#include <qcoro/qcorotask.h>
#include <QWidget>

class BusyButton;
class FormField;
class PasswordVisibility;
class QLabel;
class QPushButton;

// Resets a forgotten password in two stages: the server mails a verification
// code to the account's address, then the user enters that code with a new
// password. Pushed over the sign-in page; it closes itself after a successful
// reset or on "Back to Login". The reset does not sign the user in.
class ForgotPasswordScreen : public QWidget {
    Q_OBJECT
public:
    explicit ForgotPasswordScreen(QWidget* parent = nullptr);

    bool isBusy() const { return m_busy; }
    bool codeSent() const { return m_codeSent; }

private:
    bool validate();
    QCoro::Task<> requestCode();
    QCoro::Task<> reset();
    void setBusy(bool busy);
    void refresh();
    void leave();

    FormField* m_email = nullptr;
    FormField* m_code = nullptr;
    FormField* m_password = nullptr;
    FormField* m_confirm = nullptr;
    PasswordVisibility* m_visibility = nullptr;
    QLabel* m_stageText = nullptr;
    BusyButton* m_main = nullptr;
    QPushButton* m_resend = nullptr;
    bool m_codeSent = false;
    bool m_busy = false;
};
