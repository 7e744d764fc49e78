// /settings.php users, roles and the audit log, through real HTTP: who may
// call them, what an invite does to an existing login, what removal ends,
// and the audit row every accepted write leaves.

#include "base/sign_in_throttle.h"
#include "core/database/sqlite_db.h"
#include "core/utils/money.h"
#include "support/test_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using test::HttpResult;
using test::TestServer;

namespace test_settings_users {

namespace {
// The action is already in the query string of each path, so a test adds further parameters with
// "&", as in kList + "&page=2&limit=2".
const QString kList = QStringLiteral("/settings.php?action=list_users");
const QString kInvite = QStringLiteral("/settings.php?action=invite_user");
const QString kRole = QStringLiteral("/settings.php?action=update_user_role");
const QString kRemove = QStringLiteral("/settings.php?action=remove_user");
const QString kAudit = QStringLiteral("/settings.php?action=audit_log");
const QString kLogin = QStringLiteral("/auth.php?action=login");

// A reply without a "data" array, such as a refusal, gives an empty array, so a size check on it
// fails as a plain comparison.
QJsonArray rows(const HttpResult& r) {
    return r.json.value(QStringLiteral("data")).toArray();
}

// Builds the body of an invite. With the role left out it is a valid staff invite, so a test can
// spoil one field and know which one was refused.
QJsonObject invite(const QString& name, const QString& email, const QString& password,
                   const QString& role = QStringLiteral("staff")) {
    return {{QStringLiteral("name"), name},
            {QStringLiteral("email"), email},
            {QStringLiteral("password"), password},
            {QStringLiteral("role"), role}};
}

// The id travels as a string. The role key is left out altogether when no role is passed, so the
// same helper serves removal, which needs the id only, and role changes.
QJsonObject userRef(qint64 id, const QString& role = {}) {
    QJsonObject o{{QStringLiteral("user_id"), QString::number(id)}};
    if (!role.isEmpty())
        o.insert(QStringLiteral("role"), role);
    return o;
}
}  // namespace

// Each test registers its own owner, acts through HTTP with that owner's token, and then reads the
// user list or the audit log back to see what was really stored. One server and its database serve
// all the tests, so rows pile up as the run goes on. The exact counts hold because each test
// starts from a business of its own and reads only that business.
class SettingsUsersTest : public QObject {
    Q_OBJECT
private:
    TestServer m_server;
    // Never reset, so an address made by email() is not repeated by a later test or data row on
    // the shared server.
    int m_seq = 0;

    QString email(const char* who) {
        return QStringLiteral("%1%2@example.in").arg(QLatin1String(who)).arg(++m_seq);
    }
    // Registers a new business and returns its owner's token. The password is fixed at "secret1",
    // and tests that later sign this login in, or invite it elsewhere, depend on that value.
    QString owner(const QString& mail, const QString& business = QStringLiteral("Shop")) {
        return m_server.registerAndLogin(QStringLiteral("Owner"), mail, QStringLiteral("secret1"),
                                         business);
    }
    // Returns the whole reply and not just the token, since several tests need the status of a
    // refused sign-in or the user and business objects in an accepted one.
    HttpResult login(const QString& mail, const QString& password) {
        return m_server.post(
            kLogin, {{QStringLiteral("email"), mail}, {QStringLiteral("password"), password}});
    }
    // Gives 0 when the reply has no user object, as after a refused invite; a caller that goes on
    // to use the id can check for a value above 0.
    qint64 userId(const HttpResult& invited) {
        return invited.json.value(QStringLiteral("user")).toObject().value("id").toInteger();
    }
    // Runs fn on a second connection to the server's own database file, for what the tests set up
    // or inspect without going through HTTP. The connection lives only as long as the call, so
    // copy out whatever is needed later.
    template <typename Fn>
    void withDb(Fn fn) {
        SqliteDb db;
        db.open(m_server.dbPath());
        fn(db);
    }

private slots:
    // Qt Test pairs this with the test of the same name and runs that once per row. The three rows
    // are the roles other than owner.
    void onlyTheOwnerMayCallThem_data() {
        QTest::addColumn<QString>("role");
        QTest::newRow("manager") << "manager";
        QTest::newRow("accountant") << "accountant";
        QTest::newRow("staff") << "staff";
    }
    void onlyTheOwnerMayCallThem() {
        QFETCH(QString, role);
        // The member is registered straight into the role under test, so its token is an ordinary,
        // valid one and only the role stands in the way.
        const QString token = m_server.registerAndLogin(QStringLiteral("Member"), email("m"),
                                                        QStringLiteral("secret1"), "Shop", role);
        QCOMPARE(m_server.get(kList, token).status, 403);
        QCOMPARE(m_server.get(kAudit, token).status, 403);
        // The same kind of body is accepted from an owner elsewhere in this class, so the 403 here
        // comes from the caller's role and not from the input.
        QCOMPARE(m_server.post(kInvite, invite("A", email("a"), "secret1"), token).status, 403);
        QCOMPARE(m_server.post(kRole, userRef(1, "staff"), token).status, 403);
        QCOMPARE(m_server.post(kRemove, userRef(1), token).status, 403);
    }

    void invitedNewUserSignsInWithTheGivenPassword() {
        const QString boss = owner(email("o"), QStringLiteral("Kumar Stores"));
        const QString mail = email("ravi");
        // The spaces around the name are deliberate: "  Ravi Kumar " has to come back from the
        // list as "Ravi Kumar".
        const HttpResult added =
            m_server.post(kInvite, invite("  Ravi Kumar ", mail, "ravi-pass", "accountant"), boss);
        QCOMPARE(added.status, 200);
        QCOMPARE(added.json.value("success").toBool(), true);

        // Signing in with the invited password proves the login was really created, and the reply
        // must name the inviting business and the invited role, not defaults.
        const HttpResult in = login(mail, QStringLiteral("ravi-pass"));
        QCOMPARE(in.status, 200);
        QCOMPARE(in.json.value("business").toObject().value("name").toString(),
                 QStringLiteral("Kumar Stores"));
        QCOMPARE(in.json.value("user").toObject().value("role").toString(),
                 QStringLiteral("accountant"));

        const QJsonArray list = rows(m_server.get(kList + "&page=1&limit=50&query=", boss));
        // The owner counts as a user of the business: one owner and one invited member make two
        // rows, the owner first.
        QCOMPARE(list.size(), 2);
        QCOMPARE(list[0].toObject().value("role").toString(), QStringLiteral("owner"));
        const QJsonObject ravi = list[1].toObject();
        QCOMPARE(ravi.value("name").toString(), QStringLiteral("Ravi Kumar"));
        QCOMPARE(ravi.value("email").toString(), mail);
        QVERIFY(ravi.value("id").toInteger() > 0);
    }

    // An existing login joins with its holder's consent only: its own
    // password typed in the owner's dialog; any other adds nobody.
    void invitingAnExistingLoginNeedsItsOwnPassword() {
        const QString boss = owner(email("o"));
        const QString mail = email("held");
        // Gives the address a login, and a business, before the invite, which is what turns the
        // invite into a request for consent.
        owner(mail, QStringLiteral("Their Own Shop"));  // password "secret1"
        const HttpResult refused =
            m_server.post(kInvite, invite("Someone", mail, "taken-over", "manager"), boss);
        QCOMPARE(refused.status, 403);
        QCOMPARE(refused.json.value("message").toString(),
                 mail + QStringLiteral(" already has a Veltrona login. To join this business, "
                                       "its holder types their own password here."));
        // Still the owner alone: the refused invite must not leave a half-added member behind.
        QCOMPARE(rows(m_server.get(kList, boss)).size(), 1);
        const HttpResult added =
            m_server.post(kInvite, invite("Someone", mail, "secret1", "manager"), boss);
        QCOMPARE(added.status, 200);
        QCOMPARE(rows(m_server.get(kList, boss)).size(), 2);
        // Joining must not touch the login itself. The old password still works, and the one typed
        // in the refused invite never became valid.
        QCOMPARE(login(mail, QStringLiteral("secret1")).status, 200);
        QCOMPARE(login(mail, QStringLiteral("taken-over")).status, 401);
        // Their own name stays too.
        QCOMPARE(added.json.value("user").toObject().value("name").toString(),
                 QStringLiteral("Owner"));

        // The password is right this time, so the refusal is about the membership that already
        // exists. The test fixes only that it fails with some message, not the status or the
        // wording.
        const HttpResult again =
            m_server.post(kInvite, invite("Someone", mail, "secret1", "staff"), boss);
        QCOMPARE(again.json.value("success").toBool(), false);
        QVERIFY(!again.json.value("message").toString().isEmpty());
    }

    // Wrong passwords typed for an existing login count with that login's
    // failed sign-ins: guessing through invites is slowed as at sign-in,
    // and does not buy a second round of free guesses there (one try, then
    // a wait); the login's holder still signs in.
    void guessingThroughInvitesIsSlowedWithSignIn() {
        const QString boss = owner(email("o"));
        const QString mail = email("held");
        owner(mail, QStringLiteral("Their Own Shop"));  // password "secret1"
        // The bound is inclusive, so the loop makes kFreeAccountFailures + 1 wrong guesses. Each
        // of them is still checked and answered 403; the wait begins only with the attempt after
        // them.
        for (int i = 0; i <= srv::SignInThrottle::kFreeAccountFailures; ++i)
            QCOMPARE(m_server.post(kInvite, invite("S", mail, "guess", "staff"), boss).status, 403);
        // This is the right password, and it is still held back: once the wait is running, the
        // answer must not reveal whether a guess was correct.
        const HttpResult held = m_server.post(kInvite, invite("S", mail, "secret1", "staff"), boss);
        QCOMPARE(held.status, 429);
        QVERIFY(held.json.value("message").toString().contains(QStringLiteral("try again in")));
        QCOMPARE(rows(m_server.get(kList, boss)).size(), 1);
        // The failures collected through invites carry over to the sign-in page: a single wrong
        // try is checked there, and the next is refused without a fresh allowance.
        QCOMPARE(login(mail, QStringLiteral("guess")).status, 401);
        QCOMPARE(login(mail, QStringLiteral("guess")).status, 429);

        // Moves the server's clock instead of sleeping. After kMaxWaitSeconds the hold must have
        // run out, so the very invite that got 429 above is now accepted.
        m_server.advanceClock(srv::SignInThrottle::kMaxWaitSeconds);
        QCOMPARE(m_server.post(kInvite, invite("S", mail, "secret1", "staff"), boss).status, 200);
    }

    // Each row breaks one rule and keeps the other fields valid. The statuses differ on purpose:
    // "owner" is a real role that may not be handed out, hence 403, while "admin" is no role at
    // all, hence 422. The five characters of "12345" are too few, whereas the seven of "secret1"
    // pass.
    void inviteRefusals_data() {
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<int>("status");
        QTest::newRow("owner role")
            << invite("A", "new-owner@example.in", "secret1", "owner") << 403;
        QTest::newRow("unknown role") << invite("A", "x1@example.in", "secret1", "admin") << 422;
        QTest::newRow("short password") << invite("A", "x2@example.in", "12345") << 422;
        QTest::newRow("no name") << invite(" ", "x3@example.in", "secret1") << 422;
        QTest::newRow("bad e-mail") << invite("A", "not an email", "secret1") << 422;
    }
    void inviteRefusals() {
        QFETCH(QJsonObject, body);
        QFETCH(int, status);
        // A fresh owner for every row, so the counts below start from one user and one logged
        // event whatever the earlier rows did.
        const QString boss = owner(email("o"));
        QCOMPARE(m_server.post(kInvite, body, boss).status, status);
        QCOMPARE(rows(m_server.get(kList, boss)).size(), 1);
        // Only the owner's sign-in is logged.
        QCOMPARE(rows(m_server.get(kAudit, boss)).size(), 1);
    }

    void roleChangesAndRemoval() {
        const QString ownerMail = email("o");
        const QString boss = owner(ownerMail);
        // registerAndLogin hands back only a token, so the owner signs in once more to learn their
        // own user id from the reply.
        const qint64 ownerId =
            login(ownerMail, "secret1").json.value("user").toObject().value("id").toInteger();
        const qint64 member =
            userId(m_server.post(kInvite, invite("Meena", email("meena"), "secret1"), boss));
        // Stops here if the invite failed; otherwise the checks below would run with id 0 and fail
        // for a misleading reason.
        QVERIFY(member > 0);

        // Four refusals with distinct reasons: nobody can be promoted to owner (403), the owner's
        // own role cannot be changed (403), an unknown role is bad input (422), and an id that is
        // not a user of this business is not found (404).
        QCOMPARE(m_server.post(kRole, userRef(member, "owner"), boss).status, 403);
        QCOMPARE(m_server.post(kRole, userRef(ownerId, "staff"), boss).status, 403);
        QCOMPARE(m_server.post(kRole, userRef(member, "boss"), boss).status, 422);
        QCOMPARE(m_server.post(kRole, userRef(999999, "staff"), boss).status, 404);
        // The member was invited with the default role, staff, so the reply has to show an actual
        // change to manager.
        const HttpResult changed = m_server.post(kRole, userRef(member, "manager"), boss);
        QCOMPARE(changed.status, 200);
        QCOMPARE(changed.json.value("user").toObject().value("role").toString(),
                 QStringLiteral("manager"));

        // The owner cannot be removed, not even by themselves, so the business keeps its owner.
        const HttpResult ownerGone = m_server.post(kRemove, userRef(ownerId), boss);
        QCOMPARE(ownerGone.status, 403);
        QCOMPARE(ownerGone.json.value("success").toBool(), false);
        QCOMPARE(m_server.post(kRemove, userRef(member), boss).status, 200);
        // Removing the same member twice is not silently accepted: the second call finds nobody
        // and answers 404.
        QCOMPARE(m_server.post(kRemove, userRef(member), boss).status, 404);
        QCOMPARE(rows(m_server.get(kList, boss)).size(), 1);
    }

    void aRemovedMembersTokenIsRefusedAtOnce() {
        const QString boss = owner(email("o"));
        const QString mail = email("gone");
        const qint64 member = userId(m_server.post(kInvite, invite("Gone", mail, "secret1"), boss));
        // The token is taken before the removal, since the point is what happens to a session that
        // is already open.
        const QString token = login(mail, "secret1").json.value("token").toString();
        const QString read = QStringLiteral("/parties.php?action=list&type=customer");
        // An ordinary read that works for a staff member. Without this 200 first, the 403 after
        // the removal could just as well mean that staff may never read parties.
        QCOMPARE(m_server.get(read, token).status, 200);
        QCOMPARE(m_server.post(kRemove, userRef(member), boss).status, 200);
        QCOMPARE(m_server.get(read, token).status, 403);
    }

    void listSearchesNameOrEmailAndPages() {
        const QString boss = owner(email("o"));
        // Filled in step with the names, so mails[3] belongs to "Kumari Devi".
        QStringList mails;
        for (const char* name : {"Ravi Kumar", "Ravina Shah", "Anil 100%", "Kumari Devi"}) {
            mails << email("u");
            QCOMPARE(
                m_server.post(kInvite, invite(QLatin1String(name), mails.last(), "secret1"), boss)
                    .status,
                200);
        }
        // Runs one search and returns the names in the order the server sent them, so the
        // comparisons below check the order as well as the matches.
        const auto names = [&](const QString& query) {
            QStringList out;
            // The search text has to be percent-encoded: a bare "%" or a space, both used below,
            // would not survive in the URL as typed.
            const HttpResult r = m_server.get(
                kList + "&page=1&limit=50&query=" + QUrl::toPercentEncoding(query), boss);
            for (const QJsonValue& v : rows(r)) out << v.toObject().value("name").toString();
            return out;
        };
        QCOMPARE(names(QStringLiteral("Ravi Kumar")), QStringList{"Ravi Kumar"});
        // The match ignores case and may fall anywhere in the name. "Kumari Devi" was invited last
        // yet comes first, so the rows are not in the order of joining.
        QCOMPARE(names(QStringLiteral("kumar")), QStringList({"Kumari Devi", "Ravi Kumar"}));
        // "%" and "_" are wildcards in SQL LIKE and must be matched here as plain characters.
        // Taken as a wildcard, "_" would match every user; taken literally, it occurs in no name
        // or address and finds none.
        QCOMPARE(names(QStringLiteral("0%")), QStringList{"Anil 100%"});
        QCOMPARE(names(QStringLiteral("_")), QStringList{});
        // The address is sent in capitals and appears in no name, so this match can only come from
        // the e-mail, again without regard to case.
        QCOMPARE(names(mails[3].toUpper()), QStringList{"Kumari Devi"});

        const HttpResult page = m_server.get(kList + "&page=2&limit=2&query=", boss);
        // The total counts every match and not the page: the owner and four invited users make 5,
        // and page 2 with a limit of 2 holds the third and fourth of them.
        QCOMPARE(page.json.value("total").toInteger(), 5);
        QCOMPARE(rows(page).size(), 2);
    }

    // Documents whose reply names them beside its message, cheques and the
    // books lock: the log names each by its number, and a reopening of the
    // books in words of its own.
    void recordsAreNamedByTheirNumbers() {
        const QString token = owner(email("named"), QStringLiteral("Named Shop"));
        // Prints the path, status and reply when a call is not accepted, because the comparison at
        // the call site would show only the two status numbers.
        const auto post = [&](const QString& path, const QJsonObject& body) {
            const HttpResult r = m_server.post(path, body, token);
            if (r.status != 200)
                qWarning().noquote() << path << r.status << r.json;
            return r;
        };
        const QJsonArray chart =
            m_server.get(QStringLiteral("/accounting.php?action=chart_of_accounts"), token)
                .json.value("accounts")
                .toArray();
        // Journal lines refer to accounts by id, while the test knows them by name, so the chart
        // is turned into a lookup first. A name missing from the chart would give id 0.
        QHash<QString, qint64> account;
        for (const QJsonValue& v : chart)
            account.insert(v.toObject().value("name").toString(),
                           v.toObject().value("id").toInteger());
        // Both lines of the entry carry the same 1500, so debit and credit balance.
        const auto line = [](qint64 id, const char* type) {
            return QJsonObject{{"account_id", id}, {"entry_type", type}, {"amount", 1500}};
        };
        // From here on the order of the calls matters: the descriptions compared at the end are
        // listed in exactly this sequence, so a write added or moved here has to be added or moved
        // there too.
        QCOMPARE(post(QStringLiteral("/accounting.php?action=create_journal_entry"),
                      {{"date", "2026-03-05"},
                       {"narration", "Rent"},
                       {"lines", QJsonArray{line(account.value("Rent"), "DEBIT"),
                                            line(account.value("Cash in Hand"), "CREDIT")}}})
                     .status,
                 200);
        const HttpResult cheque =
            post(QStringLiteral("/cheques.php?action=add"), {{"type", "received"},
                                                             {"party_name", "Asha Traders"},
                                                             {"cheque_no", "123456"},
                                                             {"amount", "2500"},
                                                             {"cheque_date", "2026-03-06"}});
        QCOMPARE(cheque.status, 200);
        // The cheque to update is named in the query string, by the id from the reply above. The
        // log is expected to say "updated" and not to mention the new status.
        QCOMPARE(post(QStringLiteral("/cheques.php?action=update_status&id=%1")
                          .arg(cheque.json.value("id").toInteger()),
                      {{"status", "bounced"}})
                     .status,
                 200);
        // Kept because the debit note and the payment below both need this vendor's id.
        const HttpResult vendor = post(QStringLiteral("/parties.php?action=add"),
                                       {{"type", "vendor"}, {"name", "Mehta"}});
        QCOMPARE(
            post(QStringLiteral("/purchase.php?action=create_debit_note"),
                 {{"vendor_id",
                   QString::number(vendor.json.value("vendor").toObject().value("id").toInteger())},
                  {"date", "2026-03-07"},
                  {"amount", "100"},
                  {"reason", "Short supply"}})
                .status,
            200);
        // A payment has no number: its amount and party name it; a language
        // switch says which language.
        QCOMPARE(post(QStringLiteral("/accounting.php?action=add_payment"),
                      {{"type", "payment"},
                       {"party_id", vendor.json.value("vendor").toObject().value("id").toInteger()},
                       {"party_type", "vendor"},
                       {"amount", 1234567.5},
                       {"payment_mode", "Cash"},
                       {"date", "2026-03-08"}})
                     .status,
                 200);
        QCOMPARE(
            post(QStringLiteral("/settings.php?action=save_general_settings"), {{"language_code", "hi"}})
                .status,
            200);
        // The lock comes last because the documents above are dated 5 to 8 March 2026, all inside
        // the period that it closes.
        const QString lock = QStringLiteral("/business_tools.php?action=set_books_lock");
        QCOMPARE(post(lock, {{"locked_until", "2026-03-31"}}).status, 200);
        QCOMPARE(post(lock, {{"locked_until", ""}}).status, 200);

        // The log arrives newest first; prepending each row turns it round, so the expected list
        // can read in the order of the calls.
        QStringList said;
        for (const QJsonValue& v : rows(m_server.get(kAudit + "&page=1&limit=200", token)))
            said.prepend(v.toObject().value("description").toString());
        // Cutting at the journal entry drops what was logged before it, such as the owner's
        // sign-in. JV-0001 and DN-0001 are first numbers because the business is new. The amount
        // is grouped the Indian way, last three digits and then pairs: 1234567.5 becomes
        // 12,34,567.50.
        QCOMPARE(said.mid(said.indexOf(QStringLiteral("Journal entry JV-0001 created"))),
                 (QStringList{"Journal entry JV-0001 created", "Cheque 123456 added",
                              "Cheque 123456 updated", "Party Mehta added",
                              "Debit note DN-0001 created", "Payment ₹12,34,567.50 to Mehta added",
                              "General settings saved: language set to Hindi",
                              "Books closed up to 31-03-2026", "Books reopened"}));
    }

    // Create a customer, then an invoice, edit it, delete it and change a
    // setting: one row each, newest first, with the user and the record,
    // above the owner's sign-in.
    void everyAcceptedWriteLeavesOneRow() {
        const QString mail = email("audit");
        const QString token = m_server.registerAndLogin(QStringLiteral("Asha Mehta"), mail,
                                                        QStringLiteral("secret1"), "Audit Shop");
        const HttpResult customer = m_server.post(
            QStringLiteral("/parties.php?action=add"),
            {{QStringLiteral("type"), QStringLiteral("customer")}, {"name", "Bharat Traders"}},
            token);
        const qint64 customerId =
            customer.json.value("customer").toObject().value("id").toInteger();
        qint64 product = 0;
        // The product goes straight into the table and not through an endpoint, so it adds no
        // audit row and the expected list need not allow for one.
        withDb([&](SqliteDb& db) {
            // The business id is read back from the customer's row, so that the product lands in
            // the same business as the customer and the invoice.
            const qint64 business =
                db.scalar("SELECT business_id FROM parties WHERE id = ?", {customerId})
                    .toLongLong();
            // stock_micro holds the quantity multiplied by Money::kScale, so this is a stock of
            // 100 pens, plenty for the quantities of 2 and 3 sold below.
            db.execute(
                "INSERT INTO products (business_id, name, unit, stock_micro, track_stock) "
                "VALUES (?, 'Pen', 'Pcs', ?, 1)",
                {business, qint64(100) * Money::kScale});
            product = db.lastInsertRowId();
        });
        // Only the quantity varies between calls, so the body that is refused with "-1" differs
        // from the accepted one in nothing else.
        const auto body = [&](const char* qty) {
            return QJsonObject{
                {"customer_id", QString::number(customerId)},
                {"date", "2026-04-01"},
                {"invoice_type", "TAX_INVOICE"},
                {"payment_mode", "Credit"},
                {"items", QJsonArray{QJsonObject{{"product_id", QString::number(product)},
                                                 {"quantity", qty},
                                                 {"unit_used", "Pcs"},
                                                 {"price", "10"},
                                                 {"discount", "0"},
                                                 {"gst_rate", "18"}}}}};
        };
        const HttpResult created =
            m_server.post(QStringLiteral("/sales.php?action=create_invoice"), body("2"), token);
        QCOMPARE(created.status, 200);
        const QJsonObject invoice = created.json.value("invoice").toObject();
        const qint64 id = invoice.value("id").toInteger();
        const QString number = invoice.value("invoice_number").toString();
        // An edit sends the whole invoice again, with its id added, and not just the changed
        // field.
        QJsonObject edit = body("3");
        edit.insert("id", QString::number(id));
        QCOMPARE(
            m_server.post(QStringLiteral("/sales.php?action=update_invoice"), edit, token).status,
            200);
        // Refused writes leave nothing.
        QCOMPARE(
            m_server.post(QStringLiteral("/sales.php?action=create_invoice"), body("-1"), token)
                .status,
            422);
        // An unknown setting is refused as a whole; had it been accepted and ignored, it could
        // have left a row for a change that never happened.
        QCOMPARE(m_server
                     .post(QStringLiteral("/settings.php?action=save_general_settings"),
                           {{"no_such_setting", "1"}}, token)
                     .status,
                 422);
        QCOMPARE(m_server
                     .request(QStringLiteral("DELETE"),
                              QStringLiteral("/sales.php?action=delete_invoice&id=%1").arg(id), {},
                              token)
                     .status,
                 200);
        QCOMPARE(m_server
                     .post(QStringLiteral("/settings.php?action=save_general_settings"),
                           {{"upi_id", "shop@upi"}}, token)
                     .status,
                 200);

        const HttpResult audit = m_server.get(kAudit + "&page=1&limit=200", token);
        QCOMPARE(audit.status, 200);
        const QJsonArray events = rows(audit);
        struct Expected {
            const char* action;
            const char* entity;
            QString description;
        };
        // Newest first, so it reads the calls above from bottom to top. The two refused writes
        // have no entry. The invoice number is taken from the reply to its creation and must still
        // be named after the invoice has been deleted.
        const QList<Expected> expected = {
            {"update", "general_settings", QStringLiteral("General settings saved: UPI ID")},
            {"delete", "invoice", QStringLiteral("Invoice %1 deleted").arg(number)},
            {"update", "invoice", QStringLiteral("Invoice %1 updated").arg(number)},
            {"create", "invoice", QStringLiteral("Invoice %1 created").arg(number)},
            {"create", "party", QStringLiteral("Party Bharat Traders added")},
            {"login", "user", QStringLiteral("User Asha Mehta signed in")},
        };
        // Compared before the loop: an extra row, such as one left by a refused write, would
        // otherwise go unnoticed, since the loop runs only over the expected entries.
        QCOMPARE(events.size(), expected.size());
        QCOMPARE(audit.json.value("total").toInteger(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            const QJsonObject e = events[i].toObject();
            QCOMPARE(e.value("action_type").toString(), QLatin1String(expected[i].action));
            QCOMPARE(e.value("entity_type").toString(), QLatin1String(expected[i].entity));
            QCOMPARE(e.value("description").toString(), expected[i].description);
            QCOMPARE(e.value("user_name").toString(), QStringLiteral("Asha Mehta"));
            QVERIFY(!e.value("created_at").toString().isEmpty());
        }
        // Row 1 is the deletion: it keeps the invoice's id even though the invoice itself is gone.
        QCOMPARE(events[1].toObject().value("entity_id").toInteger(), id);

        // Further pages continue in the same order; past the end is empty.
        const HttpResult second = m_server.get(kAudit + "&page=2&limit=4", token);
        QCOMPARE(second.json.value("total").toInteger(), expected.size());
        // Six events at four to a page leave two for page 2, beginning with index 4, the added
        // party. Page 3 would begin at index 8, beyond the end, and is an empty list, not an
        // error.
        QCOMPARE(rows(second).size(), 2);
        QCOMPARE(rows(second)[0].toObject().value("description").toString(),
                 expected[4].description);
        QCOMPARE(rows(m_server.get(kAudit + "&page=3&limit=4", token)).size(), 0);
        // Pages are counted from 1, so page 0 is refused as bad input and not treated as the first
        // page.
        QCOMPARE(m_server.get(kAudit + "&page=0", token).status, 422);
    }

    void theLogHoldsNoSecretAndStaysInItsBusiness() {
        const QString mail = email("o");
        const QString boss = owner(mail);
        const QString other = owner(email("o"));
        const QString invitedMail = email("n");
        // A distinctive password, so finding it anywhere in the log can only mean that it was
        // written there.
        QCOMPARE(m_server.post(kInvite, invite("Nita", invitedMail, "pw-Zebra-42"), boss).status,
                 200);
        const QString memberToken =
            login(invitedMail, "pw-Zebra-42").json.value("token").toString();
        // An empty token would be found in any text, so the search for secrets below would fail
        // for the wrong reason.
        QVERIFY(!memberToken.isEmpty());
        // A new sign-in gives a second token for the owner. It is used to change the password and
        // then to read the log, so it has to go on working after the change.
        const QString ownerToken = login(mail, "secret1").json.value("token").toString();
        QCOMPARE(
            m_server
                .post(QStringLiteral("/settings.php?action=change_password"),
                      {{"current_password", "secret1"}, {"new_password", "secret2"}}, ownerToken)
                .status,
            200);

        // The raw reply is searched, not parsed rows, so field names count as well: a key called
        // "token" would fail the test just as a value would.
        const QByteArray log = m_server.get(kAudit, ownerToken).body;
        // These two checks show that the log was really returned and that it covers the invite and
        // the password change. Without them an empty or refused reply would pass every "does not
        // contain" check below.
        QCOMPARE(log.count("User Nita added"), 1);
        QVERIFY(log.contains("Account changed"));
        for (const QByteArray& secret :
             {QByteArray("pw-Zebra-42"), QByteArray("secret1"), QByteArray("secret2"),
              QByteArray("password"), QByteArray("token"), memberToken.toUtf8(),
              ownerToken.toUtf8()})
            QVERIFY2(!log.contains(secret), secret.constData());
        // Reads the table itself, in case a column that the endpoint leaves out holds a secret.
        // With no filter on the business, it also covers the rows left by tests that ran earlier
        // on this server. A failed QVERIFY returns from the lambda only, but still marks the test
        // as failed.
        withDb([&](SqliteDb& db) {
            for (const QVariantMap& row : db.query("SELECT * FROM audit_log")) {
                for (const QVariant& v : row) {
                    // Lower-cased first, which is why the password is searched for as
                    // "pw-zebra-42" here.
                    const QString text = v.toString().toLower();
                    QVERIFY(!text.contains("password") && !text.contains("token"));
                    QVERIFY(!text.contains("pw-zebra-42"));
                }
            }
        });
        // Each business sees its own events only.
        QCOMPARE(rows(m_server.get(kAudit, other)).size(), 1);  // the sign-in
        QCOMPARE(m_server
                     .post(QStringLiteral("/parties.php?action=add"),
                           {{"type", "customer"}, {"name", "Other Customer"}}, other)
                     .status,
                 200);
        // Separation is checked both ways: the other owner sees their sign-in and their new
        // customer and nothing of this business, and that customer does not show up in this
        // owner's log.
        const QJsonArray others = rows(m_server.get(kAudit, other));
        QCOMPARE(others.size(), 2);
        QCOMPARE(others[0].toObject().value("description").toString(),
                 QStringLiteral("Party Other Customer added"));
        QVERIFY(!m_server.get(kAudit, ownerToken).body.contains("Other Customer"));
    }
};

// Supplies a main() with no GUI, enough for a test that talks HTTP. The .moc file has to be
// included below because the Q_OBJECT class is defined in a .cpp file and not in a header.
QTEST_GUILESS_MAIN(SettingsUsersTest)
}  // namespace test_settings_users
#include "test_settings_users.moc"
