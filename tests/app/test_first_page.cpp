// The program as a person starts it, with VELTRONA_EXIT_AFTER_FIRST_PAINT=1:
// a first run reaches the server setup page, paints it, and reports that once
// the frame is out; a returning user's start reports the dashboard, then its
// figures read from the server.

#include "core/config/preference_keys.h"
#include "core/platform/preferences.h"
#include "core/platform/secure_store.h"
#include "support/coro.h"
#include "support/test_server.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace test_first_page {

namespace {

struct Run {
    int exitCode = -1;
    QStringList lines;  // stdout
    QString err;
};

// Makes the XDG folders of `home` (empty ones for a first run).
void makeFolders(const QTemporaryDir& home) {
    for (const char* sub : {".config", ".local/share", ".cache", "run"})
        QVERIFY(QDir(home.path()).mkpath(QString::fromLatin1(sub)));
    QFile::setPermissions(home.filePath(QStringLiteral("run")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Starts the app as built with `home` as its user's home and waits for it to
// quit after its report.
void runApp(const QTemporaryDir& home, Run& run) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral(".cache")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("VELTRONA_EXIT_AFTER_FIRST_PAINT"), QStringLiteral("1"));
    // No keyring: the secure store keeps its private file under HOME.
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));

    QProcess app;
    app.setProcessEnvironment(env);
    app.start(QStringLiteral(VELTRONA_APP_PROGRAM), {});
    // Generous: a loaded machine starts slowly.
    QVERIFY2(app.waitForFinished(120000), "the app did not quit after its report");
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    run.exitCode = app.exitCode();
    run.lines = QString::fromLocal8Bit(app.readAllStandardOutput()).split(QLatin1Char('\n'));
    run.err = QString::fromLocal8Bit(app.readAllStandardError());
}

}  // namespace

class FirstPageTest : public QObject {
    Q_OBJECT
private slots:
    void firstRunPaintsTheServerSetupPage() {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        makeFolders(home);
        Run run;
        runApp(home, run);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // No server saved yet: a first run asks for one, and nothing follows.
        const QString out = run.lines.join(QLatin1Char('\n'));
        QVERIFY2(run.lines.first().startsWith(QStringLiteral("first-page ServerSetupScreen libs=")),
                 qPrintable(out + run.err));
        QVERIFY2(!out.contains(QStringLiteral("dashboard-")), qPrintable(out));
    }

    // A saved session, as a sign-in leaves it, with no PIN: past the splash
    // the dashboard paints first (its loading state), then its figures.
    void returningUserReportsTheDashboardThenItsFigures() {
        test::TestServer server;
        QTemporaryDir home;
        saveSession(server, home);
        if (QTest::currentTestFailed())
            return;
        Run run;
        runApp(home, run);
        if (QTest::currentTestFailed())
            return;
        const QString out = run.lines.join(QLatin1Char('\n')) + run.err;
        QVERIFY2(run.exitCode == 0, qPrintable(out));
        QVERIFY2(run.lines.size() >= 2, qPrintable(out));
        QVERIFY2(run.lines[0].startsWith(QStringLiteral("first-page DashboardScreen libs=")),
                 qPrintable(out));
        QVERIFY2(run.lines[1].startsWith(QStringLiteral("dashboard-figures libs=")),
                 qPrintable(out));
    }

    // With the server gone the dashboard shows its error: reported as that,
    // never as figures.
    void returningUserWithoutTheServerReportsTheError() {
        test::TestServer server;
        QTemporaryDir home;
        saveSession(server, home);
        if (QTest::currentTestFailed())
            return;
        server.stop();
        Run run;
        runApp(home, run);
        if (QTest::currentTestFailed())
            return;
        const QString out = run.lines.join(QLatin1Char('\n')) + run.err;
        QVERIFY2(run.exitCode == 1, qPrintable(out));
        QVERIFY2(run.lines.size() >= 2, qPrintable(out));
        QVERIFY2(run.lines[0].startsWith(QStringLiteral("first-page DashboardScreen libs=")),
                 qPrintable(out));
        QCOMPARE(run.lines[1], QStringLiteral("dashboard-error"));
    }

private:
    // An owner with a business on `server`, signed in, and that session saved
    // under `home` as the app keeps it: the preferences file and the token in
    // the secure store's private file.
    void saveSession(test::TestServer& server, const QTemporaryDir& home) {
        QVERIFY(home.isValid());
        makeFolders(home);
        const QString email = QStringLiteral("asha@example.in");
        const QString password = QStringLiteral("secret1");
        server.registerAndLogin(QStringLiteral("Asha Rao"), email, password,
                                QStringLiteral("Rao Traders"));
        const test::HttpResult login =
            server.post(QStringLiteral("/auth.php?action=login"),
                        {{QStringLiteral("email"), email}, {QStringLiteral("password"), password}});
        QCOMPARE(login.status, 200);
        const auto compact = [&login](const char* key) {
            return QString::fromUtf8(QJsonDocument(login.json.value(QLatin1String(key)).toObject())
                                         .toJson(QJsonDocument::Compact));
        };
        {
            SettingsPreferences prefs(
                home.filePath(QStringLiteral(".config/Veltrona/VeltronaERP.ini")));
            prefs.setString(QString(PreferenceKeys::apiBaseUrl), server.baseUrl());
            prefs.setString(QString(PreferenceKeys::userData), compact("user"));
            prefs.setString(QString(PreferenceKeys::businessData), compact("business"));
            prefs.setBool(QString(PreferenceKeys::onboardingDone), true);
        }
        const QString support = home.filePath(QStringLiteral(".local/share/Veltrona/VeltronaERP"));
        QVERIFY(QDir().mkpath(support));
        auto secrets = KeyringSecureStore::fileOnly(support + QStringLiteral("/secure_store.json"));
        test::run(secrets->write(QString(PreferenceKeys::authTokenSecure),
                                 login.json.value(QStringLiteral("token")).toString()));
    }
};

QTEST_GUILESS_MAIN(FirstPageTest)

}  // namespace test_first_page

#include "test_first_page.moc"
