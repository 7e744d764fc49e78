// /recurring.php through real HTTP: templates, the schedule with its catch-up
// after a restart, month-end dates, end dates, pausing, generate now, and the
// invoices raised, which are ordinary invoices (numbers, totals, stock,
// balances).

#include "app/veltrona_server.h"
#include "base/server_config.h"
#include "core/database/sqlite_db.h"
#include "core/utils/money.h"
#include "support/test_server.h"

#include <QDateTime>
#include <QJsonArray>
#include <QtTest>

using test::HttpResult;
using test::TestServer;

namespace test_recurring {

namespace {

// The query is left empty, so nothing is filtered out. The largest test raises 14 invoices, so a
// page of 50 holds all of a test's rows and its size can be used as a count.
const QString kList = QStringLiteral("/recurring.php?action=list&page=1&limit=50&query=");
const QString kCreate = QStringLiteral("/recurring.php?action=create");
const QString kInvoices = QStringLiteral("/sales.php?action=invoices&page=1&limit=50");

// What newShop leaves behind for the tests: the login token that requests carry, and the ids of
// the rows it made. An id of 0 means not set yet.
struct Shop {
    QString token;
    qint64 businessId = 0;
    qint64 customerId = 0;
    qint64 productId = 0;
};

// A reply without a data array gives an empty array, so a failed request looks the same as an
// empty list.
QJsonArray rows(const HttpResult& r) {
    return r.json.value(QStringLiteral("data")).toArray();
}

QString isoDay(const QDate& d) {
    return d.toString(Qt::ISODate);
}

// The create body as the template form writes it.
QJsonObject templateBody(const Shop& shop, const QString& title, const QString& nextDate,
                         const QString& frequency = QStringLiteral("monthly"),
                         const QString& endDate = QString()) {
    // This item fixes the amount expected throughout: 2 × 100 = 200, less 10 % = 180, plus 18 %
    // GST = 212.40. Changing a figure here means changing the totals, the balance and the stock
    // checks too.
    const QJsonObject item{{QStringLiteral("product_id"), QString::number(shop.productId)},
                           {QStringLiteral("quantity"), QStringLiteral("2.0")},
                           {QStringLiteral("price"), QStringLiteral("100.0")},
                           {QStringLiteral("discount"), QStringLiteral("10.0")},
                           {QStringLiteral("gst_rate"), QStringLiteral("18.0")}};
    // An empty end_date makes a template that runs on without an end. Credit as the payment mode
    // is why a raised invoice is UNPAID and its full amount lands on the customer's balance.
    return {{QStringLiteral("customer_id"), QString::number(shop.customerId)},
            {QStringLiteral("title"), title},
            {QStringLiteral("frequency"), frequency},
            {QStringLiteral("next_date"), nextDate},
            {QStringLiteral("end_date"), endDate},
            {QStringLiteral("payment_mode"), QStringLiteral("Credit")},
            {QStringLiteral("is_inter_state"), QStringLiteral("0")},
            {QStringLiteral("is_inter_state_manual"), QStringLiteral("0")},
            {QStringLiteral("notes"), QStringLiteral("Monthly service")},
            {QStringLiteral("items"), QJsonArray{item}}};
}

}  // namespace

// Each test gets a server of its own with a held clock and a fresh shop. Tests move the date with
// setToday or advanceClock, then call runSchedule, which returns the number of invoices it raised,
// and read the outcome back through the list requests. Direct database access is kept for setting
// up what the tests need and for reading stock.
class RecurringServerTest : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs this before each test function and each data row, so invoice numbers start at
    // INV-0001 again and no templates carry over. The server must exist before newShop, which
    // sends requests to it.
    void init() {
        // The timer stays off: each test runs the schedule itself, or restarts.
        m_server = std::make_unique<TestServer>(
            [](srv::ServerConfig& c) { c.scheduleIntervalSeconds = 0; });
        // With the clock held, today() cannot pass midnight between building a request and
        // checking its result.
        m_server->holdClock();
        m_shop = newShop(QStringLiteral("rec"));
    }
    // Runs after a failed test as well, so the old server is gone before the next init makes
    // another.
    void cleanup() { m_server.reset(); }

    // The title is sent with blanks around it and must come back trimmed. The two templates differ
    // in title and frequency but share a customer, which is what the searches below rely on.
    void createdTemplateIsListedAndSearched() {
        const HttpResult created = m_server->post(
            kCreate,
            templateBody(m_shop, QStringLiteral("  Cloud plan  "), isoDay(today().addDays(30))),
            m_shop.token);
        QCOMPARE(created.status, 200);
        m_server->post(kCreate,
                       templateBody(m_shop, QStringLiteral("AMC"), isoDay(today().addDays(7)),
                                    QStringLiteral("weekly")),
                       m_shop.token);

        const HttpResult all = m_server->get(kList, m_shop.token);
        QCOMPARE(all.json.value(QStringLiteral("total")).toInteger(), 2);
        const QJsonObject row = rows(all).at(1).toObject();  // newest first
        QCOMPARE(row.value(QStringLiteral("title")).toString(), QStringLiteral("Cloud plan"));
        QCOMPARE(row.value(QStringLiteral("customer_name")).toString(),
                 QStringLiteral("Asha Traders"));
        QCOMPARE(row.value(QStringLiteral("frequency")).toString(), QStringLiteral("monthly"));
        QCOMPARE(row.value(QStringLiteral("is_active")).toInt(), 1);
        QCOMPARE(row.value(QStringLiteral("item_count")).toInt(), 1);
        QCOMPARE(row.value(QStringLiteral("total_amount")).toDouble(), 212.4);
        QCOMPARE(row.value(QStringLiteral("next_date")).toString(), isoDay(today().addDays(30)));
        // Before the first run the field is left out of the row altogether, not sent as an empty
        // value.
        QVERIFY(!row.contains(QStringLiteral("last_generated")));
        // The id has to be a JSON number: templateRow and createTemplate read it with toInteger,
        // which gives 0 for a string.
        QVERIFY(row.value(QStringLiteral("id")).isDouble());

        // Title or customer, a blank sent as "+", wildcards taken literally.
        auto count = [&](const QString& query) {
            // A reply without a total gives -1, so a failed request cannot pass for a search that
            // found nothing.
            return m_server
                ->get(QStringLiteral("/recurring.php?action=list&page=1&limit=50&query=") + query,
                      m_shop.token)
                .json.value(QStringLiteral("total"))
                .toInteger(-1);
        };
        QCOMPARE(count(QStringLiteral("cloud+plan")), 1);
        // Neither title contains "asha"; both templates are found through their customer, Asha
        // Traders.
        QCOMPARE(count(QStringLiteral("asha")), 2);
        // "%25" decodes to a single percent sign. Taken as a wildcard it would match both
        // templates, so 0 shows it is compared as a character.
        QCOMPARE(count(QStringLiteral("%25")), 0);
        QCOMPARE(count(QStringLiteral("AMC")), 1);

        // Another business sees none of them.
        const Shop other = newShop(QStringLiteral("other"));
        QCOMPARE(m_server->get(kList, other.token).json.value(QStringLiteral("total")).toInteger(),
                 0);
    }

    // An empty message means that only the refusal itself is checked for that row.
    void createRefusesBadInput_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("blank title")
            << "title" << QJsonValue(QStringLiteral("   ")) << "Title is required";
        QTest::newRow("unknown frequency") << "frequency" << QJsonValue(QStringLiteral("daily"))
                                           << "Frequency must be weekly, monthly, quarterly or "
                                              "yearly";
        QTest::newRow("no first date")
            << "next_date" << QJsonValue(QString()) << "First invoice date is required";
        QTest::newRow("bad end date") << "end_date" << QJsonValue(QStringLiteral("31/01/2025"))
                                      << "End date must be a date (YYYY-MM-DD)";
        QTest::newRow("no items") << "items" << QJsonValue(QJsonArray()) << "Add at least one item";
        QTest::newRow("unknown customer")
            << "customer_id" << QJsonValue(QStringLiteral("999999")) << "";
        // The text of this refusal names a date that moves with the clock;
        // firstDateAtMostAYearBack checks it under a fixed date.
        QTest::newRow("a first date over a year back")
            << "next_date" << QJsonValue(QStringLiteral("1990-01-01")) << "";
        QTest::newRow("an end before the first date")
            << "end_date" << QJsonValue(QStringLiteral("2000-01-01"))
            << "End date cannot be before the first invoice date.";
    }
    // Starts from a valid body and replaces one key, since insert overwrites an existing one. The
    // refusal can then only come from that field.
    void createRefusesBadInput() {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(QString, message);
        QJsonObject body = templateBody(m_shop, QStringLiteral("X"), isoDay(today().addDays(3)));
        body.insert(key, value);
        const HttpResult r = m_server->post(kCreate, body, m_shop.token);
        QCOMPARE(r.status, 422);
        // The default of true makes a reply that lacks the success field fail here.
        QCOMPARE(r.json.value(QStringLiteral("success")).toBool(true), false);
        if (!message.isEmpty())
            QCOMPARE(r.json.value(QStringLiteral("message")).toString(), message);
        // A refused create must leave no template behind.
        QCOMPARE(m_server->get(kList, m_shop.token).json.value(QStringLiteral("total")).toInteger(),
                 0);
    }

    // The server is down over the due date: starting again raises the one
    // missed invoice, and neither another pass nor another restart repeats it.
    void missedRunIsRaisedOnceAfterRestart() {
        // Due tomorrow, so that the create does not raise the invoice itself, as it does for a
        // date already reached.
        const QDate due = today().addDays(1);
        const qint64 id = createTemplate(QStringLiteral("Rent"), isoDay(due));
        QCOMPARE(invoices().size(), 0);

        m_server->stop();
        m_server->advanceClock(2 * 86400);  // the due date is now yesterday
        // The timer is off and the test has not called runSchedule yet, so the invoice found next
        // can only come from the start itself.
        m_server->start();

        const QJsonArray raised = invoices();
        QCOMPARE(raised.size(), 1);
        const QJsonObject invoice = raised.first().toObject();
        // The invoice carries the date it was due, not the later day on which it was raised.
        QCOMPARE(invoice.value(QStringLiteral("date")).toString(), isoDay(due));
        QCOMPARE(invoice.value(QStringLiteral("invoice_number")).toString(),
                 QStringLiteral("INV-0001"));
        QCOMPARE(invoice.value(QStringLiteral("total_amount")).toDouble(), 212.4);
        QCOMPARE(invoice.value(QStringLiteral("payment_status")).toString(),
                 QStringLiteral("UNPAID"));
        QCOMPARE(invoice.value(QStringLiteral("notes")).toString(),
                 QStringLiteral("Monthly service"));
        QCOMPARE(stock(m_shop.productId), 8.0);  // 10 less the 2 sold
        QCOMPARE(balance(), 212.4);

        const QJsonObject row = templateRow(id);
        // addMonths falls back to the last day of a shorter month, the same rule the schedule
        // follows: due on 31 January, next is 28 or 29 February.
        QCOMPARE(row.value(QStringLiteral("next_date")).toString(), isoDay(due.addMonths(1)));
        QCOMPARE(row.value(QStringLiteral("last_generated")).toString(), isoDay(due));

        // next_date is already a month ahead, which is what keeps a further pass from raising the
        // same date again.
        QCOMPARE(m_server->server().runSchedule(), 0);
        m_server->stop();
        m_server->start();
        QCOMPARE(invoices().size(), 1);
    }

    // A template on the 31st runs on each month's last day in shorter months
    // and comes back to the 31st; nothing after the end date.
    void catchUpKeepsMonthEndsAndStopsAtTheEnd() {
        // Eleven days before the first date, so the create raises nothing and the passes below
        // account for all the invoices.
        setToday(QDate(2024, 1, 20));
        const qint64 id = createTemplate(QStringLiteral("Retainer"), QStringLiteral("2024-01-31"),
                                         QStringLiteral("monthly"), QStringLiteral("2024-05-15"));
        // A catch-up reaches back 90 days: passes along the way raise every run.
        setToday(QDate(2024, 3, 31));
        // 31 January, 29 February and 31 March are due. The oldest lies 60 days back, inside the
        // 90 day reach.
        QCOMPARE(m_server->server().runSchedule(), 3);
        setToday(QDate(2024, 6, 10));
        // 30 April is 41 days back and is raised. 31 May has passed too, but lies after the end
        // date of 15 May.
        QCOMPARE(m_server->server().runSchedule(), 1);

        QStringList dates;
        // The list comes newest first; prepending turns it into date order.
        for (const QJsonValue& v : invoices())
            dates.prepend(v.toObject().value(QStringLiteral("date")).toString());
        QCOMPARE(dates, (QStringList{"2024-01-31", "2024-02-29", "2024-03-31", "2024-04-30"}));
        // After 30 April comes 31 May, not 30 May: the day is taken from the first date, not from
        // the previous run. The date moves past the end and stays there, and the next pass must
        // still raise nothing although it is already in the past.
        QCOMPARE(templateRow(id).value(QStringLiteral("next_date")).toString(),
                 QStringLiteral("2024-05-31"));
        QCOMPARE(m_server->server().runSchedule(), 0);
    }

    // Each third date shows a step that counting from the previous run could get wrong. Quarterly
    // runs 30 November, 29 February, 30 May; yearly runs 29 February 2020, then 28 February in
    // 2021 and 2022. Weekly crosses a leap day: 26 February, 4 March, 11 March.
    void frequenciesStepFromTheFirstDate_data() {
        QTest::addColumn<QString>("frequency");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("third");  // the date of the third run
        QTest::newRow("weekly") << "weekly"
                                << "2024-02-26"
                                << "2024-03-11";
        QTest::newRow("quarterly") << "quarterly"
                                   << "2023-11-30"
                                   << "2024-05-30";
        QTest::newRow("yearly from 29 February") << "yearly"
                                                 << "2020-02-29"
                                                 << "2022-02-28";
    }
    void frequenciesStepFromTheFirstDate() {
        QFETCH(QString, frequency);
        QFETCH(QString, first);
        QFETCH(QString, third);
        const QDate thirdDate = QDate::fromString(third, Qt::ISODate);
        // The day before the first run, so the create raises nothing and the count starts with the
        // passes.
        setToday(QDate::fromString(first, Qt::ISODate).addDays(-1));
        createTemplate(QStringLiteral("T"), first, frequency);
        // A pass every 60 days, within the catch-up's 90, raises every run.
        int raised = 0;
        // The yearly case spans 730 days, so a single pass at the end would leave the earlier runs
        // out of reach. The weekly case takes one turn here, raising one invoice, and the pass on
        // the third date raises the other two.
        for (QDate d = QDate::fromString(first, Qt::ISODate); d < thirdDate; d = d.addDays(60)) {
            setToday(d);
            raised += m_server->server().runSchedule();
        }
        setToday(thirdDate);
        raised += m_server->server().runSchedule();
        QCOMPARE(raised, 3);
        // The first row is the latest invoice, which must be the third run.
        QCOMPARE(invoices().first().toObject().value(QStringLiteral("date")).toString(), third);
    }

    // The first date lies at most a year back, and a catch-up raises only
    // the runs of the last 90 days; the dates before are left out and shown
    // on the template.
    void firstDateAtMostAYearBack_data() {
        QTest::addColumn<int>("daysBack");
        QTest::addColumn<int>("status");
        QTest::newRow("a year back") << 366 << 200;  // 2024 is a leap year
        QTest::newRow("a day more") << 367 << 422;
        QTest::newRow("1990") << 12500 << 422;
    }
    void firstDateAtMostAYearBack() {
        QFETCH(int, daysBack);
        QFETCH(int, status);
        // A fixed today makes the oldest allowed date 2023-12-31, the one quoted in the message:
        // 366 days back reaches it and 367 goes one day beyond.
        setToday(QDate(2024, 12, 31));
        const HttpResult r = m_server->post(
            kCreate,
            templateBody(m_shop, QStringLiteral("Old"), isoDay(today().addDays(-daysBack))),
            m_shop.token);
        QCOMPARE(r.status, status);
        if (status == 422)
            QCOMPARE(r.json.value(QStringLiteral("message")).toString(),
                     QStringLiteral("The first invoice date can be at most a year in the past "
                                    "(from 2023-12-31)."));
    }

    void catchUpRaisesOnlyTheLast90Days() {
        setToday(QDate(2024, 1, 1));
        const qint64 id = createTemplate(QStringLiteral("Weekly"), QStringLiteral("2024-01-01"),
                                         QStringLiteral("weekly"));
        QCOMPARE(invoices().size(), 1);  // due at once
        // The server was off for the rest of the year.
        setToday(QDate(2024, 12, 31));
        // Ninety days before 31 December is 2 October. From Monday 7 October to 30 December is 84
        // days, or 12 weekly steps, which makes 13 runs.
        const int raised = m_server->server().runSchedule();
        // Mondays from 7 October (the first within 90 days of 31 December) to 30 December.
        QCOMPARE(raised, 13);
        const QJsonObject row = templateRow(id);
        // The Mondays left out run from 8 January to 30 September: 266 days, or 38 steps, so 39
        // dates. 1 January is not among them, as the create raised it.
        QCOMPARE(row.value(QStringLiteral("skipped_runs")).toInt(), 39);
        QCOMPARE(row.value(QStringLiteral("skipped_from")).toString(),
                 QStringLiteral("2024-01-08"));
        QCOMPARE(row.value(QStringLiteral("skipped_to")).toString(), QStringLiteral("2024-09-30"));
        QCOMPARE(row.value(QStringLiteral("next_date")).toString(), QStringLiteral("2025-01-06"));
        // One invoice from the create and 13 from the catch-up; the skipped dates leave none.
        QCOMPARE(invoices().size(), 14);
        QCOMPARE(m_server->server().runSchedule(), 0);
    }

    // Paused, nothing runs; resumed, the dates it was paused over are skipped.
    void pausedTemplateSkipsItsDates() {
        setToday(QDate(2024, 3, 1));
        // The first date is four days ahead, so the template is paused before anything falls due.
        const qint64 id = createTemplate(QStringLiteral("Hosting"), QStringLiteral("2024-03-05"),
                                         QStringLiteral("weekly"));
        QCOMPARE(post(QStringLiteral("toggle"), id).status, 200);
        QCOMPARE(templateRow(id).value(QStringLiteral("is_active")).toInt(), 0);
        setToday(QDate(2024, 3, 20));
        QCOMPARE(m_server->server().runSchedule(), 0);

        QCOMPARE(post(QStringLiteral("toggle"), id).status, 200);
        const QJsonObject row = templateRow(id);
        QCOMPARE(row.value(QStringLiteral("is_active")).toInt(), 1);
        // 5, 12 and 19 March passed during the pause. Resuming moves on to the first weekly date
        // still ahead, so the next pass has nothing to catch up on.
        QCOMPARE(row.value(QStringLiteral("next_date")).toString(), QStringLiteral("2024-03-26"));
        QCOMPARE(invoices().size(), 0);
    }

    // A first date of today raises its invoice with the create itself.
    void templateDueTodayRaisesAtOnce() {
        // No runSchedule call comes before the count, so the invoice must come from the create
        // request; the pass afterwards must not raise it twice.
        createTemplate(QStringLiteral("Today"), isoDay(today()));
        QCOMPARE(invoices().size(), 1);
        QCOMPARE(m_server->server().runSchedule(), 0);
    }

    // The template is due in ten days and paused as well, so the schedule has no part in either
    // invoice.
    void generateNowRaisesAnInvoiceOutsideTheSchedule() {
        const QString next = isoDay(today().addDays(10));
        const qint64 id = createTemplate(QStringLiteral("Support"), next);
        QCOMPARE(post(QStringLiteral("toggle"), id).status, 200);  // paused still generates

        const HttpResult r = post(QStringLiteral("generate_now"), id);
        QCOMPARE(r.status, 200);
        const QJsonObject invoice = r.json.value(QStringLiteral("invoice")).toObject();
        QCOMPARE(invoice.value(QStringLiteral("invoice_number")).toString(),
                 QStringLiteral("INV-0001"));
        // Generated by hand, the invoice is dated today and not with the template's next date.
        QCOMPARE(invoice.value(QStringLiteral("date")).toString(), isoDay(today()));
        QCOMPARE(invoices().size(), 1);
        const QJsonObject row = templateRow(id);
        // The planned run still stands: generating now does not use up the next date, though
        // last_generated does record today.
        QCOMPARE(row.value(QStringLiteral("next_date")).toString(), next);
        QCOMPARE(row.value(QStringLiteral("last_generated")).toString(), isoDay(today()));

        // A second request on the same day raises another invoice under the next number; it is not
        // taken for a repeat.
        const HttpResult second = post(QStringLiteral("generate_now"), id);
        QCOMPARE(second.json.value(QStringLiteral("invoice"))
                     .toObject()
                     .value(QStringLiteral("invoice_number"))
                     .toString(),
                 QStringLiteral("INV-0002"));
    }

    // Another business gets 404, the same answer as for an id that does not exist, so the reply
    // does not tell that the template is there.
    void actionsStayInTheirBusiness() {
        const qint64 id = createTemplate(QStringLiteral("Mine"), isoDay(today().addDays(5)));
        const Shop other = newShop(QStringLiteral("intruder"));
        for (const QString& action :
             {QStringLiteral("toggle"), QStringLiteral("generate_now"), QStringLiteral("delete")}) {
            const HttpResult r = m_server->post(QStringLiteral("/recurring.php?action=") + action,
                                                {{QStringLiteral("id"), id}}, other.token);
            QCOMPARE(r.status, 404);
        }
        // An unlisted template would read as 0 here, so the 1 shows both that it was not deleted
        // and that it was not paused.
        QCOMPARE(templateRow(id).value(QStringLiteral("is_active")).toInt(), 1);
        QCOMPARE(invoices().size(), 0);
    }

    void deleteKeepsTheRaisedInvoices() {
        // Due today, so the create raises the invoice that has to outlive its template.
        const qint64 id = createTemplate(QStringLiteral("Gone"), isoDay(today()));
        QCOMPARE(invoices().size(), 1);
        const HttpResult r = post(QStringLiteral("delete"), id);
        QCOMPARE(r.status, 200);
        QCOMPARE(m_server->get(kList, m_shop.token).json.value(QStringLiteral("total")).toInteger(),
                 0);
        QCOMPARE(invoices().size(), 1);
        // The template is gone after the first delete, so the same id is now unknown.
        QCOMPARE(post(QStringLiteral("delete"), id).status, 404);
    }

    // A date the invoice code refuses is kept with its reason; the schedule
    // goes on to the next date.
    void refusedRunRecordsWhyAndMovesOn() {
        setToday(QDate(2024, 1, 1));
        const qint64 id = createTemplate(QStringLiteral("Broken"), QStringLiteral("2024-01-10"));
        // Removing the product directly in the database leaves the template in place but makes the
        // invoice for 10 January one that is refused.
        withDb([&](SqliteDb& db) {
            db.execute(QStringLiteral("DELETE FROM products WHERE id = ?"), {m_shop.productId});
        });
        setToday(QDate(2024, 1, 15));
        // The returned count covers raised invoices only; a date that was tried and refused does
        // not add to it.
        QCOMPARE(m_server->server().runSchedule(), 0);
        const QJsonObject row = templateRow(id);
        // The refused date is not tried again: the schedule stands at the next month, while the
        // error fields keep the reason and the date it belongs to.
        QCOMPARE(row.value(QStringLiteral("next_date")).toString(), QStringLiteral("2024-02-10"));
        QVERIFY(!row.value(QStringLiteral("last_error")).toString().isEmpty());
        QCOMPARE(row.value(QStringLiteral("last_error_date")).toString(),
                 QStringLiteral("2024-01-10"));
        QVERIFY(!row.contains(QStringLiteral("last_generated")));
        QCOMPARE(invoices().size(), 0);
    }

    // With the timer on, a date that comes due while the server runs is raised
    // without any request.
    void timerRaisesDueInvoices() {
        // Replaces the server from init with one whose timer is on. The shop belonged to the old
        // server, so the clock has to be held and a shop made again before the template is
        // created.
        m_server = std::make_unique<TestServer>(
            [](srv::ServerConfig& c) { c.scheduleIntervalSeconds = 1; });
        m_server->holdClock();
        m_shop = newShop(QStringLiteral("timer"));
        // Due tomorrow, so the create leaves it alone; moving the clock one day then makes it due
        // while the server is running.
        createTemplate(QStringLiteral("Tick"), isoDay(today().addDays(1)));
        m_server->advanceClock(86400);
        // Asks for the invoices again and again until one is there, for up to 60 seconds. Listing
        // them only reads; the timer has to do the raising.
        QTRY_COMPARE_WITH_TIMEOUT(invoices().size(), 1, 60000);
    }

private:
    // The day by the server's clock, not the machine's, since tests move the former. It is the
    // local day, to match setToday.
    QDate today() const {
        return QDateTime::fromSecsSinceEpoch(m_server->server().config().now())
            .toLocalTime()
            .date();
    }

    // Moves the server's (held) clock to noon of `day`, local time.
    void setToday(const QDate& day) {
        // Noon keeps well away from midnight, so a shift of an hour for summer time cannot change
        // the day. A day before the current one gives a negative step, which moves the clock back.
        const qint64 target = QDateTime(day, QTime(12, 0)).toSecsSinceEpoch();
        m_server->advanceClock(target - m_server->server().config().now());
    }

    // Registers a user with a business, then adds a tracked product and a customer. Registering
    // comes first because the product needs the business's id and the customer request needs the
    // token.
    Shop newShop(const QString& tag) {
        Shop shop;
        const QString business = tag + QStringLiteral(" Business");
        // The tag goes into the user's name, the address and the business name, so two shops on
        // one server need different tags.
        shop.token = m_server->registerAndLogin(tag, tag + QStringLiteral("@example.in"),
                                                QStringLiteral("secret1"), business);
        withDb([&](SqliteDb& db) {
            // The id is looked up by name, and the newest row wins if a name occurs twice.
            shop.businessId = db.scalar(QStringLiteral("SELECT id FROM businesses WHERE name = ? "
                                                       "ORDER BY id DESC LIMIT 1"),
                                        {business})
                                  .toLongLong();
            // Stock is stored as a whole number scaled by Money::kScale, so 10 pieces go in as 10
            // × kScale. track_stock is 1 so that sales bring it down, as the restart test checks.
            db.execute(QStringLiteral("INSERT INTO products (business_id, name, hsn_code, unit, "
                                      "purchase_price_paise, stock_micro, track_stock) "
                                      "VALUES (?, 'Router', '8517', 'Pcs', 5000, ?, 1)"),
                       {shop.businessId, qint64(10) * Money::kScale});
            // Must follow the insert on the same connection, before another insert replaces the
            // value.
            shop.productId = db.lastInsertRowId();
        });
        const HttpResult added =
            m_server->post(QStringLiteral("/parties.php?action=add"),
                           {{QStringLiteral("type"), QStringLiteral("customer")},
                            {QStringLiteral("name"), QStringLiteral("Asha Traders")},
                            {QStringLiteral("phone"), QStringLiteral("9876543210")}},
                           shop.token);
        shop.customerId =
            added.json.value(QStringLiteral("customer")).toObject().value("id").toInteger();
        return shop;
    }

    // Works for m_shop and returns the new id. A refusal is not a failure here: it logs the reply
    // and returns 0. With a first date of today or earlier, the request also raises invoices.
    qint64 createTemplate(const QString& title, const QString& nextDate,
                          const QString& frequency = QStringLiteral("monthly"),
                          const QString& endDate = QString()) {
        const HttpResult r = m_server->post(
            kCreate, templateBody(m_shop, title, nextDate, frequency, endDate), m_shop.token);
        if (r.status != 200)
            qWarning() << r.body;
        return r.json.value(QStringLiteral("template"))
            .toObject()
            .value(QStringLiteral("id"))
            .toInteger();
    }

    // For the actions that take nothing but an id; always sent as m_shop's user, so a test acting
    // as another business posts directly.
    HttpResult post(const QString& action, qint64 id) {
        return m_server->post(QStringLiteral("/recurring.php?action=") + action,
                              {{QStringLiteral("id"), id}}, m_shop.token);
    }

    // Looks the template up in the list as a user would see it. If it is not there the empty
    // object reads as 0 and empty strings, so a check against such a value does not show that the
    // row exists.
    QJsonObject templateRow(qint64 id) {
        for (const QJsonValue& v : rows(m_server->get(kList, m_shop.token)))
            if (v.toObject().value(QStringLiteral("id")).toInteger() == id)
                return v.toObject();
        return {};
    }

    QJsonArray invoices() { return rows(m_server->get(kInvoices, m_shop.token)); }

    // Undoes the scaling used when newShop stored the stock: 8 × kScale comes back as 8.0.
    double stock(qint64 product) {
        double value = -1;
        withDb([&](SqliteDb& db) {
            value = Money::fromUnits(
                        db.scalar(QStringLiteral("SELECT stock_micro FROM products WHERE id = ?"),
                                  {product})
                            .toLongLong())
                        .toDouble();
        });
        return value;
    }

    // Returns -1 if the customer is not listed, which keeps a missing customer apart from one who
    // owes nothing.
    double balance() {
        const HttpResult r =
            m_server->get(QStringLiteral("/parties.php?type=customer"), m_shop.token);
        for (const QJsonValue& row : rows(r))
            if (row.toObject().value(QStringLiteral("id")).toInteger() == m_shop.customerId)
                return row.toObject().value(QStringLiteral("balance")).toDouble();
        return -1;
    }

    // Opens a connection of its own to the server's database file for this one call. The function
    // runs before withDb returns, so callers can capture locals by reference and read the results
    // straight after.
    template <typename Fn>
    void withDb(Fn fn) {
        SqliteDb db;
        db.open(m_server->dbPath());
        fn(db);
    }

    // Set by init and emptied by cleanup; timerRaisesDueInvoices swaps in another. The helpers use
    // whichever server is current, so it must be set before they are called.
    std::unique_ptr<TestServer> m_server;
    // Its token and ids hold only for the server it was made on, so a new server needs a new shop.
    Shop m_shop;
};

QTEST_GUILESS_MAIN(RecurringServerTest)

}  // namespace test_recurring

#include "test_recurring.moc"
