/*
 * Checks how modules are found, opened and asked for an interface, and what the error says when
 * one of these steps fails. Each test starts with two search folders, an empty one and the one
 * with the built test modules, and the search paths are set back afterwards because they are
 * shared by the whole process. The last test uses the network module, which is in neither folder,
 * so its opening ends in an error; that is enough to show whether an opening waited.
 */
#include "core/platform/app_modules.h"
#include "core/transport/http_transport.h"
#include "support/coro.h"
#include "support/modules/probe_interface.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace test_app_modules {

namespace {

// An interface the probe module does not provide.
class Unprovided {
public:
    // The error for a missing interface has to quote this id, which the table below checks.
    static constexpr char kInterfaceId[] = "veltrona.test.unprovided/1";
    virtual ~Unprovided() = default;
};

}  // namespace

class AppModulesTest : public QObject {
    Q_OBJECT
private slots:
    // The empty folder comes first, so each successful load also proves that the search goes on
    // past a folder without the module.
    void init() { AppModules::setSearchPathsForTesting({m_empty.path(), VELTRONA_TEST_MODULES}); }
    void cleanup() { AppModules::setSearchPathsForTesting({}); }

    void opensAModuleFromTheFirstFolderThatHasIt() {
        ProbeGreeter* greeter = test::run(AppModules::load<ProbeGreeter>(QStringLiteral("probe")));
        QVERIFY(greeter);
        QCOMPARE(greeter->greet(QStringLiteral("Asha")), QStringLiteral("Namaste, Asha"));
        // Opened once: the same implementation the second time.
        QCOMPARE(test::run(AppModules::load<ProbeGreeter>(QStringLiteral("probe"))), greeter);
    }

    void failuresNameTheModuleAndTheCause_data() {
        QTest::addColumn<QString>("module");
        QTest::addColumn<bool>("unprovided");
        QTest::addColumn<QStringList>("expected");
        // The message must also name the file looked for and a folder that was searched, so a user
        // can see where the module should have been.
        QTest::newRow("not installed")
            << QStringLiteral("absent") << false
            << QStringList{QStringLiteral("absent module"), QStringLiteral("not installed"),
                           AppModules::fileName(QStringLiteral("absent")), m_empty.path()};
        // Here the file is found, but it has no module entry, so the message must differ from "not
        // installed".
        QTest::newRow("no module entry")
            << QStringLiteral("plain") << false
            << QStringList{AppModules::fileName(QStringLiteral("plain")),
                           QStringLiteral("is not a module")};
        // The probe module itself opens; only the requested interface is missing.
        QTest::newRow("interface not provided")
            << QStringLiteral("probe") << true
            << QStringList{QStringLiteral("probe module"),
                           QString::fromLatin1(Unprovided::kInterfaceId)};
    }

    void failuresNameTheModuleAndTheCause() {
        QFETCH(QString, module);
        QFETCH(bool, unprovided);
        QFETCH(QStringList, expected);
        // The interface is a template argument and cannot be a table column, so a flag chooses
        // between the two calls.
        const QString error = unprovided ? test::errorOf(AppModules::load<Unprovided>(module))
                                         : test::errorOf(AppModules::load<ProbeGreeter>(module));
        for (const QString& part : expected) QVERIFY2(error.contains(part), qPrintable(error));
    }

    void aFileThatIsNoLibraryIsAClearError() {
        QTemporaryDir dir;
        // The file gets the name the loader looks for, so it is found and the failure comes from
        // opening it.
        QFile junk(QDir(dir.path()).filePath(AppModules::fileName(QStringLiteral("junk"))));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not an ELF file");
        junk.close();
        AppModules::setSearchPathsForTesting({dir.path()});
        const QString error = test::errorOf(AppModules::load<ProbeGreeter>(QStringLiteral("junk")));
        QVERIFY2(error.contains(QStringLiteral("junk module")) &&
                     error.contains(QStringLiteral("could not be loaded")),
                 qPrintable(error));
    }

    // The start holds the network module's loading until its window has
    // painted: a request made meanwhile waits, and goes once released.
    void aHeldOpeningWaitsForTheRelease() {
        HttpTransport::holdOpening();
        int ended = 0;
        const auto opening = [&ended]() -> QCoro::Task<> {
            // The module is not in the test's folders: it ends with an error.
            QCoro::Task<HttpTransport*> open = HttpTransport::open();
            // The coroutine counts its end whether the opening succeeds or throws; the test only
            // asks when it ended.
            try {
                co_await std::move(open);
            } catch (...) {
            }
            ++ended;
        };
        // Each call runs at once up to its first wait, and the returned task is dropped. The
        // lambda and the counter must therefore outlive both coroutines, which the wait for a
        // count of 2 below ensures.
        opening();
        opening();
        // Runs the event loop for a while, so an opening that did not wait would have had time to
        // end and be counted.
        QTest::qWait(50);
        QCOMPARE(ended, 0);
        HttpTransport::releaseOpening();
        // One release must let both waiting openings go on, not just the first.
        QVERIFY(test::waitUntil([&ended] { return ended == 2; }));
        // Released, an opening no longer waits.
        const QString error = test::errorOf(HttpTransport::open());
        QVERIFY2(error.contains(QStringLiteral("network module")), qPrintable(error));
    }

private:
    QTemporaryDir m_empty;
};

QTEST_GUILESS_MAIN(AppModulesTest)

}  // namespace test_app_modules

#include "test_app_modules.moc"
