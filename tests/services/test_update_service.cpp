// The update check against a loopback endpoint, the trust rules for the
// endpoint and the download address, the streamed download and the digest.

#include "core/services/update_service.h"
#include "support/coro.h"
#include "support/fake_http_server.h"
#include "support/test_env.h"
#include "support/test_server.h"

#include "core/platform/app_folders.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using test::FakeHttpServer;

namespace test_update_service {

namespace {

// The release the endpoint offers in most rows: build 58, from a trusted place.
QJsonObject release(const QJsonObject& changes = {}, const QString& without = {}) {
    // Builds the full reply, then applies the changes, then takes out the field named in without,
    // so a removal wins over a change to the same field. The digest is 64 characters long and
    // begins in capitals on purpose: infoTakesTheReplyAsSent() checks that it comes out in lower
    // case.
    QJsonObject r{{QStringLiteral("success"), true},
                  {QStringLiteral("build_number"), 58},
                  {QStringLiteral("latest_version"), QStringLiteral("1.2.0")},
                  {QStringLiteral("mandatory"), false},
                  {QStringLiteral("changelog"), QStringLiteral("Faster reports")},
                  {QStringLiteral("released_at"), QStringLiteral("2026-12-01")},
                  {QStringLiteral("download_url"), QStringLiteral("https://example.in/x.exe")},
                  {QStringLiteral("sha256"), QStringLiteral("AB12") + QString(60, u'c')}};
    for (auto it = changes.begin(); it != changes.end(); ++it) r.insert(it.key(), it.value());
    r.remove(without);
    return r;
}

}  // namespace

// Drives UpdateService from outside: an environment variable points it at a fake HTTP server on
// loopback, and the installed build is set by hand. The check tests give that server a reply built
// by release() and compare the parsed result, or the lack of one, with what the row expects. The
// download tests let it send whole or broken bodies and then look at the disk. init() and
// cleanup() run around every data row, so the environment folder, the variable and the build
// number are new each time, while the fake server lives as long as the test object.
class UpdateServiceTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<test::TestEnv> m_env;
    FakeHttpServer m_endpoint;

    // Changes the environment of the whole process, so cleanup() has to unset it again.
    void pointAt(const QString& url) { qputenv(UpdateService::kEndpointVariable, url.toUtf8()); }
    QString endpointUrl() const {
        return QStringLiteral("http://127.0.0.1:%1/update.php").arg(m_endpoint.port());
    }
    static std::optional<UpdateInfo> check() { return test::run(UpdateService::checkForUpdate()); }

private slots:
    void init() {
        m_env = std::make_unique<test::TestEnv>();
        UpdateService::setInstalledBuildForTesting(QStringLiteral("57"));
        pointAt(endpointUrl());
        // The server is shared by all rows. Without this, a test that expects no request at all
        // would still see those of the row before.
        m_endpoint.clearRequests();
    }
    // Qt Test calls this after a failed row as well, so an overridden build number or endpoint
    // cannot leak into the next one.
    void cleanup() {
        qunsetenv(UpdateService::kEndpointVariable);
        UpdateService::setInstalledBuildForTesting(std::nullopt);
        m_env.reset();
    }

    // Every kind of reply, installed build 57 unless the row says otherwise.
    void checkResults_data() {
        QTest::addColumn<QString>("installed");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("outcome");  // 0 no result, 1 up to date, 2 update
        // Gives the rows raw bytes, so that valid replies and bodies that are not JSON can share
        // one column.
        const auto json = [](const QJsonObject& o) {
            return QJsonDocument(o).toJson(QJsonDocument::Compact);
        };
        const QString i57 = QStringLiteral("57");
        QTest::newRow("58: update") << i57 << 200 << json(release()) << 2;
        QTest::newRow("57: up to date") << i57 << 200 << json(release({{"build_number", 57}})) << 1;
        QTest::newRow("56: up to date") << i57 << 200 << json(release({{"build_number", 56}})) << 1;
        // The fraction is dropped, not rounded: 57.9 becomes 57, which is no newer than the
        // installed 57. Rounding would give 58 and offer an update.
        QTest::newRow("57.9 cut to 57")
            << i57 << 200 << json(release({{"build_number", 57.9}})) << 1;
        // A missing number counts as build 1, so it gives a result, up to date, and not a failed
        // check.
        QTest::newRow("no build number: 1") << i57 << 200 << json(release({}, "build_number")) << 1;
        // A field of the wrong type voids the whole reply; the text "58" is not turned into a
        // number. The two rows below hold the same rule for a flag sent as 1 and a changelog sent
        // as a list.
        QTest::newRow("build number as text")
            << i57 << 200 << json(release({{"build_number", "58"}})) << 0;
        QTest::newRow("mandatory as 1") << i57 << 200 << json(release({{"mandatory", 1}})) << 0;
        QTest::newRow("changelog as a list")
            << i57 << 200 << json(release({{"changelog", QJsonArray{"a"}}})) << 0;
        QTest::newRow("status 204") << i57 << 204 << QByteArray() << 0;
        // The body is a perfectly good release, so the status alone has to turn it down.
        QTest::newRow("status 500") << i57 << 500 << json(release()) << 0;
        QTest::newRow("success false") << i57 << 200 << json(release({{"success", false}})) << 0;
        // success must be there and true; leaving it out is no better than sending false.
        QTest::newRow("success missing") << i57 << 200 << json(release({}, "success")) << 0;
        QTest::newRow("not JSON") << i57 << 200 << QByteArray("<html>") << 0;
        QTest::newRow("a JSON list") << i57 << 200 << QByteArray("[]") << 0;
        // An installed build that is not a number counts as 1 and is not cut to 57. An offer of 2
        // is therefore newer, while the offer of 1 in the next row is not.
        QTest::newRow("installed 57a counts as 1")
            << QStringLiteral("57a") << 200 << json(release({{"build_number", 2}})) << 2;
        QTest::newRow("installed 57a, offered 1")
            << QStringLiteral("57a") << 200 << json(release({{"build_number", 1}})) << 1;
    }
    void checkResults() {
        QFETCH(QString, installed);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, outcome);
        UpdateService::setInstalledBuildForTesting(installed);
        m_endpoint.reply(status, body);
        const std::optional<UpdateInfo> info = check();
        // Outcome 0 means no result at all, which is kept apart from 1, a result that says there
        // is nothing newer.
        QCOMPARE(info.has_value(), outcome != 0);
        if (info) {
            QCOMPARE(info->updateAvailable, outcome == 2);
            QCOMPARE(info->latestVersion, QStringLiteral("1.2.0"));
        }
        // Checked for every row, also those whose reply is turned down: the request is a plain GET
        // that names the platform and carries no Authorization header.
        const test::RecordedRequest sent = m_endpoint.last();
        QCOMPARE(sent.method, std::string("GET"));
        QCOMPARE(sent.targetText(), QStringLiteral("/update.php?platform=windows"));
        QVERIFY(!sent.hasHeader("Authorization"));
    }

    void infoTakesTheReplyAsSent() {
        // release() says false by default, so true here shows that the flag is read from the
        // reply.
        m_endpoint.reply(200, release({{"mandatory", true}}));
        const std::optional<UpdateInfo> info = check();
        QVERIFY(info);
        QCOMPARE(info->mandatory, true);
        QCOMPARE(info->changelog, QStringLiteral("Faster reports"));
        QCOMPARE(info->releasedAt, QStringLiteral("2026-12-01"));
        QCOMPARE(info->downloadUrl, QStringLiteral("https://example.in/x.exe"));
        QCOMPARE(info->sha256, QStringLiteral("ab12") + QString(60, u'c'));  // lower-cased
    }

    void downloadAddresses_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("accepted");
        // Plain http is accepted for loopback names and addresses only; a machine on the local
        // network does not qualify.
        QTest::newRow("private network http") << "http://192.168.1.5/x.exe" << false;
        QTest::newRow("ftp") << "ftp://example.in/x.exe" << false;
        QTest::newRow("empty") << "" << false;
        // The scheme is right but there is no host, so https alone is not enough.
        QTest::newRow("not a URL") << "https://" << false;
        QTest::newRow("localhost") << "http://localhost/x.exe" << true;
        QTest::newRow("loopback") << "http://127.0.0.1:8080/x.exe" << true;
        QTest::newRow("https") << "https://example.in/x.exe" << true;
    }
    void downloadAddresses() {
        QFETCH(QString, url);
        QFETCH(bool, accepted);
        // The rule is tested twice, on its own and through a whole check, so a check that stopped
        // applying it would fail here.
        QCOMPARE(UpdateService::trustedUrl(url), accepted);
        // The offer is build 58 against 57 installed, so the address matters, and a bad one costs
        // the whole result, not just the link.
        m_endpoint.reply(200, release({{"download_url", url}}));
        QCOMPARE(check().has_value(), accepted);
        // Up to date, the address does not matter.
        m_endpoint.reply(200, release({{"download_url", url}, {"build_number", 57}}));
        QVERIFY(check().has_value());
    }

    // An endpoint on plain http to another host, or none, is never asked.
    void untrustedEndpointIsNotAsked_data() {
        QTest::addColumn<QString>("endpoint");
        QTest::newRow("plain http elsewhere") << "http://192.0.2.10/update.php";
        QTest::newRow("none") << "";
    }
    void untrustedEndpointIsNotAsked() {
        QFETCH(QString, endpoint);
        pointAt(endpoint);
        QVERIFY(!check());
        // An empty result could also come from a failed request. The fake server's list shows that
        // it was not contacted either.
        QVERIFY(m_endpoint.requests().empty());
    }

    void unreachableEndpointGivesNoResult() {
        // Nothing listens on this port, so the address passes the trust rule and the connection
        // itself is what fails.
        pointAt(QStringLiteral("http://127.0.0.1:%1/update.php").arg(test::closedPort()));
        QVERIFY(!check());
    }

    // The stand-in server answers from the manifest beside its database.
    void answeredByTheServer() {
        test::TestServer server;
        // The server looks for the manifest in the folder of its database, so the path is worked
        // out from there.
        QFile manifest(QFileInfo(server.dbPath()).absoluteDir().filePath("update_manifest.json"));
        QVERIFY(manifest.open(QIODevice::WriteOnly));
        // Written without success, although a reply lacking it gives no result. The check below
        // can pass only because the server adds the field itself.
        manifest.write(QJsonDocument(release({{"build_number", 60}}, "success")).toJson());
        // Closed before the check, so that the buffered bytes are on disk when the server reads
        // the file.
        manifest.close();
        pointAt(server.baseUrl() + QStringLiteral("/update.php"));
        const std::optional<UpdateInfo> info = check();
        QVERIFY(info);
        QVERIFY(info->updateAvailable);
        QCOMPARE(info->latestVersion, QStringLiteral("1.2.0"));
        QVERIFY(QFile::remove(manifest.fileName()));
        QVERIFY(!check());  // no manifest: 404
    }

    void downloadStreamsToAPrivateFolder() {
        const QByteArray bytes(300 * 1024, 'x');
        // The handler keeps its own copy of the bytes, since the endpoint outlives this function
        // and still holds the handler afterwards.
        m_endpoint.setHandler([bytes](const httplib::Request&, httplib::Response& res) {
            res.set_content(bytes.toStdString(), "application/octet-stream");
        });
        qint64 lastReceived = 0;
        qint64 lastTotal = 0;
        const std::optional<QString> path = test::run(UpdateService::downloadInstaller(
            m_endpoint.baseUrl(), [&](qint64 received, qint64 total) {
                // Each call overwrites the last, so what remains is the final report, which must
                // show the full 307,200 bytes both as received and as total.
                lastReceived = received;
                lastTotal = total;
            }));
        QVERIFY(path);
        QCOMPARE(QFileInfo(*path).fileName(), QStringLiteral("Veltrona_ERP_Update.exe"));
        const QFileInfo folder(QFileInfo(*path).absolutePath());
        // The folder has to lie inside the test environment, so a download cannot leave files in
        // the machine's real temporary folder.
        QVERIFY(folder.absoluteFilePath().startsWith(QDir(m_env->dir()).absolutePath()));
        // Masks out the two read bits and expects neither to be set: group and others may not read
        // the folder.
        QCOMPARE(folder.permissions() & (QFile::ReadGroup | QFile::ReadOther),
                 QFileDevice::Permissions());
        QFile file(*path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
        QCOMPARE(lastReceived, qint64(bytes.size()));
        QCOMPARE(lastTotal, qint64(bytes.size()));

        // The next download replaces it, in a folder of its own.
        const std::optional<QString> again =
            test::run(UpdateService::downloadInstaller(m_endpoint.baseUrl(), {}));
        // The file name is the same for each download, so differing paths mean differing folders.
        // The check after it shows that the first folder is gone, file and all.
        QVERIFY(again && *again != *path);
        QVERIFY(!QFileInfo::exists(folder.absoluteFilePath()));
    }

    void failedDownloadLeavesNothing_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("404") << 404;
        QTest::newRow("cut off") << 0;
    }
    void failedDownloadLeavesNothing() {
        QFETCH(int, status);
        m_endpoint.setHandler([status](const httplib::Request&, httplib::Response& res) {
            // Status 0 is no HTTP status; it marks the row in which the connection breaks.
            if (status) {
                res.status = status;
                res.set_content("missing", "text/plain");
                return;
            }
            // Promises 1024 bytes, sends 512 and returns false, which makes httplib drop the
            // connection. The client has a good status and half a body, and must still report
            // failure.
            res.set_content_provider(1024, "application/octet-stream",
                                     [](size_t, size_t, httplib::DataSink& sink) {
                                         sink.write(std::string(512, 'y').data(), 512);
                                         return false;  // the connection drops
                                     });
        });
        QVERIFY(!test::run(UpdateService::downloadInstaller(m_endpoint.baseUrl(), {})));
        // Looks for the download folder itself and not just the file, so an empty folder left
        // behind would fail too.
        QVERIFY(QDir(UpdateServiceTest::tempRoot())
                    .entryList({QStringLiteral("veltrona-update-*")}, QDir::AllEntries)
                    .isEmpty());
    }

    void digest_data() {
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("matches");
        // The digest of the same bytes that digest() writes to its file, so the two strings have
        // to stay equal.
        const QString real = QString::fromLatin1(
            QCryptographicHash::hash("installer", QCryptographicHash::Sha256).toHex());
        QTest::newRow("lower case") << real << true;
        QTest::newRow("capitals") << real.toUpper() << true;
        QTest::newRow("other file") << QString(64, u'0') << false;
        // The first 63 of the 64 right digits: a matching beginning is not a match.
        QTest::newRow("63 digits") << real.left(63) << false;
        QTest::newRow("empty") << QString() << false;
    }
    void digest() {
        QFETCH(QString, expected);
        QFETCH(bool, matches);
        const QString path = QDir(m_env->dir()).filePath(QStringLiteral("f.exe"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("installer");
        // Closed first, so that the digest is taken over the full contents.
        file.close();
        QCOMPARE(test::run(UpdateService::verifySha256(path, expected)), matches);
        // Runs for each row, also those with the right digest: a file that cannot be found never
        // counts as matching.
        QVERIFY(!test::run(UpdateService::verifySha256(path + "-missing", expected)));
    }

private:
    static QString tempRoot();
};

QString UpdateServiceTest::tempRoot() {
    return AppFolders::temporary();
}

QTEST_GUILESS_MAIN(UpdateServiceTest)

}  // namespace test_update_service

#include "test_update_service.moc"
