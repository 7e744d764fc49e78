// Limits on standalone notes, through real HTTP: a credit note whose
// reference is the number of an invoice of the business is held to that
// invoice as a note against the invoice is (its customer's, no more than its
// total in all, none once a note covers it); any other reference is free
// text. A note naming an invoice takes back its GST only up to the day the
// law gives. Standalone credit and debit notes keep the figure limit of
// every document.

#include "support/test_server.h"

#include <QJsonArray>
#include <QtTest>

using test::HttpResult;
using test::TestServer;

namespace test_note_limits {

namespace {

// Drives the sales and purchase endpoints of a test server over HTTP and checks which standalone
// or invoice-linked notes are accepted and which are refused, by status code. One business with
// two customers, a vendor and a product is created once and shared by every test row, so notes and
// invoices pile up while the tests run. The rows that concern invoices therefore each make their
// own invoice and read its number and id from the reply, rather than rely on a fixed number or an
// empty ledger. Table rows supply the amounts, dates and expected statuses, and the test bodies
// turn them into request bodies.
const QString kCreditNote = QStringLiteral("/sales.php?action=create_credit_note");

}  // namespace

class NoteLimitsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        m_token = m_server.registerAndLogin(
            QStringLiteral("Nita"), QStringLiteral("nita@example.in"), QStringLiteral("secret1"));
        m_customer = m_server.addParty(m_token, QStringLiteral("customer"), QStringLiteral("Asha"));
        m_otherCustomer =
            m_server.addParty(m_token, QStringLiteral("customer"), QStringLiteral("Bela"));
        m_vendor = m_server.addParty(m_token, QStringLiteral("vendor"), QStringLiteral("Vikas"));
        m_product = m_server.addProduct(m_token, QStringLiteral("Lamp"), 100, 50);
        // Ids start at 0, so a set-up call that yielded no id stops here. Qt Test runs no test
        // function after initTestCase fails, which keeps a set-up problem from showing up as wrong
        // note statuses.
        QVERIFY(m_customer > 0 && m_otherCustomer > 0 && m_vendor > 0 && m_product > 0);
    }

    // Each step on a fresh ₹100 invoice of Asha's: "number", "lower" (its
    // number in small letters), "text" (no invoice's number) or "other"
    // (Bela's note naming it) with an amount, or "whole" (a note against the
    // invoice itself); then the status expected.
    void aReferenceToAnInvoiceHoldsTheNote_data() {
        QTest::addColumn<QStringList>("steps");
        // The limit is on the sum: the first ₹100 uses the invoice up, and a refusal must not free
        // anything for the next attempt.
        QTest::newRow("three of ₹100 on ₹100")
            << QStringList{"number 100 200", "number 100 422", "number 100 422"};
        // 40 + 60 = 100 reaches the total exactly and is accepted, so one more paisa must fail.
        // The small-letter step shows that both spellings draw on the same invoice.
        QTest::newRow("parts up to the total")
            << QStringList{"number 40 200", "lower 60 200", "number 0.01 422"};
        // Once a whole-invoice note exists, the answer is 409 and not the 422 of an amount that is
        // too large, even for ₹1.
        QTest::newRow("after a note for the whole invoice")
            << QStringList{"whole 0 200", "number 1 409"};
        // The order is reversed here: any part already credited blocks the whole-invoice note,
        // since crediting ₹100 after ₹40 would give back ₹140.
        QTest::newRow("the whole invoice after a part")
            << QStringList{"number 40 200", "whole 0 409"};
        // ₹10 would fit within the ₹100 invoice, so the customer is the only thing left to refuse.
        QTest::newRow("another customer's note") << QStringList{"other 10 422"};
        // Two notes of ₹500 go far past ₹100, and the whole-invoice note still succeeds
        // afterwards, which shows that the free-text notes used up none of the invoice.
        QTest::newRow("free text") << QStringList{"text 500 200", "text 500 200", "whole 0 200"};
    }
    void aReferenceToAnInvoiceHoldsTheNote() {
        QFETCH(QStringList, steps);
        // One unit at ₹100 with 0 % GST makes the total exactly ₹100, so the step amounts can be
        // read directly against it. With no GST to take back, the time limit tested further down
        // cannot interfere either.
        const HttpResult invoice = m_server.post(
            QStringLiteral("/sales.php?action=create_invoice"),
            {{QStringLiteral("customer_id"), QString::number(m_customer)},
             {QStringLiteral("date"), QStringLiteral("2026-04-01")},
             {QStringLiteral("invoice_type"), QStringLiteral("TAX_INVOICE")},
             {QStringLiteral("payment_mode"), QStringLiteral("Credit")},
             {QStringLiteral("items"),
              QJsonArray{QJsonObject{{QStringLiteral("product_id"), QString::number(m_product)},
                                     {QStringLiteral("quantity"), QStringLiteral("1")},
                                     {QStringLiteral("price"), QStringLiteral("100")},
                                     {QStringLiteral("gst_rate"), QStringLiteral("0")}}}}},
            m_token);
        QCOMPARE(invoice.status, 200);
        const QJsonObject saved = invoice.json.value(QStringLiteral("invoice")).toObject();
        const QString number = saved.value(QStringLiteral("invoice_number")).toString();
        for (const QString& step : std::as_const(steps)) {
            // A step reads "kind amount status". For "whole" the amount is never sent; its 0 only
            // keeps the status at index 2.
            const QStringList parts = step.split(QLatin1Char(' '));
            const QString& kind = parts.at(0);
            QJsonObject body{{QStringLiteral("reason"), QStringLiteral("Return")}};
            if (kind == QLatin1String("whole")) {
                body.insert(QStringLiteral("invoice_id"), saved.value(QStringLiteral("id")));
            } else {
                // An amount note must say whose it is, while the whole-invoice branch sends only
                // the invoice's id and leaves customer and amount to the server.
                body.insert(
                    QStringLiteral("customer_id"),
                    QString::number(kind == QLatin1String("other") ? m_otherCustomer : m_customer));
                body.insert(QStringLiteral("amount"), parts.at(1));
                // "number" and "other" both fall through to the exact invoice number; they differ
                // only in the customer chosen above.
                body.insert(QStringLiteral("invoice_ref"),
                            kind == QLatin1String("lower")  ? number.toLower()
                            : kind == QLatin1String("text") ? QStringLiteral("PO-77")
                                                            : number);
            }
            const HttpResult note = m_server.post(kCreditNote, body, m_token);
            // A row holds several steps, so the failing step is put before the server's message.
            // The first mismatch ends the row, because later steps depend on what earlier ones
            // used up.
            QVERIFY2(note.status == parts.at(2).toInt(),
                     qPrintable(step + QStringLiteral(": ") +
                                note.json.value(QStringLiteral("message")).toString()));
        }
    }

    // A note takes back an invoice's GST only up to 30 November after the
    // financial year of the supply; later it is refused in words that offer
    // a note without GST, and that note (no invoice reference) is taken.
    // A note that would take back no GST (an invoice at 0 %) is not held.
    void gstIsTakenBackOnlyInTime_data() {
        QTest::addColumn<QString>("invoiceDate");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("kind");  // "whole" or "part" (₹118 naming it)
        QTest::addColumn<QString>("noteDate");
        QTest::addColumn<int>("status");
        // 20 March 2026 lies in the financial year ending 31 March 2026, so the last day is 30
        // November 2026, and that day itself still counts.
        QTest::newRow("March supply, part on 30 November") << "2026-03-20"
                                                           << "18"
                                                           << "part"
                                                           << "2026-11-30" << 200;
        QTest::newRow("March supply, part on 1 December") << "2026-03-20"
                                                          << "18"
                                                          << "part"
                                                          << "2026-12-01" << 422;
        QTest::newRow("March supply, whole on 5 December") << "2026-03-31"
                                                           << "18"
                                                           << "whole"
                                                           << "2026-12-05" << 422;
        // This supply is one day later than the 31 March one above, but it opens the next
        // financial year, which ends in March 2027. Its last day is therefore 30 November 2027, a
        // full year later.
        QTest::newRow("April supply, whole 19 months on") << "2026-04-01"
                                                          << "18"
                                                          << "whole"
                                                          << "2027-11-30" << 200;
        QTest::newRow("April supply, part a day later") << "2026-04-01"
                                                        << "18"
                                                        << "part"
                                                        << "2027-12-01" << 422;
        // Same supply date as the first row and a note date past the limit; only the 0 % rate
        // makes it acceptable.
        QTest::newRow("nil-rated supply, past the day") << "2026-03-20"
                                                        << "0"
                                                        << "whole"
                                                        << "2026-12-05" << 200;
    }
    void gstIsTakenBackOnlyInTime() {
        QFETCH(QString, invoiceDate);
        QFETCH(QString, rate);
        QFETCH(QString, kind);
        QFETCH(QString, noteDate);
        QFETCH(int, status);
        // At 18 % the ₹1,000 line comes to ₹1,180, so the ₹118 of a "part" note is a tenth of it:
        // ₹100 of value and ₹18 of GST.
        const HttpResult invoice = m_server.post(
            QStringLiteral("/sales.php?action=create_invoice"),
            {{QStringLiteral("customer_id"), QString::number(m_customer)},
             {QStringLiteral("date"), invoiceDate},
             {QStringLiteral("invoice_type"), QStringLiteral("TAX_INVOICE")},
             {QStringLiteral("payment_mode"), QStringLiteral("Credit")},
             {QStringLiteral("is_inter_state"), QStringLiteral("0")},
             {QStringLiteral("items"),
              QJsonArray{QJsonObject{{QStringLiteral("product_id"), QString::number(m_product)},
                                     {QStringLiteral("quantity"), QStringLiteral("1")},
                                     {QStringLiteral("price"), QStringLiteral("1000")},
                                     {QStringLiteral("gst_rate"), rate}}}}},
            m_token);
        QCOMPARE(invoice.status, 200);
        const QJsonObject saved = invoice.json.value(QStringLiteral("invoice")).toObject();
        QJsonObject body{{QStringLiteral("date"), noteDate},
                         {QStringLiteral("reason"), QStringLiteral("Return")}};
        if (kind == QLatin1String("whole")) {
            body.insert(QStringLiteral("invoice_id"), saved.value(QStringLiteral("id")));
        } else {
            body.insert(QStringLiteral("customer_id"), QString::number(m_customer));
            body.insert(QStringLiteral("amount"), QStringLiteral("118"));
            body.insert(QStringLiteral("invoice_ref"),
                        saved.value(QStringLiteral("invoice_number")).toString());
        }
        // Earlier rows have left notes in the shared business, so the count is compared with
        // itself and not with a fixed figure.
        const qint64 notesBefore = notes();
        const HttpResult note = m_server.post(kCreditNote, body, m_token);
        const QString message = note.json.value(QStringLiteral("message")).toString();
        QVERIFY2(note.status == status, qPrintable(message));
        // What follows concerns refusals only: nothing was stored, the message names the invoice
        // and the way out, and that way out works.
        if (status == 200)
            return;
        QCOMPARE(notes(), notesBefore);
        QVERIFY2(message.contains(saved.value(QStringLiteral("invoice_number")).toString()) &&
                     message.contains(QStringLiteral("without GST")),
                 qPrintable(message));
        // The note the refusal offers: the same credit, no invoice, no GST.
        const HttpResult plain =
            m_server.post(kCreditNote,
                          {{QStringLiteral("customer_id"), QString::number(m_customer)},
                           {QStringLiteral("date"), noteDate},
                           {QStringLiteral("amount"), QStringLiteral("118")},
                           {QStringLiteral("reason"), QStringLiteral("Return")},
                           {QStringLiteral("invoice_ref"), QString()}},
                          m_token);
        // The date is the same late one that was just refused, so acceptance here shows that the
        // limit hangs on naming the invoice and not on the date alone.
        QCOMPARE(plain.status, 200);
    }

    // The figure limit of every document (₹10,000 crore) holds for
    // standalone notes too.
    void standaloneNotesKeepTheFigureLimit_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("party");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<int>("status");
        const QString credit = kCreditNote;
        const QString debit = QStringLiteral("/purchase.php?action=create_debit_note");
        // ₹10,000 crore is 10,000 × 1,00,00,000 = 100000000000. That figure is accepted and one
        // rupee more is refused, on the sales and the purchase side alike.
        QTest::newRow("credit note at the limit") << credit << "customer_id"
                                                  << "100000000000" << 200;
        QTest::newRow("credit note past it") << credit << "customer_id"
                                             << "100000000001" << 422;
        QTest::newRow("debit note at the limit") << debit << "vendor_id"
                                                 << "100000000000" << 200;
        QTest::newRow("debit note past it") << debit << "vendor_id"
                                            << "100000000001" << 422;
    }
    void standaloneNotesKeepTheFigureLimit() {
        QFETCH(QString, path);
        QFETCH(QString, party);
        QFETCH(QString, amount);
        QFETCH(int, status);
        // The party column does two jobs: it is the key in the request body and it selects the
        // matching id. A row for another kind of party would need a branch here, or it would send
        // the customer's id.
        const qint64 id = party == QLatin1String("vendor_id") ? m_vendor : m_customer;
        const HttpResult r = m_server.post(path,
                                           {{party, QString::number(id)},
                                            {QStringLiteral("amount"), amount},
                                            {QStringLiteral("reason"), QStringLiteral("Claim")}},
                                           m_token);
        QCOMPARE(r.status, status);
    }

private:
    // How many credit notes the business has.
    qint64 notes() {
        // One row per page is enough, because the count is read from the reply's total and not
        // from the rows returned.
        return m_server
            .get(QStringLiteral("/sales.php?action=credit_notes&page=1&limit=1"), m_token)
            .json.value(QStringLiteral("total"))
            .toInteger();
    }

    TestServer m_server;
    QString m_token;
    qint64 m_customer = 0;
    qint64 m_otherCustomer = 0;
    qint64 m_vendor = 0;
    qint64 m_product = 0;
};

QTEST_GUILESS_MAIN(NoteLimitsTest)

}  // namespace test_note_limits

#include "test_note_limits.moc"
