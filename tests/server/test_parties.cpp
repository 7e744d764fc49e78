// /parties.php through real HTTP: adding, updating, deleting, listing,
// paging, search, balances kept by documents, roles, business scope and
// replayed writes.

#include "core/database/sqlite_db.h"
#include "support/test_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using test::HttpResult;
using test::TestServer;

namespace test_parties {

namespace {
// The later tests add their parties through this address as well, so a change here reaches nearly
// the whole class.
const QString kAdd = QStringLiteral("/parties.php?action=add");

// The extra fields come in by value and are completed in place. Type and name are inserted last,
// so they replace entries with the same keys in the extra fields.
QJsonObject party(const QString& type, const QString& name, QJsonObject more = {}) {
    more.insert(QStringLiteral("type"), type);
    more.insert(QStringLiteral("name"), name);
    return more;
}

// Keeps the order of the answer, which lets callers check sorting as well as content. A reply
// without a data array gives an empty list, so an empty result alone does not show that the
// request succeeded.
QStringList names(const HttpResult& r) {
    QStringList out;
    for (const auto& row : r.json.value(QStringLiteral("data")).toArray())
        out << row.toObject().value(QStringLiteral("name")).toString();
    return out;
}
}  // namespace

// Exercises the party actions over HTTP against one server shared by the tests. Tests that count
// rows or read the first row register a business of their own through freshBusiness, while those
// that only compare before and after share the owner made at the start. Where HTTP would be slow,
// or cannot produce the state needed, a test opens the server's database file and writes rows
// directly. Results are then read back through the list, mostly with names, total and balanceOf.
class PartiesTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the tests. This owner's business gathers customers from several tests and
    // table rows, so its counts are only meaningful as a difference.
    void initTestCase() {
        m_owner =
            m_server.registerAndLogin(QStringLiteral("Owner"), QStringLiteral("owner@example.in"),
                                      QStringLiteral("secret1"), QStringLiteral("Shop A"));
    }

    void addedCustomerReadsBackTyped() {
        const QString token = freshBusiness(QStringLiteral("typed"));
        // The body mixes forms on purpose: a padded name, a lower-case GSTIN, a balance as text, a
        // credit limit as a number and an empty company_id, which must not be taken for another
        // business.
        const HttpResult add = m_server.post(
            kAdd,
            party(QStringLiteral("customer"), QStringLiteral("  Mehta Stores "),
                  {{QStringLiteral("phone"), 9876543210.0},  // a number under a text key
                   {QStringLiteral("email"), QStringLiteral("m@x.in")},
                   {QStringLiteral("gstin"), QStringLiteral("27aapfu0939f1zv")},
                   {QStringLiteral("pincode"), QStringLiteral("411001")},
                   {QStringLiteral("opening_balance"), QStringLiteral("1500")},
                   {QStringLiteral("balance_type"), QStringLiteral("to_receive")},
                   {QStringLiteral("credit_limit"), 25000},
                   {QStringLiteral("price_level"), QStringLiteral("wholesale")},
                   {QStringLiteral("company_id"), QString()}}),
            token);
        QCOMPARE(add.status, 200);
        const QJsonObject saved = add.json.value(QStringLiteral("customer")).toObject();
        // The answer carries the same party twice, under its type and under the neutral key party,
        // and the two must not drift apart.
        QCOMPARE(add.json.value(QStringLiteral("party")).toObject(), saved);

        const HttpResult list = m_server.get(QStringLiteral("/parties.php?type=customer"), token);
        QCOMPARE(list.status, 200);
        const QJsonArray data = list.json.value(QStringLiteral("data")).toArray();
        QCOMPARE(data.size(), 1);
        const QJsonObject row = data.first().toObject();
        // The list row must equal the answer to the add in full. The field checks that follow
        // therefore hold for both.
        QCOMPARE(row, saved);
        // The id must be a JSON number, not digits in a string.
        QVERIFY(row.value(QStringLiteral("id")).isDouble());
        QCOMPARE(row.value(QStringLiteral("name")).toString(), QStringLiteral("Mehta Stores"));
        // Comparing QJsonValue objects checks the type along with the value. The phone went in as
        // the number 9876543210 and must come back as text; toString() on a number would give an
        // empty string.
        QCOMPARE(row.value(QStringLiteral("phone")), QJsonValue(QStringLiteral("9876543210")));
        QCOMPARE(row.value(QStringLiteral("pincode")), QJsonValue(QStringLiteral("411001")));
        // The GSTIN is stored in capitals. Its first two digits, 27, are the state code for
        // Maharashtra, which is where the state checked below comes from.
        QCOMPARE(row.value(QStringLiteral("gstin")).toString(), QStringLiteral("27AAPFU0939F1ZV"));
        // Fields left out of the add come back as empty strings, neither null nor missing.
        for (const char* key : {"address", "city"})
            QCOMPARE(row.value(QLatin1String(key)), QJsonValue(QString()));
        // Saved without a state, the party is in its GSTIN's.
        QCOMPARE(row.value(QStringLiteral("state")), QJsonValue(QStringLiteral("Maharashtra")));
        // Money goes the other way from the phone: the text 1500 comes back as a JSON number.
        QCOMPARE(row.value(QStringLiteral("balance")), QJsonValue(1500.0));
        QCOMPARE(row.value(QStringLiteral("credit_limit")), QJsonValue(25000.0));
        // The level was sent in lower case and is answered in capitals, the form the update test
        // sends back.
        QCOMPARE(row.value(QStringLiteral("price_level")).toString(), QStringLiteral("WHOLESALE"));

        // Vendors carry neither credit limit nor price level.
        QCOMPARE(
            m_server.post(kAdd, party(QStringLiteral("vendor"), QStringLiteral("Supplier")), token)
                .status,
            200);
        // This is the business's only vendor, so the first row must be it. The customer added
        // above would show up here if the type filter failed.
        const QJsonObject vendor =
            m_server.get(QStringLiteral("/parties.php?action=list&type=vendor"), token)
                .json.value(QStringLiteral("data"))
                .toArray()
                .first()
                .toObject();
        // The key itself must be missing; a null or zero limit would fail this check.
        QVERIFY(!vendor.contains(QStringLiteral("credit_limit")));
        QVERIFY(!vendor.contains(QStringLiteral("price_level")));
        // An add without an opening balance starts at the number 0.
        QCOMPARE(vendor.value(QStringLiteral("balance")), QJsonValue(0.0));
    }

    // A positive balance means the usual side for the type: a customer owes us, or we owe a
    // vendor. So to_receive is plus for a customer and minus for a vendor, and to_pay is the
    // reverse.
    void openingBalanceIsSignedByBalanceType_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QJsonValue>("amount");
        QTest::addColumn<QString>("balanceType");
        QTest::addColumn<double>("balance");
        QTest::newRow("customer owes us")
            << "customer" << QJsonValue("1500") << "to_receive" << 1500.0;
        QTest::newRow("we owe customer")
            << "customer" << QJsonValue("2500.5") << "to_pay" << -2500.5;
        QTest::newRow("we owe vendor") << "vendor" << QJsonValue("2500.50") << "to_pay" << 2500.5;
        QTest::newRow("vendor owes us")
            << "vendor" << QJsonValue(" 700 ") << "to_receive" << -700.0;
        // With a blank balance type the amount keeps its sign, so a vendor's 10 means that we owe
        // 10.
        QTest::newRow("no type: usual side") << "vendor" << QJsonValue("10") << "" << 10.0;
        QTest::newRow("blank amount") << "customer" << QJsonValue("") << "to_receive" << 0.0;
        // The double nearest to 100.005 lies slightly below it, yet 100.01 is expected. Rounding
        // the exact binary value to two places would give 100.00 and fail here.
        QTest::newRow("number, rounded to paise")
            << "customer" << QJsonValue(100.005) << "to_receive" << 100.01;
        // Rounding the half upwards would turn -2.675 into -2.67; away from zero it is -2.68. The
        // row also shows that an amount may carry its own minus sign.
        QTest::newRow("text, half away from zero")
            << "customer" << QJsonValue("-2.675") << "to_receive" << -2.68;
    }
    // The rows all add a party named Balance to the owner's business, so this test also relies on
    // repeated names being accepted. The balance is read from the answer, under the key named by
    // the type.
    void openingBalanceIsSignedByBalanceType() {
        QFETCH(QString, type);
        QFETCH(QJsonValue, amount);
        QFETCH(QString, balanceType);
        QFETCH(double, balance);
        const HttpResult r = m_server.post(kAdd,
                                           party(type, QStringLiteral("Balance"),
                                                 {{QStringLiteral("opening_balance"), amount},
                                                  {QStringLiteral("balance_type"), balanceType}}),
                                           m_owner);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value(type).toObject().value(QStringLiteral("balance")),
                 QJsonValue(balance));
    }

    // An empty message means that only the status and the success flag are checked for that row.
    void badInputIsRefusedAndStoresNothing_data() {
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        const QString c = QStringLiteral("customer");
        // The whole text must be a number. Reading as far as the digits go would store 12 here.
        QTest::newRow("amount not a number") << party(c, "Bad", {{"opening_balance", "12abc"}})
                                             << 422 << "Opening balance must be a number";
        // A grouping comma is refused instead of being dropped or taken as the end of the number,
        // so 1,500 becomes neither 1500 nor 1.
        QTest::newRow("amount with grouping") << party(c, "Bad", {{"opening_balance", "1,500"}})
                                              << 422 << "Opening balance must be a number";
        QTest::newRow("credit limit not a number") << party(c, "Bad", {{"credit_limit", "lots"}})
                                                   << 422 << "Credit limit must be a number";
        // Spaces alone count as no name, since the name is trimmed as in the first test.
        QTest::newRow("no name") << party(c, "   ") << 422 << "Name is required";
        QTest::newRow("no type") << QJsonObject{{"name", "Bad"}} << 422
                                 << "Type must be customer or vendor";
        QTest::newRow("other type")
            << party("other", "Bad") << 422 << "Type must be customer or vendor";
        QTest::newRow("unknown balance type")
            << party(c, "Bad", {{"opening_balance", "5"}, {"balance_type", "sideways"}}) << 422
            << "Balance type must be to_receive or to_pay";
        // The sign is checked on the amount as sent, before rounding to the paisa.
        QTest::newRow("credit limit below zero by less than a paisa")
            << party(c, "Bad", {{"credit_limit", "-0.001"}}) << 422
            << "Credit limit cannot be negative";
        // One character more than the 200 allowed, so the row catches a limit that is off by one.
        // The phone row does the same with 31 against 30.
        QTest::newRow("name too long") << party(c, QString(201, QLatin1Char('n'))) << 422
                                       << "Name is too long (max 200 characters).";
        QTest::newRow("phone too long")
            << party(c, "Bad", {{"phone", QString(31, QLatin1Char('9'))}}) << 422
            << "Phone is too long (max 30 characters).";
        // 10240 characters are far over the field's 500 but well within the 64 KB allowed for a
        // request. It is therefore the field check that answers, with 422 and not 413.
        QTest::newRow("address of 10 KB")
            << party(c, "Bad", {{"address", QString(10 * 1024, QLatin1Char('a'))}}) << 422
            << "Address is too long (max 500 characters).";
        // Far beyond what a party's form takes: refused before it is read.
        QTest::newRow("address of 1 MB")
            << party(c, "Bad", {{"address", QString(1024 * 1024, QLatin1Char('a'))}}) << 413
            << "The request is too large: this action takes at most 64 KB. Please send less at "
               "a time.";
        // A list where text is expected must be refused, not turned into an empty or joined name.
        QTest::newRow("name as a list")
            << QJsonObject{{"type", c}, {"name", QJsonArray{"a"}}} << 422 << "";
        // Naming a business that the user does not belong to is a matter of permission, hence 403
        // and not 422.
        QTest::newRow("another business")
            << party(c, "Bad", {{"company_id", "999999"}}) << 403 << "";
    }
    void badInputIsRefusedAndStoresNothing() {
        QFETCH(QJsonObject, body);
        QFETCH(int, status);
        QFETCH(QString, message);
        // Counted anew for each row, because earlier tests have already left customers in this
        // business.
        const qint64 before = total(m_owner, QStringLiteral("customer"));
        const HttpResult r = m_server.post(kAdd, body, m_owner);
        QCOMPARE(r.status, status);
        // Compared as a JSON value, so an answer without the success key fails as well.
        QCOMPARE(r.json.value(QStringLiteral("success")), QJsonValue(false));
        if (!message.isEmpty())
            QCOMPARE(r.json.value(QStringLiteral("message")).toString(), message);
        QCOMPARE(total(m_owner, QStringLiteral("customer")), before);
    }

    // The names go in out of order and in mixed case. Plain byte order would put Alpha and Charlie
    // before bravo; the expected order ignores case.
    void listsPageByNameAndKeepTypesApart() {
        const QString token = freshBusiness(QStringLiteral("paging"));
        for (const char* name : {"delta", "Alpha", "echo", "Charlie", "bravo"})
            QCOMPARE(
                m_server.post(kAdd, party(QStringLiteral("customer"), QLatin1String(name)), token)
                    .status,
                200);
        // One vendor among the customers: if the types were mixed, the totals below would be 6
        // instead of 5.
        QCOMPARE(
            m_server
                .post(kAdd, party(QStringLiteral("vendor"), QStringLiteral("Vendor One")), token)
                .status,
            200);

        QStringList seen;
        // Five rows in pages of two come as 2, 2 and 1. Joining the pages and comparing the whole
        // sequence catches a row repeated or lost at a page boundary, which checking each page's
        // size would miss.
        for (int page = 1; page <= 3; ++page) {
            const HttpResult r = m_server.get(
                QStringLiteral("/parties.php?action=list&type=customer&page=%1&limit=2").arg(page),
                token);
            QCOMPARE(r.status, 200);
            QCOMPARE(r.json.value(QStringLiteral("total")).toInt(), 5);
            QCOMPARE(r.json.value(QStringLiteral("page")).toInt(), page);
            QCOMPARE(r.json.value(QStringLiteral("limit")).toInt(), 2);
            seen << names(r);
        }
        QCOMPARE(seen, QStringList({"Alpha", "bravo", "Charlie", "delta", "echo"}));

        // A page past the end is a normal answer with no rows, and it still tells the client that
        // there are 5.
        const HttpResult beyond = m_server.get(
            QStringLiteral("/parties.php?action=list&type=customer&page=9&limit=2"), token);
        QCOMPARE(beyond.status, 200);
        QVERIFY(names(beyond).isEmpty());
        QCOMPARE(beyond.json.value(QStringLiteral("total")).toInt(), 5);

        // No limit: every row (of that type only), in one page.
        QCOMPARE(names(m_server.get(QStringLiteral("/parties.php?type=customer"), token)).size(),
                 5);
        // The same request form for the other type returns its single row, so the customers do not
        // leak into it.
        QCOMPARE(names(m_server.get(QStringLiteral("/parties.php?type=vendor"), token)),
                 QStringList({"Vendor One"}));

        // A bad page or limit must be refused with 422. Falling back to a default would hide the
        // mistake and show the wrong rows.
        for (const char* bad : {"page=0&limit=2", "page=x&limit=2", "page=1&limit=-5"})
            QCOMPARE(
                m_server
                    .get(QStringLiteral("/parties.php?type=customer&") + QLatin1String(bad), token)
                    .status,
                422);
    }

    // The queries are pasted into the address unchanged, so they are written already encoded: %25
    // stands for a percent sign, and both + and %20 for a space.
    void searchLooksAtNamePhoneAndGstin_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("name, any case") << "SHARMA" << QStringList{"Sharma Electricals"};
        // The digits match inside +91 98220 12345, so the search finds text anywhere in the phone,
        // not just at its start.
        QTest::newRow("phone digits") << "98220" << QStringList{"Kulkarni & Sons"};
        QTest::newRow("gstin, lower case") << "29abcde" << QStringList{"Bangalore Traders"};
        QTest::newRow("blank after + decoding")
            << "Bangalore+Traders" << QStringList{"Bangalore Traders"};
        // In SQL LIKE, % matches any text and _ any one character. Passed on unescaped, either
        // would match all four customers; taken literally, % finds one name and _ finds none.
        QTest::newRow("percent is literal") << "%25" << QStringList{"100% Pure"};
        QTest::newRow("underscore is literal") << "_" << QStringList{};
        // A query of spaces counts as no query. The answer is then the full customer list by name,
        // where the digit sorts before the letters.
        QTest::newRow("spaces only: everything")
            << "%20%20"
            << QStringList{"100% Pure", "Bangalore Traders", "Kulkarni & Sons",
                           "Sharma Electricals"};
    }
    void searchLooksAtNamePhoneAndGstin() {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        // Seeded by the first row and reused by the rest, so the expected lists stay fixed. A row
        // that added parties of its own would upset those after it.
        if (m_searchToken.isEmpty()) {
            m_searchToken = freshBusiness(QStringLiteral("search"));
            const QString c = QStringLiteral("customer");
            m_server.post(kAdd, party(c, "Sharma Electricals", {{"phone", "020 2553 1234"}}),
                          m_searchToken);
            m_server.post(kAdd, party(c, "Kulkarni & Sons", {{"phone", "+91 98220 12345"}}),
                          m_searchToken);
            m_server.post(kAdd, party(c, "Bangalore Traders", {{"gstin", "29ABCDE1234F1Z5"}}),
                          m_searchToken);
            m_server.post(kAdd, party(c, "100% Pure"), m_searchToken);
            // This vendor also matches the search for SHARMA. It must stay out of the answer
            // because the request asks for customers.
            m_server.post(kAdd, party(QStringLiteral("vendor"), "Sharma Wholesale"), m_searchToken);
        }
        const HttpResult r = m_server.get(
            QStringLiteral("/parties.php?action=list&type=customer&page=1&limit=50&query=") + query,
            m_searchToken);
        QCOMPARE(r.status, 200);
        QCOMPARE(names(r), expected);
        // The total counts the matches, not the business's customers; a pager would otherwise
        // offer empty pages.
        QCOMPARE(r.json.value(QStringLiteral("total")).toInt(), expected.size());
    }

    void rolesDecideWhoMayAdd_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<int>("addStatus");
        QTest::newRow("staff") << "staff" << 403;
        QTest::newRow("accountant") << "accountant" << 403;
        QTest::newRow("manager") << "manager" << 200;
        QTest::newRow("owner") << "owner" << 200;
    }
    // Each role gets a user of its own, with the role's name as the start of the email. The
    // deletion test puts del- in front so that its users do not collide with these.
    void rolesDecideWhoMayAdd() {
        QFETCH(QString, role);
        QFETCH(int, addStatus);
        const QString token =
            m_server.registerAndLogin(role, role + QStringLiteral("@example.in"),
                                      QStringLiteral("secret1"), QStringLiteral("Roles"), role);
        const HttpResult add =
            m_server.post(kAdd, party(QStringLiteral("customer"), QStringLiteral("R")), token);
        QCOMPARE(add.status, addStatus);
        // Staff and accountants may not add, but they must still be able to read the list. A
        // refused read would give -1 from total, not the 0 expected here.
        QCOMPARE(total(token, QStringLiteral("customer")), addStatus == 200 ? 1 : 0);
    }

    // Checks separation in both directions: B cannot see A's customer by count or by search, and B
    // cannot write into a business of A's by naming it.
    void anotherBusinessStaysInvisible() {
        const QString a = freshBusiness(QStringLiteral("scope-a"));
        const QString b = freshBusiness(QStringLiteral("scope-b"));
        const HttpResult added = m_server.post(
            kAdd, party(QStringLiteral("customer"), QStringLiteral("Secret Client")), a);
        QCOMPARE(added.status, 200);
        QCOMPARE(total(b, QStringLiteral("customer")), 0);
        QVERIFY(names(m_server.get(QStringLiteral("/parties.php?type=customer&query=Secret"), b))
                    .isEmpty());
        // B naming A's business in a body is refused and adds nothing anywhere.
        const qint64 businessA =
            m_server.seedBusiness(QStringLiteral("scope-a@example.in"), QStringLiteral("A2"));
        const HttpResult cross =
            m_server.post(kAdd,
                          party(QStringLiteral("customer"), QStringLiteral("Planted"),
                                {{QStringLiteral("company_id"), QString::number(businessA)}}),
                          b);
        QCOMPARE(cross.status, 403);
        // A still has only the customer it added itself, and B has none, so the refused party was
        // not stored under the sender's business instead.
        QCOMPARE(total(a, QStringLiteral("customer")), 1);
        QCOMPARE(total(b, QStringLiteral("customer")), 0);
    }

    void replayedWriteHappensOnce() {
        const QString token = freshBusiness(QStringLiteral("idem"));
        const QString other = freshBusiness(QStringLiteral("idem-other"));
        // The header marks repeated requests as one operation. The posts below reuse this key,
        // first with the same user and then with another.
        const TestServer::Headers key{{"X-Idempotency-Key", "op-1700000000000001"}};
        const QJsonObject body = party(QStringLiteral("customer"), QStringLiteral("Once"),
                                       {{QStringLiteral("opening_balance"), QStringLiteral("10")}});

        const HttpResult first = m_server.post(kAdd, body, token, key);
        QCOMPARE(first.status, 200);
        const HttpResult again = m_server.post(kAdd, body, token, key);
        QCOMPARE(again.status, 200);
        // The whole answer must match, including the id. A second insert would have produced a
        // different id even if everything else looked the same.
        QCOMPARE(again.json, first.json);
        // The stored answer outlives a restart of the server.
        m_server.stop();
        // An answer kept only in memory would be lost here, and the next post would add a second
        // customer. The login token has to survive the restart too.
        m_server.start();
        QCOMPARE(m_server.post(kAdd, body, token, key).json, first.json);
        // Three posts under one key have left one customer.
        QCOMPARE(total(token, QStringLiteral("customer")), 1);

        // Keys are scoped to the user: another user's identical key is a new write.
        const HttpResult theirs = m_server.post(kAdd, body, other, key);
        // The two users send the same key and body. If keys were shared between users, this one
        // would receive the first user's answer, with the wrong customer's id in it.
        QCOMPARE(theirs.status, 200);
        QCOMPARE(total(other, QStringLiteral("customer")), 1);
        QVERIFY(
            theirs.json.value(QStringLiteral("customer")).toObject().value(QStringLiteral("id")) !=
            first.json.value(QStringLiteral("customer")).toObject().value(QStringLiteral("id")));
    }

    // A refusal is not stored under its key: it applied nothing, and the
    // client's retry of the same request runs it again, which may succeed
    // once things have changed. That success is then stored and replayed.
    void refusedWriteRunsAgainOnRetry() {
        // The order of steps carries the proof: refuse twice, remove the cause, succeed with the
        // same key, then replay that success.
        const QString token = freshBusiness(QStringLiteral("retry"));
        const HttpResult added =
            m_server.post(kAdd, party(QStringLiteral("customer"), QStringLiteral("Busy")), token);
        const qint64 id =
            added.json.value(QStringLiteral("customer")).toObject().value("id").toInteger();
        // The quotation takes its business and customer from the party's own row, so the two
        // always agree. It exists only to make the party count as in use.
        const QString quotation = QStringLiteral(
            "INSERT INTO quotations (business_id, quotation_number, customer_id, date) "
            "SELECT business_id, 'Q-1', id, '2026-04-01' FROM parties WHERE id = ?");
        {
            // The block ends the life of this database object before the server is asked again.
            SqliteDb db;
            db.open(m_server.dbPath());
            db.execute(quotation, {id});
        }
        const QString path =
            QStringLiteral("/parties.php?action=delete&type=customer&id=%1").arg(id);
        const TestServer::Headers key{{"X-Idempotency-Key", "op-1700000000000009"}};
        // The key goes out with a refused request here, and once more on the next line. Neither
        // answer may be kept, and the party must still be there afterwards.
        QCOMPARE(m_server.request("DELETE", path, {}, token, key).status, 409);
        QCOMPARE(m_server.request("DELETE", path, {}, token, key).status, 409);
        QCOMPARE(total(token, QStringLiteral("customer")), 1);

        {
            SqliteDb db;
            db.open(m_server.dbPath());
            // Removes the only reason for the refusal. Nothing about the request itself changes.
            db.execute(QStringLiteral("DELETE FROM quotations WHERE customer_id = ?"), {id});
        }
        // Same path and same key as the two refusals. Had a 409 been stored, it would come back
        // here instead of the 200.
        const HttpResult deleted = m_server.request("DELETE", path, {}, token, key);
        QCOMPARE(deleted.status, 200);
        QCOMPARE(total(token, QStringLiteral("customer")), 0);
        // Replayed, not run again (which would find no party: 404).
        const HttpResult replayed = m_server.request("DELETE", path, {}, token, key);
        QCOMPARE(replayed.status, 200);
        QCOMPARE(replayed.json, deleted.json);
        // Without the key the request really runs, and the party is gone. This shows that the 200
        // just before came from the stored answer.
        QCOMPARE(m_server.request("DELETE", path, {}, token).status, 404);
    }

    // The client's whole-list read: pages of 200 until page × limit ≥ total.
    void wholeListOf450CustomersTakesThreePages() {
        const QString token = freshBusiness(QStringLiteral("many"));
        {
            // Seeded straight into the store: 450 HTTP adds would only slow the test.
            SqliteDb db;
            db.open(m_server.dbPath());
            // Found by name: freshBusiness called the business after its tag, so the tag above and
            // this text must change together.
            const qint64 business =
                db.scalar(QStringLiteral("SELECT id FROM businesses WHERE name = 'many Business'"))
                    .toLongLong();
            // One transaction around the inserts means one commit; in SQLite each insert would
            // otherwise be a transaction of its own.
            db.transaction([&] {
                // The number is padded to three digits, as in Customer 007, so that order by name
                // is also order by number. Unpadded, Customer 10 would come before Customer 2.
                for (int i = 0; i < 450; ++i)
                    db.execute(
                        QStringLiteral("INSERT INTO parties (business_id, type, name) "
                                       "VALUES (?, 'customer', ?)"),
                        {business, QStringLiteral("Customer %1").arg(i, 3, 10, QLatin1Char('0'))});
            });
        }
        QStringList all;
        int pages = 0;
        // The loop has no end condition of its own. After pages 1, 2 and 3 the product is 200, 400
        // and 600, and only 600 reaches 450.
        for (int page = 1;; ++page) {
            const HttpResult r = m_server.get(
                QStringLiteral("/parties.php?action=list&type=customer&page=%1&limit=200")
                    .arg(page),
                token);
            QCOMPARE(r.status, 200);
            ++pages;
            all << names(r);
            const qint64 total = r.json.value(QStringLiteral("total")).toInteger();
            QCOMPARE(total, 450);
            // Uses the page and limit from the answer, not the ones asked for, since a server may
            // lower the limit. Counting with the requested value could then stop too early.
            if (r.json.value(QStringLiteral("page")).toInteger() *
                    r.json.value(QStringLiteral("limit")).toInteger() >=
                total)
                break;
            // Turns a wrong page or limit in the answers into a failure instead of an endless
            // loop.
            QVERIFY(page < 10);
        }
        QCOMPARE(pages, 3);
        QCOMPARE(all.size(), 450);
        QCOMPARE(all.first(), QStringLiteral("Customer 000"));
        QCOMPARE(all.last(), QStringLiteral("Customer 449"));
        // A set drops duplicates, so 450 distinct names together with the count above mean that no
        // row came twice and none was missed.
        QCOMPARE(QSet<QString>(all.begin(), all.end()).size(), 450);
    }

    void updateChangesFieldsAndKeepsAnUnchangedBalance() {
        const QString token = freshBusiness(QStringLiteral("update"));
        const HttpResult added =
            m_server.post(kAdd,
                          party(QStringLiteral("customer"), QStringLiteral("Old Name"),
                                {{QStringLiteral("opening_balance"), QStringLiteral("500")},
                                 {QStringLiteral("balance_type"), QStringLiteral("to_receive")}}),
                          token);
        const qint64 id =
            added.json.value(QStringLiteral("customer")).toObject().value("id").toInteger();
        // The body is complete and valid, and the later cases copy it and spoil one field each.
        // The balance is sent as 500.0 while 500 is stored: the same amount in another spelling
        // must not move the balance.
        const QJsonObject body{{QStringLiteral("type"), QStringLiteral("customer")},
                               {QStringLiteral("id"), id},
                               {QStringLiteral("name"), QStringLiteral("New Name")},
                               {QStringLiteral("phone"), QStringLiteral("9000000001")},
                               {QStringLiteral("city"), QStringLiteral("Pune")},
                               // The edit form sends the balance it showed.
                               {QStringLiteral("opening_balance"), QStringLiteral("500.0")},
                               {QStringLiteral("balance_type"), QStringLiteral("to_receive")},
                               {QStringLiteral("credit_limit"), 1000},
                               {QStringLiteral("price_level"), QStringLiteral("WHOLESALE")}};
        QCOMPARE(m_server.post(QStringLiteral("/parties.php?action=update"), body, token).status,
                 200);
        // Read back through the list, so the checks see what was stored and not just what the
        // update answered. The business has a single customer, hence the first row.
        const QJsonObject row = m_server.get(QStringLiteral("/parties.php?type=customer"), token)
                                    .json.value(QStringLiteral("data"))
                                    .toArray()
                                    .first()
                                    .toObject();
        QCOMPARE(row.value(QStringLiteral("name")).toString(), QStringLiteral("New Name"));
        QCOMPARE(row.value(QStringLiteral("city")).toString(), QStringLiteral("Pune"));
        QCOMPARE(row.value(QStringLiteral("balance")).toDouble(), 500.0);
        QCOMPARE(row.value(QStringLiteral("credit_limit")).toDouble(), 1000.0);
        QCOMPARE(row.value(QStringLiteral("price_level")).toString(), QStringLiteral("WHOLESALE"));

        // Refused as sent, and the stored limit stays.
        for (const auto& [key, value, message] :
             {std::tuple{"credit_limit", QJsonValue("-0.001"), "Credit limit cannot be negative"},
              std::tuple{"name", QJsonValue(QString(201, QLatin1Char('n'))),
                         "Name is too long (max 200 characters)."}}) {
            // A fresh copy for each case keeps one bad value from hiding behind another. The limit
            // -0.001 would round to 0 and pass if its sign were checked only after rounding.
            QJsonObject bad = body;
            bad.insert(QLatin1String(key), value);
            const HttpResult refused =
                m_server.post(QStringLiteral("/parties.php?action=update"), bad, token);
            QCOMPARE(refused.status, 422);
            QCOMPARE(refused.json.value(QStringLiteral("message")).toString(),
                     QString::fromUtf8(message));
        }
        const QJsonObject kept = m_server.get(QStringLiteral("/parties.php?type=customer"), token)
                                     .json.value(QStringLiteral("data"))
                                     .toArray()
                                     .first()
                                     .toObject();
        // The limit is still the 1000 set by the good update, and the name is whole, so a refused
        // update changes nothing.
        QCOMPARE(kept.value(QStringLiteral("credit_limit")).toDouble(), 1000.0);
        QCOMPARE(kept.value(QStringLiteral("name")).toString(), QStringLiteral("New Name"));

        // The rule that a name is required holds for updates as well as for adds.
        QJsonObject blank = body;
        blank.insert(QStringLiteral("name"), QStringLiteral("  "));
        QCOMPARE(m_server.post(QStringLiteral("/parties.php?action=update"), blank, token).status,
                 422);
        // The same id under the other type is not there.
        QJsonObject asVendor = body;
        // The party is looked up by id and type together. Without the type in the lookup, this
        // request would edit a customer as if it were a vendor.
        asVendor.insert(QStringLiteral("type"), QStringLiteral("vendor"));
        QCOMPARE(
            m_server.post(QStringLiteral("/parties.php?action=update"), asVendor, token).status,
            404);
    }

    // A party whose documents moved its balance: opening 500, balance 1500
    // (customer) or opening −500, balance −1500 (vendor owing us). The edit
    // form sends the balance it showed, as magnitude and side.
    void openingOnUpdateAppliesOnlyTheDifference_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QJsonValue>("amount");
        QTest::addColumn<QString>("balanceType");
        QTest::addColumn<double>("balance");
        QTest::addColumn<double>("opening");
        // An undefined value marks a row in which the key is left out of the body, which is
        // different from sending an empty amount.
        const QJsonValue absent(QJsonValue::Undefined);
        QTest::newRow("customer resent as shown")
            << "customer" << QJsonValue("1500.0") << "to_receive" << 1500.0 << 500.0;
        // The balance goes from 1500 to 1800, a difference of 300, and the same 300 moves the
        // opening from 500 to 800.
        QTest::newRow("customer raised by 300")
            << "customer" << QJsonValue("1800") << "to_receive" << 1800.0 << 800.0;
        // Paying 200 is -200 for a customer. The difference from 1500 is -1700, so the opening
        // becomes 500 - 1700 = -1200.
        QTest::newRow("customer turned to pay")
            << "customer" << QJsonValue("200") << "to_pay" << -200.0 << -1200.0;
        // A blank amount means no change here. On an add the same blank means 0, so the two
        // actions read it differently.
        QTest::newRow("customer blank amount")
            << "customer" << QJsonValue("") << "to_receive" << 1500.0 << 500.0;
        QTest::newRow("customer no amount") << "customer" << absent << "" << 1500.0 << 500.0;
        // To receive from a vendor is negative: 1500 is read as -1500, which equals the stored
        // balance, so nothing moves.
        QTest::newRow("vendor owing us resent")
            << "vendor" << QJsonValue("1500.0") << "to_receive" << -1500.0 << -500.0;
        // From -1500 to 100 is a difference of 1600, and the opening goes from -500 to 1100.
        QTest::newRow("vendor now owed 100")
            << "vendor" << QJsonValue("100") << "to_pay" << 100.0 << 1100.0;
    }
    void openingOnUpdateAppliesOnlyTheDifference() {
        QFETCH(QString, type);
        QFETCH(QJsonValue, amount);
        QFETCH(QString, balanceType);
        QFETCH(double, balance);
        QFETCH(double, opening);
        // The counter makes a new email and business for each row, so balanceOf finds just this
        // row's party.
        const QString token = freshBusiness(QStringLiteral("opening%1").arg(++m_fresh));
        const bool customer = type == QLatin1String("customer");
        const HttpResult added = m_server.post(
            kAdd,
            party(type, QStringLiteral("Moved"),
                  {{QStringLiteral("opening_balance"), QStringLiteral("500")},
                   {QStringLiteral("balance_type"), customer ? "to_receive" : "to_pay"}}),
            token);
        const qint64 id = added.json.value(type).toObject().value("id").toInteger();
        {
            // What documents would do: 1000 more on the party's usual side.
            SqliteDb db;
            db.open(m_server.dbPath());
            // Sets both columns in paise: 150000 is 1500.00 and 50000 is 500.00. For a vendor both
            // are written as negative, replacing the positive opening that the add stored.
            db.execute(QStringLiteral("UPDATE parties SET balance_paise = ? , "
                                      "opening_balance_paise = ? WHERE id = ?"),
                       {customer ? 150000 : -150000, customer ? 50000 : -50000, id});
        }
        QJsonObject body{{QStringLiteral("type"), type},
                         {QStringLiteral("id"), id},
                         {QStringLiteral("name"), QStringLiteral("Moved")}};
        // Inserted only when the row has an amount, so that the server sees a missing key and not
        // a null.
        if (!amount.isUndefined())
            body.insert(QStringLiteral("opening_balance"), amount);
        if (!balanceType.isEmpty())
            body.insert(QStringLiteral("balance_type"), balanceType);
        const HttpResult r =
            m_server.post(QStringLiteral("/parties.php?action=update"), body, token);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value(type).toObject().value(QStringLiteral("balance")).toDouble(),
                 balance);
        // The answer and the stored list must agree on the new balance.
        QCOMPARE(balanceOf(token, type), balance);
        // The opening is read straight from its column. The balance alone cannot show whether the
        // difference was also applied there.
        SqliteDb db;
        db.open(m_server.dbPath());
        QCOMPARE(db.scalar(QStringLiteral("SELECT opening_balance_paise FROM parties WHERE id = ?"),
                           {id})
                     .toLongLong(),
                 qint64(opening * 100));
        // Saving the same form again changes nothing more.
        QCOMPARE(m_server.post(QStringLiteral("/parties.php?action=update"), body, token).status,
                 200);
        // The balance now equals the amount sent, so a second save finds a difference of 0. An
        // update that added the amount again would drift with each save.
        QCOMPARE(balanceOf(token, type), balance);
    }

    void onlyManagersAndOwnersMayDelete_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<int>("status");
        QTest::newRow("staff") << "staff" << 403;
        QTest::newRow("accountant") << "accountant" << 403;
        QTest::newRow("manager") << "manager" << 200;
        QTest::newRow("owner") << "owner" << 200;
    }
    // The vendor is inserted directly into the database because two of these roles are not allowed
    // to add one over HTTP. That way the deletion is tested with something to delete for each
    // role.
    void onlyManagersAndOwnersMayDelete() {
        QFETCH(QString, role);
        QFETCH(int, status);
        const QString token = m_server.registerAndLogin(
            role, QStringLiteral("del-") + role + QStringLiteral("@example.in"),
            QStringLiteral("secret1"), QStringLiteral("Deleting"), role);
        SqliteDb db;
        db.open(m_server.dbPath());
        // The rows each register a business with this same name, so the highest id picks the one
        // just made for this role.
        const qint64 business =
            db.scalar(QStringLiteral("SELECT id FROM businesses WHERE name = 'Deleting' "
                                     "ORDER BY id DESC LIMIT 1"))
                .toLongLong();
        db.execute(QStringLiteral("INSERT INTO parties (business_id, type, name) "
                                  "VALUES (?, 'vendor', 'Doomed')"),
                   {business});
        // Must be read on the same connection right after the insert, before another insert
        // replaces the value.
        const qint64 id = db.lastInsertRowId();
        const HttpResult r = m_server.request(
            "DELETE", QStringLiteral("/parties.php?action=delete&type=vendor&id=%1").arg(id), {},
            token);
        QCOMPARE(r.status, status);
        // A refused deletion leaves the vendor in the list; an allowed one leaves none.
        QCOMPARE(total(token, QStringLiteral("vendor")), status == 200 ? 0 : 1);
    }

    // Vendor balance = opening + bills − TDS − payments − debit notes − advances.
    void vendorBalanceFollowsBillsPaymentsAndAdvancesAndKeepsItInUse() {
        const QString token = freshBusiness(QStringLiteral("vendorbal"));
        const HttpResult added =
            m_server.post(kAdd,
                          party(QStringLiteral("vendor"), QStringLiteral("Mill"),
                                {{QStringLiteral("opening_balance"), QStringLiteral("100")},
                                 {QStringLiteral("balance_type"), QStringLiteral("to_pay")}}),
                          token);
        const qint64 vendor =
            added.json.value(QStringLiteral("vendor")).toObject().value("id").toInteger();
        m_server.post(QStringLiteral("/inventory.php?action=add"),
                      {{QStringLiteral("name"), QStringLiteral("Cloth")}}, token);
        // The id is taken from the product list, where the product just added is the only one.
        const qint64 product = m_server.get(QStringLiteral("/inventory.php?action=products"), token)
                                   .json.value(QStringLiteral("data"))
                                   .toArray()
                                   .first()
                                   .toObject()
                                   .value(QStringLiteral("id"))
                                   .toInteger();
        // The bill is 10 × 100 = 1000 plus 18% GST of 180, in all 1180. TDS is 1% of the 1000
        // before tax, which is 10. Credit mode leaves the bill unpaid, so it raises what we owe.
        const HttpResult bill = m_server.post(
            QStringLiteral("/purchase.php?action=create_invoice"),
            {{QStringLiteral("vendor_id"), QString::number(vendor)},
             {QStringLiteral("payment_mode"), QStringLiteral("Credit")},
             {QStringLiteral("tds_section"), QStringLiteral("194C")},
             {QStringLiteral("tds_rate"), 1.0},
             {QStringLiteral("items"),
              QJsonArray{QJsonObject{{QStringLiteral("product_id"), QString::number(product)},
                                     {QStringLiteral("quantity"), QStringLiteral("10")},
                                     {QStringLiteral("price"), QStringLiteral("100")},
                                     {QStringLiteral("gst_rate"), QStringLiteral("18")}}}}},
            token);
        QCOMPARE(bill.status, 200);
        // Opening 100 plus 1180 less 10 gives 1270, the starting point for the three deductions
        // that follow.
        QCOMPARE(balanceOf(token, QStringLiteral("vendor")), 100.0 + 1180 - 10);
        const qint64 billId =
            bill.json.value(QStringLiteral("invoice")).toObject().value("id").toInteger();
        m_server.post(QStringLiteral("/purchase.php?action=record_payment"),
                      {{QStringLiteral("invoice_id"), billId}, {QStringLiteral("amount"), 270}},
                      token);
        m_server.post(QStringLiteral("/purchase.php?action=record_vendor_advance"),
                      {{QStringLiteral("vendor_id"), vendor}, {QStringLiteral("amount"), 50}},
                      token);
        m_server.post(QStringLiteral("/purchase.php?action=create_debit_note"),
                      {{QStringLiteral("vendor_id"), QString::number(vendor)},
                       {QStringLiteral("amount"), QStringLiteral(" 25.50 ")},
                       {QStringLiteral("reason"), QStringLiteral("Short")}},
                      token);
        // 1270 less 270 paid, 50 advanced and 25.50 on the debit note leaves 924.50. The replies
        // above are not checked, so a refused step would show up here as a wrong balance. The
        // padded amount text must have been read as 25.50.
        QCOMPARE(balanceOf(token, QStringLiteral("vendor")), 1270.0 - 270 - 50 - 25.5);

        // The vendor now has documents that refer to it, so deletion is a conflict even for the
        // owner, and the vendor stays listed.
        const HttpResult del = m_server.request(
            "DELETE", QStringLiteral("/parties.php?action=delete&type=vendor&id=%1").arg(vendor),
            {}, token);
        QCOMPARE(del.status, 409);
        QCOMPARE(total(token, QStringLiteral("vendor")), 1);
    }

    void unusedPartyCanBeDeleted() {
        const QString token = freshBusiness(QStringLiteral("delete"));
        const HttpResult added =
            m_server.post(kAdd, party(QStringLiteral("customer"), QStringLiteral("Gone")), token);
        const qint64 id =
            added.json.value(QStringLiteral("customer")).toObject().value("id").toInteger();
        const QString path =
            QStringLiteral("/parties.php?action=delete&type=customer&id=%1").arg(id);
        // This must come before the real deletion: afterwards the party would be missing for
        // everybody and the 404 would prove nothing. A stranger gets 404 and not 403, the same
        // answer as for a party that does not exist.
        QCOMPARE(m_server.request("DELETE", path, {}, m_owner).status, 404);  // not theirs
        QCOMPARE(m_server.request("DELETE", path, {}, token).status, 200);
        QCOMPARE(total(token, QStringLiteral("customer")), 0);
    }

private:
    // A new user with a business of its own (owner), for tests that count rows.
    QString freshBusiness(const QString& tag) {
        // The tag becomes the user name, the email and the start of the business name. Each call
        // needs a new tag, since a repeated one would register the same email again.
        return m_server.registerAndLogin(tag, tag + QStringLiteral("@example.in"),
                                         QStringLiteral("secret1"),
                                         tag + QStringLiteral(" Business"));
    }
    // Reads only the first party of the type, so it suits a business that has exactly one. The
    // fallback of -12345 matches no expected balance, so a missing party or field fails the
    // comparison instead of passing as 0.
    double balanceOf(const QString& token, const QString& type) {
        return m_server.get(QStringLiteral("/parties.php?type=%1").arg(type), token)
            .json.value(QStringLiteral("data"))
            .toArray()
            .first()
            .toObject()
            .value(QStringLiteral("balance"))
            .toDouble(-12345);
    }
    // Takes the count from the reply's total, so the limit of 10 does not matter. The fallback of
    // -1 keeps a refused request from looking like an empty list.
    qint64 total(const QString& token, const QString& type) {
        const HttpResult r = m_server.get(
            QStringLiteral("/parties.php?action=list&type=%1&page=1&limit=10").arg(type), token);
        return r.json.value(QStringLiteral("total")).toInteger(-1);
    }

    TestServer m_server;
    QString m_owner;
    // Empty until the first search row has seeded its business.
    QString m_searchToken;
    // Lives across the rows of the opening balance test, where it keeps the tags apart.
    int m_fresh = 0;
};

QTEST_GUILESS_MAIN(PartiesTest)

}  // namespace test_parties

#include "test_parties.moc"
