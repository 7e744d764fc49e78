#pragma once

#include <QStackedWidget>
#include <QString>
#include <functional>

class ErrorView;
class QScrollArea;
class QVBoxLayout;

// The body of a screen that shows one record: a spinner while it loads, an
// error view (with a "Retry" button when a retry is given) when it cannot be
// shown, and the record itself in a scrolling column.
class DetailBody : public QStackedWidget {
public:
    enum class State { Loading, Failed, Shown };

    explicit DetailBody(QWidget* parent = nullptr);

    State state() const { return State(currentIndex()); }
    void showLoading();
    // The error view is rebuilt only when its text or whether it offers a
    // retry changes, so a repeated notification keeps the focus where it is.
    void showError(const QString& text, std::function<void()> retry = {});
    void showContent();
    // A page of the screen's own (a form that scrolls itself) in place of
    // the scrolling column; contentColumn() and scrollArea() are then null.
    void setContent(QWidget* page);

    // Where the screen puts the record's cards.
    QVBoxLayout* contentColumn() const { return m_column; }
    QScrollArea* scrollArea() const { return m_scroll; }
    // Null until an error has been shown.
    ErrorView* errorView() const { return m_error; }

private:
    QWidget* m_errorHolder = nullptr;
    ErrorView* m_error = nullptr;
    QString m_errorText;
    bool m_errorRetry = false;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_column = nullptr;
};
