#pragma once

#include <qcoro/qcorotask.h>
#include <QDialog>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

// The queued writes the replay gave up on, each with "Retry" (back to the
// queue, then a sync) and "Discard" (after a confirmation). Opened from the
// sync banner's "Review" button.
class FailedOpsDialog : public QDialog {
    Q_OBJECT
public:
    // Where the dialog reads and changes the failed writes; the connectivity
    // store unless a test gives another.
    struct Source {
        std::function<QCoro::Task<QList<QVariantMap>>()> load;
        std::function<QCoro::Task<>(QString)> retry;
        std::function<QCoro::Task<>(QString)> discard;
        static Source connectivity();
    };

    explicit FailedOpsDialog(QWidget* parent = nullptr, Source source = Source::connectivity());

    bool isLoading() const { return m_loading; }
    const QList<QVariantMap>& ops() const { return m_ops; }
    // The failure of the last retry, discard or load; empty when none.
    const QString& errorText() const { return m_error; }

    // A row's title from its request: the "action" of the path's query, else
    // of the JSON body, as words ("create_invoice" → "Create invoice"); without
    // one, method and path ("POST /sales.php").
    static QString describe(const QVariantMap& op);
    // created_at (milliseconds since the epoch, as text or number) as local
    // "dd/MM/yyyy HH:mm"; empty when it is not a whole number.
    static QString when(const QVariant& createdAt);

    QCoro::Task<> load();
    QCoro::Task<> retry(QString id);
    QCoro::Task<> discard(QString id);

private:
    void showState();
    void fillList();
    QCoro::Task<> runRetry(QString id);
    QCoro::Task<> runDiscard(QString id);

    Source m_source;
    QList<QVariantMap> m_ops;
    bool m_loading = true;
    QString m_error;

    QStackedWidget* m_pages = nullptr;
    QWidget* m_listHolder = nullptr;
    QVBoxLayout* m_listColumn = nullptr;
    QLabel* m_errorLabel = nullptr;
};
