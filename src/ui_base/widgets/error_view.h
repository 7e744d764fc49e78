#pragma once

#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

// Fills a screen whose first load failed: an error symbol, the failure text
// exactly as given (never translated: it is usually a server's or
// friendlyError's sentence) and, with `onRetry`, a "Retry" button.
class ErrorView : public QWidget {
    Q_OBJECT
public:
    explicit ErrorView(const QString& message, std::function<void()> onRetry = {},
                       QWidget* parent = nullptr);

    QLabel* messageLabel() const { return m_message; }
    // Null without onRetry.
    QPushButton* retryButton() const { return m_retry; }

    // Whether `message` says the server could not be reached.
    static bool isConnectionFailure(const QString& message);

private:
    bool m_sawOffline = false;
    bool m_reloaded = false;
    QLabel* m_message = nullptr;
    QPushButton* m_retry = nullptr;
};
