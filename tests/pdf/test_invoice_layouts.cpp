/*
 * Renders small documents to PDF bytes, extracts the page text again and checks which words
 * appear, in what order and on how many pages. `renderSales` builds the input and runs the
 * renderer, `pagesOf` splits the result by page, and `wordsOf` flattens it to one line, so that
 * one expected string can span neighbouring cells and rows. The slots build their own maps and
 * share no state. `initTestCase` skips them all where pdftotext is absent. Expected strings depend
 * on the order in which text is extracted, so moving a block in a layout can break them even if
 * its words stay the same.
 */
#include "core/pdf/document_text.h"
#include "core/pdf/pdf_service.h"
#include "core/pdf/violet_template.h"
#include "pdf/pdf_probe.h"
#include "support/coro.h"
#include "support/sample_documents.h"

#include <QBuffer>
#include <QImage>
#include <QtTest>

namespace test_invoice_layouts {

namespace {

// The items go through `withItemExtras` before they reach the renderer, and `test::run` turns the
// asynchronous render into plain bytes. The title is fixed here, and the violet layout builds
// labels such as "Tax Invoice No" and "Tax Invoice From" from it.
QByteArray renderSales(QVariantMap business, QVariantMap document, QVariantList items,
                       InvoiceTemplate layout) {
    DocumentInput in;
    in.business = std::move(business);
    in.document = std::move(document);
    in.items = PdfService::withItemExtras(items);
    in.layout = layout;
    in.title = QStringLiteral("TAX INVOICE");
    in.upiId = QString();
    return test::run(PdfService::render(std::move(in)));
}

// An extraction without a result becomes an empty list, and `wordsOf` then gives an empty string.
// Checks that a text is present fail on that, while checks that a text is absent pass.
QStringList pagesOf(const QByteArray& pdf) {
    return test::pdfprobe::pages(pdf).value_or(QStringList());
}

// The text of every page with runs of blanks made single.
QString wordsOf(const QByteArray& pdf) {
    // Page breaks become single blanks as well, so a sequence that runs over to the next page
    // still reads as one.
    return pagesOf(pdf).join(QLatin1Char(' ')).simplified();
}

// Encodes a small flat-coloured image in memory, so that logo and signature are real PNG data and
// no image file is needed. The buffer writes straight into `bytes`.
QByteArray pngBytes() {
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

// The one-line intra-state invoice worked through by hand: 2 × ₹100 less
// 10 % at 18 % GST.
QVariantList oneLine() {
    // 2 × 100 = 200, less 10 % is 180; 18 % of that is 32.40, split into 16.20 and 16.20, and 180
    // + 32.40 = 212.40. The derived amounts are stored along with the inputs, so a change to
    // quantity, price or rate means working them out again here, in `oneLineInvoice` and in the
    // expected strings.
    return {QVariantMap{{"product_name", "Steel Bucket"},
                        {"hsn_code", "7323"},
                        {"quantity", 2},
                        {"unit", "Pcs"},
                        {"price", 100},
                        {"discount", 10},
                        {"gst_rate", 18},
                        {"taxable_amount", 180},
                        {"gst_amount", 32.4},
                        {"cgst_amount", 16.2},
                        {"sgst_amount", 16.2},
                        {"total", 212.4}}};
}

// With a single line, the invoice sums equal that line's amounts. There is no `is_inter_state`,
// `due_date`, `payment_status` or discount key: tests rely on their absence for the intra-state
// form, the UNPAID stamp and the missing rows, and add a key when they need it.
QVariantMap oneLineInvoice() {
    return {{"invoice_number", "INV-9"},
            {"date", "2024-06-01"},
            {"payment_mode", "Cash"},
            {"party_name", "Patil Kirana"},
            {"subtotal", 180},
            {"cgst", 16.2},
            {"sgst", 16.2},
            {"igst", 0},
            {"total", 212.4}};
}

}  // namespace

class InvoiceLayoutsTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this slot before the others, and a QSKIP in it skips the whole class. A
    // machine without the tool thus reports skipped tests and not failed ones.
    void initTestCase() {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext is not installed");
    }

    // ---- Page fit ------------------------------------------------------------

    // A full invoice of eight lines (logo, notes, signature image) stays on
    // one A4 page in the templates whose fixed sizes leave room for it: the
    // notes and the signature are not carried over to a page of their own.
    // (The five classic layouts and the Tally form are taller by their fixed
    // sizes: their header, bill-to block, two-line item rows, totals panel
    // and signature block need about 70 to 100 pt more than an A4 page holds
    // at this length, so they carry notes and signature over.)
    void anEightLineInvoiceWithNotesAndSignatureFitsOnePage_data() {
        QTest::addColumn<InvoiceTemplate>("layout");
        QTest::newRow("gstPro") << InvoiceTemplate::gstPro;
        QTest::newRow("violet") << InvoiceTemplate::violet;
    }
    void anEightLineInvoiceWithNotesAndSignatureFitsOnePage() {
        QFETCH(InvoiceTemplate, layout);
        // Both images are supplied because the space they take is part of what has to fit.
        QVariantMap business = test::sampleBusiness();
        business["logo_bytes"] = pngBytes();
        business["signature_bytes"] = pngBytes();
        const QStringList pages =
            pagesOf(renderSales(business, test::sampleInvoice(8), test::sampleItems(8), layout));
        QVERIFY(!pages.isEmpty());
        // On failure the message shows the text of the second page, which is what did not fit.
        // `value(1)` gives an empty string when there is just one page, where indexing would be
        // out of range.
        QVERIFY2(pages.size() == 1, qPrintable(pages.value(1)));
        // A single page would also result if the end of the document were left out, so the closing
        // texts must be found on it too.
        QVERIFY(pages.first().contains(QLatin1String("jurisdiction")));
        QVERIFY(pages.first().contains(QLatin1String("Authorised Signatory")));
    }

    // ---- Violet ------------------------------------------------------------

    void titleCaseKeepsFirstLettersAndBlanks_data() {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("capitals") << "TAX INVOICE"
                                  << "Tax Invoice";
        // The first letter of a word stays as given and is not raised; it is the letters after it
        // that are lowered. Splitting and joining must also keep empty pieces, or the double blank
        // in the next row would shrink to one.
        QTest::newRow("lower stays lower") << "tax invoice"
                                           << "tax invoice";
        QTest::newRow("double blank") << "SALES  ORDER"
                                      << "Sales  Order";
        QTest::newRow("empty") << ""
                               << "";
    }
    void titleCaseKeepsFirstLettersAndBlanks() {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(VioletTemplate::titleCase(in), out);
    }

    // The flag picks the table: seven columns with one for IGST, or eight with CGST and SGST. It
    // counts as set for the integer 1 and the text "1", but not for 1.0 or "true", the same
    // reading that `DocumentText::flag` has.
    void violetLabelsAndColumnsFollowTheInvoice_data() {
        QTest::addColumn<QVariant>("interState");
        QTest::addColumn<QString>("header");
        const QString seven = "Item GST Rate Qty Rate Amount IGST Total";
        const QString eight = "Item GST Rate Qty Rate Amount CGST SGST Total";
        QTest::newRow("integer 1") << QVariant(1) << seven;
        QTest::newRow("text 1") << QVariant("1") << seven;
        QTest::newRow("text 0") << QVariant("0") << eight;
        QTest::newRow("absent") << QVariant() << eight;
        QTest::newRow("1.0") << QVariant(1.0) << eight;
        QTest::newRow("text true") << QVariant("true") << eight;
    }
    void violetLabelsAndColumnsFollowTheInvoice() {
        QFETCH(QVariant, interState);
        QFETCH(QString, header);
        QVariantMap doc = test::sampleInvoice(2);
        // The key is removed first and set again only for a valid value, so the "absent" row tests
        // a map without the key and not one with a null value.
        doc.remove("is_inter_state");
        if (interState.isValid())
            doc["is_inter_state"] = interState;
        // The IGST amount is present in each row, including the eight-column ones, where the word
        // IGST must not appear. So it is the flag that decides, not an amount above zero. 99 also
        // differs from the first line's tax of 36, which shows that the totals take the invoice's
        // own figure.
        doc["igst"] = 99;
        QVariantList items = test::sampleItems(2);
        QVariantMap first = items[0].toMap();
        first["gst_amount"] = 36;
        items[0] = first;
        const QString text =
            wordsOf(renderSales(test::sampleBusiness(), doc, items, InvoiceTemplate::violet));
        QVERIFY2(text.contains(header), qPrintable(text));
        // Labels on one line, their values on the next.
        for (const char* label :
             {"Tax Invoice No Tax Invoice Date Due Date INV/24-25/0042 2024-11-18 2024-12-03",
              "Tax Invoice From", "Tax Invoice For"})
            QVERIFY2(text.contains(QLatin1String(label)), label);
        if (header.contains(QLatin1String("IGST"))) {
            QVERIFY(text.contains(QStringLiteral("IGST ₹99.00")));
            QVERIFY(!text.contains(QLatin1String("CGST")));
        } else {
            // Half of the line's tax under each of CGST and SGST.
            QVERIFY(text.contains(QStringLiteral("₹18.00 ₹18.00")));
            QVERIFY(!text.contains(QLatin1String("IGST")));
        }
    }

    // The header has room for one date after the document date, chosen in the order due, valid,
    // delivery. The first row holds two dates to show which one wins, and the second shows that an
    // empty date is passed over like a missing one.
    void violetThirdPairPrefersDueThenValidThenDelivery_data() {
        QTest::addColumn<QVariantMap>("dates");
        QTest::addColumn<QString>("expected");
        QTest::newRow("due") << QVariantMap{{"due_date", "D1"}, {"valid_until", "V1"}}
                             << "Due Date Q-1 2024-01-01 D1";
        QTest::newRow("empty due, valid") << QVariantMap{{"due_date", ""}, {"valid_until", "V1"}}
                                          << "Valid Till Date Q-1 2024-01-01 V1";
        QTest::newRow("delivery") << QVariantMap{{"delivery_date", "L1"}}
                                  << "Delivery Date Q-1 2024-01-01 L1";
        QTest::newRow("none") << QVariantMap{} << "";
    }
    void violetThirdPairPrefersDueThenValidThenDelivery() {
        QFETCH(QVariantMap, dates);
        QFETCH(QString, expected);
        QVariantMap doc{{"invoice_number", "Q-1"}, {"date", "2024-01-01"}};
        doc.insert(dates);
        const QString text = wordsOf(renderSales({}, doc, {}, InvoiceTemplate::violet));
        // An expected text starts with its label, so this loop demands that label and rules out
        // the other two. For the "none" row the expected text is empty, starts with no label, and
        // all three must be absent.
        for (const char* label : {"Due Date", "Valid Till Date", "Delivery Date"}) {
            QCOMPARE(text.contains(QLatin1String(label)),
                     expected.startsWith(QLatin1String(label)));
        }
        // Without a third date, the two values are followed directly by "Tax Invoice From", so no
        // empty label or stray value stands between them.
        if (!expected.isEmpty())
            QVERIFY2(text.contains(expected), qPrintable(text));
        else
            QVERIFY2(
                text.contains(QLatin1String("Tax Invoice Date Q-1 2024-01-01 Tax Invoice From")),
                qPrintable(text));
        // The business map is empty here, and the layout puts this text in place of the name.
        QVERIFY(text.contains(QLatin1String("Your Business")));
    }

    void violetNotesAreNumberedWhenTheyHaveSeveralLines_data() {
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        QTest::newRow("one line") << "Thank you" << QStringList{"Additional Notes Thank you"}
                                  << QStringList{"1. Thank you"};
        // Four lines go in, one empty and one of blanks. Numbers are given after those two are
        // dropped, so "Call first" is 2 and not 4.
        QTest::newRow("blank lines skipped")
            << "Pack well\n\n  \nCall first"
            << QStringList{"Additional Notes 1. Pack well 2. Call first"} << QStringList{"3."};
        // Blanks alone still draw the titled box, without a number. It takes an empty text, as in
        // the next row, to leave the box out.
        QTest::newRow("blanks only")
            << "   " << QStringList{"Additional Notes"} << QStringList{"1."};
        QTest::newRow("empty: no box") << "" << QStringList{} << QStringList{"Additional Notes"};
    }
    void violetNotesAreNumberedWhenTheyHaveSeveralLines() {
        QFETCH(QString, notes);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        const QVariantMap doc{{"invoice_number", "N-1"}, {"notes", notes}};
        const QString text = wordsOf(renderSales({}, doc, {}, InvoiceTemplate::violet));
        for (const QString& p : present) QVERIFY2(text.contains(p), qPrintable(text));
        for (const QString& a : absent) QVERIFY2(!text.contains(a), qPrintable(text));
    }

    void violetTotalsPanelShowsOnlyItsFigures() {
        QVariantMap doc = oneLineInvoice();
        // A zero round-off must not print a row. The expected string runs from SGST straight to
        // the total, so any row between them would break it.
        doc["round_off"] = 0;
        QString text = wordsOf(renderSales({}, doc, oneLine(), InvoiceTemplate::violet));
        QVERIFY2(text.contains(QStringLiteral("Amount ₹180.00 CGST ₹16.20 SGST ₹16.20 Total (INR) "
                                              "₹212.40")),
                 qPrintable(text));
        // The three adjustments appear in the order discount, TCS, round-off, whatever the order
        // of the keys. The discount is entered as a positive 20 and printed as a deduction, while
        // the round-off shows the sign of its own value and has no rupee sign.
        doc["round_off"] = -0.4;
        doc["flat_discount"] = 20;
        doc["tcs_amount"] = 1.5;
        text = wordsOf(renderSales({}, doc, oneLine(), InvoiceTemplate::violet));
        QVERIFY2(text.contains(QStringLiteral("Discount - ₹20.00 TCS ₹1.50 Round Off - 0.40")),
                 qPrintable(text));
    }

    void violetStampOnlyOnInvoices() {
        QVariantMap doc = oneLineInvoice();
        QString text = wordsOf(renderSales({}, doc, oneLine(), InvoiceTemplate::violet));
        QVERIFY(text.contains(QLatin1String("UNPAID")));
        QVERIFY(text.contains(QLatin1String("Authorised Signatory")));
        QVERIFY(!text.contains(QLatin1String("electronically generated")));

        // The same map now serves as a quotation. It still holds the invoice number INV-9, and
        // QT-7 has to be the one printed.
        doc["valid_until"] = "2024-06-30";
        doc["quotation_number"] = "QT-7";
        // This call takes the items before the document, the reverse of `renderSales`. It is given
        // no title, so the "Quotation" labels come from the service.
        const QByteArray pdf =
            test::run(PdfService::generateQuotation({}, oneLine(), doc, InvoiceTemplate::violet));
        text = wordsOf(pdf);
        QVERIFY2(text.contains(QLatin1String("Quotation No Quotation Date Valid Till Date QT-7 "
                                             "2024-06-01 2024-06-30")),
                 qPrintable(text));
        // A quotation carries this sentence where an invoice has its signature block and payment
        // stamp. The sales half above checks the opposite, so neither form can pick up the other's
        // ending.
        QVERIFY(text.contains(QLatin1String(
            "This is an electronically generated document, no signature is required.")));
        QVERIFY(!text.contains(QLatin1String("UNPAID")));
        QVERIFY(!text.contains(QLatin1String("Authorised Signatory")));
    }

    void violetLongTableContinuesWithoutItsHeader() {
        const int lines = 45;
        const QByteArray pdf = renderSales(test::sampleBusiness(), test::sampleInvoice(lines),
                                           test::sampleItems(lines), InvoiceTemplate::violet);
        const QStringList pages = pagesOf(pdf);
        // A failed QVERIFY leaves the slot, which keeps `pages[1]` below within range.
        QVERIFY(pages.size() >= 2);
        for (int i = 0; i < pages.size(); ++i) {
            QVERIFY(
                pages[i].contains(QStringLiteral("Page %1 of %2").arg(i + 1).arg(pages.size())));
            // "GST Rate" stands for the table header and "Tax Invoice From" for the party block.
            // Both must be on the first page and on no later one, while the page count is on each
            // page.
            QCOMPARE(pages[i].contains(QLatin1String("GST Rate")), i == 0);
            QCOMPARE(pages[i].contains(QLatin1String("Tax Invoice From")), i == 0);
        }
        // The last of the 45 lines has to be on page two, so the rows neither stop early nor spill
        // on to a third page. The numbering also runs on across the break.
        QVERIFY(pages[1].simplified().contains(QLatin1String("45. ")));
    }

    void logoAppearsOrThePlaceholderDoes() {
        QVariantMap business = test::sampleBusiness();
        for (InvoiceTemplate t : {InvoiceTemplate::tally, InvoiceTemplate::gstPro}) {
            // The two layouts spell the placeholder differently, and the search is case-sensitive,
            // so each needs its own word.
            const QString word = t == InvoiceTemplate::tally ? "Logo" : "LOGO";
            QString text = wordsOf(renderSales(business, oneLineInvoice(), oneLine(), t));
            QVERIFY2(text.contains(word), qPrintable(text));
            business["logo_bytes"] = pngBytes();
            text = wordsOf(renderSales(business, oneLineInvoice(), oneLine(), t));
            QVERIFY(!text.contains(word));
            // The map is shared by both rounds of the loop. Without this the second layout would
            // start with a logo and never show its placeholder.
            business.remove("logo_bytes");
        }
    }

    // ---- Tally-style ----------------------------------------------------------

    void tallyWorksTheLineAndTaxAnalysis() {
        // Follows the hand-worked line through the whole form. The particulars row shows 180.00,
        // net of the discount, while the row below it quotes the price of 100.00 before discount.
        // In the tax analysis the rate of 18 is halved to 9.00% on each side, and 16.20 + 16.20
        // gives the 32.40 that is then put into words.
        const QString text = wordsOf(renderSales(test::sampleBusiness(), oneLineInvoice(),
                                                 oneLine(), InvoiceTemplate::tally));
        for (const QString& s : QStringList{
                 "TAX INVOICE",
                 "Invoice No. INV-9",
                 "Dated 2024-06-01",
                 "Mode of Payment Cash",
                 "Supply Type Intra-State",
                 "Buyer (Bill to) Patil Kirana",
                 "Sl. Particulars HSN/SAC Amount",
                 "1 Steel Bucket 7323 ₹180.00",
                 "2 Pcs @ ₹100.00",
                 "CGST ₹16.20 SGST ₹16.20 Total ₹212.40",
                 "Amount Chargeable (in words): Two Hundred Twelve Rupees and Forty Paise Only",
                 "CGST Amt",
                 "SGST Amt Total Tax",
                 "7323 ₹180.00 9.00% ₹16.20 9.00% ₹16.20 ₹32.40",
                 "Total ₹180.00 ₹16.20 ₹16.20 ₹32.40",
                 "Tax Amount (in words): Thirty Two Rupees and Forty Paise Only",
                 "Declaration",
                 "Customer's Seal and Signature",
                 "For Shree Ganesh Traders",
                 "Authorised Signatory",
                 "Logo"})
            QVERIFY2(text.contains(s), qPrintable(s + " in: " + text));
        // The line does have a 10 % discount, but its amount is already net, so the word
        // "Discount" must not appear. The other rows have no key, or a zero IGST, behind them.
        for (const char* s : {"Due Date", "Discount", "TCS", "Round Off", "IGST"})
            QVERIFY2(!text.contains(QLatin1String(s)), s);
    }

    void tallyLineTaxFallsBackToTheShortKeys() {
        QVariantMap line = oneLine()[0].toMap();
        line.remove("cgst_amount");
        line.remove("sgst_amount");
        // The two amounts differ from each other and from the 16.20 that the rate would give, so
        // the test can tell reading from calculating. The total tax must be 7.50 + 7.25 = 14.75
        // and not the line's stored `gst_amount` of 32.4. The percentages still come from the rate
        // of 18.
        line["cgst"] = 7.5;
        line["sgst"] = 7.25;
        const QString text =
            wordsOf(renderSales({}, oneLineInvoice(), {line}, InvoiceTemplate::tally));
        QVERIFY2(text.contains(QStringLiteral("9.00% ₹7.50 9.00% ₹7.25 ₹14.75")), qPrintable(text));
    }

    void tallyInterStateAndAdjustmentLines() {
        QVariantMap doc = oneLineInvoice();
        doc["is_inter_state"] = "1";
        doc["igst"] = 32.4;
        doc["due_date"] = "2024-06-15";
        // `total_discount` and `flat_discount` have different values so that the output shows
        // which one was used: 10 is deducted, 5 must not be.
        doc["total_discount"] = 5;
        doc["flat_discount"] = 10;
        doc["tcs_amount"] = 2;
        doc["round_off"] = -0.4;
        QVariantMap line = oneLine()[0].toMap();
        line["igst_amount"] = 32.4;
        const QString text = wordsOf(renderSales({}, doc, {line}, InvoiceTemplate::tally));
        for (const QString& s :
             QStringList{"Due Date 2024-06-15", "Supply Type Inter-State", "IGST ₹32.40",
                         "IGST ₹32.40 Less: Discount - ₹10.00 TCS ₹2.00 Round Off - 0.40",
                         "IGST Amt Total Tax", "7323 ₹180.00 18% ₹32.40 ₹32.40"})
            QVERIFY2(text.contains(s), qPrintable(s + " in: " + text));
        // The CGST and SGST amounts of 16.2 are still in both the invoice and the line. The
        // inter-state flag alone has to keep them out of the totals and the tax analysis, which
        // then shows the full 18% in one column.
        QVERIFY(!text.contains(QLatin1String("CGST")));
        // The line amounts are net of line discounts: no second deduction.
        QVERIFY(!text.contains(QLatin1String("Discount - ₹5.00")));
    }

    // With no items, the particulars header is followed directly by the tax and total rows, and
    // the analysis keeps its total row with four zeros for taxable value, CGST, SGST and total
    // tax. The tax keys are missing here and print as ₹0.00.
    void tallyWithoutItemsKeepsBothTables() {
        const QVariantMap doc{{"subtotal", 0}, {"total", 0}};
        const QString text = wordsOf(renderSales({}, doc, {}, InvoiceTemplate::tally));
        QVERIFY2(text.contains(QStringLiteral("Sl. Particulars HSN/SAC Amount CGST ₹0.00 SGST "
                                              "₹0.00 Total ₹0.00")),
                 qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Total ₹0.00 ₹0.00 ₹0.00 ₹0.00")));
    }

    // ---- GST Pro ------------------------------------------------------------------

    void gstProBankCardOnlyWithABankName_data() {
        // The bank name decides whether the card is drawn at all. Account and IFSC are optional
        // lines within it, and without a name they are not printed anywhere. An empty `card` text
        // marks the row where no card may appear.
        QTest::addColumn<QVariantMap>("bank");
        QTest::addColumn<QString>("card");
        QTest::newRow("full") << QVariantMap{{"bank_name", "SBI"},
                                             {"bank_account", "001122"},
                                             {"bank_ifsc", "SBIN0001"}}
                              << "BANK DETAILS Bank: SBI Account: 001122 IFSC: SBIN0001";
        QTest::newRow("name alone")
            << QVariantMap{{"bank_name", "SBI"}} << "BANK DETAILS Bank: SBI";
        QTest::newRow("no name") << QVariantMap{{"bank_account", "001122"},
                                                {"bank_ifsc", "SBIN0001"}}
                                 << "";
    }
    void gstProBankCardOnlyWithABankName() {
        QFETCH(QVariantMap, bank);
        QFETCH(QString, card);
        QVariantMap business{{"name", "Acme"}};
        business.insert(bank);
        const QString text =
            wordsOf(renderSales(business, oneLineInvoice(), oneLine(), InvoiceTemplate::gstPro));
        if (card.isEmpty()) {
            QVERIFY(!text.contains(QLatin1String("BANK DETAILS")));
            QVERIFY(!text.contains(QLatin1String("001122")));
        } else {
            QVERIFY2(text.contains(card), qPrintable(text));
        }
    }

    void gstProNotesOnlyInTheSupplyCard() {
        QVariantMap doc = oneLineInvoice();
        doc["notes"] = "Deliver by Friday";
        doc["is_inter_state"] = 1;
        const QString text = wordsOf(renderSales({}, doc, oneLine(), InvoiceTemplate::gstPro));
        // The two cards stand side by side: their lines interleave.
        for (const char* s :
             {"BILL TO", "SUPPLY DETAILS", "Type: Inter-State", "Note: Deliver by Friday"})
            QVERIFY2(text.contains(QLatin1String(s)), qPrintable(text));
        // The count catches a second copy of the note, and the next check rules out a separate
        // "Notes:" block such as another layout might have. In this layout the supply card is the
        // one place for it.
        QCOMPARE(text.count(QLatin1String("Deliver by Friday")), 1);
        QVERIFY(!text.contains(QLatin1String("Notes:")));
        QVERIFY(text.contains(QLatin1String("Patil Kirana")));
        // Without payment_status the stamp reads UNPAID.
        QVERIFY(text.contains(QLatin1String("UNPAID")));
    }

    // The phone number opens the contact line, and the e-mail address can only follow it after a
    // bar. With a phone alone there must be no dangling bar, and with an address alone nothing of
    // the line is printed.
    void gstProContactLineNeedsAPhone_data() {
        QTest::addColumn<QVariantMap>("business");
        QTest::addColumn<QString>("present");
        QTest::addColumn<QString>("absent");
        QTest::newRow("both") << QVariantMap{{"phone", "98220"}, {"email", "a@b.in"}}
                              << "Ph: 98220 | a@b.in"
                              << "";
        QTest::newRow("phone only") << QVariantMap{{"phone", "98220"}} << "Ph: 98220"
                                    << "|";
        QTest::newRow("email only") << QVariantMap{{"email", "a@b.in"}} << ""
                                    << "a@b.in";
    }
    void gstProContactLineNeedsAPhone() {
        QFETCH(QVariantMap, business);
        QFETCH(QString, present);
        QFETCH(QString, absent);
        // The extraction result is checked directly here and not through `pagesOf`. The e-mail row
        // has just an absence check, which an empty text would pass, so a failed extraction has to
        // be ruled out first.
        const auto pages = test::pdfprobe::pages(
            renderSales(business, oneLineInvoice(), {}, InvoiceTemplate::gstPro));
        QVERIFY(pages);
        const QString text = pages->join(QLatin1Char('\n'));
        if (!present.isEmpty())
            QVERIFY2(text.simplified().contains(present), qPrintable(text));
        if (!absent.isEmpty())
            QVERIFY2(!text.contains(absent), qPrintable(text));
    }

    void gstProParticularsPanel() {
        QVariantMap doc = oneLineInvoice();
        QString text = wordsOf(renderSales({}, doc, oneLine(), InvoiceTemplate::gstPro));
        for (const char* s : {"TAX INVOICE", "No. : INV-9", "Date : 2024-06-01", "Mode : Cash",
                              "Type: Intra-State"})
            QVERIFY2(text.contains(QLatin1String(s)), qPrintable(text));
        // The due row depends on `due_date` being there. The same invoice is rendered again with
        // the date added, which shows that the label was missing for want of a date and not
        // because its text is different.
        QVERIFY(!text.contains(QLatin1String("Due :")));
        doc["due_date"] = "2024-06-15";
        text = wordsOf(renderSales({}, doc, oneLine(), InvoiceTemplate::gstPro));
        QVERIFY2(text.contains(QLatin1String("Due : 2024-06-15")), qPrintable(text));
    }
};

QTEST_MAIN(InvoiceLayoutsTest)

}  // namespace test_invoice_layouts

#include "test_invoice_layouts.moc"
