#pragma once

#include "core/models/status_tone.h"
#include "core/utils/money.h"

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QTime>
#include <optional>

// The home screen's figures, as the server's dashboard summary sends them.
// Every reader is lenient: a missing, null or unreadable amount is 0, a
// missing text is empty, and a list element that is not an object reads as
// an empty row, so one odd field never hides the rest of the screen.

// A product at or under its low-stock level.
struct LowStockItem {
    QString name;
    QString stock;  // the quantity as sent ("2.5", "3")
    QString unit;

    static LowStockItem fromJson(const QJsonObject& o);
    // "Stock: 2.5 Kg"
    QString levelText() const;

    friend bool operator==(const LowStockItem&, const LowStockItem&) = default;
};

// One day of the revenue chart.
struct RevenuePoint {
    QString date;  // as sent; usually an ISO date
    Money total;

    static RevenuePoint fromJson(const QJsonObject& o);

    friend bool operator==(const RevenuePoint&, const RevenuePoint&) = default;
};

// A customer among the period's best.
struct TopCustomer {
    QString name;
    Money total;

    static TopCustomer fromJson(const QJsonObject& o);

    friend bool operator==(const TopCustomer&, const TopCustomer&) = default;
};

// One of the latest sales invoices.
struct RecentInvoice {
    qint64 id = 0;
    QString invoiceNumber;
    QString partyName;
    QString dateText;  // as sent
    QDate date;        // dateText read as an ISO date; invalid when it is none
    Money total;
    // payment_status, else status, else "UNPAID"; as sent (not upper-cased).
    QString status;

    static RecentInvoice fromJson(const QJsonObject& o);
    // The party, or "Customer" when the invoice names none.
    QString partyTitle() const;
    // "INV-0 • 2026-12-13"
    QString subtitle() const;

    friend bool operator==(const RecentInvoice&, const RecentInvoice&) = default;
};

struct DashboardSummary {
    QString period;  // as the server echoes it
    QDate dateFrom;
    QDate dateTo;
    Money periodSales;
    Money periodPurchase;
    Money periodExpenses;
    Money periodProfit;
    Money cashBalance;
    Money bankBalance;
    Money receivable;
    Money payable;
    int pendingOrders = 0;
    QList<LowStockItem> lowStock;
    // None when the reply has no trend list at all (the chart is left out);
    // an empty list still shows an empty chart.
    std::optional<QList<RevenuePoint>> revenueTrend;
    QList<TopCustomer> topCustomers;
    QList<RecentInvoice> recentInvoices;

    // Never fails: every field has a lenient reading.
    static DashboardSummary fromJson(const QJsonObject& o);

    friend bool operator==(const DashboardSummary&, const DashboardSummary&) = default;
};

// What the home screen shows, decided without widgets.
namespace dashboard {

// One choice of the period switch: the key sent to the server and its
// English label.
struct Period {
    QString key;
    QString label;
};
// Today, Week, Month, Year.
const QList<Period>& periods();
// The English label of a period key; an unknown key is its own label.
QString periodLabel(const QString& key);

// "Good Morning" before 12, "Good Afternoon" until 16:59, then "Good Evening".
QString greetingFor(const QTime& time);
// The date beside the period's summary heading: the first day, or for any
// period but today whose days differ, "from → to". Empty without dates.
QString periodDateText(const QString& period, const QDate& from, const QDate& to);
// The label under a chart point: from the ninth character of a text of 8
// or more (an ISO date shows its day), else the text whole.
QString chartLabel(const QString& date);
// PAID (any case) is success, PARTIAL warning, anything else danger.
StatusTone invoiceStatusTone(const QString& status);
// Whether profit reads as a gain (zero included).
inline bool isGain(Money profit) {
    return !profit.isNegative();
}

}  // namespace dashboard
