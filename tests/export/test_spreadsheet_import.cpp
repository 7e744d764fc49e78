// Spreadsheet import without widgets: which header feeds which field, the
// sheet as rows per header, the mapped and usable rows, the request and the
// reading of its reply, and the templates read back through the workbook
// reader.

#include "core/import/spreadsheet_import.h"
#include "core/models/table_model.h"
#include "core/repositories/import_repository.h"
#include "support/coro.h"

#include <QJsonArray>
#include <QtTest>

using namespace spreadsheet_import;

// QTest::addColumn and QFETCH handle their values through Qt's metatype system, which has to know
// this type. The macro specialises a Qt template, so it stands at global scope and uses the full
// name.
Q_DECLARE_METATYPE(spreadsheet_import::ImportType)

namespace test_spreadsheet_import {

namespace {

// The first row added becomes the headers and the later ones the data. addRow's result, by which a
// reader learns when to stop, is not looked at because these samples are small.
Sheet sheetOf(const QList<QStringList>& cells) {
    Sheet sheet;
    for (const QStringList& row : cells) sheet.addRow(row);
    return sheet;
}

QStringList headerTexts(const Sheet& sheet) {
    QStringList out;
    for (const Header& h : sheet.headers) out << h.text;
    return out;
}

}  // namespace

class SpreadsheetImportTest : public QObject {
    Q_OBJECT

private slots:
    void headersDetectAsFields_data() {
        QTest::addColumn<QString>("header");
        QTest::addColumn<ImportType>("type");
        QTest::addColumn<QString>("key");
        // The import type is part of the question: GST No feeds gst_rate on products but gstin on
        // customers. Case, outer spaces, hyphens and dots do not count, so " Item-Name " and
        // M.R.P. are found. An empty key stands for no field.
        const auto P = ImportType::Products, C = ImportType::Customers, V = ImportType::Vendors;
        QTest::newRow("name with star") << "Name *" << P << "name";
        QTest::newRow("item name") << " Item-Name " << P << "name";
        QTest::newRow("party name") << "Party Name" << V << "name";
        QTest::newRow("wholesale price") << "Wholesale Price" << P << "sale_price";
        QTest::newRow("price") << "Price" << P << "sale_price";
        QTest::newRow("mrp") << "M.R.P." << P << "sale_price";
        QTest::newRow("sale price rupee") << "Sale Price (₹)" << P << "sale_price";
        QTest::newRow("cost price") << "Cost Price" << P << "purchase_price";
        QTest::newRow("qty") << "QTY" << P << "stock";
        QTest::newRow("opening stock") << "Opening Stock" << P << "stock";
        QTest::newRow("unit") << "Unit" << P << "unit";
        // The template's own label for the unit is not detected, though the plain Unit above is.
        // That is why templatesRoundTrip expects 7 mapped product columns out of 8.
        QTest::newRow("unit template label") << "Unit (Pcs/Kg/L…)" << P << "";
        QTest::newRow("hsn/sac") << "HSN/SAC" << P << "hsn_code";
        QTest::newRow("gst no on products") << "GST No" << P << "gst_rate";
        QTest::newRow("tax percent") << "Tax %" << P << "gst_rate";
        QTest::newRow("category") << "Categories" << P << "category";
        QTest::newRow("gst no on parties") << "GST No" << C << "gstin";
        QTest::newRow("gst number") << "GST Number" << V << "gstin";
        QTest::newRow("gstin/uin") << "GSTIN/UIN" << C << "";
        QTest::newRow("mobile no") << "Mobile No" << C << "";
        QTest::newRow("mobile") << "Mobile" << C << "phone";
        QTest::newRow("e-mail") << "E-mail" << C << "email";
        QTest::newRow("closing balance") << "Closing Balance" << V << "opening_balance";
        QTest::newRow("another script") << "नाम" << C << "";
        QTest::newRow("phone on products") << "Phone" << P << "";
    }
    void headersDetectAsFields() {
        QFETCH(QString, header);
        QFETCH(ImportType, type);
        QFETCH(QString, key);
        QCOMPARE(detect(header, type), key);
    }

    void rowsFollowTheirHeadersColumns() {
        // Blank headers drop their columns, so the texts under columns 1 and 3 are lost. A row
        // with text only under such a column counts as blank and is skipped, a short row is filled
        // up, and texts are trimmed: five data rows come out as three.
        const Sheet sheet = sheetOf({{" Name ", "", "Phone", "  "},
                                     {"Asha", "ignored", " 98200 ", "x"},
                                     {"", "", "", ""},
                                     {"", "skipped too"},
                                     {"", "", "9000"},
                                     {"Ravi"}});
        QVERIFY(!sheet.empty);
        QCOMPARE(headerTexts(sheet), (QStringList{"Name", "Phone"}));
        // A header remembers its column in the file, 2, and not its place in the shortened list,
        // 1; otherwise values would be taken from the wrong column.
        QCOMPARE(sheet.headers.at(1).column, 2);
        QCOMPARE(sheet.rows,
                 (QList<SheetRow>{{{"Asha", "98200"}}, {{"", "9000"}}, {{"Ravi", ""}}}));

        const Mapping mapping = autoMapping(sheet, ImportType::Customers);
        QCOMPARE(mapping, (Mapping{{"name", "Name"}, {"phone", "Phone"}}));
        const QList<ImportRecord> mapped = mappedRows(sheet, mapping, ImportType::Customers);
        // A record has one value per field of the type, in field order, with blanks for fields
        // that no header feeds: here two of eight are filled.
        QCOMPARE(mapped.at(0).values, (QStringList{"Asha", "98200", "", "", "", "", "", ""}));
        // A phone without a name is a row of the file but is not sent.
        QCOMPARE(mapped.size(), 3);
        QCOMPARE(usableRows(mapped).size(), 2);

        // A mapping that names a header the sheet no longer has maps nothing.
        const QList<ImportRecord> stale =
            mappedRows(sheet, {{"name", "Party"}, {"phone", "Phone"}}, ImportType::Customers);
        QCOMPARE(stale.at(0).values.at(0), QString());
        QVERIFY(usableRows(stale).isEmpty());

        QVERIFY(sheetOf({}).empty);
        QVERIFY(sheetOf({{"Name"}}).rows.isEmpty());
    }

    void theLeftHeaderWinsAndIsTakenOnce() {
        // Price and Sale Price both detect as sale_price, Name and Item Name as name. The left one
        // of each pair is taken and the other stays unmapped, so two entries remain.
        const Sheet sheet =
            sheetOf({{"Price", "Sale Price", "Name", "Item Name"}, {"1", "2", "a", "b"}});
        const Mapping mapping = autoMapping(sheet, ImportType::Products);
        QCOMPARE(mapping.value("sale_price"), QStringLiteral("Price"));
        QCOMPARE(mapping.value("name"), QStringLiteral("Name"));
        QCOMPARE(mapping.size(), 2);
        // Several fields may name one header when the user says so.
        const QList<ImportRecord> mapped =
            mappedRows(sheet, {{"name", "Name"}, {"category", "Name"}}, ImportType::Products);
        QCOMPARE(mapped.at(0).values.at(0), QStringLiteral("a"));
        QCOMPARE(mapped.at(0).values.at(7), QStringLiteral("a"));
    }

    void countTexts() {
        // The word is passed in the singular and stays so for 1, while 0 and 10000 add an s. Its
        // capital is kept, and the number is written without grouping.
        QCOMPARE(countText(1, QStringLiteral("Row")), QStringLiteral("1 Row"));
        QCOMPARE(countText(0, QStringLiteral("row")), QStringLiteral("0 rows"));
        QCOMPARE(countText(10000, QStringLiteral("Row")), QStringLiteral("10000 Rows"));
    }

    // The template written and read back: every column but the unit maps
    // for products, all eight for parties, and the sample is what is sent.
    void templatesRoundTrip_data() {
        QTest::addColumn<ImportType>("type");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<int>("mapped");
        QTest::newRow("products") << ImportType::Products << "veltrona_products_template.xlsx" << 7;
        QTest::newRow("customers")
            << ImportType::Customers << "veltrona_customers_template.xlsx" << 8;
        QTest::newRow("vendors") << ImportType::Vendors << "veltrona_vendors_template.xlsx" << 8;
    }
    void templatesRoundTrip() {
        QFETCH(ImportType, type);
        QFETCH(QString, fileName);
        QFETCH(int, mapped);
        QCOMPARE(templateFileName(type), fileName);
        QObject context;
        double lastShare = -1;
        const Sheet sheet = test::run(
            readSheet(templateWorkbook(type), &context, [&](double s) { lastShare = s; }));
        // The last progress report may arrive after the sheet itself, so QTRY_COMPARE runs the
        // event loop until it does or the time is up.
        QTRY_COMPARE(lastShare, 1.0);
        QStringList labels;
        for (const Field& f : fields(type)) labels << f.label;
        QCOMPARE(headerTexts(sheet), labels);
        const Mapping mapping = autoMapping(sheet, type);
        QCOMPARE(mapping.size(), mapped);
        QVERIFY(!mapping.contains(QStringLiteral("unit")));  // products: the label; parties: none
        // The expected values come from the table that templateTable fills, not from fixed texts,
        // so a changed sample needs no change here. Index 4 below is the unit's place among the
        // product fields.
        TableModel sample;
        templateTable(sample, type);
        QStringList expected;
        for (int c = 0; c < sample.columnCount(); ++c) expected << sample.text(0, c);
        if (type == ImportType::Products)
            expected[4].clear();  // the unit column maps to nothing
        const QList<ImportRecord> sent = usableRows(mappedRows(sheet, mapping, type));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().values, expected);
    }

    void damagedFilesRaiseTheReadersReason() {
        // The bytes open with the zip signature but hold no archive, so looking at the first four
        // bytes alone would not find the damage.
        QObject context;
        const QString error =
            test::errorOf(readSheet(QByteArray("PK\x03\x04 not really"), &context, {}));
        QVERIFY2(error.contains(QStringLiteral("not an Excel workbook")), qPrintable(error));
    }

    void requestBodiesCarryEveryKeyAsText() {
        // Values are matched to keys by position: Rice is the name, 500 the sale price at index 1,
        // 18 the GST rate at index 6. They stay texts, and a blank one is sent as an empty string
        // rather than left out.
        const QJsonObject products = ImportRepository::requestBody(
            ImportType::Products, {{{"Rice", "500", "", "", "", "", "18", ""}}});
        QVERIFY(!products.contains(QStringLiteral("type")));
        const QJsonObject row = products.value("rows").toArray().first().toObject();
        QCOMPARE(row.keys().size(), 8);
        QCOMPARE(row.value("sale_price"), QJsonValue(QStringLiteral("500")));
        QCOMPARE(row.value("gst_rate"), QJsonValue(QStringLiteral("18")));
        QCOMPARE(row.value("unit"), QJsonValue(QString()));
        // A record shorter than the field list still sends all eight keys, the missing ones blank.
        const QJsonObject vendors =
            ImportRepository::requestBody(ImportType::Vendors, {{{"Supplier"}}});
        QCOMPARE(vendors.value("type"), QJsonValue(QStringLiteral("vendor")));
        const QJsonObject vendor = vendors.value("rows").toArray().first().toObject();
        QCOMPARE(vendor.keys().size(), 8);
        QCOMPARE(vendor.value("opening_balance"), QJsonValue(QString()));
        QCOMPARE(ImportRepository::requestBody(ImportType::Customers, {}).value("type"),
                 QJsonValue(QStringLiteral("customer")));
    }

    void repliesAreReadLeniently() {
        // An error that is not a text is turned into one, so the number 7 becomes the string 7 and
        // the entry is not lost.
        const Result full = ImportRepository::readResult({{"inserted", 3},
                                                          {"updated", 2},
                                                          {"skipped", 1},
                                                          {"errors", QJsonArray{"Row 4: x", 7}}});
        QCOMPARE(full.inserted, 3);
        QCOMPARE(full.updated, 2);
        QCOMPARE(full.skipped, 1);
        QCOMPARE(full.errors, (QStringList{"Row 4: x", "7"}));
        QVERIFY(!full.queued);
        // A reply for a request saved offline has no counts yet. They read as 0, so the queued
        // flag is what tells it from an import that changed nothing.
        const Result queued =
            ImportRepository::readResult({{"success", true},
                                          {"queued", true},
                                          {"message", "Saved offline. Will sync when connected."}});
        QVERIFY(queued.queued);
        QCOMPARE(queued.inserted + queued.updated + queued.skipped, 0);
        QVERIFY(queued.errors.isEmpty());
        // A count that is no number reads as 0 and errors that are no list read as none, so this
        // odd reply does not raise an error.
        const Result odd = ImportRepository::readResult({{"inserted", "x"}, {"errors", "oops"}});
        QCOMPARE(odd.inserted, 0);
        QVERIFY(odd.errors.isEmpty());
    }
};

QTEST_GUILESS_MAIN(SpreadsheetImportTest)

}  // namespace test_spreadsheet_import

#include "test_spreadsheet_import.moc"
