// The cheque register through real HTTP: the two registers with their
// totals and due-today counts, the field checks of a new cheque, the one
// way a status moves (pending to cleared or bounced), deleting, and the
// books left as they were.

#include "support/test_server.h"

#include <QJsonArray>
#include <QtTest>

using test::HttpResult;
using test::TestServer;

namespace test_cheques {

// Exercises the cheque pages through one test server that all slots share, so what a slot stores
// stays there for the slots after it. Each slot therefore signs up shops under tags of its own and
// counts rows only within those shops. The helpers build a body or a URL and hand back the raw
// HttpResult; the slots do the checking.
class ChequesTest : public QObject {
    Q_OBJECT

    TestServer m_server;

    // The tag serves as user name, as the local part of the email and as the start of the business
    // name. A test that counts rows needs a tag no other slot uses, or it would not start from
    // empty registers.
    QString newShop(const QString& tag, const QString& role = QStringLiteral("owner")) {
        return m_server.registerAndLogin(tag, tag + QStringLiteral("@example.in"),
                                         QStringLiteral("secret1"), tag + QStringLiteral(" Co"),
                                         role);
    }
    // The action is joined to the query string as it is, so a caller can carry further parameters
    // in it, as in "update_status&id=7".
    HttpResult post(const QString& action, const QJsonObject& body, const QString& token) {
        return m_server.post(QStringLiteral("/cheques.php?action=") + action, body, token);
    }
    // Reads page 1 only, at most 50 rows. The extra text must start with "&" and be
    // percent-encoded already. It is joined after arg() has run, since an encoded sign such as %25
    // would otherwise be taken for a place marker.
    HttpResult list(const QString& token, const QString& type, const QString& extra = {}) {
        return m_server.get(
            QStringLiteral("/cheques.php?action=list&type=%1&page=1&limit=50").arg(type) + extra,
            token);
    }
    // The amount is a QJsonValue so that a test can send a number, a text such as "250.50", or
    // null through the same helper.
    static QJsonObject cheque(const QString& type, const QJsonValue& amount, const QString& date,
                              const QString& party = QStringLiteral("Sharma Traders"),
                              const QString& number = QStringLiteral("000123")) {
        return {{"type", type},        {"party_name", party}, {"party_type", "customer"},
                {"amount", amount},    {"cheque_no", number}, {"bank_name", "SBI"},
                {"branch", "Andheri"}, {"cheque_date", date}, {"notes", "Against INV-0001"}};
    }
    // Today on the server's clock: the date a cheque sent without one gets.
    QString serverToday(const QString& token) {
        // The server's date is learnt by adding a cheque with an empty date and reading back the
        // one it was given.
        const HttpResult r = post("add", cheque("issued", 1, QString()), token);
        const qint64 id = r.json.value("id").toInteger();
        QString today;
        for (const QJsonValue& v : list(token, "issued").json.value("data").toArray())
            if (v.toObject().value("id").toInteger() == id)
                today = v.toObject().value("cheque_date").toString();
        // The probe has to go again: registersTotalsAndStatus() later expects the issued register
        // to hold no rows and a total of 0.
        post("delete", {{"id", id}}, token);
        return today;
    }

private slots:
    void registersTotalsAndStatus() {
        // Comes before the first date is asked for, because that one date is then used as cheque
        // date, clearance date and day book date. If the server's day changed in between,
        // due_today would no longer be 1.
        m_server.holdClock();
        const QString token = newShop(QStringLiteral("cheques"));
        const QString today = serverToday(token);
        QVERIFY(QDate::fromString(today, Qt::ISODate).isValid());
        // Both snapshots are taken after the probe cheque is deleted and before the real one is
        // added, so that a later difference can only come from the cheques of this test.
        const HttpResult dayBefore =
            m_server.get(QStringLiteral("/accounting.php?action=day_book&date=") + today, token);
        const HttpResult dashBefore =
            m_server.get(QStringLiteral("/dashboard.php?action=summary"), token);

        HttpResult r = post("add", cheque("received", 1500, today), token);
        QCOMPARE(r.status, 200);
        const qint64 id = r.json.value("id").toInteger();
        QVERIFY(id > 0);

        r = list(token, "received");
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value("total_amount").toDouble(), 1500.0);
        QCOMPARE(r.json.value("due_today").toInteger(), 1);
        const QJsonObject row = r.json.value("data").toArray().first().toObject();
        QCOMPARE(row.value("status").toString(), QStringLiteral("pending"));
        QCOMPARE(row.value("party_name").toString(), QStringLiteral("Sharma Traders"));
        QCOMPARE(row.value("cheque_no").toString(), QStringLiteral("000123"));
        QCOMPARE(row.value("bank_name").toString(), QStringLiteral("SBI"));
        QCOMPARE(row.value("cheque_date").toString(), today);
        QVERIFY(row.value("clearance_date").isNull());
        QCOMPARE(row.value("notes").toString(), QStringLiteral("Against INV-0001"));
        // The issued register must not see the received cheque: rows, total and due count are kept
        // per type.
        r = list(token, "issued");
        QCOMPARE(r.json.value("data").toArray().size(), 0);
        QCOMPARE(r.json.value("total_amount").toDouble(), 0.0);
        QCOMPARE(r.json.value("due_today").toInteger(), 0);

        // A clearance needs its date; then only a pending cheque moves.
        const QString path = QStringLiteral("update_status&id=%1").arg(id);
        // All the refused updates come before the good one and must leave the cheque pending, or
        // the clearance further down would get 409 instead of 200. A missing date, an unknown
        // status and a month 13 are 422.
        QCOMPARE(post(path, {{"status", "cleared"}}, token).status, 422);
        QCOMPARE(post(path, {{"status", "cancelled"}}, token).status, 422);
        QCOMPARE(
            post(path, {{"status", "cleared"}, {"clearance_date", "2025-13-01"}}, token).status,
            422);
        // An id that is not a number is a malformed request, 400, unlike the 422 for a bad field
        // in the body.
        QCOMPARE(
            post(QStringLiteral("update_status&id=abc"), {{"status", "bounced"}}, token).status,
            400);
        r = post(path, {{"status", "cleared"}, {"clearance_date", today}}, token);
        QCOMPARE(r.status, 200);
        r = list(token, "received");
        // A cleared cheque dated today is no longer due, so the count falls from 1 to 0, but its
        // 1500 stays in the register's total.
        QCOMPARE(r.json.value("due_today").toInteger(), 0);
        QCOMPARE(r.json.value("total_amount").toDouble(), 1500.0);
        const QJsonObject cleared = r.json.value("data").toArray().first().toObject();
        QCOMPARE(cleared.value("status").toString(), QStringLiteral("cleared"));
        QCOMPARE(cleared.value("clearance_date").toString(), today);
        // Repeating the very same clearance is a conflict too, not a silent success, and the reply
        // must carry a message for the user.
        r = post(path, {{"status", "cleared"}, {"clearance_date", today}}, token);
        QCOMPARE(r.status, 409);
        QVERIFY(!r.json.value("message").toString().isEmpty());
        QCOMPARE(post(path, {{"status", "bounced"}}, token).status, 409);

        // The status filter narrows the rows and the total alike.
        QCOMPARE(post("add", cheque("received", "250.50", "2025-01-10"), token).status, 200);
        // The register now holds 1500 cleared and 250.5 pending, the latter sent as the text
        // "250.50". The filtered totals are thus 250.5, 1500 and 0, and the unfiltered one 1750.5.
        r = list(token, "received", "&status=pending");
        QCOMPARE(r.json.value("data").toArray().size(), 1);
        QCOMPARE(r.json.value("total_amount").toDouble(), 250.5);
        r = list(token, "received", "&status=cleared");
        QCOMPARE(r.json.value("total_amount").toDouble(), 1500.0);
        r = list(token, "received", "&status=bounced");
        QCOMPARE(r.json.value("data").toArray().size(), 0);
        QCOMPARE(r.json.value("total_amount").toDouble(), 0.0);
        r = list(token, "received");
        QCOMPARE(r.json.value("total_amount").toDouble(), 1750.5);
        // Newest cheque date first.
        QCOMPARE(r.json.value("data").toArray().first().toObject().value("id").toInteger(), id);

        // A cheque moves no money: the day book and the dashboard's cash and
        // bank figures are what they were.
        const HttpResult dayAfter =
            m_server.get(QStringLiteral("/accounting.php?action=day_book&date=") + today, token);
        // The whole day book is compared, not just its sums, so a single added entry would fail
        // here. By now one cheque has been cleared and another is still pending.
        QCOMPARE(dayAfter.json.value("data"), dayBefore.json.value("data"));
        const HttpResult dashAfter =
            m_server.get(QStringLiteral("/dashboard.php?action=summary"), token);
        for (const char* key : {"cash_balance", "bank_balance"})
            QCOMPARE(dashAfter.json.value("data").toObject().value(key),
                     dashBefore.json.value("data").toObject().value(key));

        // Delete: gone, and the totals follow.
        QCOMPARE(post("delete", {{"id", id}}, token).status, 200);
        // A cleared cheque can be deleted as well: 1750.5 less its 1500 leaves the 250.5 of the
        // pending one.
        r = list(token, "received");
        QCOMPARE(r.json.value("data").toArray().size(), 1);
        QCOMPARE(r.json.value("total_amount").toDouble(), 250.5);
        // Once deleted, the id is unknown to both actions. The status change that gave 409 while
        // the cheque existed now gives 404.
        QCOMPARE(post("delete", {{"id", id}}, token).status, 404);
        QCOMPARE(post(path, {{"status", "bounced"}}, token).status, 404);
    }

    void newChequeChecks() {
        const QString token = newShop(QStringLiteral("chequeform"));
        const QString date = QStringLiteral("2025-03-05");
        struct Case {
            const char* name;
            QJsonObject body;
        };
        // Two blanks count as no party name, so the server must trim before it checks.
        QJsonObject noParty = cheque("received", 100, date, QStringLiteral("  "));
        QJsonObject noNumber =
            cheque("received", 100, date, QStringLiteral("A"), QStringLiteral(""));
        // Each body is a valid cheque with one field spoilt, so a 422 can be put down to that
        // field. The amount 0.001 is positive but only a tenth of a paisa, and the last date is a
        // real day not written as year-month-day.
        const QList<Case> refused = {
            {"zero", cheque("received", 0, date)},
            {"negative", cheque("received", -5, date)},
            {"not a number", cheque("received", "abc", date)},
            {"below a paisa", cheque("received", 0.001, date)},
            {"no amount", cheque("received", QJsonValue(), date)},
            {"bad type", cheque("deposited", 100, date)},
            {"no party", noParty},
            {"no number", noNumber},
            {"bad date", cheque("received", 100, QStringLiteral("5/3/2025"))},
        };
        // The case name is the failure text, since the loop would otherwise not tell which body
        // was accepted.
        for (const Case& c : refused) QVERIFY2(post("add", c.body, token).status == 422, c.name);

        // A party id must be one of this business's parties.
        const HttpResult party =
            m_server.post(QStringLiteral("/parties.php?action=add"),
                          {{"type", "customer"}, {"name", "Gupta Stores"}}, token);
        const qint64 partyId = party.json.value("party").toObject().value("id").toInteger();
        QVERIFY(partyId > 0);
        // One body is sent three times: by the party's owner, by another business, and with a
        // party id that is no number.
        QJsonObject linked = cheque("received", 100, date, QStringLiteral("Gupta Stores"));
        linked.insert("party_id", partyId);
        QCOMPARE(post("add", linked, token).status, 200);
        const QString other = newShop(QStringLiteral("chequeother"));
        // The id exists, but in the other shop, so the answer is 404. The empty list below shows
        // that the cheque was not saved without its link either.
        QCOMPARE(post("add", linked, other).status, 404);
        linked.insert("party_id", "x");
        QCOMPARE(post("add", linked, token).status, 422);
        QCOMPARE(list(other, "received").json.value("data").toArray().size(), 0);

        // The search reads party names and cheque numbers, wildcards as typed.
        QCOMPARE(post("add",
                      cheque("received", 40, date, QStringLiteral("Ravi 100% Pure"),
                             QStringLiteral("778899")),
                      token)
                     .status,
                 200);
        // Returns the row count with the total, so each search also checks that the total covers
        // just the matches. The term is encoded first, so "100%" travels as "100%25".
        const auto searched = [&](const QString& q) {
            const HttpResult r =
                list(token, "received", QStringLiteral("&query=") + QUrl::toPercentEncoding(q));
            return std::pair(r.json.value("data").toArray().size(),
                             r.json.value("total_amount").toDouble());
        };
        // The shop holds 100 from Gupta Stores and 40 from Ravi. The first search ignores case and
        // the second matches inside the number 778899. Were "%" a wildcard, it would find both
        // cheques, 2 rows and 140, instead of Ravi's alone.
        QCOMPARE(searched(QStringLiteral("gupta")), std::pair(qsizetype(1), 100.0));
        QCOMPARE(searched(QStringLiteral("8899")), std::pair(qsizetype(1), 40.0));
        QCOMPARE(searched(QStringLiteral("100%")), std::pair(qsizetype(1), 40.0));
        QCOMPARE(searched(QStringLiteral("%")), std::pair(qsizetype(1), 40.0));
        QCOMPARE(searched(QStringLiteral("nobody")), std::pair(qsizetype(0), 0.0));
        // An unknown register is refused rather than shown as an empty one.
        QCOMPARE(list(token, "cash").status, 422);

        // Another business cannot change or delete the cheque.
        const qint64 id = list(token, "received")
                              .json.value("data")
                              .toArray()
                              .first()
                              .toObject()
                              .value("id")
                              .toInteger();
        // A cheque of another business gets the same 404 as one that does not exist, for the
        // status change and the deletion alike.
        QCOMPARE(post(QStringLiteral("update_status&id=%1").arg(id), {{"status", "bounced"}}, other)
                     .status,
                 404);
        QCOMPARE(post("delete", {{"id", id}}, other).status, 404);
    }

    // Vendor 0 is dated 2025-01-01 and Vendor 54, 54 days later, 2025-02-24. Newest first, page 1
    // runs from Vendor 54 to Vendor 5 and page 2 holds the last five.
    void pagesOfFifty() {
        const QString token = newShop(QStringLiteral("chequepages"));
        for (int i = 0; i < 55; ++i)
            QCOMPARE(post("add",
                          cheque("issued", 10, QDate(2025, 1, 1).addDays(i).toString(Qt::ISODate),
                                 QStringLiteral("Vendor %1").arg(i)),
                          token)
                         .status,
                     200);
        HttpResult r = list(token, "issued");
        QJsonArray rows = r.json.value("data").toArray();
        QCOMPARE(rows.size(), 50);
        QCOMPARE(rows.first().toObject().value("party_name").toString(),
                 QStringLiteral("Vendor 54"));
        // The total is for the whole register, 55 cheques of 10, not for the 50 rows on the page,
        // which would give 500.
        QCOMPARE(r.json.value("total_amount").toDouble(), 550.0);
        r = m_server.get(QStringLiteral("/cheques.php?action=list&type=issued&page=2&limit=50"),
                         token);
        rows = r.json.value("data").toArray();
        QCOMPARE(rows.size(), 5);
        QCOMPARE(rows.last().toObject().value("party_name").toString(), QStringLiteral("Vendor 0"));
    }

    // The role decides, not the business: each user signs in to a shop of their own. Staff are
    // refused both reading and adding, while an accountant may do both.
    void staffMayNotReachCheques() {
        const QString staff = newShop(QStringLiteral("chequestaff"), QStringLiteral("staff"));
        QCOMPARE(list(staff, "received").status, 403);
        QCOMPARE(post("add", cheque("received", 10, "2025-03-05"), staff).status, 403);
        const QString accountant =
            newShop(QStringLiteral("chequeacct"), QStringLiteral("accountant"));
        QCOMPARE(list(accountant, "received").status, 200);
        QCOMPARE(post("add", cheque("received", 10, "2025-03-05"), accountant).status, 200);
    }
};

QTEST_GUILESS_MAIN(ChequesTest)
}  // namespace test_cheques

#include "test_cheques.moc"
