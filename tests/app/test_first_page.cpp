// The program as a person starts it: a first run reaches the server setup
// page, paints it, and reports that once the frame is out.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace test_first_page {

class FirstPageTest : public QObject {
    Q_OBJECT
private slots:
    void firstRunPaintsTheServerSetupPage() {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        for (const char* sub : {".config", ".local/share", ".cache", "run"})
            QVERIFY(QDir(home.path()).mkpath(QString::fromLatin1(sub)));
        QFile::setPermissions(home.filePath(QStringLiteral("run")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                  QFileDevice::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral(".cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("VELTRONA_EXIT_AFTER_FIRST_PAINT"), QStringLiteral("1"));

        QProcess app;
        app.setProcessEnvironment(env);
        app.start(QStringLiteral(VELTRONA_APP_PROGRAM), {});
        // Generous: a loaded machine starts slowly.
        QVERIFY2(app.waitForFinished(120000), "the app did not quit after its first page");
        const QString out = QString::fromLocal8Bit(app.readAllStandardOutput());
        const QString err = QString::fromLocal8Bit(app.readAllStandardError());
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QVERIFY2(app.exitCode() == 0, qPrintable(err));
        // No server saved yet: a first run asks for one.
        QVERIFY2(out.startsWith(QStringLiteral("first-page ServerSetupScreen libs=")),
                 qPrintable(out + err));
    }
};

QTEST_GUILESS_MAIN(FirstPageTest)

}  // namespace test_first_page

#include "test_first_page.moc"
