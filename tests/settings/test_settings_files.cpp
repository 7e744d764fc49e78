// Settings export and backup files: names, folder, layout, listing, reading.

#include "core/platform/app_folders.h"
#include "core/services/settings_file_service.h"
#include "support/coro.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QtTest>

namespace test_settings_files {

namespace {

// A file that can't be opened gives a marker text, not empty bytes, so it isn't mistaken for an
// empty file in a comparison.
QByteArray contentOf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return f.readAll();
}

// Replaces what the file held; the data is flushed when f goes out of scope. The folder must exist
// already. QVERIFY returns from this helper only: the test is marked failed, but the caller runs
// on.
void writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

}  // namespace

// Qt Test calls init and cleanup around every data row, so each row gets an environment of its
// own. The service is a singleton that outlives them, so the tests hold only if it looks up its
// folder at call time and not once at start.
class SettingsFilesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    SettingsFileService& m_files = SettingsFileService::instance();

    QString folder() const { return m_env->dir() + QStringLiteral("/documents/settings_exports"); }

private slots:
    void init() { m_env = std::make_unique<test::TestEnv>(); }
    // Ends the old environment before init builds the next. Without this, the assignment in init
    // would construct the new one first and destroy the old one after it.
    void cleanup() { m_env.reset(); }

    void stamp() {
        // Every part has a fixed width: March becomes 03 and second 7 becomes 07. This makes the
        // names sort in time order.
        QCOMPARE(SettingsFileService::timestamp(QDateTime(QDate(2026, 3, 13), QTime(14, 25, 7))),
                 QStringLiteral("20260313_142507"));
        QCOMPARE(SettingsFileService::timestamp(QDateTime(QDate(2026, 11, 2), QTime(0, 0, 0))),
                 QStringLiteral("20261102_000000"));
    }

    void savedReadBackUnchanged_data() {
        QTest::addColumn<bool>("backup");
        QTest::newRow("settings export") << false;
        QTest::newRow("backup") << true;
    }
    void savedReadBackUnchanged() {
        QFETCH(bool, backup);
        // Covers what a writer could easily change: a non-ASCII symbol, whole and fractional
        // numbers in one list, "1" as text, empty containers, null and escaped characters.
        const QJsonObject content =
            QJsonDocument::fromJson(
                "{\"currency_symbol\": \"\u20b9\", \"tax_rates\": [0, 5, 12.5],"
                " \"round_off_enabled\": \"1\", \"nested\": {\"parties\": [{\"name\":"
                " \"Ravi Traders\", \"balance\": -2500.25}], \"empty\": {}}, \"none\": null,"
                " \"flags\": [], \"note\": \"line one\\nline \\\"two\\\"\\ttab\"}")
                .object();
        // A parse error in the literal would give an empty object, and the final comparison would
        // then prove little.
        QVERIFY(!content.isEmpty());

        // One second of slack on either side, since the name holds whole seconds: a file saved at
        // 14:25:07.400 is stamped 14:25:07, earlier than the true moment.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        const QString path =
            test::run(backup ? m_files.saveBackup(content) : m_files.saveSettingsConfig(content));
        const QDateTime after = QDateTime::currentDateTime().addSecs(1);

        QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(folder()).absoluteFilePath());
        const QString name = SettingsFileService::fileName(path);
        // Anchored at both ends, with no room for a suffix such as _2: nothing was saved before in
        // this environment, so the plain name must be free.
        const QRegularExpression pattern(
            backup ? QStringLiteral("^veltrona_backup_(\\d{8}_\\d{6})\\.json$")
                   : QStringLiteral("^veltrona_settings_(\\d{8}_\\d{6})\\.json$"));
        const QRegularExpressionMatch m = pattern.match(name);
        QVERIFY2(m.hasMatch(), qPrintable(name));
        const QDateTime stamped =
            QDateTime::fromString(m.captured(1), QStringLiteral("yyyyMMdd_HHmmss"));
        QVERIFY(stamped >= before.addMSecs(-before.time().msec()) && stamped <= after);

        const QByteArray bytes = contentOf(path);
        QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
        QVERIFY(!bytes.endsWith('\n'));
        QVERIFY(bytes.contains("\"currency_symbol\": \"₹\""));  // not escaped
        QCOMPARE(test::run(m_files.readJson(path)), content);
    }

    void layout() {
        const QJsonObject object =
            QJsonDocument::fromJson(
                R"({"a": 1, "b": [], "c": {}, "d": [1.5, "x", {"e": true}], "f": {"g": null}})")
                .object();
        // Two spaces per level, where QJsonDocument's own indented form uses four. Empty
        // containers stay on one line and no newline follows the last brace.
        const QByteArray expected =
            "{\n"
            "  \"a\": 1,\n"
            "  \"b\": [],\n"
            "  \"c\": {},\n"
            "  \"d\": [\n"
            "    1.5,\n"
            "    \"x\",\n"
            "    {\n"
            "      \"e\": true\n"
            "    }\n"
            "  ],\n"
            "  \"f\": {\n"
            "    \"g\": null\n"
            "  }\n"
            "}";
        const QString path = test::run(m_files.saveSettingsConfig(object));
        QCOMPARE(contentOf(path), expected);

        const QString empty = test::run(m_files.saveBackup({}));
        QCOMPARE(contentOf(empty), QByteArray("{}"));
        QCOMPARE(test::run(m_files.readJson(empty)), QJsonObject());
    }

    void sameSecondNeverOverwrites() {
        // Files holding the names of this second and the next two, so the
        // new ones must find names of their own whenever they are written.
        QDir().mkpath(folder());
        const QDateTime now = QDateTime::currentDateTime();
        QStringList taken;
        for (int s = 0; s < 3; ++s) {
            const QString path = folder() + QStringLiteral("/veltrona_backup_") +
                                 SettingsFileService::timestamp(now.addSecs(s)) +
                                 QStringLiteral(".json");
            writeFile(path, "{\"kept\": true}");
            taken << path;
        }

        // Whichever of those seconds the save falls in, its plain name is taken, so this one must
        // get _2. The next save may fall in the same second or a later one, so it is only checked
        // for being different.
        const QString first = test::run(m_files.saveBackup({{QStringLiteral("n"), 1}}));
        const QString second = test::run(m_files.saveBackup({{QStringLiteral("n"), 2}}));
        const QString settings = test::run(m_files.saveSettingsConfig({{QStringLiteral("n"), 3}}));
        QVERIFY(!taken.contains(first) && !taken.contains(second));
        QVERIFY(first != second);
        QVERIFY2(SettingsFileService::fileName(first).endsWith(QLatin1String("_2.json")),
                 qPrintable(first));
        for (const QString& path : taken) QCOMPARE(contentOf(path), QByteArray("{\"kept\": true}"));
        QCOMPARE(test::run(m_files.readJson(first)).value(QStringLiteral("n")).toInt(), 1);
        QCOMPARE(test::run(m_files.readJson(second)).value(QStringLiteral("n")).toInt(), 2);
        QCOMPARE(test::run(m_files.readJson(settings)).value(QStringLiteral("n")).toInt(), 3);

        const QStringList backups = test::run(m_files.listBackups());
        QCOMPARE(backups.size(), 5);
        QVERIFY(!backups.contains(settings));
        // Newest first: a suffixed file comes before the plain name of its second.
        const QString plain = first.chopped(int(qstrlen("_2.json"))) + QStringLiteral(".json");
        // Cutting the seven characters of _2.json and adding .json turns a name ending in
        // 142507_2.json into 142507.json, which must be a planted file.
        QVERIFY(taken.contains(plain));
        // This agrees with names in descending order, as an underscore sorts after a dot.
        QVERIFY(backups.indexOf(first) < backups.indexOf(plain));
        QCOMPARE(test::run(m_files.listSettingsConfigs()), QStringList{settings});
    }

    void listing() {
        // The documents folder itself has a name with the backup prefix: only
        // the file names decide.
        const QString root = m_env->dir() + QStringLiteral("/veltrona_backup_home");
        AppFolders::setRootForTesting(root);
        // Listing a folder that isn't there yet creates it and gives an empty list, not an error.
        // The lines below depend on that, as writeFile makes no folders.
        QCOMPARE(test::run(m_files.listBackups()), QStringList());  // created, empty
        const QString dir = root + QStringLiteral("/documents/settings_exports");
        QVERIFY(QDir(dir).exists());

        writeFile(dir + QStringLiteral("/veltrona_backup_20260101_000000.json"), "{}");
        writeFile(dir + QStringLiteral("/veltrona_backup_20260313_142507.json"), "{}");
        // The prefix counts anywhere in the name and with another extension too.
        writeFile(dir + QStringLiteral("/my veltrona_backup_copy.txt"), "{}");
        writeFile(dir + QStringLiteral("/notes.json"), "{}");
        writeFile(dir + QStringLiteral("/veltrona_settings_20260313_142507.json"), "{}");
        QDir(dir).mkdir(QStringLiteral("veltrona_backup_folder"));

        QStringList names;
        for (const QString& path : test::run(m_files.listBackups()))
            names << SettingsFileService::fileName(path);
        // The order comes from the names, descending, and not from the time of writing: the copy
        // was written after both backups but is listed last, since m sorts before v.
        QCOMPARE(names, (QStringList{QStringLiteral("veltrona_backup_20260313_142507.json"),
                                     QStringLiteral("veltrona_backup_20260101_000000.json"),
                                     QStringLiteral("my veltrona_backup_copy.txt")}));
        QCOMPARE(test::run(m_files.listSettingsConfigs()).size(), 1);
    }

    void readFailures_data() {
        QTest::addColumn<QByteArray>("content");  // empty: no file at all
        QTest::addColumn<QString>("kind");
        QTest::newRow("not JSON") << QByteArray("{\"a\": ") << "format";
        // A single space plays the empty file, because an empty value in this column means that no
        // file is written.
        QTest::newRow("empty file") << QByteArray(" ") << "format";
        QTest::newRow("a list") << QByteArray("[1, 2]") << "type";
        // A bare number is legal JSON, so it must be reported as the wrong type and not as a
        // format error.
        QTest::newRow("a number") << QByteArray("5") << "type";
        QTest::newRow("missing file") << QByteArray() << "read";
    }
    void readFailures() {
        QFETCH(QByteArray, content);
        QFETCH(QString, kind);
        const QString path = m_env->dir() + QStringLiteral("/in.json");
        if (!content.isEmpty())
            writeFile(path, content);
        // Stays empty if nothing is thrown. That matches none of the kinds, so a read that wrongly
        // succeeds fails the row.
        QString caught;
        try {
            test::run(m_files.readJson(path));
        } catch (const JsonFormatError&) {
            caught = QStringLiteral("format");
        } catch (const JsonTypeError&) {
            caught = QStringLiteral("type");
        } catch (const AppError& e) {
            // This handler comes last, so it takes only what the two specific ones above leave.
            caught = QStringLiteral("read");
            QVERIFY(e.text().contains(QLatin1String("in.json")));
        }
        QCOMPARE(caught, kind);
    }

    void fileNames_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::newRow("in the folder")
            << "/home/asha/Documents/settings_exports/veltrona_settings_20260313_142507.json"
            << "veltrona_settings_20260313_142507.json";
        QTest::newRow("bare name") << "veltrona_backup_1.json"
                                   << "veltrona_backup_1.json";
        // With no segment to return, the path comes back whole instead of as an empty name.
        QTest::newRow("no segments") << "/"
                                     << "/";
    }
    void fileNames() {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QCOMPARE(SettingsFileService::fileName(path), name);
    }
};

QTEST_GUILESS_MAIN(SettingsFilesTest)

}  // namespace test_settings_files

#include "test_settings_files.moc"
