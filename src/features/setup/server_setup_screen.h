#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <QWidget>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class SpinnerRing;

// Asks for the business server's base URL, tests it against the server's
// connection-test action and saves it once the test passes.
//
// At first run the root view shows it as the home page (fromSettings false);
// "Continue to Login" then replaces it by "/login". The settings hub pushes it
// (fromSettings true); it then closes with true ("Continue to Login") or
// false (the close button). finished(bool) tells the same to a holder that is
// not a Navigator.
class ServerSetupScreen : public QWidget {
    Q_OBJECT
public:
    explicit ServerSetupScreen(bool fromSettings, QWidget* parent = nullptr);

    static QStringList quickFillUrls();

    bool fromSettings() const { return m_fromSettings; }
    bool isTesting() const { return m_testing; }
    bool isConnected() const { return m_connected; }
    const QString& errorText() const { return m_error; }
    const QString& successText() const { return m_success; }

signals:
    void finished(bool result);

private:
    QCoro::Task<> loadCurrent();
    QCoro::Task<> testAndSave();
    void userEdited();
    void done(bool result);
    void refresh();

    bool m_fromSettings;
    bool m_testing = false;
    bool m_connected = false;
    QString m_error;
    QString m_success;

    QLineEdit* m_url = nullptr;
    QVBoxLayout* m_messages = nullptr;      // holds the two boxes below
    QVBoxLayout* m_afterConnect = nullptr;  // holds m_continue
    QFrame* m_errorBox = nullptr;
    QLabel* m_errorLabel = nullptr;
    QFrame* m_successBox = nullptr;
    QLabel* m_successLabel = nullptr;
    QPushButton* m_connect = nullptr;
    SpinnerRing* m_ring = nullptr;
    QPushButton* m_continue = nullptr;
};
