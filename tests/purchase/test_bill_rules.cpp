// The rules behind the bill list and detail, the debit notes and the expense
// register, without widgets: the lock rule, the figures under a bill's
// lines, status colours, the payment amount check, the debit note's checks
// and request, and the expense table as files write it.

#include "core/export/export_service.h"
#include "core/models/expense_table.h"
#include "core/models/purchase_bill_detail.h"
#include "core/models/simple_note.h"
#include "core/utils/currency_utils.h"
#include "export/xlsx_cells.h"
#include "support/coro.h"
#include "support/test_env.h"

#include <QJsonDocument>
#include <QtTest>

namespace test_bill_rules {

namespace {

namespace display = purchase_bill_display;

// A fixture that does not parse, or that parses to an array, aborts the run here. Otherwise a typo
// would hand on an empty object, which a test could mistake for a reply whose keys are missing.
QJsonObject obj(const QByteArray& json) {
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    if (!doc.isObject())
        qFatal("bad fixture: %s", json.constData());
    return doc.object();
}

// Flattens each row to "label|value" in the order given, so one list comparison checks wording,
// number format, order and which rows are left out.
QStringList totalsOf(const PurchaseBillDetail& d) {
    QStringList out;
    for (const display::TotalRow& t : display::totals(d))
        out << t.label + QLatin1Char('|') + t.value;
    return out;
}

}  // namespace

class BillRulesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;

private slots:
    // Qt Test runs this once before the test functions. The expected texts further down, such as
    // "₹9,400.00" with its sign and grouping, depend on the currency set here.
    void initTestCase() {
        m_env = std::make_unique<test::TestEnv>();
        CurrencyUtils::configure(QStringLiteral("INR"), QStringLiteral("en_IN"),
                                 QStringLiteral("₹"));
    }

    // Qt Test calls this first, then runs lockRule() once per row. The rows separate three cases:
    // the key is null (not locked, though the bill is paid), the key holds text (locked with that
    // text), or the key is missing (payment status and paid amount decide).
    void lockRule_data() {
        QTest::addColumn<QByteArray>("bill");
        // A dash has to mark the unlocked case because an empty string is itself a locking reason
        // in the second row.
        QTest::addColumn<QString>("reason");  // "-": not locked
        QTest::newRow("server says null, though paid")
            << QByteArray(R"({"edit_blocked_reason": null, "paid_amount": 500,
                             "payment_status": "PAID"})")
            << "-";
        QTest::newRow("server's empty text locks")
            << QByteArray(R"({"edit_blocked_reason": ""})") << "";
        QTest::newRow("server's text")
            << QByteArray(R"({"edit_blocked_reason": "In GSTR-2"})") << "In GSTR-2";
        QTest::newRow("no key, partial in lower case")
            << QByteArray(R"({"payment_status": "partial"})") << display::kPaidLockReason;
        // The status alone would leave this bill open, so the row shows that a paid amount of 0.01
        // is enough to lock it.
        QTest::newRow("no key, unpaid with a paisa paid")
            << QByteArray(R"({"payment_status": "UNPAID", "paid_amount": 0.01})")
            << display::kPaidLockReason;
        // The amount arrives as text, and "0" must count as nothing paid rather than as a value
        // that is merely present.
        QTest::newRow("no key, nothing paid") << QByteArray(R"({"paid_amount": "0"})") << "-";
    }
    void lockRule() {
        QFETCH(QByteArray, bill);
        QFETCH(QString, reason);
        const std::optional<QString> got =
            display::editBlockedReason(PurchaseBillDetail::fromRecord(obj(bill)));
        // An empty optional becomes "-" here, which keeps "not locked" apart from "locked with an
        // empty reason".
        QCOMPARE(got.value_or(QStringLiteral("-")), reason);
    }

    // The same status gets different tones by place: PARTIAL is Danger in the list but Warning on
    // the badge. Merging the two functions would break one of these checks.
    void statusColoursDifferBetweenListAndDetail() {
        QCOMPARE(display::listStatusTone("PAID"), StatusTone::Success);
        QCOMPARE(display::listStatusTone("PARTIAL"), StatusTone::Danger);
        QCOMPARE(display::badgeTone("PARTIAL"), StatusTone::Warning);
        // The badge compares exactly: a lower-case status is not "PAID".
        QCOMPARE(display::badgeTone("partial"), StatusTone::Danger);
        // A bill with no status and an unreadable total must still give the list something to
        // show: it falls back to UNPAID and to zero.
        const PurchaseBill unsent = PurchaseBill::fromJson(obj(R"({"total": "abc"})"));
        QCOMPARE(display::listRole(unsent, display::StatusRole).toString(),
                 QStringLiteral("UNPAID"));
        // The list writes this zero without paise, unlike the detail's totals, which carry two
        // decimals.
        QCOMPARE(display::listRole(unsent, display::TotalTextRole).toString(),
                 QStringLiteral("₹0"));
    }

    // Checks which total rows appear and how they read. The fixture mixes JSON numbers with
    // numbers sent as text, and both must give the same kind of figure. IGST is sent as 0 and gets
    // no row.
    void figuresUnderTheLines() {
        PurchaseBillDetail d = PurchaseBillDetail::fromReply(
            obj(R"({"invoice": {"subtotal": 9400, "cgst": 300, "sgst": 300, "igst": 0,
                     "round_off": -0.4, "total": "10000", "tds_section": "194Q",
                     "tds_rate": "1", "tds_amount": 100, "paid_amount": 500,
                     "due_amount": 9400, "available_advance": "250"},
                     "items": [{"product_name": "Rice", "qty_display": "2 Bag", "quantity": 50,
                                "unit_used": "", "unit": "Kg", "price": 4700,
                                "gst_rate": "5", "total": 9870}, 7]})"),
            {});
        // No payable figure is sent, so that row is derived: 10,000 less 100 TDS gives 9,900,
        // which also equals 500 paid plus 9,400 due. Round-off and TDS show a minus sign before
        // the currency sign.
        QCOMPARE(totalsOf(d), (QStringList{"Subtotal|₹9,400.00", "CGST Input Credit|₹300.00",
                                           "SGST Input Credit|₹300.00", "Round Off|- ₹0.40",
                                           "Grand Total|₹10,000.00", "TDS 194Q @ 1%|- ₹100.00",
                                           "Payable to vendor|₹9,900.00", "Paid|₹500.00",
                                           "Due|₹9,400.00", "Vendor Advance Available|₹250.00"}));
        QCOMPARE(d.items.size(), 1);  // an entry that is not a line is skipped
        // The text in qty_display is used rather than the quantity of 50, and the empty unit_used
        // gives way to unit, hence "2 Bag" followed by "Kg".
        QCOMPARE(display::itemSubtitle(d.items[0]),
                 QStringLiteral("2 Bag Kg × ₹4,700.00 | GST: 5%"));

        // Nothing rounded, no TDS, nothing due: those rows go.
        d = PurchaseBillDetail::fromRecord(obj(R"({"subtotal": 100, "total": 100,
                                                  "paid_amount": 100})"));
        // The tax and advance rows, for which nothing was sent, are absent as well.
        QCOMPARE(totalsOf(d),
                 (QStringList{"Subtotal|₹100.00", "Grand Total|₹100.00", "Paid|₹100.00"}));
        // The plus sign is written out, with a blank after it, to match the "- ₹0.40" form above.
        QCOMPARE(display::signedAmount(Money::fromString("0.4")), QStringLiteral("+ ₹0.40"));
    }

    void aReplyWithoutABillKeepsTheOneShown() {
        const PurchaseBillDetail shown =
            PurchaseBillDetail::fromRecord(obj(R"({"id": 4, "invoice_number": "PB-4"})"));
        // The reply has no "invoice" key, so the bill passed as second argument supplies the
        // header data.
        const PurchaseBillDetail after = PurchaseBillDetail::fromReply(obj("{}"), shown);
        QCOMPARE(after.bill.invoiceNumber, QStringLiteral("PB-4"));
        QVERIFY(after.items.isEmpty());
        QCOMPARE(display::pdfName(after.bill), QStringLiteral("PB-4"));
        // A bill without a number still needs a usable file name, so a fixed one takes its place.
        QCOMPARE(display::pdfName(PurchaseBill{}), QStringLiteral("purchase_invoice"));
        // The edit form gets the bill as sent, with its lines under "items".
        QCOMPARE(after.editArgument().value("items").toArray().size(), 0);
        QCOMPARE(after.editArgument().value("invoice_number").toString(), QStringLiteral("PB-4"));
    }

    // The second column holds the amount as Money::toString() gives it, without trailing zeros:
    // "1500.00" reads back as "1500".
    void paymentAmountMustBeAboveZero_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("read");  // "-": refused
        QTest::newRow("the due") << "1500.00"
                                 << "1500";
        QTest::newRow("blanks around") << " 500 "
                                       << "500";
        QTest::newRow("zero") << "0.00"
                              << "-";
        QTest::newRow("letters") << "abc"
                                 << "-";
        QTest::newRow("empty") << ""
                               << "-";
        QTest::newRow("negative") << "-5"
                                  << "-";
    }
    void paymentAmountMustBeAboveZero() {
        QFETCH(QString, typed);
        QFETCH(QString, read);
        const std::optional<Money> got = display::readPaymentAmount(typed);
        QCOMPARE(got ? got->toString() : QStringLiteral("-"), read);
        // The prefill keeps two decimals, and the first data row shows that such a text is
        // accepted again when the user leaves it unchanged.
        QCOMPARE(display::paymentPrefill(Money(1500)), QStringLiteral("1500.00"));
    }

    // The rows fix the order of the checks: an empty field is reported as missing, while text that
    // is present but is no amount above zero gets the other message.
    void debitNoteChecksAndRequest_data() {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("refusal");  // empty: sent
        QTest::newRow("no reason") << "250"
                                   << ""
                                   << "Fill all required fields";
        QTest::newRow("no amount") << ""
                                   << "Damaged"
                                   << "Fill all required fields";
        QTest::newRow("letters") << "abc"
                                 << "Damaged"
                                 << "Enter a valid amount";
        QTest::newRow("zero") << "0"
                              << "Damaged"
                              << "Enter a valid amount";
        // Blanks are not trimmed before the missing-field check, so a single blank passes as a
        // reason.
        QTest::newRow("a blank reason is a reason") << " 250 "
                                                    << " "
                                                    << "";
    }
    void debitNoteChecksAndRequest() {
        QFETCH(QString, amount);
        QFETCH(QString, reason);
        QFETCH(QString, refusal);
        NoteDraft draft;
        // The draft type names its party a customer for debit notes too; the request below sends
        // the same id as vendor_id.
        draft.customer = NoteCustomer{QStringLiteral("7"), QStringLiteral("Kisan")};
        draft.date = QDate(2025, 4, 5);
        draft.amount = amount;
        draft.reason = reason;
        // No refusal is an empty optional, which value_or turns into the empty text that the data
        // rows use for "sent".
        QCOMPARE(simple_note::missingFields(NoteKind::DebitNote, draft).value_or(QString()),
                 refusal);
        // Refused drafts stop here. The body below repeats the values of the one accepted row, so
        // another accepted row with different values would need its own expected body.
        if (!refusal.isEmpty())
            return;
        // As typed, on the vendor.
        QVERIFY(simple_note::createBody(NoteKind::DebitNote, draft) ==
                (QJsonObject{{"vendor_id", "7"},
                             {"date", "2025-04-05"},
                             {"amount", " 250 "},
                             {"reason", " "},
                             {"invoice_ref", ""}}));
    }

    void debitNoteReadsAndPrints() {
        const SimpleNote note =
            SimpleNote::fromJson(NoteKind::DebitNote, obj(R"({"id": 3, "debit_number": "DN-0001",
                                         "party_name": "Kisan", "amount": "250",
                                         "invoice_ref": ""})"));
        QCOMPARE(note.customerName, QStringLiteral("Kisan"));  // vendor_name missing
        QCOMPARE(simple_note::createdMessage(NoteKind::DebitNote, note.number),
                 QStringLiteral("Debit Note DN-0001 created"));
        using Rows = QList<QPair<QString, QString>>;
        // The printed note keeps its Reason row even when no reason was sent, whereas the detail
        // view below drops empty lines altogether.
        QCOMPARE(simple_note::pdfRows(NoteKind::DebitNote, note),
                 (Rows{{"Amount", "₹250.00"}, {"Reason", ""}}));
        QCOMPARE(simple_note::detailLines(NoteKind::DebitNote, note), Rows{});
        QCOMPARE(NoteTexts::of(NoteKind::DebitNote).pdfTitle, QStringLiteral("DEBIT NOTE"));
    }

    // Fills one model and looks at it twice, on screen and as a workbook read back. The second
    // expense lacks most fields, to show where the two differ.
    void expenseFilesHaveTheFiveColumnsAndNumericAmounts() {
        TableModel model;
        expense_table::fill(model,
                            {Expense::fromJson(obj(R"({"date": "2025-04-05", "category": "Rent",
                                             "description": "April", "payment_mode": "UPI",
                                             "amount": "2500.50"})")),
                             Expense::fromJson(obj(R"({"date": "2025-04-06", "amount": "x"})"))});
        // Model rows count from zero without the header, so row 1 here is row 3 of the sheet.
        QCOMPARE(model.text(1, 1), QStringLiteral("Expense"));  // no category on screen
        const QByteArray bytes = test::run(ExportService::workbook(model, "Expenses"));
        const test::XlsxRead read = test::readXlsx(bytes);
        QVERIFY2(read.problems.isEmpty(), qPrintable(read.problems.join("; ")));
        QStringList headers;
        for (const char* cell : {"A1", "B1", "C1", "D1", "E1"}) headers << read.cells[cell].text;
        QCOMPARE(headers,
                 (QStringList{"Date", "Category", "Description", "Payment Mode", "Amount"}));
        QCOMPARE(read.cells["A2"].text, QStringLiteral("2025-04-05"));
        // The cell has to be typed as a number, not as text that looks like one, so that a
        // spreadsheet can add the column up.
        QCOMPARE(read.cells["E2"].kind, QStringLiteral("n"));
        QCOMPARE(read.cells["E2"].text.toDouble(), 2500.5);
        QCOMPARE(read.cells["E3"].kind, QStringLiteral("n"));
        // The unreadable amount "x" becomes a numeric 0, which keeps the column's type uniform.
        QCOMPARE(read.cells["E3"].text.toDouble(), 0.0);
        // The screen shows "Expense" for this same cell; the file must not carry that filler as if
        // it were data.
        QVERIFY(!read.cells.contains("B3"));  // nothing in files where nothing was sent
    }
};

QTEST_MAIN(BillRulesTest)

}  // namespace test_bill_rules

#include "test_bill_rules.moc"
