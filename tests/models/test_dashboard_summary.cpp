// The dashboard's figures as read from a server reply, and the rules that
// decide what the home screen shows, without any widget.

#include "core/models/dashboard_summary.h"
#include "core/models/overdue_invoice.h"

#include <QJsonArray>
#include <QtTest>

// Test table values travel through QVariant, which has to know the StatusTone type. The macro
// specialises a Qt template, so it stands outside the test namespace and before the first use as a
// column.
Q_DECLARE_METATYPE(StatusTone)

namespace test_dashboard_summary {

// JSON built in the tests goes through DashboardSummary::fromJson and OverdueInvoice::fromJson,
// and the resulting fields are compared. The other slots call the free functions in the dashboard
// namespace with plain values such as a time or a status. Nothing is kept between slots, and slots
// ending in _data supply the rows for their namesakes.
class DashboardSummaryTest : public QObject {
    Q_OBJECT

private slots:
    // Each amount field read from the forms a loose server sends.
    void amounts_data() {
        // The column holds a QJsonValue so that one table can carry numbers, texts, lists and even
        // Undefined, which stands for a key that is not there.
        QTest::addColumn<QJsonValue>("sent");
        QTest::addColumn<QString>("read");
        QTest::newRow("number") << QJsonValue(125000) << "125000";
        // The amount is compared as text after reading, and Money::toString drops the trailing
        // zero: "40000.50" comes back as "40000.5".
        QTest::newRow("decimal text") << QJsonValue("40000.50") << "40000.5";
        QTest::newRow("padded text") << QJsonValue(" 12.5 ") << "12.5";
        QTest::newRow("negative") << QJsonValue(-1500) << "-1500";
        QTest::newRow("fraction") << QJsonValue(9876.4) << "9876.4";
        QTest::newRow("unreadable text") << QJsonValue("abc") << "0";
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << "0";
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << "0";
        QTest::newRow("list") << QJsonValue(QJsonArray{1}) << "0";
        // A boolean is not taken as a number, so true reads as 0 and not as 1.
        QTest::newRow("boolean") << QJsonValue(true) << "0";
    }
    void amounts() {
        QFETCH(QJsonValue, sent);
        QFETCH(QString, read);
        // Each pass sends a reply with a single amount key, so any second amount that became
        // non-zero would have to come from the wrong key.
        for (const char* key :
             {"period_sales", "period_purchase", "period_expenses", "period_profit", "cash_balance",
              "bank_balance", "receivable", "payable"}) {
            QJsonObject o;
            // For the "missing" row nothing is inserted and the reader gets an empty object.
            if (!sent.isUndefined())
                o.insert(QLatin1String(key), sent);
            const DashboardSummary s = DashboardSummary::fromJson(o);
            const Money figures[] = {s.periodSales,  s.periodPurchase, s.periodExpenses,
                                     s.periodProfit, s.cashBalance,    s.bankBalance,
                                     s.receivable,   s.payable};
            int set = 0;
            for (const Money& m : figures) set += m.isZero() ? 0 : 1;
            // With "payable" set to 125000 exactly one of the eight figures may be non-zero; with
            // "abc" none may be. A key that filled two fields would give 2 and fail.
            QCOMPARE(set, read == QLatin1String("0") ? 0 : 1);
            for (const Money& m : figures) {
                // The figures that were not sent are zero and are passed over, which leaves the
                // one that was sent to be compared with the expected text.
                if (!m.isZero())
                    QCOMPARE(m.toString(), read);
            }
        }
    }

    void listsAndDates() {
        // The reply mixes the forms a field may take: a count and an id as text, a name as a
        // number, a list element that is no object, and an invoice with blank statuses and an
        // unreadable date.
        const QJsonObject o{
            {"period", "week"},
            {"date_from", "2026-12-07"},
            {"date_to", "2026-12-13"},
            {"pending_orders", "4"},
            {"low_stock",
             QJsonArray{QJsonObject{{"name", "Rice"}, {"stock", 2.5}, {"unit", "Kg"}}, 7}},
            {"revenue_trend", QJsonArray{QJsonObject{{"date", "2026-12-07"}, {"total", "700"}}}},
            {"top_customers", QJsonArray{QJsonObject{{"name", 42}, {"total", 800}}}},
            {"recent_invoices",
             QJsonArray{QJsonObject{{"id", "102"},
                                    {"invoice_number", "INV-2"},
                                    {"date", "2026-12-13"},
                                    {"total", 1002},
                                    {"status", "PAID"}},
                        QJsonObject{{"payment_status", ""}, {"status", ""}, {"date", "soon"}}}},
        };
        const DashboardSummary s = DashboardSummary::fromJson(o);
        QCOMPARE(s.period, QStringLiteral("week"));
        QCOMPARE(s.dateFrom, QDate(2026, 12, 7));
        QCOMPARE(s.dateTo, QDate(2026, 12, 13));
        QCOMPARE(s.pendingOrders, 4);
        // A list element that is not an object is an empty row, not a failure.
        QCOMPARE(s.lowStock.size(), 2);
        QCOMPARE(s.lowStock[0].levelText(), QStringLiteral("Stock: 2.5 Kg"));
        QCOMPARE(s.lowStock[1], LowStockItem());
        // The trend is an optional list, so this asks whether a list was sent at all, not whether
        // it has points. It must hold before the next line reads the first point.
        QVERIFY(s.revenueTrend);
        QCOMPARE(s.revenueTrend->at(0).total, Money(700));
        // A number sent where a name belongs is turned into text and not discarded.
        QCOMPARE(s.topCustomers[0].name, QStringLiteral("42"));

        const RecentInvoice& paid = s.recentInvoices[0];
        QCOMPARE(paid.id, 102);
        QCOMPARE(paid.date, QDate(2026, 12, 13));
        QCOMPARE(paid.total, Money(1002));
        QCOMPARE(paid.status, QStringLiteral("PAID"));  // status stands in for payment_status
        QCOMPARE(paid.partyTitle(), QStringLiteral("Customer"));
        QCOMPARE(paid.subtitle(), QStringLiteral("INV-2 • 2026-12-13"));
        QCOMPARE(paid.invoiceNumber, QStringLiteral("INV-2"));
        const RecentInvoice& blank = s.recentInvoices[1];
        // Both status fields are present but blank. Blank counts as not given, so the invoice is
        // treated as unpaid.
        QCOMPARE(blank.status, QStringLiteral("UNPAID"));
        // The original text is kept beside the parsed date, so "soon" is still available although
        // the date itself is invalid.
        QCOMPARE(blank.dateText, QStringLiteral("soon"));
        QVERIFY(!blank.date.isValid());

        // No trend list: no chart; lists of another type read as none.
        const DashboardSummary bare = DashboardSummary::fromJson(
            {{"revenue_trend", QJsonObject()}, {"low_stock", "x"}, {"date_from", "13/12/2026"}});
        QVERIFY(!bare.revenueTrend);
        QVERIFY(bare.lowStock.isEmpty());
        // Dates are expected year-first, as in 2026-12-13. The day-first form with slashes gives
        // an invalid date and no error.
        QVERIFY(!bare.dateFrom.isValid());
        QCOMPARE(bare.pendingOrders, 0);
        // An empty list still counts as a trend, unlike the object sent in its place above. The
        // two cases must not be merged into a plain empty list.
        QVERIFY(DashboardSummary::fromJson({{"revenue_trend", QJsonArray()}}).revenueTrend);
    }

    void overdueInvoice() {
        // Ids, amounts and the day count come partly as numbers and partly as text. A phone number
        // sent as a number becomes text, and an empty due date becomes an invalid date.
        const OverdueInvoice r = OverdueInvoice::fromJson({{"id", 7},
                                                           {"customer_id", "3"},
                                                           {"party_name", "Asha"},
                                                           {"party_phone", 98765},
                                                           {"invoice_number", "INV-7"},
                                                           {"date", "2026-11-01"},
                                                           {"due_date", ""},
                                                           {"total", "118.00"},
                                                           {"due_amount", 18.5},
                                                           {"days_overdue", "42"}});
        QCOMPARE(r.id, 7);
        QCOMPARE(r.customerId, 3);
        QCOMPARE(r.partyPhone, QStringLiteral("98765"));
        QCOMPARE(r.date, QDate(2026, 11, 1));
        QVERIFY(!r.dueDate.isValid());
        QCOMPARE(r.total, Money(118));
        QCOMPARE(r.dueAmount, Money::fromString(QStringLiteral("18.5")));
        QCOMPARE(r.daysOverdue, 42);
        // An empty object must give the same values as a default-constructed invoice, so the
        // reader's fallbacks and the field defaults have to be changed together.
        QCOMPARE(OverdueInvoice::fromJson({}), OverdueInvoice());
    }

    void greeting_data() {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("greeting");
        // The rows sit on both sides of each change: noon already belongs to the afternoon and
        // 17:00 to the evening, while 11:59 and 16:59 still have the earlier greeting.
        QTest::newRow("00:00") << QTime(0, 0) << "Good Morning";
        QTest::newRow("11:59") << QTime(11, 59) << "Good Morning";
        QTest::newRow("12:00") << QTime(12, 0) << "Good Afternoon";
        QTest::newRow("16:59") << QTime(16, 59) << "Good Afternoon";
        QTest::newRow("17:00") << QTime(17, 0) << "Good Evening";
    }
    void greeting() {
        QFETCH(QTime, time);
        QFETCH(QString, greeting);
        QCOMPARE(dashboard::greetingFor(time), greeting);
    }

    void periodDateText_data() {
        QTest::addColumn<QString>("period");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("text");
        const QDate d13(2026, 12, 13), d14(2026, 12, 14), d1(2026, 12, 1);
        // For "today" the start date alone is shown, even though the end date here is a day later.
        QTest::newRow("today shows one day") << "today" << d13 << d14 << "2026-12-13";
        // A range that starts and ends on the same day shrinks to one date, whatever the period is
        // called.
        QTest::newRow("one-day week") << "week" << d13 << d13 << "2026-12-13";
        QTest::newRow("month") << "month" << d1 << d13 << "2026-12-01 → 2026-12-13";
        // Two invalid dates give an empty text, not a lone arrow.
        QTest::newRow("no dates") << "year" << QDate() << QDate() << "";
    }
    void periodDateText() {
        QFETCH(QString, period);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, text);
        QCOMPARE(dashboard::periodDateText(period, from, to), text);
    }

    void chartLabelsAndPeriods() {
        // These three cases fit one rule: from eight characters on, the label is what follows the
        // eighth, so 2026-12-07 gives "07" and 12345678 gives nothing. A shorter text such as
        // 13-12 is shown whole.
        QCOMPARE(dashboard::chartLabel(QStringLiteral("2026-12-07")), QStringLiteral("07"));
        QCOMPARE(dashboard::chartLabel(QStringLiteral("13-12")), QStringLiteral("13-12"));
        QCOMPARE(dashboard::chartLabel(QStringLiteral("12345678")), QString());
        QCOMPARE(dashboard::periodLabel(QStringLiteral("month")), QStringLiteral("Month"));
        // A period key that is not known serves as its own label, without a capital letter.
        QCOMPARE(dashboard::periodLabel(QStringLiteral("decade")), QStringLiteral("decade"));
        QCOMPARE(dashboard::periods().size(), 4);
        // Zero counts as a gain; the change comes just below it.
        QVERIFY(dashboard::isGain(Money(0)));
        QVERIFY(!dashboard::isGain(Money(-1)));
    }

    void statusTone_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<StatusTone>("tone");
        // Case is ignored when the status is matched. Paid and partial have their own tones, and
        // the other statuses listed, including an empty one, get the danger tone.
        QTest::newRow("PAID") << "PAID" << StatusTone::Success;
        QTest::newRow("paid") << "paid" << StatusTone::Success;
        QTest::newRow("Partial") << "Partial" << StatusTone::Warning;
        QTest::newRow("UNPAID") << "UNPAID" << StatusTone::Danger;
        QTest::newRow("Overdue") << "Overdue" << StatusTone::Danger;
        QTest::newRow("empty") << "" << StatusTone::Danger;
    }
    void statusTone() {
        QFETCH(QString, status);
        QFETCH(StatusTone, tone);
        QCOMPARE(dashboard::invoiceStatusTone(status), tone);
    }
};

// QTEST_MAIN picks the application class by the Qt modules linked, for example QApplication when
// Qt Widgets is there. The slots themselves create no window.
QTEST_MAIN(DashboardSummaryTest)

}  // namespace test_dashboard_summary

#include "test_dashboard_summary.moc"
