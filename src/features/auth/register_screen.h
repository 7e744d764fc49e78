#pragma once

#include <qcoro/qcorotask.h>
#include <QWidget>

class BusyButton;
class FormField;
class PasswordVisibility;

// Creates an account through the session store; on success the new user is
// signed in and sent to business setup (a new account has no business yet).
class RegisterScreen : public QWidget {
    Q_OBJECT
public:
    explicit RegisterScreen(QWidget* parent = nullptr);

    bool isBusy() const { return m_busy; }

private:
    bool validate();
    QCoro::Task<> createAccount();
    void setBusy(bool busy);

    FormField* m_name = nullptr;
    FormField* m_email = nullptr;
    FormField* m_password = nullptr;
    FormField* m_confirm = nullptr;
    PasswordVisibility* m_visibility = nullptr;
    BusyButton* m_create = nullptr;
    bool m_busy = false;
};
