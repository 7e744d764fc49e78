// The chart of accounts, journal vouchers and bank accounts through real
// HTTP: the seeded chart, new accounts, balanced entries posted to the
// accounts' balances (refused whole otherwise), and bank accounts whose
// balances add up to the bank book.

#include "support/test_server.h"

#include <QJsonArray>
#include <QtTest>

using test::HttpResult;
using test::TestServer;

namespace test_accounting_chart {

namespace {

// The amount is any JSON value, so the refusals below can send text where a number belongs, and a
// valid entry can mix 5000 with "5000".
QJsonObject line(qint64 account, const char* type, const QJsonValue& amount) {
    return {{"account_id", account}, {"entry_type", type}, {"amount", amount}};
}

// Neither balance nor line count is checked here; a wrong set of lines has to reach the server for
// it to be refused there.
QJsonObject entry(const QJsonArray& lines, const QString& narration = {}) {
    return {{"date", "2026-03-05"}, {"narration", narration}, {"lines", lines}};
}

}  // namespace

// All the tests share one server and its data. Each signs up businesses under tags of its own,
// which is why a test can expect an empty journal, no banks or the first entry number whatever ran
// before it.
class AccountingChartTest : public QObject {
    Q_OBJECT

    TestServer m_server;

    // The role goes to the sign-up; only the last test asks for something other than an owner.
    QString newShop(const QString& tag, const QString& role = QStringLiteral("owner")) {
        return m_server.registerAndLogin(tag, tag + QStringLiteral("@example.in"),
                                         QStringLiteral("secret1"), tag + QStringLiteral(" Co"),
                                         role);
    }
    // The action is joined to the address unchanged, so it can carry more parameters, as
    // "update_bank&id=" does further down.
    HttpResult post(const QString& action, const QJsonObject& body, const QString& token) {
        return m_server.post(QStringLiteral("/accounting.php?action=") + action, body, token);
    }
    QJsonArray accounts(const QString& token) {
        return m_server.get(QStringLiteral("/accounting.php?action=chart_of_accounts"), token)
            .json.value("accounts")
            .toArray();
    }
    // Matches the name exactly, capitals and spaces included, so finding "Office Rent" also shows
    // how the server stored it. With no match the object is empty, and its balance would read as
    // 0.
    QJsonObject account(const QString& token, const QString& name) {
        for (const QJsonValue& v : accounts(token))
            if (v.toObject().value("name").toString() == name)
                return v.toObject();
        return {};
    }
    // Gives 0 when the account was refused, so a caller should check the id before building lines
    // on it.
    qint64 newAccount(const QString& token, const QString& name, const QString& type) {
        const HttpResult r = post("create_account", {{"name", name}, {"type", type}}, token);
        return r.json.value("id").toInteger();
    }
    // The query is added after the action and so has to begin with "&".
    QJsonArray journal(const QString& token, const QString& query = {}) {
        return m_server.get(QStringLiteral("/accounting.php?action=journal_entries") + query, token)
            .json.value("data")
            .toArray();
    }
    QJsonArray banks(const QString& token) {
        return m_server.get(QStringLiteral("/accounting.php?action=banks"), token)
            .json.value("data")
            .toArray();
    }

private slots:
    void seededChartAndNewAccounts() {
        const QString token = newShop(QStringLiteral("chart"));
        // Kept for the end of the test, where a second business's chart must have the same size.
        const QJsonArray seeded = accounts(token);
        QStringList names, types;
        for (const QJsonValue& v : seeded) {
            names << v.toObject().value("name").toString();
            types << v.toObject().value("account_type").toString();
        }
        // Only the presence of these heads is checked, so the seeded chart may hold others as
        // well; a failure names the missing one.
        for (const char* head :
             {"Cash in Hand", "Bank Accounts", "Sundry Debtors", "Sundry Creditors",
              "Duties and Taxes", "Capital Account", "Sales Account", "Purchase Account", "Rent"})
            QVERIFY2(names.contains(QLatin1String(head)), head);
        // In code order, so each type's accounts come together.
        QCOMPARE(types.first(), QStringLiteral("ASSET"));
        QCOMPARE(types.last(), QStringLiteral("EXPENSE"));
        // Relies on the code order: the account with the lowest code, 1001, comes first.
        const QJsonObject cash = seeded.first().toObject();
        QCOMPARE(cash.value("account_code").toString(), QStringLiteral("1001"));
        QCOMPARE(cash.value("parent_group").toString(), QStringLiteral("Current Assets"));
        QCOMPARE(cash.value("balance").toDouble(-1), 0.0);

        HttpResult r =
            post("create_account", {{"name", "  Office Rent "}, {"type", "EXPENSE"}}, token);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value("success").toBool(), true);
        QCOMPARE(r.json.value("message").toString(), QStringLiteral("Account created"));
        // The name was sent with spaces around it, so this lookup finds it only if they were
        // trimmed.
        const QJsonObject rent = account(token, QStringLiteral("Office Rent"));
        QCOMPARE(rent.value("account_type").toString(), QStringLiteral("EXPENSE"));
        // The request carried no code; the server gave the account one itself.
        QCOMPARE(rent.value("account_code").toString(), QStringLiteral("5108"));

        // Refusals: nothing is added.
        const qsizetype before = accounts(token).size();
        struct Refusal {
            QJsonObject body;
            int status;
        };
        // In turn: a name already taken but for its capitals, a name that is blank once trimmed, a
        // type that isn't known, and no type at all. Only the first is a conflict, 409; the others
        // are invalid input, 422.
        for (const Refusal& c : {Refusal{{{"name", "office rent"}, {"type", "EXPENSE"}}, 409},
                                 Refusal{{{"name", "   "}, {"type", "ASSET"}}, 422},
                                 Refusal{{{"name", "Loan"}, {"type", "DEBT"}}, 422},
                                 Refusal{{{"name", "Loan"}}, 422}}) {
            r = post("create_account", c.body, token);
            QCOMPARE(r.status, c.status);
            // Defaulting to true makes an answer without "success" fail here.
            QCOMPARE(r.json.value("success").toBool(true), false);
            QVERIFY(!r.json.value("message").toString().isEmpty());
        }
        QCOMPARE(accounts(token).size(), before);

        // Another business starts with its own chart.
        const QString other = newShop(QStringLiteral("chart2"));
        // Compared with the chart as seeded, not with the one that now also holds "Office Rent",
        // so an account leaking across businesses would show.
        QCOMPARE(accounts(other).size(), seeded.size());
    }

    void journalPostsBalancedEntriesOnly() {
        const QString token = newShop(QStringLiteral("journal"));
        // One expense and one equity account, because they grow on opposite sides: a debit raises
        // the first, a credit the second. The balances checked below depend on it.
        const qint64 rent = newAccount(token, QStringLiteral("Office Rent"), "EXPENSE");
        const qint64 capital = newAccount(token, QStringLiteral("Owner Capital"), "EQUITY");
        QVERIFY(rent > 0 && capital > 0);
        const QString otherToken = newShop(QStringLiteral("journal2"));
        // A real account id, but of another business, so its refusal is about who owns it and not
        // about whether it exists.
        const qint64 foreign = newAccount(otherToken, QStringLiteral("Their Rent"), "EXPENSE");

        struct Refusal {
            const char* name;
            QJsonArray lines;
        };
        // The zero, negative and "abc" entries have equal sides, and so do those with a foreign
        // account or a bad type; comparing totals alone would let them through, so each needs a
        // check of its own.
        const QList<Refusal> refusals{
            {"unbalanced", {line(rent, "DEBIT", 5000), line(capital, "CREDIT", 4999.99)}},
            {"single line", {line(rent, "DEBIT", 5000)}},
            {"other business", {line(foreign, "DEBIT", 100), line(capital, "CREDIT", 100)}},
            {"zero amount", {line(rent, "DEBIT", 0), line(capital, "CREDIT", 0)}},
            {"negative", {line(rent, "DEBIT", -5), line(capital, "CREDIT", -5)}},
            {"not a number", {line(rent, "DEBIT", "abc"), line(capital, "CREDIT", "abc")}},
            {"bad type", {line(rent, "DR", 10), line(capital, "CREDIT", 10)}},
            // 100.005 is 100.01 to the paisa.
            {"a paisa apart", {line(rent, "DEBIT", 100.005), line(capital, "CREDIT", 100)}},
        };
        for (const Refusal& c : refusals) {
            const HttpResult r = post("create_journal_entry", entry(c.lines), token);
            // QVERIFY2 and not QCOMPARE, so that a failure prints which case it was.
            QVERIFY2(r.status == 422, c.name);
            QCOMPARE(r.json.value("success").toBool(true), false);
        }
        // A refusal must leave nothing half done: no entry in the journal, and no balance moved by
        // the valid line of a bad pair.
        QCOMPARE(journal(token).size(), 0);
        QCOMPARE(account(token, QStringLiteral("Office Rent")).value("balance").toDouble(), 0.0);

        HttpResult r = post(
            "create_journal_entry",
            entry({line(rent, "DEBIT", 5000), line(capital, "CREDIT", "5000")}, "  March rent "),
            token);
        QCOMPARE(r.status, 200);
        // The eight refused entries before it used up no number.
        QCOMPARE(r.json.value("entry_number").toString(), QStringLiteral("JV-0001"));
        // Both balances are positive: 5000 debited to an expense and 5000 credited to equity each
        // count as a rise.
        QCOMPARE(account(token, QStringLiteral("Office Rent")).value("balance").toDouble(), 5000.0);
        QCOMPARE(account(token, QStringLiteral("Owner Capital")).value("balance").toDouble(),
                 5000.0);
        QJsonArray list = journal(token);
        QCOMPARE(list.size(), 1);
        QJsonObject first = list[0].toObject();
        QCOMPARE(first.value("entry_number").toString(), QStringLiteral("JV-0001"));
        QCOMPARE(first.value("date").toString(), QStringLiteral("2026-03-05"));
        QCOMPARE(first.value("narration").toString(), QStringLiteral("March rent"));
        // The total is that of one side, 5000, not the 10000 of both lines together.
        QCOMPARE(first.value("total_amount").toDouble(), 5000.0);

        // Taken to the paisa before comparing: 100.004 is 100.00.
        r = post("create_journal_entry",
                 entry({line(capital, "DEBIT", 100.004), line(rent, "CREDIT", 60),
                        line(rent, "CREDIT", 40)}),
                 token);
        // The debit of 100.004 becomes 100.00 and meets the two credits, 60 + 40 = 100; unrounded,
        // the sides would differ by 0.004.
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value("entry_number").toString(), QStringLiteral("JV-0002"));
        // Both credits to the same account count: 5000 - 60 - 40 = 4900. The debit lowers the
        // equity account likewise, 5000 - 100 = 4900.
        QCOMPARE(account(token, QStringLiteral("Office Rent")).value("balance").toDouble(), 4900.0);
        QCOMPARE(account(token, QStringLiteral("Owner Capital")).value("balance").toDouble(),
                 4900.0);
        // Newest first, paged.
        list = journal(token, QStringLiteral("&page=1&limit=1"));
        QCOMPARE(list.size(), 1);
        QCOMPARE(list[0].toObject().value("entry_number").toString(), QStringLiteral("JV-0002"));
        // With one entry a page, the second page holds the older one.
        QCOMPARE(journal(token, QStringLiteral("&page=2&limit=1"))[0]
                     .toObject()
                     .value("entry_number")
                     .toString(),
                 QStringLiteral("JV-0001"));
        // The other business sees none of it.
        QCOMPARE(journal(otherToken).size(), 0);
    }

    void bankAccounts() {
        const QString token = newShop(QStringLiteral("banks"));
        // The seeded chart has a "Bank Accounts" head, yet no bank account exists until one is
        // added.
        QCOMPARE(banks(token).size(), 0);
        HttpResult r = post("add_bank",
                            {{"name", " SBI Current "},
                             {"bank_name", "State Bank"},
                             {"account_number", "1234567890"},
                             {"ifsc_code", "sbin0001234"},
                             {"upi_id", "shop@sbi"},
                             {"opening_balance", "0"}},
                            token);
        QCOMPARE(r.status, 200);
        // An opening balance may be below zero, as for an overdraft, and is sent as text.
        r = post("add_bank", {{"name", "HDFC OD"}, {"opening_balance", "-2500.50"}}, token);
        QCOMPARE(r.status, 200);
        const qint64 hdfc = r.json.value("id").toInteger();
        r = post("add_bank", {{"name", "Bad"}, {"opening_balance", "abc"}}, token);
        QCOMPARE(r.status, 422);
        QCOMPARE(r.json.value("message").toString(),
                 QStringLiteral("Opening balance must be a number"));
        // A name of spaces only is refused. Neither this nor the bad opening balance may leave a
        // row, which the count of two below confirms.
        QCOMPARE(post("add_bank", {{"name", "  "}}, token).status, 422);

        // A bank-mode receipt moves the first account; cash moves none.
        const qint64 customer =
            m_server.addParty(token, QStringLiteral("customer"), QStringLiteral("Walk-in"));
        // The receipt names no bank account; its payment mode alone decides that it belongs to the
        // bank book.
        QCOMPARE(post("add_payment",
                      {{"type", "receipt"},
                       {"party_id", customer},
                       {"amount", "1000"},
                       {"payment_mode", "UPI"}},
                      token)
                     .status,
                 200);
        QCOMPARE(post("add_payment",
                      {{"type", "receipt"},
                       {"party_id", customer},
                       {"amount", "300"},
                       {"payment_mode", "Cash"}},
                      token)
                     .status,
                 200);
        // Listed in the order they were added, so index 0 is the account that takes the receipt
        // and index 1 the one that opened below zero.
        QJsonArray list = banks(token);
        QCOMPARE(list.size(), 2);
        const QJsonObject sbi = list[0].toObject();
        QCOMPARE(sbi.value("name").toString(), QStringLiteral("SBI Current"));
        // Sent in small letters, stored in capitals.
        QCOMPARE(sbi.value("ifsc_code").toString(), QStringLiteral("SBIN0001234"));
        QCOMPARE(sbi.value("opening_balance").toDouble(-1), 0.0);
        // Opening 0 plus the UPI receipt of 1000; the 300 in cash is left out.
        QCOMPARE(sbi.value("balance").toDouble(), 1000.0);
        QCOMPARE(list[1].toObject().value("balance").toDouble(), -2500.5);
        // The dashboard's bank figure: the movements and the openings.
        const HttpResult dash =
            m_server.get(QStringLiteral("/dashboard.php?action=summary"), token);
        // The openings 0 and -2500.50 plus the 1000 received make -1500.50, the same as the two
        // account balances added up.
        QCOMPARE(dash.json.value("data").toObject().value("bank_balance").toDouble(), -1500.5);

        // Edit: the id in the query.
        const QString update = QStringLiteral("update_bank&id=");
        r = post(update + QString::number(hdfc),
                 {{"name", "HDFC OD"}, {"bank_name", "HDFC"}, {"opening_balance", "100"}}, token);
        QCOMPARE(r.status, 200);
        // No movement belongs to this account, so its balance is just the new opening, 100, in
        // place of -2500.50.
        QCOMPARE(banks(token)[1].toObject().value("balance").toDouble(), 100.0);
        // An id that isn't a number is a bad request, 400; a well-formed id that matches nothing
        // is 404.
        QCOMPARE(post(update + QStringLiteral("x1"), {{"name", "A"}}, token).status, 400);
        QCOMPARE(post(update + QStringLiteral("999999"), {{"name", "A"}}, token).status, 404);
        // Another business can neither change nor delete it.
        const QString other = newShop(QStringLiteral("banks2"));
        // The answer is the same 404 as for an id that doesn't exist, so it doesn't reveal that
        // the account belongs to someone else.
        QCOMPARE(post(update + QString::number(hdfc), {{"name", "Mine"}}, other).status, 404);
        r = post("delete_bank", {{"id", hdfc}}, other);
        QCOMPARE(r.status, 404);
        QCOMPARE(r.json.value("success").toBool(true), false);
        // Both accounts are still there after the refused delete; the owner's own delete of the
        // same id then succeeds.
        QCOMPARE(banks(token).size(), 2);

        QCOMPARE(post("delete_bank", {{"id", hdfc}}, token).status, 200);
        list = banks(token);
        QCOMPARE(list.size(), 1);
        QCOMPARE(list[0].toObject().value("name").toString(), QStringLiteral("SBI Current"));
    }

    // Staff are turned away from reading the chart as well as from writing to banks and journal.
    void staffMayNotReachTheBooks() {
        const QString owner = newShop(QStringLiteral("roles"));
        Q_UNUSED(owner);
        const QString staff = newShop(QStringLiteral("rolestaff"), QStringLiteral("staff"));
        QCOMPARE(
            m_server.get(QStringLiteral("/accounting.php?action=chart_of_accounts"), staff).status,
            403);
        QCOMPARE(post("add_bank", {{"name", "X"}}, staff).status, 403);
        // The entry has no lines, yet 403 is expected and not 422: the role must be settled before
        // the entry is looked at.
        QCOMPARE(post("create_journal_entry", entry({}), staff).status, 403);
    }
};

QTEST_GUILESS_MAIN(AccountingChartTest)
}  // namespace test_accounting_chart

#include "test_accounting_chart.moc"
