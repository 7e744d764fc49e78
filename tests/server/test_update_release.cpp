// /update.php: the release the operator's manifest describes, through real HTTP.

#include "support/test_server.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

using test::HttpResult;
using test::TestServer;

namespace test_update_release {

// All tests share one server, and the manifest file is their only input: a test writes it or
// leaves it absent, then asks over HTTP. The file is removed after each test, so no test depends
// on the order in which they run.
class UpdateReleaseTest : public QObject {
    Q_OBJECT
private:
    TestServer m_server;

    // The manifest lies in the directory that holds the server's database: for a database at
    // /tmp/x/a.db the path is /tmp/x/update_manifest.json.
    QString manifestPath() const {
        return QFileInfo(m_server.dbPath())
            .absoluteDir()
            .filePath(QStringLiteral("update_manifest.json"));
    }
    // Truncate drops an older text completely, and the file is closed when the local QFile goes
    // out of scope, so the whole manifest is on disk before the caller sends its request.
    void writeManifest(const QByteArray& text) {
        QFile file(manifestPath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

private slots:
    // Qt Test runs this after every test function and every data row, also after a failed one.
    // Where no manifest was written the removal simply returns false, which is ignored.
    void cleanup() { QFile::remove(manifestPath()); }

    void noManifestIsNotFound() {
        const HttpResult r = m_server.get(QStringLiteral("/update.php?platform=windows"));
        QCOMPARE(r.status, 404);
        QCOMPARE(r.json.value(QStringLiteral("success")), QJsonValue(false));
    }

    // Asked without a token; only the manifest's known keys go out, as written.
    void answersTheManifest() {
        // The manifest holds one key that must not go out, internal_note, and a sha256 in mixed
        // case, so that a change of case on the way would show.
        writeManifest(
            "{\"build_number\": 58, \"latest_version\": \"1.2.0\", \"mandatory\": true,"
            " \"changelog\": \"Faster reports\", \"released_at\": \"2026-12-01\","
            " \"download_url\": \"https://updates.example.in/setup.exe\","
            " \"sha256\": \"ABCDEF0123456789abcdef0123456789ABCDEF0123456789abcdef0123456789\","
            " \"internal_note\": \"not for clients\"}");
        const HttpResult r = m_server.get(QStringLiteral("/update.php?platform=windows"));
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value(QStringLiteral("success")), QJsonValue(true));
        // Comparing with a QJsonValue checks the type as well: the text "58" would not equal the
        // number 58.
        QCOMPARE(r.json.value(QStringLiteral("build_number")), QJsonValue(58));
        QCOMPARE(r.json.value(QStringLiteral("latest_version")), QJsonValue("1.2.0"));
        QCOMPARE(r.json.value(QStringLiteral("mandatory")), QJsonValue(true));
        QCOMPARE(r.json.value(QStringLiteral("changelog")), QJsonValue("Faster reports"));
        QCOMPARE(r.json.value(QStringLiteral("released_at")), QJsonValue("2026-12-01"));
        QCOMPARE(r.json.value(QStringLiteral("download_url")),
                 QJsonValue("https://updates.example.in/setup.exe"));
        QVERIFY(r.json.value(QStringLiteral("sha256")).toString().startsWith("ABCDEF"));
        QVERIFY(!r.json.contains(QStringLiteral("internal_note")));
    }

    void refusals_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QByteArray>("manifest");
        QTest::addColumn<int>("status");
        // The two rows refused for their query carry a valid manifest, so their 400 and 404 can
        // only come from the platform parameter. The rows with a bad manifest ask for windows,
        // which is accepted, and expect 500.
        const QByteArray good = "{\"build_number\": 3, \"latest_version\": \"0.3\"}";
        QTest::newRow("no platform") << QString() << good << 400;
        QTest::newRow("another platform") << QStringLiteral("?platform=linux") << good << 404;
        QTest::newRow("not JSON") << QStringLiteral("?platform=windows") << QByteArray("{") << 500;
        QTest::newRow("not an object")
            << QStringLiteral("?platform=windows") << QByteArray("[1]") << 500;
        QTest::newRow("build number as text") << QStringLiteral("?platform=windows")
                                              << QByteArray("{\"build_number\": \"3\"}") << 500;
        QTest::newRow("mandatory as a number")
            << QStringLiteral("?platform=windows") << QByteArray("{\"mandatory\": 1}") << 500;
    }
    void refusals() {
        QFETCH(QString, query);
        QFETCH(QByteArray, manifest);
        QFETCH(int, status);
        writeManifest(manifest);
        const HttpResult r = m_server.get(QStringLiteral("/update.php") + query);
        QCOMPARE(r.status, status);
        QCOMPARE(r.json.value(QStringLiteral("success")), QJsonValue(false));
        // A refusal must not carry release fields beside success false, even where the manifest
        // holds a build number.
        QVERIFY(!r.json.contains(QStringLiteral("build_number")));
    }
};

QTEST_GUILESS_MAIN(UpdateReleaseTest)

}  // namespace test_update_release

#include "test_update_release.moc"
