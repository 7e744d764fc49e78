#pragma once

#include <qcoro/qcorotask.h>
#include <QWidget>

class BusyButton;
class FormField;
class PasswordVisibility;

// Signs a user in with e-mail address and password through the session
// store. On success it replaces itself with "/dashboard", or with
// "/business-setup" when the account has no business yet; a refusal shows
// the server's text in a red message bar and keeps what was typed.
class LoginScreen : public QWidget {
    Q_OBJECT
public:
    explicit LoginScreen(QWidget* parent = nullptr);

    bool isBusy() const { return m_busy; }

private:
    bool validate();
    QCoro::Task<> signIn();
    void setBusy(bool busy);

    FormField* m_email = nullptr;
    FormField* m_password = nullptr;
    PasswordVisibility* m_visibility = nullptr;
    BusyButton* m_signIn = nullptr;
    bool m_busy = false;
};
