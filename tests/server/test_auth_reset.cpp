// Password reset by a mailed six-digit code, through real HTTP; the code is
// read from the server's mail outbox as the operator would.

#include "store/password_resets.h"
#include "support/test_server.h"

#include <sys/stat.h>

#include <QFile>
#include <QtTest>

using test::HttpResult;
using test::TestServer;

namespace test_auth_reset {

namespace {
const QString kForgot = QStringLiteral("/auth.php?action=forgot_password");
const QString kReset = QStringLiteral("/auth.php?action=reset_password");
const QString kLogin = QStringLiteral("/auth.php?action=login");
const QString kCustomers = QStringLiteral("/parties.php?type=customer");
const QString kOldPassword = QStringLiteral("secret1");
const QString kNewPassword = QStringLiteral("fresh-pass");

QJsonObject resetBody(const QString& email, const QString& code, const QString& password) {
    return {{QStringLiteral("email"), email},
            {QStringLiteral("otp"), code},
            {QStringLiteral("new_password"), password}};
}

// A well-formed code that differs from the given one: one higher, wrapped at a million and padded
// back to six digits. "004217" gives "004218" and "999999" gives "000000". The padding matters,
// since a shorter string would be refused with 422 for its shape and never be compared as a code.
QString otherCode(const QString& code) {
    return QStringLiteral("%1").arg((code.toInt() + 1) % 1000000, 6, 10, QLatin1Char('0'));
}

QString message(const HttpResult& r) {
    return r.json.value(QStringLiteral("message")).toString();
}
}  // namespace

// The tests and their data rows share one server, and with it its accounts, mails and clock. They
// stay apart by using a fresh address wherever an account or a count of requests matters.
class AuthResetTest : public QObject {
    Q_OBJECT
private:
    TestServer m_server;
    // Counts up across all tests and is not reset between them, so a numbered address is not used
    // twice on the shared server.
    int m_users = 0;

    // A new account (signed in, with a business) and its e-mail address.
    QPair<QString, QString> newUser() {
        const QString email = QStringLiteral("user%1@example.in").arg(++m_users);
        const QString token =
            m_server.registerAndLogin(QStringLiteral("User"), email, kOldPassword);
        return {email, token};
    }

    // Asks for a code and reads it from the outbox. A refused request gives an empty string, so
    // callers check for that before they use the code; otherwise a reset would fail for the wrong
    // reason.
    QString requestCode(const QString& email) {
        const HttpResult r = m_server.post(kForgot, {{QStringLiteral("email"), email}});
        if (r.status != 200)
            return {};
        return m_server.lastResetCode(email);
    }

    // Gives only the status, 200 or 401 in these tests, which is enough to tell which password the
    // account holds at the moment.
    int login(const QString& email, const QString& password) {
        return m_server
            .post(kLogin,
                  {{QStringLiteral("email"), email}, {QStringLiteral("password"), password}})
            .status;
    }

private slots:
    void mailedCodeResetsThePassword() {
        // The token belongs to a session opened before the reset; it is used further down to see
        // whether that session outlives it.
        const auto [email, token] = newUser();
        // The address as typed differently from the registration still counts.
        const HttpResult forgot = m_server.post(
            kForgot, {{QStringLiteral("email"), QStringLiteral("  ") + email.toUpper()}});
        QCOMPARE(forgot.status, 200);
        QCOMPARE(
            message(forgot),
            QStringLiteral("If an account exists for this email, a reset code has been sent."));
        // Looked up by the address as registered, although the request carried it in capitals with
        // blanks in front.
        const QString code = m_server.lastResetCode(email);
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9]{6}$")).match(code).hasMatch());
        // Only the operator's account may read the outbox.
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(srv::MailOutbox::pathFor(m_server.dbPath())).constData(),
                        &info),
                 0);
        // The mask drops the file type bits that st_mode also carries. What remains must be read
        // and write for the owner and nothing for group or others.
        QCOMPARE(info.st_mode & 0777, mode_t(0600));

        // The blanks around the code stand for a careless paste from the mail; they must not make
        // a right code fail.
        const HttpResult reset = m_server.post(
            kReset,
            resetBody(email, QStringLiteral(" ") + code + QStringLiteral(" "), kNewPassword));
        QCOMPARE(reset.status, 200);
        QCOMPARE(message(reset), QStringLiteral("Password reset successfully. Please sign in."));
        QVERIFY(!reset.json.contains(QStringLiteral("token")));  // no sign-in

        QCOMPARE(m_server.get(kCustomers, token).status, 401);  // signed out everywhere
        QCOMPARE(login(email, kOldPassword), 401);
        QCOMPARE(login(email, kNewPassword), 200);
        // A code works once.
        QCOMPARE(m_server.post(kReset, resetBody(email, code, QStringLiteral("another1"))).status,
                 400);
        // The password still works, so the refused second reset did not store "another1" before it
        // answered 400.
        QCOMPARE(login(email, kNewPassword), 200);
    }

    void wrongCodesUseUpTheTries_data() {
        QTest::addColumn<int>("wrongTries");
        QTest::addColumn<bool>("rightCodeWorks");
        // Four is written out while the next row takes the server's own constant. The two rows lie
        // on either side of the limit only while kTries is 5; if that changes, this number has to
        // follow as kTries - 1.
        QTest::newRow("four wrong, the fifth right") << 4 << true;
        QTest::newRow("five wrong kill the code") << srv::PasswordResets::kTries << false;
    }
    // Spends the given number of wrong codes, then sends the right one. Each wrong try answers
    // 400, and so does the right code once the tries are gone, so the status alone does not say
    // which of the two happened.
    void wrongCodesUseUpTheTries() {
        QFETCH(int, wrongTries);
        QFETCH(bool, rightCodeWorks);
        const QString email = newUser().first;
        const QString code = requestCode(email);
        QVERIFY(!code.isEmpty());
        for (int i = 0; i < wrongTries; ++i) {
            const HttpResult r =
                m_server.post(kReset, resetBody(email, otherCode(code), kNewPassword));
            QCOMPARE(r.status, 400);
            QVERIFY(!message(r).isEmpty());
        }
        QCOMPARE(m_server.post(kReset, resetBody(email, code, kNewPassword)).status,
                 rightCodeWorks ? 200 : 400);
        // Both passwords are tried, because exactly one may work: the new one after a reset that
        // went through, the old one after a refused reset.
        QCOMPARE(login(email, kNewPassword), rightCodeWorks ? 200 : 401);
        QCOMPARE(login(email, kOldPassword), rightCodeWorks ? 401 : 200);
    }

    void codeExpiresAfterFifteenMinutes_data() {
        QTest::addColumn<int>("secondsLater");
        QTest::addColumn<int>("status");
        // The life of a code ends at the fifteenth minute itself: 899 seconds after the request it
        // still works, at 900 it is refused.
        QTest::newRow("a second before") << 15 * 60 - 1 << 200;
        QTest::newRow("at fifteen minutes") << 15 * 60 << 400;
    }
    void codeExpiresAfterFifteenMinutes() {
        QFETCH(int, secondsLater);
        QFETCH(int, status);
        // Held before the code is requested, so that the time the requests themselves take does
        // not push the 899-second row over the edge.
        m_server.holdClock();
        const QString email = newUser().first;
        const QString code = requestCode(email);
        QVERIFY(!code.isEmpty());
        m_server.advanceClock(secondsLater);
        QCOMPARE(m_server.post(kReset, resetBody(email, code, kNewPassword)).status, status);
        QCOMPARE(login(email, kOldPassword), status == 200 ? 401 : 200);
    }

    void newRequestReplacesTheOldCode() {
        const QString email = newUser().first;
        const QString first = requestCode(email);
        const QString second = requestCode(email);
        QVERIFY(!first.isEmpty() && !second.isEmpty());
        // Two codes in a row can be equal by chance. The first would then be the valid one and the
        // 400 would not come, so the check is left out in that case. When it runs, it costs the
        // second code no more than one of its tries.
        if (first != second)
            QCOMPARE(m_server.post(kReset, resetBody(email, first, kNewPassword)).status, 400);
        QCOMPARE(m_server.post(kReset, resetBody(email, second, kNewPassword)).status, 200);
    }

    void unknownAddressGetsTheSameAnswers() {
        const QString known = newUser().first;
        const QString unknown = QStringLiteral("nobody@example.in");
        // Counted after the account was made, so the difference further down comes from the two
        // requests alone.
        const int mailsBefore = m_server.outbox().size();
        const HttpResult a = m_server.post(kForgot, {{QStringLiteral("email"), known}});
        const HttpResult b = m_server.post(kForgot, {{QStringLiteral("email"), unknown}});
        // Status and whole body must match, or the reply would tell anyone who asks which
        // addresses have an account.
        QCOMPARE(b.status, a.status);
        QCOMPARE(b.json, a.json);
        QCOMPARE(m_server.outbox().size(), mailsBefore + 1);  // mail only to the account
        QVERIFY(m_server.lastResetCode(unknown).isEmpty());

        const QString code = m_server.lastResetCode(known);
        // The same holds for the reset step: a wrong code for a real account and a code for an
        // address without one must be answered alike.
        const HttpResult wrong =
            m_server.post(kReset, resetBody(known, otherCode(code), kNewPassword));
        const HttpResult nobody = m_server.post(kReset, resetBody(unknown, code, kNewPassword));
        QCOMPARE(nobody.status, wrong.status);
        QCOMPARE(nobody.json, wrong.json);
    }

    void requestsPerAddressAreLimited_data() {
        QTest::addColumn<bool>("hasAccount");
        QTest::newRow("known address") << true;
        QTest::newRow("unknown address") << false;
    }
    void requestsPerAddressAreLimited() {
        QFETCH(bool, hasAccount);
        // Requests are counted per address, so each row needs one that no other test has used. The
        // unknown address is limited as well; if only real accounts ever got 429, the limit itself
        // would show who has one.
        const QString email =
            hasAccount ? newUser().first : QStringLiteral("ghost%1@example.in").arg(++m_users);
        const QJsonObject body{{QStringLiteral("email"), email}};
        for (int i = 0; i < srv::PasswordResets::kRequestsPerWindow; ++i)
            QCOMPARE(m_server.post(kForgot, body).status, 200);
        const HttpResult limited = m_server.post(kForgot, body);
        QCOMPARE(limited.status, 429);
        QVERIFY(!message(limited).isEmpty());
        // Other addresses are not held up.
        QCOMPARE(
            m_server.post(kForgot, {{QStringLiteral("email"), QStringLiteral("x@y.in")}}).status,
            200);
        // Moves on by exactly the length of the window, which must be enough for the address to be
        // served again.
        m_server.advanceClock(srv::PasswordResets::kRequestWindowSeconds);
        QCOMPARE(m_server.post(kForgot, body).status, 200);
    }

    void badInputIsRefused_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("expected");
        // Each row breaks one field and keeps the others well-formed, so the expected message can
        // come from one check only. Here two blanks count as no address at all.
        QTest::newRow("no email") << "  "
                                  << "123456"
                                  << "secret9"
                                  << "Email is required";
        QTest::newRow("five digits") << "a@b.in"
                                     << "12345"
                                     << "secret9"
                                     << "Enter the 6-digit code";
        QTest::newRow("not digits") << "a@b.in"
                                    << "12a456"
                                    << "secret9"
                                    << "Enter the 6-digit code";
        // Five characters, one below the minimum of six.
        QTest::newRow("short password") << "a@b.in"
                                        << "123456"
                                        << "12345"
                                        << "Password must be at least 6 characters";
        // An empty password gets its own message and not the one about length.
        QTest::newRow("no password") << "a@b.in"
                                     << "123456"
                                     << ""
                                     << "Password is required";
    }
    void badInputIsRefused() {
        QFETCH(QString, email);
        QFETCH(QString, code);
        QFETCH(QString, password);
        QFETCH(QString, expected);
        const HttpResult r = m_server.post(kReset, resetBody(email, code, password));
        QCOMPARE(r.status, 422);
        QCOMPARE(message(r), expected);
    }

    void forgotNeedsAnAddress() {
        const HttpResult r =
            m_server.post(kForgot, {{QStringLiteral("email"), QStringLiteral("not-an-address")}});
        // A malformed address is refused openly, unlike a well-formed unknown one, which gets the
        // usual 200. This gives nothing away, as it depends on the text alone.
        QCOMPARE(r.status, 422);
        QCOMPARE(message(r), QStringLiteral("Enter a valid email"));
    }
};

QTEST_GUILESS_MAIN(AuthResetTest)

}  // namespace test_auth_reset

#include "test_auth_reset.moc"
