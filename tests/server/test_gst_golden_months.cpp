// Two golden months: a small Maharashtra business's October and November
// 2025, made through real HTTP. October's bill leaves input tax credit over
// in CGST and SGST after paying its IGST; November's tax uses it. Each
// month's list of documents issued (a deleted invoice among them), its
// taxed and nil-rated supplies (3.1(a), 3.1(c)), its credit ledger (brought
// forward, paid through credit and in cash, carried forward) and the
// year's GSTR-9 Tables 4, 5 and 9 are compared field by field with the
// figures worked out by hand in gst_golden_months.md beside this file.

#include "support/gst_business.h"
#include "support/json_differences.h"
#include "support/test_server.h"

#include <QDateTime>
#include <QJsonArray>
#include <QtTest>
#include <memory>

using test::compareJson;
using test::TestServer;

namespace test_gst_golden_months {

// The documents are all made once, in initTestCase, and the three tests then only read reports of
// them, so they do not depend on each other's order. Documents go by short names such as "INV-1";
// the numbers the server gave them are kept in the shop and put into the expected JSON in place of
// "@INV-1" just before comparing. Any change to a document in initTestCase shifts the figures of
// its month, of a later month through the credit carried forward, and of the year.
class GstGoldenMonthsTest : public QObject {
    Q_OBJECT

    TestServer m_server;
    // Built in initTestCase, once the server's clock is set. Declared after m_server, on which it
    // is built, so it is destroyed first.
    std::unique_ptr<test::GstBusiness> m_shop;

    // Returns the invoice's id, which initTestCase needs to delete INV-3. With `inter` true the
    // tax is IGST; otherwise it is split evenly into CGST and SGST.
    qint64 sell(const QString& name, qint64 customer, const QString& date, bool inter,
                const QJsonArray& items) {
        return m_shop->sell(name, customer, date, inter, items);
    }

    // Each bill here is within the state and unrounded, so its tax enters as equal CGST and SGST
    // credit and never as IGST credit. That is why October's IGST has to be paid from another
    // head.
    void bill(const QString& name, qint64 vendor, const QString& date, const QString& vendorInvoice,
              const QJsonObject& item) {
        m_shop->make(QStringLiteral("/purchase.php?action=create_invoice"),
                     {{"vendor_id", QString::number(vendor)},
                      {"date", date},
                      {"vendor_invoice", vendorInvoice},
                      {"payment_mode", "Credit"},
                      {"is_inter_state", "0"},
                      {"round_off", "0"},
                      {"items", QJsonArray{item}}},
                     "invoice", name);
    }

    QJsonObject get(const QString& path) { return m_shop->get(path); }

    // The month's list of documents issued and its GSTR-3B against the tables
    // "October" and "November" of gst_golden_months.md.
    void compareMonth(int month, const char* docIssue, const char* gstr3b) {
        // Both comparisons write into one list, so a single run shows the mismatches of the
        // document list and of GSTR-3B together.
        QStringList differences;
        const QString query = QStringLiteral("&month=%1&year=2025").arg(month);
        const QJsonObject file = get(QStringLiteral("/accounting.php?action=gstr1_json") + query);
        // A failed check returns from this helper only, not from the test that called it;
        // october() and november() therefore do nothing after the call.
        QCOMPARE(file.value("warnings").toArray(), QJsonArray());
        // The document list holds placeholders and goes through withNumbers before it is parsed.
        // The GSTR-3B text has none and is parsed as it stands.
        compareJson(file.value("json").toObject().value("doc_issue"),
                    test::parsedJson(m_shop->withNumbers(QString::fromUtf8(docIssue)).toUtf8()),
                    "doc_issue", differences);
        compareJson(
            get(QStringLiteral("/accounting.php?action=gst_reports") + query).value("gstr3b"),
            test::parsedJson(gstr3b), "gstr3b", differences);
        QVERIFY2(differences.isEmpty(), qPrintable(differences.join('\n')));
    }

private slots:
    void initTestCase() {
        m_server.holdClock();
        // The step is counted from the machine's present time to 11:00 on 28 November 2025, so it
        // is negative once that moment has passed. The date lies after the last document below, of
        // 20 November.
        m_server.advanceClock(QDateTime(QDate(2025, 11, 28), QTime(11, 0)).toSecsSinceEpoch() -
                              QDateTime::currentSecsSinceEpoch());
        m_shop =
            std::make_unique<test::GstBusiness>(m_server, "Meera Hardware", "meera@example.in",
                                                QStringLiteral("27AAPFU0939F1ZV"), "Maharashtra");
        const test::GstBusiness& shop = *m_shop;
        const auto line = &test::GstBusiness::line;
        const qint64 rack = shop.product("Steel rack", "9403", "Pcs");
        const qint64 printer = shop.product("Printer", "8443", "Pcs");
        const qint64 tea = shop.product("Tea", "0902", "Kg");
        const qint64 greens = shop.product("Vegetables", "0702", "Kg");
        const qint64 bengaluru =
            shop.party("customer", "Bengaluru Mart", "29AAACB5678C1ZN", "Karnataka");
        const qint64 sharma =
            shop.party("customer", "Sharma Traders", "27AAACS1234B1Z0", "Maharashtra");
        const qint64 walkIn = shop.party("customer", "Walk-in", QString(), "Maharashtra");
        const qint64 steel = shop.party("vendor", "Pune Steel", "27AAAFV4321K1Z6", "Maharashtra");
        const qint64 teaHouse = shop.party("vendor", "Tea House", "27AAAFT8765L1ZI", "Maharashtra");

        // 100 racks at 100 are 10000, and 18 % gives 900 of CGST and 900 of SGST: the whole credit
        // October starts from.
        bill("PB-1", steel, "2025-10-01", "PS-501", line(rack, "100", "100", "18"));
        sell("INV-1", bengaluru, "2025-10-10", true, {line(printer, "1", "4000", "18")});
        sell("INV-2", walkIn, "2025-10-12", false, {line(greens, "5", "100", "0")});
        // Deleted again just below. INV-3 must still end October's number range and count as
        // cancelled, while its 100 of tea adds nothing to the taxable supplies.
        const qint64 deleted =
            sell("INV-3", walkIn, "2025-10-15", false, {line(tea, "1", "100", "5")});
        QCOMPARE(m_server
                     .request("DELETE",
                              QStringLiteral("/sales.php?action=delete_invoice&id=%1").arg(deleted),
                              {}, shop.token)
                     .status,
                 200);

        // INV-4 is 3000 with 270 a half. INV-5 mixes 500 at 12 % (30 a half) with 200 at nil rate,
        // so one invoice feeds both the taxable and the nil-rated figures.
        sell("INV-4", sharma, "2025-11-05", false, {line(rack, "2", "1500", "18")});
        sell("INV-5", walkIn, "2025-11-08", false,
             {line(printer, "10", "50", "12"), line(greens, "2", "100", "0")});
        bill("PB-2", teaHouse, "2025-11-10", "TH-9", line(tea, "10", "100", "5"));
        // 118 of an 18 % invoice is 100 of value and 9 a half, which lowers November to 3000 + 500
        // - 100 = 3400 taxable and 270 + 30 - 9 = 291 a half.
        m_shop->make(QStringLiteral("/sales.php?action=create_credit_note"),
                     {{"customer_id", QString::number(sharma)},
                      {"date", "2025-11-20"},
                      {"amount", "118"},
                      {"reason", "Allowance"},
                      {"invoice_ref", m_shop->numbers.value("INV-4")}},
                     "credit_number", "CN-1");
        // A document without a number fails here under its own name. Qt Test runs no test after a
        // failed initTestCase, so the reports are not compared against half-made books.
        for (const char* name :
             {"INV-1", "INV-2", "INV-3", "INV-4", "INV-5", "PB-1", "PB-2", "CN-1"})
            QVERIFY2(!m_shop->numbers.value(QLatin1String(name)).isEmpty(), name);
    }

    // Table "October" of gst_golden_months.md: the credit left over.
    void october() {
        // The IGST of 720 finds no IGST credit and is taken from CGST first: 900 - 720 leaves 180,
        // while SGST keeps its 900. The ledger lists that payment under the head of the tax paid,
        // igst, not under the head whose credit was used.
        compareMonth(10, R"({"doc_det": [
  {"doc_num": 1, "doc_typ": "Invoices for outward supply",
   "docs": [{"num": 1, "from": "@INV-1", "to": "@INV-3", "totnum": 3, "cancel": 1,
             "net_issue": 2}]}
]})",
                     R"({
  "outward_taxable": 4000, "outward_nil_exempt": 500,
  "outward_igst": 720, "outward_cgst": 0, "outward_sgst": 0,
  "inward_taxable": 10000, "itc_igst": 0, "itc_cgst": 900, "itc_sgst": 900,
  "output_gst": 720, "total_itc": 1800,
  "itc_brought_forward": 0, "itc_carried_forward": 1080,
  "negative_brought_forward": 0, "negative_carried_forward": 0,
  "credit_ledger": {
    "brought_forward": {"igst": 0, "cgst": 0, "sgst": 0},
    "negative_brought_forward": {"igst": 0, "cgst": 0, "sgst": 0},
    "paid_through_negative": {"igst": 0, "cgst": 0, "sgst": 0},
    "paid_through_credit": {"igst": 720, "cgst": 0, "sgst": 0},
    "paid_in_cash": {"igst": 0, "cgst": 0, "sgst": 0},
    "carried_forward": {"igst": 0, "cgst": 180, "sgst": 900},
    "negative_carried_forward": {"igst": 0, "cgst": 0, "sgst": 0}},
  "net_tax": 0
})");
    }

    // Table "November" of gst_golden_months.md: October's credit used.
    void november() {
        // CGST has 180 brought forward and 25 from PB-2, so 205 of its 291 is paid by credit and
        // 86 in cash. SGST has 925, pays 291 and keeps 634. The SGST left over does not cover the
        // CGST shortfall, because GST law bars using one for the other.
        compareMonth(11, R"({"doc_det": [
  {"doc_num": 1, "doc_typ": "Invoices for outward supply",
   "docs": [{"num": 1, "from": "@INV-4", "to": "@INV-5", "totnum": 2, "cancel": 0,
             "net_issue": 2}]},
  {"doc_num": 5, "doc_typ": "Credit Note",
   "docs": [{"num": 1, "from": "@CN-1", "to": "@CN-1", "totnum": 1, "cancel": 0,
             "net_issue": 1}]}
]})",
                     R"({
  "outward_taxable": 3400, "outward_nil_exempt": 200,
  "outward_igst": 0, "outward_cgst": 291, "outward_sgst": 291,
  "inward_taxable": 1000, "itc_igst": 0, "itc_cgst": 25, "itc_sgst": 25,
  "output_gst": 582, "total_itc": 50,
  "itc_brought_forward": 1080, "itc_carried_forward": 634,
  "negative_brought_forward": 0, "negative_carried_forward": 0,
  "credit_ledger": {
    "brought_forward": {"igst": 0, "cgst": 180, "sgst": 900},
    "negative_brought_forward": {"igst": 0, "cgst": 0, "sgst": 0},
    "paid_through_negative": {"igst": 0, "cgst": 0, "sgst": 0},
    "paid_through_credit": {"igst": 0, "cgst": 205, "sgst": 291},
    "paid_in_cash": {"igst": 0, "cgst": 86, "sgst": 0},
    "carried_forward": {"igst": 0, "cgst": 0, "sgst": 634},
    "negative_carried_forward": {"igst": 0, "cgst": 0, "sgst": 0}},
  "net_tax": 86
})");
    }

    // Table "GSTR-9" of gst_golden_months.md: Table 9 adds up what the
    // months paid.
    void annualReturn() {
        const QJsonObject data =
            get("/business_tools.php?action=gstr9&fy=2025").value("data").toObject();
        // B2B is INV-1 and INV-4 less the note: 4000 + 3000 - 100 = 6900, with 270 - 9 = 261 a
        // half. B2C is the 500 of INV-5, and nil-rated is 500 + 200. Table 9 is October's 720 of
        // IGST beside November's 291 a half.
        const QJsonObject expected = test::parsedJson(R"({
  "table4": {"b2b": {"taxable": 6900, "igst": 720, "cgst": 261, "sgst": 261},
             "b2c": {"taxable": 500, "igst": 0, "cgst": 30, "sgst": 30},
             "total_taxable": 7400},
  "table5": {"nil_rated": 700},
  "table9": {"payable": {"igst": 720, "cgst": 291, "sgst": 291},
             "paid_itc": {"igst": 720, "cgst": 205, "sgst": 291},
             "net": {"igst": 0, "cgst": 86, "sgst": 0}}
})");
        QStringList differences;
        // Just these three tables are compared; the rest of the reply may change without failing
        // this test.
        for (const char* table : {"table4", "table5", "table9"})
            compareJson(data.value(QLatin1String(table)), expected.value(QLatin1String(table)),
                        QLatin1String(table), differences);
        QVERIFY2(differences.isEmpty(), qPrintable(differences.join('\n')));
    }
};

QTEST_GUILESS_MAIN(GstGoldenMonthsTest)

}  // namespace test_gst_golden_months

#include "test_gst_golden_months.moc"
