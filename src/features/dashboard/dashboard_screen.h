#pragma once

#include "core/models/dashboard_summary.h"
#include "core/models/table_model.h"
#include "core/repositories/dashboard_repository.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

class AppScaffold;
class QLabel;
class QPushButton;
class QScrollArea;
class DetailBody;
class QVBoxLayout;

// The home screen of a signed-in user with a business: the chosen period's
// sales, purchases, expenses and profit, the cash and bank balances, what is
// to be received and paid, pending orders, quick actions, low stock, the
// revenue of the last 7 days, the top customers and the latest invoices.
//
// Every figure comes from the server through the dashboard and sales
// repositories (the summary and the overdue count); the display rules live
// beside DashboardSummary in core, and the screen only arranges them. The
// first load paints the figures the repository kept from the last visit
// until the server's reply replaces them; its request goes out once they have
// painted.
class DashboardScreen : public QWidget {
    Q_OBJECT
public:
    using PeriodDef = dashboard::Period;
    static const QList<PeriodDef>& periods() { return dashboard::periods(); }

    explicit DashboardScreen(QWidget* parent = nullptr);

    const DashboardSummary& summary() const { return m_summary; }
    bool isLoading() const { return m_loading; }
    const QString& errorText() const { return m_error; }
    const QString& period() const { return m_period; }
    int overdueCount() const { return m_overdueCount; }

    // (Re)loads the figures of the chosen period. Never throws: a failure
    // shows in the error view.
    QCoro::Task<> loadDashboard();
    // Chooses a period and reloads; the period already chosen does nothing.
    void setPeriod(const QString& key);

signals:
    // After each load has ended, well or not.
    void loadFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The request of a load and what follows its reply. Never throws.
    QCoro::Task<> fetchFigures();
    // Starts the request a first load left for after the kept figures paint.
    void fetchAfterPaint();
    void showState();
    void showFigures(DashboardSummary summary, int overdueCount);
    void buildContent();
    // Makes the sections buildContent left for after the first paint, then
    // sends the request a first load left for then.
    void finishContent();
    // The size of the view the content scrolls in, or a bound of it before
    // the screen is first laid out.
    QSize viewSize() const;
    void refreshSessionTexts();
    void open(const QString& route, const QVariant& argument = {});
    QString periodLabel() const;
    QString businessTitle() const;
    // Whether the signed-in role may read the books (profit, cash and bank,
    // what is owed): a staff member sees only the figures their role may
    // read elsewhere, never today's profit.
    bool seesBooks() const;

    QWidget* greetingBanner(QWidget* parent);
    QWidget* periodLabelRow(QWidget* parent);
    QWidget* periodKpis(QWidget* parent);
    QWidget* balanceRow(QWidget* parent);
    QWidget* outstandingRow(QWidget* parent);
    QWidget* quickActions(QWidget* parent);
    QWidget* lowStockAlert(QWidget* parent);
    QWidget* revenueTrendChart(QWidget* parent, const QList<RevenuePoint>& points);
    QWidget* topCustomersChart(QWidget* parent);
    QWidget* recentInvoices(QWidget* parent);

    DashboardSummary m_summary;
    // The summary's lists as the cards read them (filled on each load).
    TableModel* m_lowStock = nullptr;
    TableModel* m_topCustomers = nullptr;
    TableModel* m_recentInvoices = nullptr;
    bool m_loading = true;
    bool m_keptForFirstLoad = false;  // kept figures were read for the first load
    bool m_showingKept = false;       // kept figures are on screen while a load runs
    bool m_fetchAfterPaint = false;   // the load's request waits for them to paint
    QString m_error;
    QString m_period = QStringLiteral("today");
    int m_overdueCount = 0;

    AppScaffold* m_scaffold = nullptr;
    DetailBody* m_body = nullptr;
    QScrollArea* m_scroll = nullptr;
    QLabel* m_userName = nullptr;  // in the greeting banner; follows the session
    // The sections of the content not made yet, in order.
    QList<std::function<void()>> m_restOfContent;
};
