#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QLineEdit;

// "Add User": name, e-mail, password and a role (accountant first). "Add
// User" with an empty field says "All fields are required" and stays open
// with what was typed; Enter in the last field does the same as the button.
class AddUserDialog : public QDialog {
    Q_OBJECT
public:
    explicit AddUserDialog(QWidget* parent = nullptr);

    QString name() const;
    QString email() const;
    QString password() const;
    QString role() const;  // "accountant", "manager" or "staff"

    QLineEdit* nameField() const { return m_name; }
    QLineEdit* emailField() const { return m_email; }
    QLineEdit* passwordField() const { return m_password; }
    QComboBox* roleBox() const { return m_role; }

    // What "Add User" does.
    void submit();

private:
    QLineEdit* m_name = nullptr;
    QLineEdit* m_email = nullptr;
    QLineEdit* m_password = nullptr;
    QComboBox* m_role = nullptr;
};
