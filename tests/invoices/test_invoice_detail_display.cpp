// What the invoice detail screen shows and decides, without widgets: the
// totals rows, the line text, the status tone, the edit lock, the delete and
// e-invoice texts and the payment amount rules; and the document settings read
// from the preferences.

#include "core/config/preference_keys.h"
#include "core/models/invoice_detail_display.h"
#include "core/platform/preferences.h"
#include "core/services/invoice_documents.h"
#include "core/utils/currency_utils.h"
#include "support/test_env.h"

#include <QtTest>

namespace test_invoice_detail_display {

namespace {

using Rows = QList<InvoiceDetailDisplay::TotalRow>;

// Flattens each row to "label|value" and a divider to a single dash, so one list comparison covers
// which rows appear, their order and their text.
QStringList texts(const Rows& rows) {
    QStringList out;
    for (const auto& r : rows) out << (r.divider ? QStringLiteral("—") : r.label + "|" + r.value);
    return out;
}

// A base invoice of 1000 plus 180 tax, 1180 in total and wholly due. The tax split is left unset,
// so each case fills in the fields it is about.
Invoice invoice() {
    Invoice i;
    i.invoiceNumber = QStringLiteral("INV-0007");
    i.subtotal = 1000;
    i.totalAmount = 1180;
    i.dueAmount = 1180;
    return i;
}

}  // namespace

class InvoiceDetailDisplayTest : public QObject {
    Q_OBJECT

private slots:
    // The expected texts contain rupee signs and Indian formatting, so the currency is set before
    // any test runs.
    void initTestCase() {
        CurrencyUtils::configure(QStringLiteral("INR"), QStringLiteral("en_IN"),
                                 QStringLiteral("₹"));
    }

    void totalsRows_data() {
        QTest::addColumn<Invoice>("inv");
        QTest::addColumn<QStringList>("expected");
        // The tax is split evenly, 90 + 90 = 180. IGST, discount, TCS and round-off stay unset,
        // and no rows for them are expected.
        Invoice intra = invoice();
        intra.totalCgst = Money::fromString("90");
        intra.totalSgst = Money::fromString("90");
        QTest::newRow("intra-state, unpaid")
            << intra << QStringList{"Subtotal|₹1,000.00",    "CGST|₹90.00", "SGST|₹90.00",  "—",
                                    "Grand Total|₹1,180.00", "Paid|₹0.00",  "Due|₹1,180.00"};
        // Fills the optional fields to fix the order of their rows. The amounts deliberately need
        // not add up: 1000 + 180 - 20 + 1.16 - 0.40 is 1160.76, yet the grand total reads
        // 1,180.00, because the rows show the stored fields and do not recompute them.
        Invoice inter = invoice();
        inter.totalIgst = 180;
        inter.flatDiscount = Money::fromString("20");
        inter.tcsSection = QStringLiteral("206C(1H)");
        inter.tcsRate = Money::fromString("0.1");
        inter.tcsAmount = Money::fromString("1.16");
        inter.roundOff = Money::fromString("-0.4");
        inter.paidAmount = 1180;
        // With nothing due the Due row goes away, whereas Paid stays even at ₹0.00, as the other
        // two cases show.
        inter.dueAmount = 0;
        QTest::newRow("inter-state, TCS, round-off, paid")
            << inter
            << QStringList{"Subtotal|₹1,000.00",          "IGST|₹180.00",      "Discount|- ₹20.00",
                           "TCS 206C(1H) @ 0.1%|+ ₹1.16", "Round Off|- ₹0.40", "—",
                           "Grand Total|₹1,180.00",       "Paid|₹1,180.00"};
        Invoice whole = invoice();
        whole.tcsSection = QStringLiteral("206C(1H)");
        whole.tcsRate = 1;
        whole.tcsAmount = 10;
        // A positive round-off gets a plus sign; the negative one above is written as a minus
        // followed by the amount without its sign.
        whole.roundOff = Money::fromString("0.25");
        QTest::newRow("rate 1 reads 1.0, positive round-off")
            << whole << QStringList{"Subtotal|₹1,000.00",    "TCS 206C(1H) @ 1.0%|+ ₹10.00",
                                    "Round Off|+ ₹0.25",     "—",
                                    "Grand Total|₹1,180.00", "Paid|₹0.00",
                                    "Due|₹1,180.00"};
    }
    void totalsRows() {
        QFETCH(Invoice, inv);
        QFETCH(QStringList, expected);
        const Rows rows = InvoiceDetailDisplay::totals(inv);
        QCOMPARE(texts(rows), expected);
        // Weight and tone are not part of the flattened text, so they are checked row by row here.
        // The Due check simply does not apply to a paid invoice.
        for (const auto& r : rows) {
            if (r.label == QLatin1String("Grand Total"))
                QVERIFY(r.bold && !r.tone);
            if (r.label == QLatin1String("Paid"))
                QCOMPARE(r.tone, std::optional(StatusTone::Success));
            if (r.label == QLatin1String("Due"))
                QVERIFY(r.bold && r.tone == StatusTone::Danger);
        }
    }

    // The quantity always has a decimal ("2.0") while the GST rate has none ("18%"). Once the
    // displayed quantity and the unit used are set, they replace the stock quantity 2 and its unit
    // Box.
    void lineSubtitle() {
        InvoiceItem item;
        item.quantity = 2;
        item.unit = QStringLiteral("Box");
        item.rate = 100;
        item.gstRate = 18;
        QCOMPARE(InvoiceDetailDisplay::lineSubtitle(item),
                 QStringLiteral("2.0 Box × ₹100.00 | GST: 18%"));
        item.qtyDisplay = Money::fromString("1.5");
        item.unitUsed = QStringLiteral("Pcs");
        QCOMPARE(InvoiceDetailDisplay::lineSubtitle(item),
                 QStringLiteral("1.5 Pcs × ₹100.00 | GST: 18%"));
    }

    // The match is case-sensitive: "paid" in lower case is not recognised and gets the Danger
    // tone, like any unpaid invoice.
    void statusTone() {
        QCOMPARE(InvoiceDetailDisplay::statusTone("PAID"), StatusTone::Success);
        QCOMPARE(InvoiceDetailDisplay::statusTone("PARTIAL"), StatusTone::Warning);
        QCOMPARE(InvoiceDetailDisplay::statusTone("UNPAID"), StatusTone::Danger);
        QCOMPARE(InvoiceDetailDisplay::statusTone("paid"), StatusTone::Danger);
    }

    void lockReason_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("key");           // 0 absent, 1 null, 2 text
        QTest::addColumn<QString>("expected");  // "-" for none
        const QString rule = QStringLiteral(
            "Paid or partially paid invoices cannot be edited. Create a credit note instead if "
            "you need to reverse it.");
        // Without the key the payment status decides, and PAID and PARTIAL both lock the invoice.
        QTest::newRow("partial, no key") << "PARTIAL" << 0 << rule;
        QTest::newRow("paid, no key") << "PAID" << 0 << rule;
        QTest::newRow("unpaid, no key") << "UNPAID" << 0 << "-";
        // A key that is present but null means that the server allows the edit, and it overrides
        // even a PAID status. Treating null like an absent key would lock this invoice.
        QTest::newRow("paid, null key") << "PAID" << 1 << "-";
        // A text from the server is shown word for word, and it locks an invoice that its status
        // alone would leave open.
        QTest::newRow("unpaid, text") << "UNPAID" << 2 << "Credit note CN-1 was raised.";
    }
    void lockReason() {
        QFETCH(QString, status);
        QFETCH(int, key);
        QFETCH(QString, expected);
        QJsonObject row{{"id", 7}, {"payment_status", status}};
        if (key == 1)
            row.insert("edit_blocked_reason", QJsonValue::Null);
        if (key == 2)
            row.insert("edit_blocked_reason", "Credit note CN-1 was raised.");
        // The row goes through fromJson() because the difference between an absent and a null key
        // has to survive the parsing.
        const auto reason = InvoiceDetailDisplay::lockReason(Invoice::fromJson(row));
        QCOMPARE(reason.value_or(QStringLiteral("-")), expected);
    }

    void dialogTexts() {
        Invoice inv = invoice();
        QCOMPARE(InvoiceDetailDisplay::deleteQuestion(inv),
                 QStringLiteral("Delete invoice INV-0007? This will restore stock and cannot be "
                                "undone."));
        // PAID turns the same call from a question into a refusal, so the caller has to treat the
        // two texts differently.
        inv.paymentStatus = QStringLiteral("PAID");
        QCOMPARE(InvoiceDetailDisplay::deleteQuestion(inv),
                 QStringLiteral("Invoice INV-0007 is PAID and cannot be deleted. Create a credit "
                                "note instead."));
        QCOMPARE(InvoiceDetailDisplay::irnLabel(inv), QStringLiteral("Enter IRN"));
        QCOMPARE(InvoiceDetailDisplay::ewayBillLabel(inv), QStringLiteral("Enter e-way bill no."));
        // A saved IRN shows only as a tick, whereas a saved e-way bill number is itself part of
        // the label.
        inv.irn = QStringLiteral("abc");
        inv.ewbNo = QStringLiteral("181000");
        QCOMPARE(InvoiceDetailDisplay::irnLabel(inv), QStringLiteral("IRN ✓ — update"));
        QCOMPARE(InvoiceDetailDisplay::ewayBillLabel(inv), QStringLiteral("EWB 181000 — update"));
        // Plain digits, with no currency sign or grouping, because the text goes into an editable
        // field and the reader below refuses "1,000".
        QCOMPARE(InvoiceDetailDisplay::paymentAmountText(invoice()), QStringLiteral("1180.00"));
    }

    void paymentAmounts() {
        // Zero, negative, non-numeric, empty and blank entries give no value, and so does a number
        // with a grouping comma.
        for (const char* refused : {"0", "-5", "abc", "", "   ", "1,000"})
            QVERIFY2(!InvoiceDetailDisplay::readPaymentAmount(QString::fromLatin1(refused)),
                     refused);
        // Spaces around the number are dropped, and 680.50 equals 680.5 because amounts are
        // compared by value.
        QCOMPARE(InvoiceDetailDisplay::readPaymentAmount(" 680.50 "),
                 std::optional(Money::fromString("680.5")));
        // No upper bound here: the server refuses more than is due.
        QCOMPARE(InvoiceDetailDisplay::readPaymentAmount("99999"), std::optional(Money(99999)));
    }

    void documentSettings() {
        // A fresh environment, so the first reads find no stored preference and show the defaults:
        // the classic template, 80mm paper and one copy.
        test::TestEnv env;
        Preferences& prefs = Preferences::instance();
        QCOMPARE(InvoiceDocuments::loadTemplate(), InvoiceTemplate::classic);
        // A stored name that is no known template falls back to classic instead of failing.
        prefs.setValue(QString(PreferenceKeys::invoiceTemplate), QStringLiteral("Tally"));
        QCOMPARE(InvoiceDocuments::loadTemplate(), InvoiceTemplate::classic);
        prefs.setValue(QString(PreferenceKeys::invoiceTemplate), QStringLiteral("gstPro"));
        QCOMPARE(InvoiceDocuments::loadTemplate(), InvoiceTemplate::gstPro);

        auto s = InvoiceDocuments::thermalSettings();
        QCOMPARE(s.paperSize, QStringLiteral("80mm"));
        QCOMPARE(s.copies, 1);
        prefs.setValue(QString(PreferenceKeys::thermalPaperSize), QStringLiteral("58mm"));
        prefs.setValue(QString(PreferenceKeys::thermalCopies), 2);
        // The settings are read anew, since the copy taken above still holds the old values.
        s = InvoiceDocuments::thermalSettings();
        QCOMPARE(s.paperSize, QStringLiteral("58mm"));
        QCOMPARE(s.copies, 2);
    }
};

QTEST_MAIN(InvoiceDetailDisplayTest)

}  // namespace test_invoice_detail_display

#include "test_invoice_detail_display.moc"
