/*
 * Checks the printed content of delivery challans, credit and debit notes and account statements.
 * Most tests generate a PDF from variant maps, turn it into text with the probe and search that
 * text for phrases in reading order. Text does not show colour or tell an empty column from a
 * missing one, so the debit and credit columns are checked by painting the entry table into an
 * image and counting coloured pixels. The fonts must be loaded first, and all tests are skipped
 * without pdftotext.
 */
#include "core/pdf/account_statement.h"
#include "core/pdf/document_text.h"
#include "core/pdf/pdf_service.h"
#include "core/utils/app_fonts.h"
#include "pdf/pdf_probe.h"
#include "support/coro.h"
#include "support/sample_documents.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

namespace test_statement_documents {

namespace {

// Gives an empty list when the probe has no result, so a caller has to check the size before it
// takes a page by index.
QStringList pagesOf(const QByteArray& pdf) {
    return test::pdfprobe::pages(pdf).value_or(QStringList());
}

// Joins the pages and folds every run of blanks and line breaks into one blank. A table row then
// reads as one phrase whatever the gaps between its columns, so expected texts are written with
// single blanks.
QString wordsOf(const QByteArray& pdf) {
    return pagesOf(pdf).join(QLatin1Char(' ')).simplified();
}

QByteArray statement(const QVariantList& entries, const QVariantMap& summary,
                     const QString& partyType = QStringLiteral("customer"),
                     const QVariantMap& business = test::sampleBusiness()) {
    return test::run(PdfService::generateStatement(
        business, entries, QStringLiteral("Patil Kirana Stores"), partyType, summary));
}

// Makes entries in a repeating pattern of two debits and a credit, with a running balance that
// starts at 1000: plus 250 is 1250, plus 251 is 1501, less 252 is 1249. Days run from 01 to 28 and
// begin again, so the dates are valid but not in order throughout.
QVariantList ledger(int count) {
    QVariantList entries;
    double balance = 1000;
    for (int i = 0; i < count; ++i) {
        const bool debit = i % 3 != 2;
        const double amount = 250 + i;
        balance += debit ? amount : -amount;
        entries.append(QVariantMap{
            {"date", QStringLiteral("2024-04-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0'))},
            {"description", QStringLiteral("Entry %1").arg(i + 1)},
            {"type", debit ? "debit" : "credit"},
            {"amount", amount},
            {"balance", balance}});
    }
    return entries;
}

// Pixel counts, not areas in points: one square point of the table covers 16 pixels at the
// enlargement used below.
struct Inks {
    int red = 0, green = 0;
};

// Counts the red and green pixels of a column of the entry table, painted
// four times enlarged so the thin strokes of the text reach their colour.
Inks inksIn(const QVariantList& entries, double left, double right) {
    // left and right are distances in points from the right edge of the table, left being the
    // larger. The width stays 535 for measuring and painting alike, so both passes break the text
    // in the same way.
    const double width = 535, scale = 4;
    const pdf::BlockPtr table = AccountStatement::entryTable(entries);
    // The image for the table cannot be made before its height is known, and measuring needs a
    // paint device. This small one serves only for that and has the same resolution as the real
    // one, so the fonts measure alike.
    QImage probe(10, 10, QImage::Format_RGB32);
    probe.setDotsPerMeterX(2835);  // 72 dots per inch, as the PDF writer
    probe.setDotsPerMeterY(2835);
    const pdf::Context ctx{&probe, AppFonts::families()};
    const double height = table->height(ctx, width);
    QImage img(int(width * scale), int(height * scale), QImage::Format_RGB32);
    img.setDotsPerMeterX(2835);
    img.setDotsPerMeterY(2835);
    // A new QImage has undefined content, so without this fill stray pixels could count as ink.
    img.fill(Qt::white);
    {
        // The enlargement is done by the painter and not by the resolution, so the layout stays in
        // points. The block ends the painter before the pixels are read.
        QPainter p(&img);
        p.scale(scale, scale);
        const pdf::Context paintCtx{&img, AppFonts::families()};
        table->paint(paintCtx, p, QRectF(0, 0, width, height));
    }
    Inks inks;
    // Below the header row, which is dark.
    for (int y = int(20 * scale); y < img.height(); ++y) {
        // Turns the distances from the right edge into pixels: for 210 and 140 the columns from
        // (535 - 210) * 4 = 1300 up to, but not including, (535 - 140) * 4 = 1580.
        for (int x = int((width - left) * scale); x < int((width - right) * scale); ++x) {
            const QColor c = img.pixelColor(x, y);
            // One channel must lead both others by a clear margin, so black, white and grey count
            // as neither colour. No pixel can count as both, since red would have to lead green
            // and green lead red.
            if (c.red() > c.green() + 80 && c.red() > c.blue() + 80)
                ++inks.red;
            if (c.green() > c.red() + 50 && c.green() > c.blue() + 40)
                ++inks.green;
        }
    }
    return inks;
}

}  // namespace

class StatementDocumentsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // Skipping here skips every test of the class, so an empty page list later on does not
        // mean that the tool is absent.
        QVERIFY(AppFonts::load());
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext is not installed");
    }

    // ---- Simple document ------------------------------------------------------

    void challanAndNotesPrintTheirLabelsAndRows_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("stem");
        QTest::addColumn<QList<QPair<QString, QString>>>("rows");
        using Rows = QList<QPair<QString, QString>>;
        QTest::newRow("challan") << "DELIVERY CHALLAN"
                                 << "Delivery Challan"
                                 << Rows{{"Status", "Dispatched"}, {"Notes", "Fragile"}};
        QTest::newRow("credit note")
            << "CREDIT NOTE"
            << "Credit Note"
            << Rows{{"Amount", "₹1,180.00"}, {"Against Invoice", "INV-42"}, {"Reason", "Damaged"}};
        QTest::newRow("no rows") << "DEBIT NOTE"
                                 << "Debit Note" << Rows{};
    }
    void challanAndNotesPrintTheirLabelsAndRows() {
        QFETCH(QString, title);
        QFETCH(QString, stem);
        using Rows = QList<QPair<QString, QString>>;
        // QFETCH is a macro and would split the type at the comma inside QPair; the alias gives it
        // a name without one.
        QFETCH(Rows, rows);
        const QByteArray pdf = test::run(PdfService::generateSimpleDocument(
            test::sampleBusiness(), QStringLiteral("2024-11-20"), QStringLiteral("DC-0007"), rows,
            {{"party_name", "Patil Kirana Stores"}}, title));
        const QStringList pages = pagesOf(pdf);
        // A failed comparison returns from the test, so the first page is only taken when it
        // exists.
        QCOMPARE(pages.size(), 1);
        const QString text = pages[0].simplified();
        // Labels stand side by side with their values on the line below, so the text gives both
        // labels first and then number and date. The labels use the title in mixed case, so
        // DELIVERY CHALLAN is expected as Delivery Challan.
        QStringList expected{stem + " No " + stem + " Date DC-0007 2024-11-20",
                             stem + " From",
                             stem + " For",
                             "Shree Ganesh Traders",
                             "Pune, Maharashtra, 411030",
                             "GSTIN: 27AAPFS1234K1Z5",
                             "Patil Kirana Stores",
                             "This is an electronically generated document, no signature is "
                             "required.",
                             "Page 1 of 1"};
        for (const auto& [label, value] : rows) expected << label + QLatin1Char(' ') + value;
        for (const QString& e : expected)
            QVERIFY2(text.contains(e), qPrintable(e + " in: " + text));
        QVERIFY(text.startsWith(stem));
        for (const char* absent : {"Authorised Signatory", "UNPAID", "GSTIN: 27ABC"})
            QVERIFY2(!text.contains(QLatin1String(absent)), absent);
    }

    void simpleDocumentKeepsEmptyPairs() {
        // Business, date, number and party are all empty. The four labels are still printed and
        // follow each other directly, as there are no values between them, and a fixed text takes
        // the place of the business name.
        const QByteArray pdf = test::run(PdfService::generateSimpleDocument(
            {}, QString(), QString(), {{"Reason", "Returned"}}, {}, QStringLiteral("CREDIT NOTE")));
        const QString text = wordsOf(pdf);
        QVERIFY2(text.contains(QLatin1String("Credit Note No Credit Note Date Credit Note From "
                                             "Credit Note For")),
                 qPrintable(text));
        QVERIFY(text.contains(QLatin1String("Your Business")));
        QVERIFY(text.contains(QLatin1String("Reason Returned")));
    }

    // ---- Account statement -------------------------------------------------------

    void statementHeaderNamesTheParty_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("shown");
        QTest::newRow("customer") << "customer"
                                  << "Customer";
        QTest::newRow("vendor") << "vendor"
                                << "Vendor";
        // Only the exact lower-case word customer gives Customer; a capital letter or an empty
        // type gives Vendor.
        QTest::newRow("capital C") << "Customer"
                                   << "Vendor";
        QTest::newRow("empty") << ""
                               << "Vendor";
    }
    void statementHeaderNamesTheParty() {
        QFETCH(QString, type);
        QFETCH(QString, shown);
        const QString text = wordsOf(statement({}, {}, type));
        QVERIFY2(text.contains(QLatin1String("ACCOUNT STATEMENT")), qPrintable(text));
        QVERIFY(text.contains(QLatin1String("Patil Kirana Stores")));
        QVERIFY(text.contains(shown));
        // The other label must be nowhere in the text, so neither the party nor the sample
        // business may have Customer or Vendor in its name.
        QVERIFY(!text.contains(shown == QLatin1String("Vendor") ? "Customer" : "Vendor"));
        QVERIFY(text.contains(QLatin1String("Shree Ganesh Traders")));
        QVERIFY(text.contains(QLatin1String("GSTIN: 27AAPFS1234K1Z5")));
        QVERIFY(text.contains(QLatin1String("Ph: +91 98220 12345")));
        // The statement prints no address, pincode or e-mail.
        QVERIFY(!text.contains(QLatin1String("411030")));
        QVERIFY(!text.contains(QLatin1String("Laxmi Road")));
        QVERIFY(text.contains(QStringLiteral("Date Description Debit (₹) Credit (₹) Balance (₹)")));
    }

    void summaryReadsEitherKeySet_data() {
        QTest::addColumn<QVariantMap>("summary");
        QTest::addColumn<QString>("figures");
        // The figures on one line, their labels under them.
        const QString filled =
            "₹1,000.00 ₹2,500.00 ₹700.00 ₹-500.00 Opening Balance Total Debit Total Credit "
            "Closing Balance";
        // The figures come as numbers and as strings in both key sets, and both must print alike.
        // A negative amount has its sign after the rupee sign.
        QTest::newRow("ledger keys")
            << QVariantMap{{"opening", 1000}, {"debit", "2500"}, {"credit", 700}, {"closing", -500}}
            << filled;
        QTest::newRow("statement keys") << QVariantMap{{"opening_balance", "1000"},
                                                       {"total_debit", 2500},
                                                       {"total_credit", 700},
                                                       {"closing_balance", "-500"}}
                                        << filled;
        // A missing figure prints as zero, so the four boxes are there even without a summary.
        QTest::newRow("empty") << QVariantMap{}
                               << "₹0.00 ₹0.00 ₹0.00 ₹0.00 Opening Balance Total Debit Total "
                                  "Credit Closing Balance";
    }
    void summaryReadsEitherKeySet() {
        QFETCH(QVariantMap, summary);
        QFETCH(QString, figures);
        const QString text = wordsOf(statement({}, summary));
        QVERIFY2(text.contains(figures), qPrintable(text));
    }

    void entriesPrintTheirDescriptionAndAmounts() {
        // The description column is filled from the first source that is present: the description
        // itself, then a reference type with its number, as in invoice #12, or a ready reference.
        // An entry with none of these prints a bare #. The last entry has separate debit and
        // credit keys in place of type and amount.
        const QVariantList entries{
            QVariantMap{{"date", "2024-04-01"},
                        {"description", "Opening sale"},
                        {"type", "debit"},
                        {"amount", 1500},
                        {"balance", 1500}},
            QVariantMap{{"date", "2024-04-02"},
                        {"reference_type", "invoice"},
                        {"reference_id", 12},
                        {"type", "Debit"},
                        {"amount", "200"},
                        {"balance", 1300}},
            QVariantMap{{"date", "2024-04-03"}, {"amount", 50}, {"balance", 1250}},
            QVariantMap{{"date", "2024-04-04"},
                        {"reference", "RCPT-9"},
                        {"debit", 0},
                        {"credit", 300},
                        {"balance", -50}}};
        // An unused debit or credit cell prints nothing, not even ₹0.00, so each row has just two
        // amounts. The text therefore cannot show which column the first one is in; the colour
        // test below does that.
        const QString text = wordsOf(statement(entries, {}));
        for (const QString& row :
             QStringList{"2024-04-01 Opening sale ₹1,500.00 ₹1,500.00",
                         "2024-04-02 invoice #12 ₹200.00 ₹1,300.00",
                         "2024-04-03 # ₹50.00 ₹1,250.00", "2024-04-04 RCPT-9 ₹300.00 ₹-50.00"})
            QVERIFY2(text.contains(row), qPrintable(row + " in: " + text));
    }

    void debitsAreRedAndCreditsGreen_data() {
        QTest::addColumn<QVariantMap>("entry");
        QTest::addColumn<bool>("debit");
        QTest::newRow("type debit") << QVariantMap{{"type", "debit"}, {"amount", 1500}} << true;
        QTest::newRow("type credit") << QVariantMap{{"type", "credit"}, {"amount", 1500}} << false;
        // An entry without a type falls on the credit side.
        QTest::newRow("no type") << QVariantMap{{"amount", 1500}} << false;
        QTest::newRow("debit key") << QVariantMap{{"debit", 1500}, {"credit", 0}} << true;
        QTest::newRow("credit key") << QVariantMap{{"debit", 0}, {"credit", 1500}} << false;
    }
    void debitsAreRedAndCreditsGreen() {
        QFETCH(QVariantMap, entry);
        QFETCH(bool, debit);
        // The balance is printed in the last 70 points, outside both measured ranges, so its ink
        // does not enter the counts.
        entry["balance"] = 1500;
        // Debit is the third of the five columns (70 pt from 210 to 140 pt
        // before the right edge), Credit the fourth.
        const Inks debitColumn = inksIn({entry}, 210, 140);
        const Inks creditColumn = inksIn({entry}, 140, 70);
        if (debit) {
            // More than 20 pixels show that an amount was painted and not just a stray edge. The
            // opposite column must have no coloured pixel at all, which proves that its cell was
            // left blank.
            QVERIFY(debitColumn.red > 20);
            QCOMPARE(creditColumn.red + creditColumn.green, 0);
        } else {
            QVERIFY(creditColumn.green > 20);
            QCOMPARE(debitColumn.red + debitColumn.green, 0);
        }
        QCOMPARE(debitColumn.green, 0);
        QCOMPARE(creditColumn.red, 0);
    }

    void longStatementRepeatsItsHeaderBand() {
        const QByteArray pdf = statement(ledger(90), {{"opening", 1000}, {"closing", 5000}});
        const QStringList pages = pagesOf(pdf);
        // Ninety entries fill three pages, so there is a middle page that is neither first nor
        // last. The size is checked before pages[2] is used below.
        QCOMPARE(pages.size(), 3);
        for (int i = 0; i < pages.size(); ++i) {
            const QString page = pages[i].simplified();
            QVERIFY(page.contains(QLatin1String("ACCOUNT STATEMENT")));
            QVERIFY(page.contains(QLatin1String("Patil Kirana Stores")));
            QVERIFY(page.contains(QLatin1String("Customer")));
            QVERIFY(page.contains(QLatin1String("Shree Ganesh Traders")));
            QVERIFY(page.contains(QStringLiteral("Page %1 of 3").arg(i + 1)));
            // The summary and the column headings belong to the flow and appear once, while the
            // band above them comes back on each page.
            QCOMPARE(page.contains(QLatin1String("Opening Balance")), i == 0);
            QCOMPARE(page.contains(QStringLiteral("Balance (₹)")), i == 0);
        }
        // Entry 90 is the last one and no other number begins with 90, so finding it here shows
        // that the list was printed to its end.
        QVERIFY(pages[2].contains(QLatin1String("Entry 90")));
        QVERIFY(!pages[0].contains(QLatin1String("Entry 90")));
    }
};

QTEST_MAIN(StatementDocumentsTest)

}  // namespace test_statement_documents

#include "test_statement_documents.moc"
