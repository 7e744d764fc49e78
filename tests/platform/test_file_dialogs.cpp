// Where the file dialogs start: the user's Documents folder, never the
// folder the program happened to be started from.

#include "core/platform/file_dialogs.h"

#include <QDir>
#include <QStandardPaths>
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
};

QTEST_GUILESS_MAIN(FileDialogsTest)

}  // namespace test_file_dialogs

#include "test_file_dialogs.moc"
