// Through real HTTP: the GST a credit or debit note takes back. A note that
// names its document reverses that document's GST in proportion, head by
// head, in what it stores, in its ledger posting and in the returns; one
// that names none is booked without GST and stays out of them; a note for
// more than its document is refused. A credit note for a whole invoice
// undoes the invoice's posting line by line.

#include "core/database/sqlite_db.h"
#include "support/gst_business.h"
#include "support/test_server.h"

#include <QDateTime>
#include <QJsonArray>
#include <QtTest>
#include <memory>

using test::HttpResult;
using test::TestServer;

namespace test_gst_notes {

namespace {

// The first two digits of a GSTIN are the state's code, 27 for Maharashtra and 29 for Karnataka.
// They have to agree with the state each party is given in initTestCase.
const QString kOwnGstin = QStringLiteral("27AAPFU0939F1ZV");
const QString kLocalVendor = QStringLiteral("27AAAFV4321K1Z6");
const QString kOtherStateVendor = QStringLiteral("29AAACB5678C1ZN");
const QString kRegistered = QStringLiteral("27AAACS1234B1Z0");

using test::GstBusiness;

}  // namespace

// Each test makes an invoice or a bill over HTTP, makes a note against it, and then compares the
// stored row, the ledger posting or the returns with figures worked out by hand. The shop made in
// initTestCase is shared, and its documents pile up from test to test, so tests that check totals
// of a whole year use a business of their own. creditNoteOnItsOwn counts the shared shop's June
// credit notes and relies on Qt Test running the slots in the order they are declared.
class GstNotesTest : public QObject {
    Q_OBJECT

    TestServer m_server;
    // Built in initTestCase and declared after m_server, so it is destroyed before the server it
    // is built on.
    std::unique_ptr<test::GstBusiness> m_shop;
    QString m_token;
    // Ids given by the server; they stay 0 until initTestCase has made the product and the
    // parties.
    qint64 m_product = 0;
    qint64 m_localVendor = 0, m_otherVendor = 0, m_customer = 0;

    // A bill of 2064 at 18 %: within the state, or from another state.
    QString bill(const QString& vendorInvoice, bool otherState) {
        // 12 at 172 is 2064, the tax is 371.52 (185.76 a half within the state), and the bill
        // comes to 2435.52. The vendor and the is_inter_state flag both follow `otherState`, so
        // they cannot disagree.
        const HttpResult r = m_server.post(
            QStringLiteral("/purchase.php?action=create_invoice"),
            {{"vendor_id", QString::number(otherState ? m_otherVendor : m_localVendor)},
             {"date", "2025-06-03"},
             {"vendor_invoice", vendorInvoice},
             {"payment_mode", "Credit"},
             {"is_inter_state", otherState ? "1" : "0"},
             {"round_off", "0"},
             {"items", QJsonArray{GstBusiness::line(m_product, "12", "172", "18")}}},
            m_token);
        // The bill's own number, not the vendor's. A reply without an invoice object gives an
        // empty string.
        return r.json.value("invoice").toObject().value("invoice_number").toString();
    }

    // Returns the invoice object of the reply, from which callers take the number or the id.
    QJsonObject invoice(const QJsonObject& extra, const QJsonArray& items) {
        QJsonObject body{{"customer_id", QString::number(m_customer)},
                         {"date", "2025-06-05"},
                         {"invoice_type", "TAX_INVOICE"},
                         {"payment_mode", "Credit"},
                         {"is_inter_state", "0"},
                         {"round_off", "0"},
                         {"items", items}};
        // insert() replaces a key that is already there, so `extra` can override a default:
        // {"round_off", "1"} turns off the "0" above.
        for (auto it = extra.begin(); it != extra.end(); ++it) body.insert(it.key(), it.value());
        const HttpResult r =
            m_server.post(QStringLiteral("/sales.php?action=create_invoice"), body, m_token);
        return r.json.value("invoice").toObject();
    }

    // Account name to signed paise, debits positive and credits negative. A debit note thus shows
    // creditors above zero and purchases below, and the accounts of one document add up to zero.
    QMap<QString, qint64> posting(const QString& source, const QString& number) const {
        return m_shop->posting(source, number);
    }

private slots:
    void initTestCase() {
        m_shop = std::make_unique<test::GstBusiness>(m_server, "Neel Stores", "neel@example.in",
                                                     kOwnGstin, "Maharashtra");
        m_token = m_shop->token;
        m_product = m_shop->product("Bracket", "7326", "Pcs");
        m_localVendor = m_shop->party("vendor", "Pune Steel", kLocalVendor, "Maharashtra");
        m_otherVendor = m_shop->party("vendor", "Hubli Metals", kOtherStateVendor, "Karnataka");
        m_customer = m_shop->party("customer", "Sharma Traders", kRegistered, "Maharashtra");
    }

    // What a debit note stores and posts. A bill of 2064 at 18 % gives back
    // 226.56 as 192 of purchases and 34.56 of tax (17.28 a half within the
    // state, IGST from another state), found by the vendor's number for it
    // or by the bill's own; a reference that names no bill of that vendor
    // books all of it to purchases; more than the bill's 2435.52 is refused.
    void debitNoteReversesItsBill_data() {
        QTest::addColumn<bool>("otherState");
        QTest::addColumn<QString>("names");  // "vendor", "bill", "nothing", "other vendor"
        QTest::addColumn<QString>("amount");
        QTest::addColumn<int>("status");
        QTest::addColumn<QList<qint64>>("stored");  // taxable, IGST, CGST, SGST in paise; -1: NULL
        QTest::newRow("vendor's number, same state")
            << false << "vendor"
            << "226.56" << 200 << QList<qint64>{19200, 0, 1728, 1728};
        QTest::newRow("bill's number, other state")
            << true << "bill"
            << "226.56" << 200 << QList<qint64>{19200, 3456, 0, 0};
        // The note's amount equals the bill's total, the largest that is accepted; value and tax
        // come back in full, 2064 and 185.76 a half.
        QTest::newRow("the whole bill")
            << false << "vendor"
            << "2435.52" << 200 << QList<qint64>{206400, 0, 18576, 18576};
        // NULL, read as -1, tells a note without a document from one whose taxable value is 0.
        QTest::newRow("names no bill") << false << "nothing"
                                       << "226.56" << 200 << QList<qint64>{-1, 0, 0, 0};
        QTest::newRow("another vendor's bill") << false << "other vendor"
                                               << "226.56" << 200 << QList<qint64>{-1, 0, 0, 0};
        // One paisa above the bill's 2435.52. `stored` is empty because the test ends at the
        // refusal, before reading it.
        QTest::newRow("more than the bill") << false << "vendor"
                                            << "2435.53" << 422 << QList<qint64>{};
    }
    void debitNoteReversesItsBill() {
        QFETCH(bool, otherState);
        QFETCH(QString, names);
        QFETCH(QString, amount);
        QFETCH(int, status);
        QFETCH(QList<qint64>, stored);
        // The rows share one shop, so the counter gives each its own vendor numbers: the first
        // uses VB-1, the fifth VB-5 and HM-5.
        static int bills = 0;
        const QString vendorNumber = QStringLiteral("VB-%1").arg(++bills);
        // Made for each row, even when the note will not name it. The rows that name nothing, or
        // another vendor's bill, thus show that a note is not tied to a bill of the vendor merely
        // because one exists.
        const QString billNumber = bill(vendorNumber, otherState);
        const QString otherNumber = QStringLiteral("HM-%1").arg(bills);
        // Flipping the flag bills the other vendor, so the reference is a real bill number that
        // belongs to someone else.
        if (names == QLatin1String("other vendor"))
            bill(otherNumber, !otherState);
        const QString ref = names == QLatin1String("vendor")    ? vendorNumber
                            : names == QLatin1String("bill")    ? billNumber
                            : names == QLatin1String("nothing") ? QStringLiteral("NOPE-1")
                                                                : otherNumber;
        // The note goes to the vendor of the first bill, whichever bill the reference names.
        const qint64 vendor = otherState ? m_otherVendor : m_localVendor;
        const HttpResult r = m_server.post(QStringLiteral("/purchase.php?action=create_debit_note"),
                                           {{"vendor_id", QString::number(vendor)},
                                            {"date", "2025-06-10"},
                                            {"amount", amount},
                                            {"reason", "Rate difference"},
                                            {"invoice_ref", ref}},
                                           m_token);
        QVERIFY2(r.status == status, qPrintable(r.body));
        if (status != 200) {
            // The refusal has to tell the user the bill's total, the most the note could be for.
            QVERIFY(r.json.value("message").toString().contains(QStringLiteral("2435.52")));
            return;
        }
        const QString number = r.json.value("debit_number").toString();
        // The four stored amounts are read straight from the server's database file, so that NULL
        // can be told from zero.
        SqliteDb db;
        db.open(m_server.dbPath());
        const QVariantMap row =
            db.query(QStringLiteral("SELECT taxable_paise, igst_paise, cgst_paise, sgst_paise "
                                    "FROM debit_notes WHERE business_id = ? AND debit_number = ?"),
                     {m_shop->id, number})
                .first();
        const QVariant taxable = row.value("taxable_paise");
        const QList<qint64> got{
            taxable.isNull() ? -1 : taxable.toLongLong(), row.value("igst_paise").toLongLong(),
            row.value("cgst_paise").toLongLong(), row.value("sgst_paise").toLongLong()};
        QCOMPARE(got, stored);
        // Rounded, not cut off: a decimal such as 226.56 has no exact binary form, so a hundred
        // times it may fall just short of the whole paisa.
        const qint64 total = qRound64(amount.toDouble() * 100);
        // For a 226.56 note within the state this is 1728 + 1728 = 3456, leaving 22656 - 3456 =
        // 19200 for purchases. Where no bill is named it is 0 and purchases takes the whole
        // amount.
        const qint64 tax = stored[1] + stored[2] + stored[3];
        QMap<QString, qint64> want{{"creditors", total}, {"purchases", -(total - tax)}};
        // The maps are compared key by key, so a head without tax must be left out, not entered as
        // 0; the posting has no line for it.
        if (stored[1] != 0)
            want.insert("input_igst", -stored[1]);
        if (stored[2] != 0) {
            want.insert("input_cgst", -stored[2]);
            want.insert("input_sgst", -stored[3]);
        }
        QCOMPARE(posting(QStringLiteral("debit_note"), number), want);
    }

    // Table 6 of the annual return takes back what the note names: the bill's
    // 2064 less the 192 of a 226.56 note is 1872, and the note's 34.56 of tax.
    void annualItcIsNetOfTheNote() {
        // A server and business of its own, because Table 6 adds up the whole year and the shared
        // shop already holds the bills of debitNoteReversesItsBill.
        TestServer server;
        const test::GstBusiness shop(server, "Ira Fabricators", "ira@example.in", kOwnGstin,
                                     "Maharashtra");
        const QString& token = shop.token;
        const qint64 product = shop.product("Sheet", "7208", "Pcs");
        const qint64 vendor = shop.party("vendor", "Pune Steel", kLocalVendor, "Maharashtra");
        QCOMPARE(server
                     .post("/purchase.php?action=create_invoice",
                           {{"vendor_id", QString::number(vendor)},
                            {"date", "2025-09-01"},
                            {"vendor_invoice", "PS-44"},
                            {"payment_mode", "Credit"},
                            {"is_inter_state", "0"},
                            {"round_off", "0"},
                            {"items", QJsonArray{GstBusiness::line(product, "12", "172", "18")}}},
                           token)
                     .status,
                 200);
        QCOMPARE(server
                     .post("/purchase.php?action=create_debit_note",
                           {{"vendor_id", QString::number(vendor)},
                            {"date", "2025-09-12"},
                            {"amount", "226.56"},
                            {"reason", "Damaged"},
                            {"invoice_ref", "PS-44"}},
                           token)
                     .status,
                 200);
        const QJsonObject data = server.get("/business_tools.php?action=gstr9&fy=2025", token)
                                     .json.value("data")
                                     .toObject();
        const QJsonObject t6 = data.value("table6").toObject();
        QCOMPARE(t6.value("taxable").toDouble(), 1872.0);
        // Half the bill's tax less half the note's, 168.48. QCOMPARE allows doubles a tiny
        // relative difference, so the subtraction need not be exact to the last bit.
        QCOMPARE(t6.value("cgst").toDouble(), 185.76 - 17.28);
        QCOMPARE(t6.value("sgst").toDouble(), 185.76 - 17.28);
        // The note's value with its GST: 192 + 34.56.
        QCOMPARE(data.value("debit_notes").toObject().value("amount").toDouble(), 226.56);
        // The business has bought a single product, so the first row is the one to check. The note
        // lowers its value to 1872 but not its quantity: it gives back money, not goods, and the
        // 12 stay.
        const QJsonObject in18 = data.value("table18").toArray().first().toObject();
        QCOMPARE(in18.value("taxable").toDouble(), 1872.0);
        QCOMPARE(in18.value("qty").toDouble(), 12.0);
    }

    // A credit note naming an invoice of its customer takes back that
    // invoice's GST in proportion; one naming none carries no GST, stays out
    // of the return and is named in its warnings.
    void creditNoteOnItsOwn() {
        const QJsonObject inv = invoice({}, {GstBusiness::line(m_product, "1", "1000", "18")});
        const QString number = inv.value("invoice_number").toString();
        // An empty `ref` makes a note that names no invoice.
        const auto note = [&](qint64 customer, const QString& amount, const QString& ref) {
            return m_server.post(QStringLiteral("/sales.php?action=create_credit_note"),
                                 {{"customer_id", QString::number(customer)},
                                  {"date", "2025-06-20"},
                                  {"amount", amount},
                                  {"reason", "Allowance"},
                                  {"invoice_ref", ref}},
                                 m_token);
        };
        // The number is sent in lower case with a space on either side, and must still find the
        // invoice. If it did not, the note would carry no GST and the posting checked below would
        // have no tax heads.
        const HttpResult named =
            note(m_customer, "118", QStringLiteral(" %1 ").arg(number.toLower()));
        QCOMPARE(named.status, 200);
        const HttpResult unnamed = note(m_customer, "50", QString());
        QCOMPARE(unnamed.status, 200);

        // 118 is a tenth of the invoice's 1180, so a tenth of each part comes back: 100 of sales
        // and 9 a half.
        QCOMPARE(posting("credit_note", named.json.value("credit_number").toString()),
                 (QMap<QString, qint64>{{"debtors", -11800},
                                        {"sales", 10000},
                                        {"output_cgst", 900},
                                        {"output_sgst", 900}}));
        // With no invoice to take a rate from, the whole 50 comes off sales.
        QCOMPARE(posting("credit_note", unnamed.json.value("credit_number").toString()),
                 (QMap<QString, qint64>{{"debtors", -5000}, {"sales", 5000}}));

        const QJsonObject reply =
            m_server.get("/accounting.php?action=gstr1_json&month=6&year=2025", m_token).json;
        const QJsonArray cdnr = reply.value("json").toObject().value("cdnr").toArray();
        // cdnr has one entry for each customer GSTIN, with that customer's notes under `nt`. One
        // entry holding one note shows that the 50 note was left out.
        QCOMPARE(cdnr.size(), 1);
        const QJsonArray notes = cdnr.first().toObject().value("nt").toArray();
        QCOMPARE(notes.size(), 1);
        QCOMPARE(notes.first().toObject().value("nt_num").toString(),
                 named.json.value("credit_number").toString());
        // Other warnings may stand in the reply; those about notes without an invoice are picked
        // out, and there must be exactly one.
        QStringList unnamedWarnings;
        for (const QJsonValue& w : reply.value("warnings").toArray())
            if (w.toString().contains(QStringLiteral("names no invoice")))
                unnamedWarnings << w.toString();
        QCOMPARE(unnamedWarnings.size(), 1);
        QVERIFY(unnamedWarnings.first().contains(unnamed.json.value("credit_number").toString()));
        const QJsonObject gstr1 =
            m_server.get("/accounting.php?action=gst_reports&month=6&year=2025", m_token)
                .json.value("gstr1")
                .toObject();
        // The count holds because no earlier test gives the shared shop a credit note.
        // wholeInvoiceNoteUndoesItsPosting adds one with the same date, so it has to stay below
        // this test.
        QCOMPARE(gstr1.value("cdn_count").toInt(), 1);
        QCOMPARE(gstr1.value("cdn_value").toDouble(), 118.0);
    }

    // What a note naming a document counts in the returns is the taxable
    // value and GST it took back, never the TCS or round-off that came with
    // them: GSTR-1's credit note value and its cdnr `val`, the annual
    // return's notes and Table 4 or 6. An invoice of ₹1,00,000 + 9 % + 9 %
    // + TCS 1 % = ₹1,19,180 credited whole or by half; ₹55 at 12 % =
    // ₹61.60 rounded to ₹62 (an invoice or a bill) and a note of ₹31.
    void aNoteCountsItsTaxableValueAndGstAlone_data() {
        QTest::addColumn<bool>("sale");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QJsonObject>("extra");
        QTest::addColumn<QString>("note");
        // In the literals the digit separator stands between rupees and paise: 118000'00 is
        // ₹1,18,000 and 30'80 is ₹30.80.
        QTest::addColumn<qint64>("value");  // the note's taxable value and GST, paise
        // Table 4 B2B (a sale) or Table 6 (a bill) after the note: taxable, CGST.
        QTest::addColumn<QList<qint64>>("left");
        // The 1 % is charged on the value with GST: 1180 on 118000, not 1000 on 100000.
        const QJsonObject tcs{{"tcs_section", "206C(1H)"}, {"tcs_rate", "1"}};
        const QJsonObject rounded{{"round_off", "1"}};
        QTest::newRow("TCS, the whole amount")
            << true << "100000"
            << "18" << tcs << "119180" << qint64(118000'00) << QList<qint64>{0, 0};
        // 59590 is half of 119180, so half of each part goes: 50000 of value and 9000 of GST make
        // 59000. The other 590 is TCS and is not counted.
        QTest::newRow("TCS, half")
            << true << "100000"
            << "18" << tcs << "59590" << qint64(59000'00) << QList<qint64>{50000'00, 4500'00};
        // The share is taken of the rounded total: 31 of 62 is exactly half, giving 27.50 + 3.30 =
        // 30.80. Measured against 61.60 it would come to slightly more than half.
        QTest::newRow("a rounded invoice, half")
            << true << "55"
            << "12" << rounded << "31" << qint64(30'80) << QList<qint64>{27'50, 1'65};
        // The same figures on the purchase side, through a debit note and Table 6.
        QTest::newRow("a rounded bill, half")
            << false << "55"
            << "12" << rounded << "31" << qint64(30'80) << QList<qint64>{27'50, 1'65};
    }
    void aNoteCountsItsTaxableValueAndGstAlone() {
        QFETCH(bool, sale);
        QFETCH(QString, price);
        QFETCH(QString, rate);
        QFETCH(QJsonObject, extra);
        QFETCH(QString, note);
        QFETCH(qint64, value);
        QFETCH(QList<qint64>, left);
        // Each row gets a new business on the shared server, so the annual figures hold that row's
        // one document and one note. The counter keeps the names and email addresses apart.
        static int shops = 0;
        const QString tag = QStringLiteral("value%1").arg(++shops);
        const GstBusiness shop(m_server, tag, tag + QStringLiteral("@example.in"), kOwnGstin,
                               "Maharashtra");
        const qint64 product = shop.product("Lamp", "9405", "Pcs");
        const qint64 party = shop.party(sale ? "customer" : "vendor", "Sharma Traders",
                                        sale ? kRegistered : kLocalVendor, "Maharashtra");
        QJsonObject body{{sale ? "customer_id" : "vendor_id", QString::number(party)},
                         {"date", "2025-06-05"},
                         {"payment_mode", "Credit"},
                         {"is_inter_state", "0"},
                         {"round_off", "0"},
                         {"items", QJsonArray{GstBusiness::line(product, "1", price, rate)}}};
        // The rounded rows replace round_off here; the TCS rows add their two keys and keep it at
        // "0".
        for (auto it = extra.begin(); it != extra.end(); ++it) body.insert(it.key(), it.value());
        const HttpResult doc =
            shop.server.post(sale ? QStringLiteral("/sales.php?action=create_invoice")
                                  : QStringLiteral("/purchase.php?action=create_invoice"),
                             body, shop.token);
        QVERIFY2(doc.status == 200, doc.body.constData());
        // Both endpoints answer with the number under `invoice`. No vendor number is sent for a
        // bill, so its note has to name it by the bill's own number.
        const QString number =
            doc.json.value("invoice").toObject().value("invoice_number").toString();
        const HttpResult n =
            shop.server.post(sale ? QStringLiteral("/sales.php?action=create_credit_note")
                                  : QStringLiteral("/purchase.php?action=create_debit_note"),
                             {{sale ? "customer_id" : "vendor_id", QString::number(party)},
                              {"date", "2025-06-20"},
                              {"amount", note},
                              {"reason", "Rate difference"},
                              {"invoice_ref", number}},
                             shop.token);
        QVERIFY2(n.status == 200, n.body.constData());

        const auto paise = [](const QJsonValue& v) {
            return qRound64(v.toVariant().toDouble() * 100);
        };
        const QJsonObject annual =
            shop.get("/business_tools.php?action=gstr9&fy=2025").value("data").toObject();
        QCOMPARE(
            paise(annual.value(sale ? "credit_notes" : "debit_notes").toObject().value("amount")),
            value);
        // Table 4 splits sales by kind of customer, and this customer has a GSTIN, so its figures
        // are under b2b. Table 6 holds its totals directly.
        const QJsonObject table = sale ? annual.value("table4").toObject().value("b2b").toObject()
                                       : annual.value("table6").toObject();
        QCOMPARE((QList<qint64>{paise(table.value("taxable")), paise(table.value("cgst"))}), left);
        // GSTR-1 covers outward supplies, so a bill and its debit note have nothing to check
        // there.
        if (!sale)
            return;
        const QJsonObject gstr1 = shop.get("/accounting.php?action=gst_reports&month=6&year=2025")
                                      .value("gstr1")
                                      .toObject();
        QCOMPARE(paise(gstr1.value("cdn_value")), value);
        const QJsonArray cdnr = shop.get("/accounting.php?action=gstr1_json&month=6&year=2025")
                                    .value("json")
                                    .toObject()
                                    .value("cdnr")
                                    .toArray();
        // The business has this one customer and one note, so the first entry at both levels is
        // the note made above.
        QCOMPARE(cdnr.size(), 1);
        const QJsonObject listed = cdnr.first().toObject().value("nt").toArray().first().toObject();
        QCOMPARE(paise(listed.value("val")), value);
    }

    // A credit note for a whole invoice undoes its posting line by line:
    // sales, each tax head, TCS and round-off.
    void wholeInvoiceNoteUndoesItsPosting() {
        // Lines of 999.99 and 200.21 at two rates, with a flat discount of 3.25 and a TCS of 0.1
        // %, do not come out in whole paise. A note that worked its parts out in a slightly
        // different way would be off by a paisa in some account.
        const QJsonObject inv = invoice({{"round_off", "1"},
                                         {"tcs_section", "206C(1H)"},
                                         {"tcs_rate", "0.1"},
                                         {"flat_discount", "3.25"}},
                                        {GstBusiness::line(m_product, "3", "333.33", "18"),
                                         GstBusiness::line(m_product, "1", "200.21", "5")});
        const QMap<QString, qint64> sold =
            posting("sales_invoice", inv.value("invoice_number").toString());
        // Makes sure the invoice really has both lines. value() gives 0 for an account that is not
        // in the posting, so a missing one fails here too.
        QVERIFY(sold.value("tcs_payable") != 0 && sold.value("round_off") != 0);
        // The invoice is named by id and no amount is sent, which asks for a note for all of it;
        // the other tests send a reference and an amount.
        const HttpResult r = m_server.post(
            QStringLiteral("/sales.php?action=create_credit_note"),
            {{"invoice_id", inv.value("id")}, {"date", "2025-06-20"}, {"reason", "Returned"}},
            m_token);
        QCOMPARE(r.status, 200);
        QMap<QString, qint64> undone =
            posting("credit_note", r.json.value("credit_number").toString());
        // With the signs turned, the note's posting must equal the invoice's account for account.
        // An account missing on one side, or a reversal booked to a different account than the
        // sale used, fails as surely as a wrong amount.
        for (auto it = undone.begin(); it != undone.end(); ++it) it.value() = -it.value();
        QCOMPARE(undone, sold);
    }
};

QTEST_GUILESS_MAIN(GstNotesTest)

}  // namespace test_gst_notes

#include "test_gst_notes.moc"
