#pragma once

#include <qcoro/qcorotask.h>
#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QTime>
#include <QWidget>

class AppScaffold;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class PeriodSelector;

// The home screen of a signed-in user with a business: the chosen period's
// sales, purchases, expenses and profit, the cash and bank balances, what is
// to be received and paid, pending orders, quick actions, low stock, the
// revenue of the last 7 days, the top customers and the latest invoices.
//
// Every figure comes from the server (one summary object and the overdue
// list); the screen only formats and arranges them and writes nothing.
class DashboardScreen : public QWidget {
    Q_OBJECT
public:
    struct PeriodDef {
        QString key;    // sent to the server
        QString label;  // English
    };
    static const QList<PeriodDef>& periods();

    explicit DashboardScreen(QWidget* parent = nullptr);

    const QJsonObject& data() const { return m_data; }
    bool isLoading() const { return m_loading; }
    const QString& errorText() const { return m_error; }
    const QString& period() const { return m_period; }
    int overdueCount() const { return m_overdueCount; }

    // (Re)loads the figures of the chosen period. Never throws: a failure
    // shows in the error view.
    QCoro::Task<> loadDashboard();
    // Chooses a period and reloads; the period already chosen does nothing.
    void setPeriod(const QString& key);

    // The rules behind what the screen shows, for any caller.
    // A server amount: missing, null or unreadable text is 0.
    static double toDouble(const QJsonValue& value);
    // "Good Morning" before 12, "Good Afternoon" until 16:59, then "Good Evening".
    static QString greetingFor(const QTime& time);
    // The date beside the period's summary heading.
    static QString periodDateText(const QString& period, const QString& from, const QString& to);
    // The label under a chart point: from the ninth character of a text of 8
    // or more (an ISO date shows its day), else the text whole.
    static QString chartLabel(const QString& date);
    // The status of an invoice row: payment_status, else status, else "UNPAID".
    static QString statusOf(const QJsonObject& invoice);
    static QColor statusColor(const QString& status);

signals:
    // After each load has ended, well or not.
    void loadFinished();

private:
    void showState();
    void buildContent();
    void refreshSessionTexts();
    void open(const QString& route, const QVariant& argument = {});
    QString periodLabel() const;
    QString businessTitle() const;

    QWidget* greetingBanner(QWidget* parent);
    QWidget* periodLabelRow(QWidget* parent);
    QWidget* periodKpis(QWidget* parent);
    QWidget* balanceRow(QWidget* parent);
    QWidget* outstandingRow(QWidget* parent);
    QWidget* quickActions(QWidget* parent);
    QWidget* lowStockAlert(QWidget* parent, const QJsonArray& rows);
    QWidget* revenueTrendChart(QWidget* parent, const QJsonArray& rows);
    QWidget* topCustomersChart(QWidget* parent, const QJsonArray& rows);
    QWidget* recentInvoices(QWidget* parent);

    QJsonObject m_data;
    bool m_loading = true;
    QString m_error;
    QString m_period = QStringLiteral("today");
    int m_overdueCount = 0;

    AppScaffold* m_scaffold = nullptr;
    QStackedWidget* m_body = nullptr;
    QWidget* m_loadingPage = nullptr;
    QWidget* m_errorHolder = nullptr;
    QScrollArea* m_scroll = nullptr;
    QLabel* m_userName = nullptr;  // in the greeting banner; follows the session
};
