/*
 * Renders sales and purchase documents to PDF and reads them back to check their texts, page count
 * and payment QR code. Most tests change a few keys of a sample document, send it through
 * renderSales or a PdfService entry point, and search the text that pdftotext returns. The payment
 * link, the item extras and the template names are also checked directly as plain values, and one
 * test runs the separate rendering program. The list set by PdfService::setPrintableItemFields
 * outlives a single test, so the test that fills it also empties it.
 */
#include "core/pdf/classic_template.h"
#include "core/pdf/document_text.h"
#include "core/pdf/pdf_service.h"
#include "core/utils/app_fonts.h"
#include "pdf/pdf_probe.h"
#include "support/coro.h"
#include "support/sample_documents.h"

#include <QProcess>
#include <QtTest>

namespace test_classic_templates {

namespace {

const QString kUpi = QStringLiteral("shreeganesh@okaxis");

// Calls render directly, with a fixed title, so a test can choose layout and payee freely; the
// titles of the entry points have their own test. The maps are taken by value, so moving them into
// the input leaves the caller's copies whole.
QByteArray renderSales(QVariantMap business, QVariantMap document, QVariantList items,
                       InvoiceTemplate layout, QString upi = QString()) {
    DocumentInput in;
    in.business = std::move(business);
    in.document = std::move(document);
    // Folds description, custom fields and serial numbers into the product name before rendering.
    // Callers must therefore pass raw items, not ones that have already been through
    // withItemExtras.
    in.items = PdfService::withItemExtras(items);
    in.layout = layout;
    in.title = QStringLiteral("TAX INVOICE");
    in.upiId = upi;
    return test::run(PdfService::render(std::move(in)));
}

// Gives an empty string when no text could be read. Checks that a word is absent would pass on
// that, so they count on initTestCase having found pdftotext.
QString textOf(const QByteArray& pdf) {
    const auto pages = test::pdfprobe::pages(pdf);
    return pages ? pages->join(QChar(u'\f')) : QString();
}

// The -layout option keeps columns apart with runs of spaces. Folding all white space, line and
// page breaks too, to single spaces lets a test look for a label and its amount as one string,
// such as "Round Off - 0.40".
QString wordsIn(QString s) {
    return s.simplified();
}

}  // namespace

class ClassicTemplatesTest : public QObject {
    Q_OBJECT
private slots:
    // A skip here skips the whole class, even the tests that read no PDF.
    void initTestCase() {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext is not installed");
    }

    // The label column holds the words that stand right before the total: minimal and compact
    // print a plain "Total", the other three "Grand Total".
    void eachLayoutPrintsATwoPageInvoice_data() {
        QTest::addColumn<InvoiceTemplate>("layout");
        QTest::addColumn<QString>("totalLabel");
        QTest::newRow("classic") << InvoiceTemplate::classic << "Grand Total";
        QTest::newRow("modern") << InvoiceTemplate::modern << "Grand Total";
        QTest::newRow("minimal") << InvoiceTemplate::minimal << "Total";
        QTest::newRow("executive") << InvoiceTemplate::executive << "Grand Total";
        QTest::newRow("compact") << InvoiceTemplate::compact << "Total";
    }
    void eachLayoutPrintsATwoPageInvoice() {
        QFETCH(InvoiceTemplate, layout);
        QFETCH(QString, totalLabel);
        // Eighteen lines must take exactly two pages in each of the five layouts. A change to row
        // heights or to the sample texts can move that limit and break the page count below.
        const int lines = 18;
        const QVariantMap doc = test::sampleInvoice(lines);
        const QByteArray pdf =
            renderSales(test::sampleBusiness(), doc, test::sampleItems(lines), layout, kUpi);
        const auto pages = test::pdfprobe::pages(pdf);
        QVERIFY(pages);
        QCOMPARE(pages->size(), 2);
        // Business name, title and invoice number must be repeated on the second page, and each
        // page must know the total number of pages.
        for (int i = 0; i < 2; ++i) {
            const QString page = pages->at(i);
            QVERIFY2(page.contains(QLatin1String("Shree Ganesh Traders")), qPrintable(page));
            QVERIFY(page.contains(QLatin1String("TAX INVOICE")));
            QVERIFY(page.contains(QLatin1String("INV/24-25/0042")));
            QVERIFY(page.contains(QStringLiteral("Page %1 of 2").arg(i + 1)));
        }
        // The pages are joined because the totals are looked for anywhere in the document, not on
        // a given page.
        const QString all = wordsIn(pages->join(QLatin1Char(' ')));
        const double total = doc.value("total").toDouble();
        QVERIFY(all.contains(totalLabel + QLatin1Char(' ') + DocumentText::inr(total)));
        QVERIFY2(all.contains(QStringLiteral("Amount in words: ") + DocumentText::toWords(total)),
                 qPrintable(all));
        QVERIFY(all.contains(QLatin1String("Balance Due")));

        // The payment code belongs on the last page. This check stands at the end so that the text
        // checks run even where zbarimg is missing.
        const auto codes = test::pdfprobe::qrCodes(pdf, 2);
        if (!codes)
            QSKIP("zbarimg is not installed");
        // The amount asked for is what is still due, not the invoice total. The expected link
        // comes from upiUri itself, whose exact format upiLinkEncodesEachParameter pins down with
        // literal strings.
        const QString uri = ClassicTemplate::upiUri(kUpi, QStringLiteral("Shree Ganesh Traders"),
                                                    doc.value("due_amount").toDouble(),
                                                    QStringLiteral("INV/24-25/0042"));
        QCOMPARE(*codes, QStringList{uri});
    }

    // An & in a name must become %26, or a payment app would end the name there and read the rest
    // as another parameter. Spaces become + and the amount always shows two decimals, so 1180
    // gives 1180.00.
    void upiLinkEncodesEachParameter() {
        QCOMPARE(ClassicTemplate::upiUri(QStringLiteral("ab@upi"), QStringLiteral("A&B Traders"),
                                         1180, QStringLiteral("INV-7")),
                 QStringLiteral("upi://pay?pa=ab%40upi&pn=A%26B+Traders&am=1180.00&cu=INR&"
                                "tn=Invoice+INV-7"));
        // Empty values are keys alone; non-ASCII goes as UTF-8 bytes.
        QCOMPARE(ClassicTemplate::upiUri(QStringLiteral("x@y"), QString(), 0.01, QString()),
                 QStringLiteral("upi://pay?pa=x%40y&pn&am=0.01&cu=INR&tn=Invoice"));
        // Each of the four Devanagari code points takes three UTF-8 bytes, so ग becomes %E0%A4%97.
        // The ~ and the dot stay as they are, while the slash becomes %2F.
        QCOMPARE(ClassicTemplate::upiUri(QStringLiteral("x@y"), QStringLiteral("गणेश ~co."), 5,
                                         QStringLiteral("A/1")),
                 QStringLiteral("upi://pay?pa=x%40y&pn=%E0%A4%97%E0%A4%A3%E0%A5%87%E0%A4%B6+~co.&"
                                "am=5.00&cu=INR&tn=Invoice+A%2F1"));
    }

    // Follows the link through drawing and scanning, and compares it with a literal so that an
    // error in upiUri can't hide on both sides. Two items fit on one page, hence page 1.
    void theA_B_TradersQrDecodes() {
        QVariantMap business{{"name", "A&B Traders"}};
        QVariantMap doc = test::sampleInvoice(2);
        doc["invoice_number"] = "INV-7";
        doc["due_amount"] = 1180;
        const QByteArray pdf = renderSales(business, doc, test::sampleItems(2),
                                           InvoiceTemplate::classic, QStringLiteral("ab@upi"));
        const auto codes = test::pdfprobe::qrCodes(pdf, 1);
        if (!codes)
            QSKIP("zbarimg is not installed");
        QCOMPARE(*codes, QStringList{QStringLiteral(
                             "upi://pay?pa=ab%40upi&pn=A%26B+Traders&am=1180.00&cu=INR&"
                             "tn=Invoice+INV-7")});
    }

    // Each row lays its changes over the sample invoice, then lists strings the text must contain
    // and strings it must not. Amounts are matched with their labels, in the spacing wordsIn
    // leaves.
    void totalsRowsFollowTheFigures_data() {
        QTest::addColumn<InvoiceTemplate>("layout");
        QTest::addColumn<QVariantMap>("changes");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        using L = QStringList;
        // The layouts differ on zero tax: classic drops the rows, while minimal and compact print
        // them as ₹0.00.
        const QVariantMap zeroTax{{"cgst", 0}, {"sgst", 0}};
        QTest::newRow("classic intra zero tax")
            << InvoiceTemplate::classic << zeroTax << L{} << L{"CGST", "SGST", "IGST"};
        QTest::newRow("minimal intra zero tax")
            << InvoiceTemplate::minimal << zeroTax << L{"CGST ₹0.00", "SGST ₹0.00"} << L{"IGST"};
        QTest::newRow("compact intra zero tax")
            << InvoiceTemplate::compact << zeroTax << L{"CGST ₹0.00", "SGST ₹0.00"} << L{};
        // Between states IGST takes the place of CGST and SGST. Minimal prints it even at zero and
        // classic leaves it out, but neither may fall back to the other two.
        const QVariantMap inter{{"is_inter_state", 1}, {"igst", 0}};
        QTest::newRow("classic inter, no IGST")
            << InvoiceTemplate::classic << inter << L{} << L{"IGST", "CGST", "SGST"};
        QTest::newRow("minimal inter, IGST 0")
            << InvoiceTemplate::minimal << inter << L{"IGST ₹0.00"} << L{"CGST", "SGST"};
        QTest::newRow("flat discount only")
            << InvoiceTemplate::classic << QVariantMap{{"flat_discount", 150}}
            << L{"Discount - ₹150.00"} << L{};
        // A negative amount prints its sign apart from the figure, so -0.4 becomes "- 0.40".
        QTest::newRow("round off") << InvoiceTemplate::classic << QVariantMap{{"round_off", -0.4}}
                                   << L{"Round Off - 0.40"} << L{};
        QTest::newRow("no round off")
            << InvoiceTemplate::classic << QVariantMap{{"round_off", 0}} << L{} << L{"Round Off"};
        QTest::newRow("nothing paid or due")
            << InvoiceTemplate::classic << QVariantMap{{"paid_amount", 0}, {"due_amount", 0}} << L{}
            << L{"Paid", "Balance Due", "Scan to pay"};
        // An amount of 0.004 rounds to 0.00 at two decimals, and a code asking for nothing must
        // not be printed. The next row, 0.01, is the smallest sum that can be paid and does bring
        // the code.
        QTest::newRow("due below half a paisa")
            << InvoiceTemplate::classic << QVariantMap{{"due_amount", 0.004}} << L{}
            << L{"Scan to pay"};
        QTest::newRow("due one paisa")
            << InvoiceTemplate::classic << QVariantMap{{"due_amount", 0.01}}
            << L{"Scan to pay with any UPI app", "Amount due: Rs. 0.01"} << L{};
        QTest::newRow("partial stamp")
            << InvoiceTemplate::classic << QVariantMap{{"payment_status", "PARTIAL"}}
            << L{"PARTIAL", "Authorised Signatory"} << L{};
        // The acknowledgement number is given as an integer here and as text in the next row,
        // since stored values may have either type. It must print as plain digits.
        QTest::newRow("e-invoice without signed QR")
            << InvoiceTemplate::classic
            << QVariantMap{{"irn", "a1b2c3"}, {"ack_no", 112010}, {"ewb_no", "331000"}}
            << L{"e-Invoice", "IRN: a1b2c3", "Ack No: 112010 Ack Date:", "E-way bill: 331000"}
            << L{};
        // The IRN alone decides whether the block appears; the other two numbers print nothing
        // without it.
        QTest::newRow("no IRN, no e-invoice block")
            << InvoiceTemplate::classic << QVariantMap{{"ack_no", "1"}, {"ewb_no", "2"}} << L{}
            << L{"e-Invoice", "E-way bill"};
    }
    void totalsRowsFollowTheFigures() {
        QFETCH(InvoiceTemplate, layout);
        QFETCH(QVariantMap, changes);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        QVariantMap doc = test::sampleInvoice(3);
        // Notes are free text and could hold one of the words a row wants absent.
        doc.remove("notes");
        // Applied after the sample is built, so a row's value replaces the sample's.
        for (auto it = changes.cbegin(); it != changes.cend(); ++it) doc[it.key()] = it.value();
        // The header must not mention the words looked for.
        const QVariantMap business{{"name", "Acme"}};
        const QString text =
            wordsIn(textOf(renderSales(business, doc, test::sampleItems(3), layout, kUpi)));
        for (const QString& p : present) QVERIFY2(text.contains(p), qPrintable(p + " in: " + text));
        for (const QString& a : absent) QVERIFY2(!text.contains(a), qPrintable(a + " in: " + text));
    }

    void discountColumnOnlyWhenALineHasOne() {
        QVariantList items = test::sampleItems(3);
        // toMap returns a copy, so the changed map has to be assigned back to the element.
        for (QVariant& v : items) {
            QVariantMap m = v.toMap();
            m["discount"] = 0;
            m["gst_rate"] = 2.5;
            v = m;
        }
        const QVariantMap doc = test::sampleInvoice(3);
        QString text = textOf(renderSales({}, doc, items, InvoiceTemplate::classic));
        QVERIFY(!text.contains(QLatin1String("Disc%")));
        QVERIFY(text.contains(QLatin1String("3%")));  // a GST rate of 2.5 prints as 3%
        // One discounted line is enough to bring the column for the whole table. Its 12.5 prints
        // as 13%, rounded to a whole number like the GST rate above.
        QVariantMap first = items[0].toMap();
        first["discount"] = 12.5;
        items[0] = first;
        text = textOf(renderSales({}, doc, items, InvoiceTemplate::classic));
        QVERIFY(text.contains(QLatin1String("Disc%")));
        QVERIFY(text.contains(QLatin1String("13%")));
    }

    void itemExtrasPrintUnderTheName() {
        // The list decides which custom fields may print. Note is not in it and so never shows,
        // and Batch is in it but holds only a space, which counts as empty.
        PdfService::setPrintableItemFields({QStringLiteral("Colour"), QStringLiteral("Batch")});
        const QVariantList items{
            QVariantMap{
                {"product_name", "Widget"},
                {"description", "  Blue  "},
                {"custom_fields", QVariantMap{{"Colour", "Red"}, {"Batch", " "}, {"Note", "x"}}},
                {"serial_nos", "A1, A2"}},
            QVariantMap{{"product_name", "Plain"}, {"custom_fields", "not a map"}},
            QVariant(QStringLiteral("not a map"))};
        // The extras go on a second line of the name, joined by " | ": trimmed description, custom
        // fields with their labels, then serial numbers. An item whose custom fields are not a
        // map, or that is no map itself, must come back unchanged, and the input list must stay as
        // it was.
        const QVariantList out = PdfService::withItemExtras(items);
        QCOMPARE(out[0].toMap().value("product_name").toString(),
                 QStringLiteral("Widget\nBlue | Colour: Red | S/N: A1, A2"));
        QCOMPARE(out[1], items[1]);
        QCOMPARE(out[2], items[2]);
        QCOMPARE(items[0].toMap().value("product_name").toString(), QStringLiteral("Widget"));

        // With no printable fields, an item that has only custom fields gets no second line at
        // all.
        PdfService::setPrintableItemFields({});
        const QVariantList none{QVariantMap{{"product_name", "Widget"},
                                            {"custom_fields", QVariantMap{{"Colour", "Red"}}}}};
        QCOMPARE(PdfService::withItemExtras(none), none);

        // Now the same extras are looked for on paper. The raw items are passed, as renderSales
        // adds the extras itself, and the position check makes sure they come after the name.
        PdfService::setPrintableItemFields({QStringLiteral("Colour")});
        const QString text = textOf(
            renderSales({}, test::sampleInvoice(1), items.mid(0, 1), InvoiceTemplate::classic));
        const qsizetype name = text.indexOf(QLatin1String("Widget"));
        QVERIFY(name >= 0);
        QVERIFY(text.indexOf(QLatin1String("Blue | Colour: Red | S/N: A1, A2")) > name);
        // Empties the shared list, or later tests would print Colour for any item that has it.
        PdfService::setPrintableItemFields({});
    }

    // Only the text "1" or an integer 1 marks a proforma. A boolean true or a floating 1.0 gives a
    // quotation, so the type of the stored value matters and not just its truth.
    void entryPointsTitleAndNumberTheirDocuments_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QVariant>("proforma");
        QTest::addColumn<QString>("title");
        QTest::newRow("proforma text 1") << "quote" << QVariant("1") << "PROFORMA INVOICE";
        QTest::newRow("proforma integer 1") << "quote" << QVariant(1) << "PROFORMA INVOICE";
        QTest::newRow("true is a quotation") << "quote" << QVariant(true) << "QUOTATION";
        QTest::newRow("1.0 is a quotation") << "quote" << QVariant(1.0) << "QUOTATION";
        QTest::newRow("no flag") << "quote" << QVariant() << "QUOTATION";
        QTest::newRow("sales order") << "order" << QVariant() << "SALES ORDER";
        QTest::newRow("purchase") << "purchase" << QVariant() << "PURCHASE INVOICE";
    }
    void entryPointsTitleAndNumberTheirDocuments() {
        QFETCH(QString, kind);
        QFETCH(QVariant, proforma);
        QFETCH(QString, title);
        // The document carries the invoice, quotation and order numbers together, so an entry
        // point that reads the wrong key prints the wrong number and is caught.
        QVariantMap doc = test::sampleInvoice(2);
        doc["quotation_number"] = "QT-0009";
        doc["order_number"] = "SO-0003";
        doc["payment_status"] = "UNPAID";
        // An invalid QVariant stands for a missing flag: the key is left out, not stored as null.
        if (proforma.isValid())
            doc["is_proforma"] = proforma;
        const QVariantMap business{{"name", "Acme"}};
        const QVariantList items = test::sampleItems(2);
        // Quotations and sales orders take the items before the document, the purchase invoice
        // takes them after it. The quote and order runs also cover gstPro and tally, which the
        // two-page test leaves out.
        QByteArray pdf;
        if (kind == QLatin1String("quote"))
            pdf = test::run(
                PdfService::generateQuotation(business, items, doc, InvoiceTemplate::gstPro));
        else if (kind == QLatin1String("order"))
            pdf = test::run(
                PdfService::generateSalesOrder(business, items, doc, InvoiceTemplate::tally));
        else
            pdf = test::run(PdfService::generatePurchaseInvoice(business, doc, items,
                                                                InvoiceTemplate::classic));
        const QString text = textOf(pdf);
        QVERIFY2(text.contains(title), qPrintable(text));
        if (kind == QLatin1String("quote"))
            QVERIFY(text.contains(QLatin1String("QT-0009")));
        if (kind == QLatin1String("order"))
            QVERIFY(text.contains(QLatin1String("SO-0003")));
        // Quotations and orders carry no payment stamp.
        QCOMPARE(text.contains(QLatin1String("UNPAID")), kind == QLatin1String("purchase"));
    }

    void headersFollowTheirKeys() {
        const QVariantMap doc{{"invoice_number", "INV-1"}, {"date", "2024-01-02"}};
        QString text = textOf(renderSales({}, doc, {}, InvoiceTemplate::classic));
        QVERIFY(text.contains(QLatin1String("Your Business")));
        QVERIFY(text.contains(QLatin1String("Mode:")));
        QVERIFY(!text.contains(QLatin1String("Due:")));
        const QVariantMap onlyPin{{"name", "Acme"}, {"pincode", "411030"}};
        text = textOf(renderSales(onlyPin, doc, {}, InvoiceTemplate::modern));
        QVERIFY(text.contains(QLatin1String("411030")));
        text = textOf(renderSales(onlyPin, doc, {}, InvoiceTemplate::compact));
        QVERIFY(!text.contains(QLatin1String("411030")));
    }

    void renderDocumentWritesEachLayout() {
        QTemporaryDir dir;
        const QString input = dir.filePath(QStringLiteral("invoice.json"));
        QFile f(input);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(test::sampleInvoiceJson(6)).toJson());
        // The program reads the file from another process, so the JSON must be flushed to disk
        // before it starts.
        f.close();
        // Goes through all(), so a new layout is covered as soon as it is listed there. The
        // program must accept the same names that InvoiceTemplates::name gives.
        for (InvoiceTemplate t : InvoiceTemplates::all()) {
            const QString out = dir.filePath(InvoiceTemplates::name(t) + QStringLiteral(".pdf"));
            QProcess p;
            p.start(QStringLiteral(VELTRONA_RENDER_DOCUMENT),
                    {QStringLiteral("--template"), InvoiceTemplates::name(t),
                     QStringLiteral("--upi-id"), kUpi, input, out});
            QVERIFY(p.waitForFinished(120000));
            QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
            QFile pdf(out);
            QVERIFY(pdf.open(QIODevice::ReadOnly));
            QVERIFY(pdf.read(5) == "%PDF-");
        }
        // Names are case-sensitive on the command line: "Classic" is refused with exit code 1 and
        // a message. InvoiceTemplates::fromName is more lenient and turns an unknown name into
        // classic.
        QProcess bad;
        bad.start(QStringLiteral(VELTRONA_RENDER_DOCUMENT),
                  {QStringLiteral("--template"), QStringLiteral("Classic"), input,
                   dir.filePath(QStringLiteral("x.pdf"))});
        QVERIFY(bad.waitForFinished(120000));
        QCOMPARE(bad.exitCode(), 1);
        QVERIFY(bad.readAllStandardError().contains("unknown template"));
    }

    // The third column is for quotations, where gstPro and tally fall back to classic while violet
    // is kept. Matching is exact, so GSTPRO counts as unknown and gives classic in both columns.
    void templateNamesReadBack_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<InvoiceTemplate>("invoice");
        QTest::addColumn<InvoiceTemplate>("quote");
        QTest::newRow("gstPro") << "gstPro" << InvoiceTemplate::gstPro << InvoiceTemplate::classic;
        QTest::newRow("GSTPRO") << "GSTPRO" << InvoiceTemplate::classic << InvoiceTemplate::classic;
        QTest::newRow("violet") << "violet" << InvoiceTemplate::violet << InvoiceTemplate::violet;
        QTest::newRow("tally") << "tally" << InvoiceTemplate::tally << InvoiceTemplate::classic;
        QTest::newRow("empty") << "" << InvoiceTemplate::classic << InvoiceTemplate::classic;
        QTest::newRow("other") << "fancy" << InvoiceTemplate::classic << InvoiceTemplate::classic;
    }
    void templateNamesReadBack() {
        QFETCH(QString, stored);
        QFETCH(InvoiceTemplate, invoice);
        QFETCH(InvoiceTemplate, quote);
        QCOMPARE(InvoiceTemplates::fromName(stored), invoice);
        QCOMPARE(InvoiceTemplates::fromNameForQuotes(stored), quote);
        // This form puts the type before the name, unlike the bare "gstPro" that fromName reads.
        QCOMPARE(InvoiceTemplates::text(InvoiceTemplate::gstPro),
                 QStringLiteral("InvoiceTemplate.gstPro"));
    }
};

QTEST_MAIN(ClassicTemplatesTest)

}  // namespace test_classic_templates

#include "test_classic_templates.moc"
