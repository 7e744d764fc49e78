#pragma once

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <chrono>
#include <functional>

class QLabel;
class PinDots;
class PinKey;

// Tells whoever listens that the PIN screen let the user through (right PIN)
// or is about to sign out. Also counts the wrong PINs entered in a row for
// the whole process, so a fresh PIN screen does not restart the delay.
class PasscodeLock : public QObject {
    Q_OBJECT
public:
    static PasscodeLock& instance();
    static void unlock();

    int failedAttempts() const { return m_failedAttempts; }
    void recordFailure() { ++m_failedAttempts; }
    void resetFailures() { m_failedAttempts = 0; }

signals:
    void unlocked();

private:
    PasscodeLock() = default;
    int m_failedAttempts = 0;
};

// The full-screen PIN page pushed over the application after a long absence.
// The four-digit PIN (secure store "app_passcode") is entered on the on-screen
// keypad only; the right PIN removes the page, "Logout instead" signs out.
//
// Each wrong PIN in a row holds the keypad for longer (wrongPinDelay) before
// it takes digits again, so guessing all 10,000 PINs takes days.
class PasscodeScreen : public QWidget {
    Q_OBJECT
public:
    explicit PasscodeScreen(QWidget* parent = nullptr);

    // The hold after the n-th wrong PIN in a row (n from 1): 1 s, doubling
    // up to 5 minutes.
    static std::chrono::milliseconds wrongPinDelay(int failures);
    // How the screen waits; tests replace it so nothing really waits.
    using Waiter = std::function<QCoro::Task<>(std::chrono::milliseconds)>;
    static void setWaiterForTesting(Waiter waiter);

    void pressDigit(int digit);
    void pressBackspace();
    void logoutInstead();

    QString enteredDigits() const { return m_digits.join(QString()); }
    const QString& errorText() const { return m_error; }
    bool isChecking() const { return m_checking; }

signals:
    // The right PIN was entered; the page has removed itself from its navigator.
    void unlocked();

private:
    QCoro::Task<> check();
    QCoro::Task<> signOut();
    void refresh();

    QStringList m_digits;
    QString m_error;
    bool m_checking = false;
    bool m_signingOut = false;

    PinDots* m_dots = nullptr;
    QLabel* m_errorLabel = nullptr;
    QList<PinKey*> m_keys;
};
