// The import screen offscreen against a running veltrona-server: a workbook
// picked, its mapping and preview, the import and its result, a damaged
// file, an import queued offline, and the template.

#include "core/export/xlsx_writer.h"
#include "core/import/spreadsheet_import.h"
#include "core/pdf/document_output.h"
#include "core/platform/file_dialogs.h"
#include "ui_base/widgets/message_bar.h"
#include "core/models/table_model.h"
#include "features/tools/import_excel_screen.h"
#include "ui_base/widgets/report_table.h"
#include "repositories/server_session.h"
#include "support/coro.h"

#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QtTest>

using namespace spreadsheet_import;

namespace test_import_excel_screen {

namespace {

// Records the files it is asked to open.
class RecordingOutput : public DocumentOutput {
public:
    // Paths in the order they were asked for. The recorder lives as long as the test class, so a
    // test that reads the list clears it first.
    QStringList opened;
    QCoro::Task<> print(QByteArray, QString) override { co_return; }
    bool open(const QString& path) override {
        opened << path;
        // Reports success without starting a viewer, so the screen carries on as if the file had
        // opened.
        return true;
    }
    QCoro::Task<> share(QByteArray, QString) override { co_return; }
};

// The first entry becomes the header row, so `rows` must not be empty. Cells are written as text,
// "120.5" included, which leaves it to the import to make numbers of them. With a header alone the
// loop has nothing to write.
QByteArray workbook(const QList<QStringList>& rows) {
    XlsxWriter book(QStringLiteral("Sheet1"));
    book.writeHeader(rows.first());
    for (const QStringList& row : rows.mid(1)) {
        for (const QString& text : row) book.text(text);
        book.endRow();
    }
    return book.finish();
}

// Gives the first label of that name not hidden within `root`. An empty result can mean that the
// label is hidden, missing or blank, so a test for empty does not tell these apart.
QString shownText(QWidget* root, const char* name) {
    for (QLabel* label : root->findChildren<QLabel*>(QLatin1String(name)))
        if (label->isVisibleTo(root))
            return label->text();
    return {};
}

}  // namespace

// Server, shop and sign-in are shared by the tests, while init() builds a new screen for each one.
// Rows imported by one test therefore stay on the server for those that follow, which matters when
// counting them.
class ImportExcelScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<test::TestServer> m_server;
    test::Shop m_shop;
    // Not owned: initTestCase hands the object over to FileDialogs::install and keeps this pointer
    // to queue answers.
    MemoryFileDialogs* m_dialogs = nullptr;
    RecordingOutput m_output;
    std::unique_ptr<ImportExcelScreen> m_screen;

    // Replaces a file of the same name. The QFile closes on return, so the bytes are on disk
    // before the screen is given the path.
    QString saved(const QString& name, const QByteArray& bytes) {
        const QString path = m_env->dir() + u'/' + name;
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }

    // Picks the file in the screen and waits until reading has ended.
    void pick(const QString& path) {
        // The answer must be queued before the click, since the click is what asks for a file. The
        // browse button is disabled while reading, so its being enabled again marks the end. A
        // QVERIFY that fails in here leaves this helper but not the calling test.
        m_dialogs->answerNext(path);
        auto* browse = m_screen->findChild<QPushButton*>(QStringLiteral("browseButton"));
        browse->click();
        QVERIFY(test::waitUntil({browse}, [browse] { return browse->isEnabled(); }));
    }

    // Returns null for an unknown name, and the callers use the result unchecked, so renaming a
    // widget in the screen breaks them.
    QWidget* child(const char* name) const {
        return m_screen->findChild<QWidget*>(QLatin1String(name));
    }
    QString browseText() const {
        return m_screen->findChild<QPushButton*>(QStringLiteral("browseButton"))->text();
    }
    bool dataShown() const { return child("mappingPanel")->isVisibleTo(m_screen.get()); }
    // The boxes are named after the field they fill, such as "map_sale_price".
    QComboBox* mapBox(const char* key) const {
        return m_screen->findChild<QComboBox*>(QStringLiteral("map_") + QLatin1String(key));
    }
    // Asks the server directly with the shop's token, past the client under test, so it shows what
    // was really stored. A reply without `data` gives an empty array.
    QJsonArray serverRows(const QString& path) const {
        return m_server->get(path, m_shop.token).json.value(QStringLiteral("data")).toArray();
    }

private slots:
    // The order matters: the server must run before the client is pointed at it, and the shop must
    // exist before signing in. The raw dialogs pointer is taken before the move, which leaves
    // `dialogs` empty.
    void initTestCase() {
        m_env = std::make_unique<test::TestEnv>();
        m_server = std::make_unique<test::TestServer>();
        m_env->connectClient(m_server->baseUrl());
        m_shop = test::newShop(*m_server, QStringLiteral("importer"));
        test::signInTo(*m_env, m_shop);
        auto dialogs = std::make_unique<MemoryFileDialogs>();
        m_dialogs = dialogs.get();
        FileDialogs::install(std::move(dialogs));
        DocumentOutput::setForTesting(&m_output);
    }
    void cleanupTestCase() {
        // The screen goes first, while the dialogs and the output it may use are still installed.
        m_screen.reset();
        FileDialogs::install(nullptr);
        DocumentOutput::setForTesting(nullptr);
    }
    void init() {
        // Clears the last test's message while its screen still exists; the next line destroys
        // that screen. Before the first test the pointer is null.
        MessageBar::dismiss(m_screen.get());
        m_screen = std::make_unique<ImportExcelScreen>();
        m_screen->resize(1366, 768);
        m_screen->show();
    }

    void aPickedWorkbookIsMappedPreviewedAndImported() {
        QVERIFY(!dataShown());
        QCOMPARE(browseText(), QStringLiteral("Browse Excel File (.xlsx)"));
        pick(saved(QStringLiteral("stock list.xlsx"),
                   workbook({{"Item Name", "", "Wholesale Price", "Unit (Pcs/Kg/L…)", "Mobile No"},
                             {"Basmati Rice", "x", "120.5", "Kg", "98"},
                             {"", "", "", "", ""},
                             {"", "", "99", "", ""}})));
        QCOMPARE(browseText(), QStringLiteral("stock list.xlsx"));
        QVERIFY(dataShown());
        QCOMPARE(mapBox("name")->currentText(), QStringLiteral("Item Name"));
        // The match does not need the field's own name: "Wholesale Price" is taken for the sale
        // price, while the longer unit header is left for the user to map.
        QCOMPARE(mapBox("sale_price")->currentText(), QStringLiteral("Wholesale Price"));
        QCOMPARE(mapBox("unit")->currentText(), QString::fromUtf8("— Not mapped —"));
        // The sheet has five columns, but the one with a blank header is not offered.
        QCOMPARE(mapBox("unit")->count(), 5);  // "not mapped" and the four headers
        // Three rows were written below the header. The wholly blank one is not counted, while the
        // one with a price but no name is.
        QCOMPARE(shownText(m_screen.get(), "rowCount"), QStringLiteral("2 rows found in file"));
        auto* import = m_screen->findChild<QPushButton*>(QStringLiteral("importButton"));
        QCOMPARE(import->text(), QStringLiteral("Import 2 Rows"));
        auto* previewTable = m_screen->findChild<ReportTable*>(QStringLiteral("previewTable"));
        // The model is held across the mapping change below, so the screen has to refresh this
        // same model and not put another in its place.
        const QAbstractItemModel* preview = previewTable->view()->model();
        QCOMPARE(preview->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
        QCOMPARE(preview->rowCount(), 2);
        QCOMPARE(preview->index(0, 1).data().toString(), QStringLiteral("120.5"));

        // The user maps the unit; the preview follows at once.
        QComboBox* unit = mapBox("unit");
        unit->setCurrentIndex(unit->findText(QString::fromUtf8("Unit (Pcs/Kg/L…)")));
        // Qt sends activated() when a user picks an entry, not on setCurrentIndex(), so the test
        // has to send it itself.
        emit unit->activated(unit->currentIndex());
        QCOMPARE(preview->index(0, 4).data().toString(), QStringLiteral("Kg"));

        import->click();
        // The import runs on after click() returns, so the test waits for the result panel before
        // reading the badges.
        QVERIFY(
            test::waitUntil([this] { return child("resultPanel")->isVisibleTo(m_screen.get()); }));
        QCOMPARE(shownText(m_screen.get(), "resultTitle"), QStringLiteral("Import Complete"));
        // Two rows were offered and one was added: the row without a name is left out and does not
        // show as skipped either.
        QCOMPARE(shownText(m_screen.get(), "addedBadge"), QStringLiteral("Added: 1"));
        QCOMPARE(shownText(m_screen.get(), "updatedBadge"), QStringLiteral("Updated: 0"));
        QVERIFY(shownText(m_screen.get(), "skippedBadge").isEmpty());
        // Relies on a new shop and on no earlier test having imported products.
        const QJsonArray products = serverRows(QStringLiteral("/inventory.php?action=products"));
        QCOMPARE(products.size(), 1);
        // The unit gets here through the mapping made by hand above, and the price left a text
        // cell to be stored as a number.
        QCOMPARE(products.first()["unit"].toString(), QStringLiteral("Kg"));
        QCOMPARE(products.first()["sale_price"].toDouble(), 120.5);

        // Without a name column nothing is sent.
        QComboBox* name = mapBox("name");
        // Entry 0 is "not mapped".
        name->setCurrentIndex(0);
        emit name->activated(0);
        import->click();
        // Read straight after the click without waiting, so the refusal must come at once and not
        // after a round trip to the server.
        QCOMPARE(MessageBar::currentText(m_screen.get()),
                 QStringLiteral("No valid rows to import (Name column is required)"));
        QCOMPARE(serverRows(QStringLiteral("/inventory.php?action=products")).size(), 1);

        // Another tab empties the page back to the browse button.
        m_screen->findChild<QTabBar*>(QStringLiteral("importTabs"))->setCurrentIndex(1);
        QCOMPARE(m_screen->importType(), ImportType::Customers);
        QVERIFY(!dataShown());
        QCOMPARE(browseText(), QStringLiteral("Browse Excel File (.xlsx)"));
        QVERIFY(m_screen->mapping().isEmpty());
    }

    void unreadableFilesSayWhyAndKeepThePage() {
        // A good file goes in first, so that there is a page to keep when the next one fails.
        pick(saved(QStringLiteral("parties.xlsx"), workbook({{"Name", "Phone"}, {"Asha", "98"}})));
        QCOMPARE(browseText(), QStringLiteral("parties.xlsx"));

        // Comma-separated text under an .xlsx name: the content decides, not the extension.
        pick(saved(QStringLiteral("export.xlsx"), "Name,Phone\r\nAsha,98\r\n"));
        QCOMPARE(MessageBar::currentText(m_screen.get()),
                 QStringLiteral("Error reading file: This file is not an Excel workbook (.xlsx)."));
        QCOMPARE(browseText(), QStringLiteral("parties.xlsx"));
        QVERIFY(dataShown());

        // Only a header row: the name on the button and nothing below it.
        pick(saved(QStringLiteral("header only.xlsx"), workbook({{"Name", "Phone"}})));
        // Unlike the damaged file, this one can be read, so it does replace the earlier name; with
        // no rows there is nothing to map.
        QCOMPARE(browseText(), QStringLiteral("header only.xlsx"));
        QVERIFY(!dataShown());
    }

    void anImportQueuedOfflineSaysSo() {
        m_screen->findChild<QTabBar*>(QStringLiteral("importTabs"))->setCurrentIndex(2);
        pick(saved(QStringLiteral("vendors.xlsx"),
                   workbook({{"Party Name", "GST No"}, {"Supplier", "27AAPFU0939F1ZV"}})));
        QCOMPARE(mapBox("gstin")->currentText(), QStringLiteral("GST No"));
        // Stopped after the file is picked and mapped, so that the import is the step that finds
        // the server gone.
        m_server->stop();
        m_screen->findChild<QPushButton*>(QStringLiteral("importButton"))->click();
        // The outcome is kept and checked after the restart. A QVERIFY here would leave the test
        // on failure with the server still down for the tests after it.
        const bool said = test::waitUntil([this] {
            return MessageBar::currentText(m_screen.get())
                .startsWith(QStringLiteral("Saved offline"));
        });
        m_server->start();
        QVERIFY2(said, qPrintable(MessageBar::currentText(m_screen.get())));
        QCOMPARE(MessageBar::currentText(m_screen.get()),
                 QStringLiteral("Saved offline: 1 row will be imported when the server can be "
                                "reached."));
        // A queued import has no counts yet, so the result panel must stay hidden.
        QVERIFY(!child("resultPanel")->isVisibleTo(m_screen.get()));
    }

    void theTemplateOpensFromTheTemporaryFolder() {
        m_output.opened.clear();
        m_screen->findChild<QPushButton*>(QStringLiteral("templateButton"))->click();
        // The file is written and opened after the click returns, so the recorder is polled until
        // a path arrives.
        QVERIFY(test::waitUntil([this] { return !m_output.opened.isEmpty(); }));
        const QString path = m_output.opened.first();
        QVERIFY2(path.endsWith(QStringLiteral("/veltrona_products_template.xlsx")),
                 qPrintable(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Reads the template with the import's own reader, which shows that a user can fill it in
        // and import it again.
        const Sheet sheet = test::run(readSheet(file.readAll(), nullptr, {}));
        QCOMPARE(sheet.headers.size(), 8);
        QCOMPARE(sheet.headers.first().text, QStringLiteral("Name *"));
        // The expected row comes from the same table that supplies the template's sample, so a
        // changed sample needs no change here, while a changed number of columns does.
        TableModel sample;
        templateTable(sample, ImportType::Products);
        QStringList expected;
        for (int c = 0; c < sample.columnCount(); ++c) expected << sample.text(0, c);
        // Also requires the sample to be the one row below the headers.
        QCOMPARE(sheet.rows, QList<SheetRow>{{expected}});
    }
};

// Widgets need the full application object, which QTEST_MAIN creates and the guiless variant does
// not.
QTEST_MAIN(ImportExcelScreenTest)

}  // namespace test_import_excel_screen

#include "test_import_excel_screen.moc"
