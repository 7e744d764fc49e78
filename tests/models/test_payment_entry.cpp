// The payment form's arithmetic and body without a window: distribution in
// list order and selection in tick order, TDS, the amount sent (typed, or the
// allocations less TDS when "Full" settles more), the advance remainder, the
// checks and refusals; and the rules of a payment reminder.

#include "core/models/payment_entry.h"
#include "core/models/payment_record.h"
#include "core/models/payment_reminder.h"
#include "core/utils/currency_utils.h"

#include <QJsonArray>
#include <QUrlQuery>
#include <QtTest>

namespace test_payment_entry {

namespace {

// Builds the invoice through fromJson, so the tests exercise the same reading of keys that stored
// rows go through. The due is passed as text, and the number follows from the id: id 2 gives
// INV-2. The date is fixed, and openInvoicesAndRowsReadLeniently relies on it for dateText.
OpenInvoice invoice(qint64 id, const char* due, const char* status = "UNPAID") {
    return OpenInvoice::fromJson({{"id", id},
                                  {"invoice_number", QStringLiteral("INV-%1").arg(id)},
                                  {"date", "2025-04-05"},
                                  {"due_amount", QLatin1String(due)},
                                  {"payment_status", QLatin1String(status)}});
}

// Invoices 1, 2, 3 due 600, 700 and 1,000, in that list order.
PaymentEntry threeDues(bool receipt = true) {
    // The dues add up to 2,300, a sum several tests lean on: 1,000 runs out in the second invoice,
    // 2,000 in the third, and 2,300 pays all of them. Passing false turns the same list into a
    // payment to a vendor.
    PaymentEntry e(receipt);
    e.setInvoices({invoice(1, "600"), invoice(2, "700"), invoice(3, "1000", "PARTIAL")});
    return e;
}

// The name and the reference carry stray spaces on purpose: tdsSettlesWithTheCash expects "Asha"
// and "CHQ-1" back, which shows that body() trims them. The party id 7 and the date are checked
// there as well.
QJsonObject bodyOf(const PaymentEntry& e) {
    return e.body(QStringLiteral(" Asha "), 7, QStringLiteral("UPI"), QDate(2025, 4, 5),
                  QStringLiteral("CHQ-1 "), QString());
}

}  // namespace

// Qt Test runs the private slots one by one and calls a slot once for each row of its _data
// partner. Each test builds its own PaymentEntry, so the only state they share is the currency set
// up in initTestCase.
class PaymentEntryTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the other slots. The currency settings are shared by the whole process, and
    // the expected labels, notes and reminder texts below spell out the ₹ sign and the grouping,
    // so without this step they would depend on whatever the defaults are.
    void initTestCase() {
        CurrencyUtils::configure(QStringLiteral("INR"), QStringLiteral("en_IN"),
                                 QStringLiteral("₹"));
    }

    // 1,000 over dues of 600 and 700: 600 and 400 whichever is ticked first;
    // a third ticked invoice gets 0 and is still sent, in tick order.
    void distributesInListOrderAndSendsInTickOrder_data() {
        // The three rows tick the same invoices in different orders. The expected split is the
        // same for all of them; just the order of the entries in the body changes.
        QTest::addColumn<QList<qint64>>("ticks");
        QTest::newRow("600 first") << QList<qint64>{1, 2, 3};
        QTest::newRow("700 first") << QList<qint64>{2, 1, 3};
        QTest::newRow("third first") << QList<qint64>{3, 2, 1};
    }
    void distributesInListOrderAndSendsInTickOrder() {
        QFETCH(QList<qint64>, ticks);
        PaymentEntry e = threeDues();
        e.setAmountText(QStringLiteral("1000"));
        // The amount is already set, so the split is worked out again with each tick. In the row
        // "third first", invoice 3 holds the money at first and must give it up once 2 and 1 are
        // ticked: 600 goes to 1, the remaining 400 to 2, and nothing is left for 3.
        for (qint64 id : ticks) e.toggle(id, true);
        QCOMPARE(e.allocationText(1), QStringLiteral("600.00"));
        QCOMPARE(e.allocationText(2), QStringLiteral("400.00"));
        QCOMPARE(e.allocationText(3), QStringLiteral("0.00"));
        const QJsonObject body = bodyOf(e);
        QCOMPARE(body.value("amount").toDouble(), 1000.0);
        // The advance flag and the invoice list exclude each other, so a body with chosen invoices
        // must not carry the flag at all, not even as false.
        QVERIFY(!body.contains("is_advance"));
        const QJsonArray list = body.value("invoices").toArray();
        // A failed QCOMPARE leaves the test function, so the loop below runs only when there are
        // exactly three entries to look at.
        QCOMPARE(list.size(), 3);
        // Keyed by id rather than by position, because an invoice's position in the body moves
        // with the tick order while its amount does not.
        const QHash<qint64, double> amounts{{1, 600}, {2, 400}, {3, 0}};
        for (int i = 0; i < 3; ++i) {
            const QJsonObject o = list[i].toObject();
            QCOMPARE(o.value("id").toInteger(), ticks[i]);
            QCOMPARE(o.value("type").toString(), QStringLiteral("sales"));
            QCOMPARE(o.value("amount").toDouble(), amounts.value(ticks[i]));
        }
        QCOMPARE(e.selectionText(), QStringLiteral("3 invoices selected"));
        // The allocations 600 + 400 + 0 use up the 1,000, so there is no remainder to announce. A
        // null and an empty QString compare as equal here.
        QCOMPARE(e.unallocatedText(), QString());
    }

    // Tax withheld by the customer counts towards the invoice although it never arrives as cash:
    // 900 received + 100 TDS = 1,000, exactly the due. The body keeps the two apart, so the amount
    // stays at the cash received while the invoice entry shows the gross figure.
    void tdsSettlesWithTheCash() {
        PaymentEntry e(true);
        e.setInvoices({invoice(1, "1000")});
        e.setAmountText(QStringLiteral("900"));
        e.setTdsSection(QStringLiteral("194J"));
        e.setTdsAmountText(QStringLiteral("100"));
        e.toggle(1, true);
        // The single invoice takes the cash and the TDS together. With the cash alone it would
        // stop at 900.00 and look partly paid.
        QCOMPARE(e.allocationText(1), QStringLiteral("1000.00"));
        QCOMPARE(e.saveLabel(), QStringLiteral("Save Payment In  •  ₹900.00 + TDS ₹100.00"));
        QCOMPARE(e.tdsSummary(), QStringLiteral("Received ₹900.00 + TDS ₹100.00 = ₹1,000.00 "
                                                "settled against invoices"));
        const QJsonObject body = bodyOf(e);
        QCOMPARE(body.value("amount").toDouble(), 900.0);
        QCOMPARE(body.value("tds_amount").toDouble(), 100.0);
        // The test never enters a rate. The expected 10 agrees with 100 as a share of the 1,000
        // settled, not of the 900 received, which would be about 11.1.
        QCOMPARE(body.value("tds_rate").toDouble(), 10.0);
        QCOMPARE(body.value("tds_section").toString(), QStringLiteral("194J"));
        // This is the gross figure, 100 more than the body's own amount. The gap between the two
        // is the TDS, so whoever adds up the invoice entries must not expect to get the cash
        // amount.
        QCOMPARE(body.value("invoices").toArray().first().toObject().value("amount").toDouble(),
                 1000.0);
        QCOMPARE(body.value("party_name").toString(), QStringLiteral("Asha"));
        QCOMPARE(body.value("reference").toString(), QStringLiteral("CHQ-1"));
        QCOMPARE(body.value("date").toString(), QStringLiteral("2025-04-05"));
        QCOMPARE(body.value("party_id").toInteger(), 7);

        // Back to "No TDS": the amount goes and nothing of TDS is sent.
        e.setTdsSection(QString());
        QVERIFY(e.tdsAmountText().isEmpty());
        QVERIFY(!bodyOf(e).contains("tds_amount"));
        QVERIFY(e.tdsSummary().isEmpty());
    }

    // What the amount sent is, and what the form announces as advance.
    void amountSentIsWhatMoved_data() {
        // Each row is a small script of space-separated steps, run in order: tickN, untickN,
        // fullN, or advance. The last character is read as the invoice id, so only ids of one
        // digit work.
        QTest::addColumn<QString>("steps");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("left");
        // Ticking gives 600 and 400. Unticking invoice 2 frees its 400 but does not hand it to
        // anyone else, so the full 1,000 is still sent and 1,000 - 600 = 400 is announced as
        // advance.
        QTest::newRow("the 700 unticked")
            << "tick1 tick2 untick2" << 1000.0 << "Save Payment In  •  ₹1,000.00"
            << "₹400.00 unallocated — will be recorded as advance";
        // Paying invoice 2 in full lifts its share from 400 to 700. The allocations now come to
        // 600 + 700 = 1,300, more than the 1,000 typed, so the larger sum is what is sent and
        // shown on the button.
        QTest::newRow("Full raises it")
            << "tick1 tick2 full2" << 1300.0 << "Save Payment In  •  ₹1,300.00"
            << "";
        // With nothing ticked the whole amount is sent as an advance, yet the remainder text stays
        // empty: it is meant for money left over beside chosen invoices.
        QTest::newRow("no invoice") << "" << 1000.0 << "Save Payment In  •  ₹1,000.00"
                                    << "";
        // Choosing the advance row drops the tick made before it, so the outcome is the same as
        // with no invoice at all.
        QTest::newRow("advance row") << "tick1 advance" << 1000.0 << "Save Payment In  •  ₹1,000.00"
                                     << "";
    }
    void amountSentIsWhatMoved() {
        QFETCH(QString, steps);
        QFETCH(double, amount);
        QFETCH(QString, label);
        QFETCH(QString, left);
        PaymentEntry e = threeDues();
        e.setAmountText(QStringLiteral("1000"));
        // Splitting an empty script without SkipEmptyParts would give one empty step. It would
        // fall through to the last branch and choose the advance row, and the "no invoice" row
        // would no longer test an untouched form.
        for (const QString& step : steps.split(' ', Qt::SkipEmptyParts)) {
            // For the step "advance" the last character is a letter and the conversion gives 0,
            // which does no harm because that branch takes no id.
            const qint64 id = step.right(1).toLongLong();
            if (step.startsWith("tick"))
                e.toggle(id, true);
            else if (step.startsWith("untick"))
                e.toggle(id, false);
            else if (step.startsWith("full"))
                e.payInFull(id);
            else
                e.chooseAdvance();
        }
        const QJsonObject body = bodyOf(e);
        QCOMPARE(body.value("amount").toDouble(), amount);
        QCOMPARE(e.saveLabel(), label);
        QCOMPARE(e.unallocatedText(), left);
        // Together with the next line this holds the body to exactly one of two shapes: the
        // advance flag without a list, or a list without the flag. It is checked after every
        // script, whichever steps led there.
        QCOMPARE(body.contains("is_advance"), !e.invoicesChosen());
        QCOMPARE(body.contains("invoices"), e.invoicesChosen());
    }

    // Follows one form through a chain of actions, each building on the state the one before left.
    // Reordering the steps changes the expected figures.
    void unticking_keepsTheOthers_andTickingKeepsATypedSplit() {
        PaymentEntry e = threeDues();
        e.setAmountText(QStringLiteral("2000"));
        e.selectAll();
        // 2,000 - 600 - 700 leaves 700 for the third invoice, whose due is 1,000.
        QCOMPARE(e.allocationText(3), QStringLiteral("700.00"));
        e.setAllocationText(1, QStringLiteral("100"));  // typed: no redistribution
        QCOMPARE(e.allocationText(3), QStringLiteral("700.00"));
        // The note measures what stays open after this payment: 600 due - 100 typed = 500.
        QCOMPARE(e.allocationNote(1), QStringLiteral("Partial  •  remaining: ₹500.00"));
        e.toggle(2, false);
        QCOMPARE(e.allocationText(2), QStringLiteral("0.00"));
        // A typed allocation comes back exactly as it was typed, "100" and not "100.00". Computed
        // ones have two decimals, so the text itself shows that the split was not worked out
        // again.
        QCOMPARE(e.allocationText(1), QStringLiteral("100"));
        // Ticked again, it takes what the typed split leaves (up to its due).
        e.toggle(2, true);
        QCOMPARE(e.allocationText(1), QStringLiteral("100"));
        // With 100 and 700 given to the others, 2,000 - 800 = 1,200 is available, but the invoice
        // takes no more than its due of 700. The remaining 500 stays unallocated instead of
        // topping up the typed 100.
        QCOMPARE(e.allocationText(2), QStringLiteral("700.00"));
        QCOMPARE(e.allocationText(3), QStringLiteral("700.00"));
        QVERIFY(e.allSelected());
        // A new amount spreads afresh.
        e.setAmountText(QStringLiteral("2300"));
        // Typing a new amount throws the typed 100 away. The 2,300 equals the sum of the dues, so
        // each invoice is paid in full again.
        QCOMPARE(e.allocationText(1), QStringLiteral("600.00"));
        QCOMPARE(e.allocationNote(1), QStringLiteral("Full payment"));
        // The advance row and the ticked invoices exclude each other both ways: choosing the
        // advance empties the selection, and ticking an invoice takes the advance choice back.
        e.chooseAdvance();
        QVERIFY(e.selection().isEmpty());
        QVERIFY(e.advanceChosen());
        e.toggle(1, true);
        QVERIFY(!e.advanceChosen());
    }

    // 8,009 received for INV-0001 (10,391) and INV-0002 (3,009): 5,000
    // typed on the first, then the second ticked takes the 3,009 left.
    void aSecondInvoiceTakesWhatATypedSplitLeaves() {
        PaymentEntry e(true);
        e.setInvoices({invoice(1, "10391"), invoice(2, "3009")});
        e.setAmountText(QStringLiteral("8009"));
        e.toggle(1, true);
        // Before anything is typed, the first invoice absorbs the whole 8,009 because its due is
        // larger. Without the typed 5,000 below, the second one would get nothing.
        QCOMPARE(e.allocationText(1), QStringLiteral("8009.00"));
        e.setAllocationText(1, QStringLiteral("5000"));
        e.toggle(2, true);
        QCOMPARE(e.allocationText(1), QStringLiteral("5000"));
        QCOMPARE(e.allocationText(2), QStringLiteral("3009.00"));
        QCOMPARE(e.allocationNote(2), QStringLiteral("Full payment"));
        QVERIFY(e.unallocatedText().isEmpty());
    }

    void checksAndRefusals_data() {
        QTest::addColumn<QString>("amount");
        // "0" is not the same as empty: it picks a section and then enters zero, which is the case
        // the "TDS of 0" row needs.
        QTest::addColumn<QString>("tds");  // empty: no section
        QTest::addColumn<bool>("advance");
        QTest::addColumn<QString>("amountError");
        QTest::addColumn<QString>("tdsError");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("empty") << ""
                               << "" << false << "Amount is required"
                               << ""
                               << "";
        QTest::newRow("not a number") << "abc"
                                      << "" << false << "Enter a valid amount"
                                      << ""
                                      << "";
        QTest::newRow("zero") << "0"
                              << "" << false << "Amount must be greater than zero"
                              << ""
                              << "";
        QTest::newRow("negative") << "-5"
                                  << "" << false << "Amount must be greater than zero"
                                  << ""
                                  << "";
        QTest::newRow("TDS of 0") << "100"
                                  << "0" << false << ""
                                  << "Enter TDS amount"
                                  << "";
        // The amounts themselves are fine here, so both field errors are empty. The form is
        // refused as a whole, because tax can only be withheld on an invoice and none is chosen.
        QTest::newRow("TDS without invoice")
            << "900"
            << "100" << false << ""
            << ""
            << "Select the invoice(s) the customer deducted TDS on";
        // Picking the advance row does not get round the refusal, since it leaves no invoice
        // selected either.
        QTest::newRow("TDS with the advance row")
            << "900"
            << "100" << true << ""
            << ""
            << "Select the invoice(s) the customer deducted TDS on";
    }
    void checksAndRefusals() {
        QFETCH(QString, amount);
        QFETCH(QString, tds);
        QFETCH(bool, advance);
        QFETCH(QString, amountError);
        QFETCH(QString, tdsError);
        QFETCH(QString, refusal);
        PaymentEntry e = threeDues();
        e.setAmountText(amount);
        if (!tds.isEmpty()) {
            e.setTdsSection(QStringLiteral("194C"));
            e.setTdsAmountText(tds);
        }
        if (advance)
            e.chooseAdvance();
        QCOMPARE(e.amountError(), amountError);
        QCOMPARE(e.tdsAmountError(), tdsError);
        // The refusal is compared only when both fields pass, so in rows with a field error the
        // last column is not looked at. value_or turns "no refusal" into the empty text the rows
        // use.
        if (amountError.isEmpty() && tdsError.isEmpty())
            QCOMPARE(e.refusal().value_or(QString()), refusal);
    }

    // Enters TDS on a payment to a vendor just as on a receipt and expects it to have no effect:
    // the label shows the bare 500 and the body has no TDS amount. The same flag also switches the
    // party to vendor and the invoice type from sales to purchase.
    void paymentOutHasNoTds() {
        PaymentEntry e = threeDues(false);
        e.setAmountText(QStringLiteral("500"));
        e.setTdsSection(QStringLiteral("194C"));
        e.setTdsAmountText(QStringLiteral("50"));
        e.toggle(1, true);
        QCOMPARE(e.saveLabel(), QStringLiteral("Save Payment Out  •  ₹500.00"));
        const QJsonObject body = bodyOf(e);
        QCOMPARE(body.value("type").toString(), QStringLiteral("payment"));
        QCOMPARE(body.value("party_type").toString(), QStringLiteral("vendor"));
        QVERIFY(!body.contains("tds_amount"));
        QCOMPARE(body.value("invoices").toArray().first().toObject().value("type").toString(),
                 QStringLiteral("purchase"));
    }

    void openInvoicesAndRowsReadLeniently() {
        // Broken values must not stop the list from loading. An id that is no number counts as
        // absent, an unreadable due as zero, and a missing number is shown as a dash.
        const OpenInvoice bad = OpenInvoice::fromJson({{"id", "x7"}, {"due_amount", "abc"}});
        QVERIFY(!bad.id);
        QCOMPARE(bad.number, QStringLiteral("—"));
        QVERIFY(bad.due.isZero());
        // The day comes first: 2025-04-05 is 5 April and reads 05/04/2025.
        QCOMPARE(invoice(4, "1").dateText(), QStringLiteral("05/04/2025"));
        PaymentEntry e(true);
        e.setInvoices({bad, invoice(4, "10")});
        // "Select all" passes over the invoice without an id, because a selection is a list of ids
        // and that row has none to offer.
        e.selectAll();
        QCOMPARE(e.selection(), QList<qint64>{4});

        const PaymentRecord bare = PaymentRecord::fromJson({{"date", "2025-04-05"}});
        QCOMPARE(bare.partyName, QStringLiteral("Unknown Party"));
        // A missing payment mode reads as Cash, and the reference part is left out when there is
        // none. Unlike an invoice's dateText, the subtitle shows the date in the form it was
        // stored in.
        QCOMPARE(bare.subtitle(), QStringLiteral("Cash • 2025-04-05"));
        const PaymentRecord full = PaymentRecord::fromJson(
            {{"payment_mode", "UPI"}, {"date", "2025-04-05"}, {"reference", "R1"}});
        QCOMPARE(full.subtitle(), QStringLiteral("UPI • 2025-04-05 • Ref: R1"));
    }

    // Spaces and signs are dropped and the result begins with the country code 91. In
    // "09876543210" the leading 0 gives way to 91, while "+91 98765-43210" already has the code
    // and does not get it twice.
    void reminderPhones_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("phone");
        QTest::newRow("country code and signs") << "+91 98765-43210"
                                                << "919876543210";
        QTest::newRow("ten digits") << "9876543210"
                                    << "919876543210";
        QTest::newRow("ten digits starting 91") << "9198765432"
                                                << "9198765432";
        QTest::newRow("leading 0") << "09876543210"
                                   << "919876543210";
        QTest::newRow("signs only") << "+-  "
                                    << "91";
        QTest::newRow("empty") << ""
                               << "91";
    }
    void reminderPhones() {
        QFETCH(QString, typed);
        QFETCH(QString, phone);
        QCOMPARE(PaymentReminder::phone(typed), phone);
    }

    // Checks both sides of each limit: up to 6 days is Brand, 7 to 29 is Warning, and from 30 on
    // it is Danger.
    void reminderBadges() {
        QCOMPARE(PaymentReminder::badgeTone(0), StatusTone::Brand);
        QCOMPARE(PaymentReminder::badgeTone(6), StatusTone::Brand);
        QCOMPARE(PaymentReminder::badgeTone(7), StatusTone::Warning);
        QCOMPARE(PaymentReminder::badgeTone(29), StatusTone::Warning);
        QCOMPARE(PaymentReminder::badgeTone(30), StatusTone::Danger);
    }

    void reminderLinkCarriesTheText() {
        // The party name is left empty at first, which is what makes the greeting fall back to
        // "Sir/Madam". It is filled in further down to check the named greeting.
        OverdueInvoice row;
        row.partyPhone = QStringLiteral("98765 43210");
        row.invoiceNumber = QStringLiteral("INV-0042");
        row.dueAmount = Money::fromString(QLatin1String("12500.5"));
        row.daysOverdue = 12;
        const QString expected = QStringLiteral(
            "Dear Sir/Madam,\n\nThis is a gentle reminder that Invoice INV-0042 of ₹12,500.50 "
            "is overdue by 12 day(s).\n\nRequest you to kindly clear the dues at your earliest "
            "convenience.\n\nThank you.");
        QCOMPARE(PaymentReminder::message(row), expected);
        const QUrl link = PaymentReminder::whatsappLink(row);
        QCOMPARE(link.scheme(), QStringLiteral("whatsapp"));
        const QUrlQuery query(link);
        QCOMPARE(query.queryItemValue("phone"), QStringLiteral("919876543210"));
        // Line breaks, spaces and the ₹ sign are percent-encoded in the link, so the text has to
        // be fully decoded before it can equal the message.
        QCOMPARE(query.queryItemValue("text", QUrl::FullyDecoded), expected);
        // The ampersand is there on purpose: it separates the items of a query. Left unencoded, it
        // would cut the text off after "Dear Asha ", which the last check of this test would
        // notice.
        row.partyName = QStringLiteral("Asha & Sons");
        QCOMPARE(PaymentReminder::shortMessage(row),
                 QStringLiteral("Dear Asha & Sons,\n\nInvoice INV-0042 of ₹12,500.50 is overdue by "
                                "12 day(s). Please clear the dues at your earliest convenience."
                                "\n\nThank you."));
        // The first 18 characters are the greeting and one line break, enough to see that the text
        // goes on past the ampersand.
        QCOMPARE(QUrlQuery(PaymentReminder::whatsappLink(row))
                     .queryItemValue("text", QUrl::FullyDecoded)
                     .left(18),
                 QStringLiteral("Dear Asha & Sons,\n"));
    }
};

QTEST_GUILESS_MAIN(PaymentEntryTest)

}  // namespace test_payment_entry

#include "test_payment_entry.moc"
