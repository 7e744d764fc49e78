// Where the file dialogs start: the user's Documents folder, never the
// folder the program happened to be started from; made when a fresh profile
// has none, so an export saved where the dialog proposes is written.

#include "core/export/export_service.h"
#include "core/platform/app_folders.h"
#include "core/platform/file_dialogs.h"
#include "support/coro.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace test_file_dialogs {

class FileDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void saveDialogsStartInDocuments_data() {
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<QString>("start");
        const QString documents = FileDialogs::startFolder();
        QTest::newRow("bare name")
            << "Sales_2026-12-16.csv" << QDir(documents).filePath("Sales_2026-12-16.csv");
        QTest::newRow("no name") << "" << documents;
        QTest::newRow("a folder of its own") << "/tmp/exports/GSTR1.json"
                                             << "/tmp/exports/GSTR1.json";
    }
    void saveDialogsStartInDocuments() {
        QFETCH(QString, proposed);
        QFETCH(QString, start);
        QCOMPARE(FileDialogs::startPath(proposed), start);
        QVERIFY(QDir::isAbsolutePath(FileDialogs::startPath(proposed)));
    }

    // A fresh profile without a Documents folder: the dialog proposes a
    // folder that is there, and the file saved where it proposes is written.
    void anExportInAFreshProfileIsSaved() {
        QTemporaryDir profile;
        AppFolders::setRootForTesting(profile.path());
        const auto restore = qScopeGuard([] { AppFolders::setRootForTesting(QString()); });
        QVERIFY(!QDir(profile.filePath(QStringLiteral("documents"))).exists());

        const QString proposed = FileDialogs::startPath(QStringLiteral("GSTR1_122026.json"));
        QVERIFY(QDir::isAbsolutePath(proposed));
        QVERIFY(QFileInfo(proposed).absoluteDir().exists());

        auto dialogs = std::make_unique<MemoryFileDialogs>();
        dialogs->answerNext(proposed);  // the user presses Enter on the proposal
        FileDialogs::install(std::move(dialogs));
        const std::optional<QString> saved = test::run(ExportService::deliverFile(
            QByteArrayLiteral("{\"gstin\":\"27\"}"), QStringLiteral("GSTR1_122026.json")));
        FileDialogs::install(nullptr);
        QCOMPARE(saved, std::optional<QString>(proposed));
        QFile file(proposed);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArrayLiteral("{\"gstin\":\"27\"}"));
    }
};

QTEST_GUILESS_MAIN(FileDialogsTest)

}  // namespace test_file_dialogs

#include "test_file_dialogs.moc"
