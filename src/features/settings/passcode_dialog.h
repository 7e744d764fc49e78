#pragma once

#include <qcoro/qcorotask.h>
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

// Sets, changes or removes the four-digit PIN that locks the application
// ("app_passcode" in the secure store). It never shows a stored PIN; it
// only learns whether one is stored.
class PasscodeSettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit PasscodeSettingsDialog(QWidget* parent = nullptr);

    bool isLoading() const { return m_loading; }
    bool hasPin() const { return m_hasPin; }
    QString title() const;
    QLineEdit* pinField() const { return m_pin; }
    QLineEdit* confirmField() const { return m_confirm; }
    QLabel* errorLabel() const { return m_error; }
    QLabel* hintLabel() const { return m_hint; }
    QPushButton* removeButton() const { return m_remove; }
    QPushButton* saveButton() const { return m_save; }

    QCoro::Task<> setPin();
    QCoro::Task<> removePin();

signals:
    // After the stored state has been read, and after each save or removal
    // attempt has ended.
    void settled();

private:
    QCoro::Task<> check();
    void showState();

    bool m_hasPin = false;
    bool m_loading = true;
    QStackedWidget* m_pages = nullptr;
    QLabel* m_heading = nullptr;
    QLabel* m_hint = nullptr;
    QLabel* m_error = nullptr;
    QLineEdit* m_pin = nullptr;
    QLineEdit* m_confirm = nullptr;
    QPushButton* m_remove = nullptr;
    QPushButton* m_save = nullptr;
};
