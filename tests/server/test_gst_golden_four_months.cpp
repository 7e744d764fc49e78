// Four golden months: a Tamil Nadu business's October 2026 to January 2027,
// made through real HTTP. November's credit note takes back more CGST and
// SGST than November charged, December's more IGST than December charged;
// what they took back beyond the month's tax is carried forward apart from
// the credit and pays the next months' tax of its head before any credit or
// cash. Two notes naming a supply past the last day for its GST are refused;
// a deleted note and a deleted challan stay in the documents issued; a
// service taxed CGST + SGST to a registered buyer of another state stands
// and is warned of, and the e-way bill of goods so taxed but going to that
// state is refused. Each
// month's warnings, documents issued and GSTR-3B, and the year's GSTR-9
// Tables 4, 5 and 9, are compared field by field with the figures worked out
// by hand in gst_golden_four_months.md beside this file.

#include "support/gst_business.h"
#include "support/json_differences.h"
#include "support/test_server.h"

#include <QDateTime>
#include <QJsonArray>
#include <QtTest>
#include <memory>

using test::compareJson;
using test::TestServer;

namespace test_gst_golden_four_months {

// Qt Test runs initTestCase once, before the other slots, and it makes all the documents of the
// four months. The month slots and annualReturn then just read the reports back, so they depend on
// that setup but not on each other. A document added or moved in initTestCase changes the expected
// figures of its own month, of later months through the amounts carried forward, and of the
// GSTR-9.
class GstGoldenFourMonthsTest : public QObject {
    Q_OBJECT

    TestServer m_server;
    // Made in initTestCase once the clock is set, and it works through m_server. Declared after
    // m_server, it is destroyed first. Its numbers map ties the test's own names, such as INV-1,
    // to the numbers the server gave.
    std::unique_ptr<test::GstBusiness> m_shop;

    QJsonObject get(const QString& path) { return m_shop->get(path); }

    // Makes a one-line purchase bill on credit, with rounding off set to 0 so that the total stays
    // the line plus its tax. The flag inter chooses IGST, or CGST + SGST when false, and so
    // decides which head the bill's credit falls under.
    void bill(const QString& name, qint64 vendor, const QString& date, const QString& vendorInvoice,
              bool inter, const QJsonObject& item) {
        m_shop->make(QStringLiteral("/purchase.php?action=create_invoice"),
                     {{"vendor_id", QString::number(vendor)},
                      {"date", date},
                      {"vendor_invoice", vendorInvoice},
                      {"payment_mode", "Credit"},
                      {"is_inter_state", inter ? "1" : "0"},
                      {"round_off", "0"},
                      {"items", QJsonArray{item}}},
                     "invoice", name);
    }

    // The body takes one of two shapes. With invoice_id the note credits that whole invoice and
    // needs no amount; with customer_id it carries its own amount and an invoice_ref, which may be
    // empty.
    void credit(const QString& name, const QJsonObject& body) {
        m_shop->make(QStringLiteral("/sales.php?action=create_credit_note"), body, "credit_number",
                     name);
    }

    // Returns the challan's id, which the delete call needs, or 0 if the reply holds none.
    // October's expected list of documents is what shows that all three challans were made.
    qint64 challan(qint64 customer, const QString& date) {
        const test::HttpResult r = m_server.post(
            QStringLiteral("/sales.php?action=create_delivery_challan"),
            {{"customer_id", QString::number(customer)}, {"date", date}}, m_shop->token);
        return r.json.value("challan").toObject().value("id").toInteger();
    }

    // The e-way bill of one invoice, by road: its errors (empty: made).
    QJsonArray ewayBillErrors(qint64 invoice) {
        const test::HttpResult r = m_server.post(
            QStringLiteral("/business_tools.php?action=ewaybill_json"),
            {{"ids", QJsonArray{invoice}},
             {"transport", QJsonObject{{"distance", 360}, {"vehicle_no", "TN01AB1234"}}}},
            m_shop->token);
        // A reply other than 200 is logged with its body, because the errors list returned below
        // could then be empty, just as it is for a bill that was made.
        if (r.status != 200)
            qWarning() << "the e-way bill was refused:" << r.body;
        return r.json.value("errors").toArray();
    }

    // A QCOMPARE that fails returns from this helper, not from its caller, so the lines after the
    // call still run; the slot is marked as failed all the same.
    void remove(const QString& path) {
        QCOMPARE(m_server.request("DELETE", path, {}, m_shop->token).status, 200);
    }

    // The month's warnings, its list of documents issued and its GSTR-3B
    // against the table of the month in gst_golden_four_months.md.
    void compareMonth(int month, int year, const QStringList& warnings, const char* docIssue,
                      const char* gstr3b) {
        QStringList differences;
        const QString query = QStringLiteral("&month=%1&year=%2").arg(month).arg(year);
        const QJsonObject file = get(QStringLiteral("/accounting.php?action=gstr1_json") + query);
        // Warnings are matched in order and by their beginning, so an expected text may stop
        // early, as December's does after "names no invoice". Their count must be exact, and it is
        // compared first so that got[i] below stays within the list.
        QStringList got;
        for (const QJsonValue& w : file.value("warnings").toArray()) got << w.toString();
        QCOMPARE(got.size(), warnings.size());
        for (qsizetype i = 0; i < warnings.size(); ++i)
            QVERIFY2(got[i].startsWith(warnings[i]), qPrintable(got[i]));
        // The expected list names documents as @INV-1 or @CN-1, and withNumbers puts the server's
        // numbers in their place before the text is parsed. The GSTR-3B table holds amounts and no
        // names, so it is parsed as it stands.
        compareJson(file.value("json").toObject().value("doc_issue"),
                    test::parsedJson(m_shop->withNumbers(QString::fromUtf8(docIssue)).toUtf8()),
                    "doc_issue", differences);
        compareJson(
            get(QStringLiteral("/accounting.php?action=gst_reports") + query).value("gstr3b"),
            test::parsedJson(gstr3b), "gstr3b", differences);
        // Differences of both comparisons gather in one list, so a single failed run shows the
        // wrong fields of the document list and of GSTR-3B together.
        QVERIFY2(differences.isEmpty(), qPrintable(differences.join('\n')));
    }

private slots:
    void initTestCase() {
        m_server.holdClock();
        // The clock moves by the distance from the real time to 28 January 2027, 11:00 local time.
        // That is later than the date of the last document, 12 January 2027.
        m_server.advanceClock(QDateTime(QDate(2027, 1, 28), QTime(11, 0)).toSecsSinceEpoch() -
                              QDateTime::currentSecsSinceEpoch());
        m_shop =
            std::make_unique<test::GstBusiness>(m_server, "Kaveri Traders", "kaveri@example.in",
                                                QStringLiteral("33AAPFU0939F1Z2"), "Tamil Nadu");
        test::GstBusiness& shop = *m_shop;
        // The e-way bill needs where the goods leave from and go to.
        QCOMPARE(m_server
                     .post(QStringLiteral("/settings.php?action=setup_business"),
                           {{"name", "Kaveri Traders"},
                            {"gstin", "33AAPFU0939F1Z2"},
                            {"state", "Tamil Nadu"},
                            {"address", "12 Anna Salai"},
                            {"city", "Chennai"},
                            {"pincode", "600002"}},
                           shop.token)
                     .status,
                 200);
        // A pointer to a static function, so a document line can be written as line(product,
        // quantity, price, GST rate). For example, line(rack, "5", "1000", "18") is 5 racks at
        // 1000 each, taxed at 18%.
        const auto line = &test::GstBusiness::line;
        const qint64 rack = shop.product("Steel rack", "9403", "Pcs");
        const qint64 printer = shop.product("Printer", "8443", "Pcs");
        const qint64 repair = shop.product("Machine repair", "998719", "Nos");
        const qint64 madurai =
            shop.party("customer", "Madurai Stores", "33AAACM4321K1ZS", "Tamil Nadu");
        // Added by a direct post rather than through shop.party, which is given no address, city
        // or PIN code here. The e-way bill of INV-G needs them: its expected error quotes PIN
        // 560001 and Karnataka.
        const test::HttpResult added = m_server.post(QStringLiteral("/parties.php?action=add"),
                                                     {{"type", "customer"},
                                                      {"name", "Bengaluru Mart"},
                                                      {"gstin", "29AAACB5678C1ZN"},
                                                      {"state", "Karnataka"},
                                                      {"address", "8 MG Road"},
                                                      {"city", "Bengaluru"},
                                                      {"pincode", "560001"}},
                                                     shop.token);
        QCOMPARE(added.status, 200);
        const qint64 bengaluru = added.json.value("customer").toObject().value("id").toInteger();
        const qint64 chennai =
            shop.party("vendor", "Chennai Supplies", "33AAACC1234D1ZJ", "Tamil Nadu");
        const qint64 kochi = shop.party("vendor", "Kochi Traders", "32AAACK5678E1ZN", "Kerala");

        // Dated in the financial year before, so its 5000 enters none of the four months and not
        // the GSTR-9 of 2026 either. It serves the refused notes below, and it takes INV-0001,
        // which is why October's invoices begin at INV-0002.
        const qint64 march =
            shop.sell("INV-M", madurai, "2026-03-20", false, {line(rack, "5", "1000", "18")});
        // 10 racks at 1000 give 10000 taxable with 900 CGST and 900 SGST. The id is kept because
        // CN-1 credits this whole invoice in November.
        const qint64 october =
            shop.sell("INV-1", madurai, "2026-10-10", false, {line(rack, "10", "1000", "18")});
        challan(madurai, "2026-10-12");
        // The middle one of three is deleted, so October's range still runs from DC-0001 to
        // DC-0003: totnum 3, cancel 1, net_issue 2. Its gap lies inside the range, unlike that of
        // the credit notes in December, where the last number is deleted.
        const qint64 withdrawn = challan(madurai, "2026-10-14");
        challan(madurai, "2026-10-20");
        remove(QStringLiteral("/sales.php?action=delete_delivery_challan&id=%1").arg(withdrawn));
        // Both taxed CGST + SGST to the Karnataka buyer: the repair stands
        // (a service may be taxed where it is performed) and is warned of;
        // the rack stands too, but its e-way bill to PIN 560001 is refused.
        shop.sell("INV-S", bengaluru, "2026-10-22", false, {line(repair, "1", "1000", "18")});
        const qint64 goods =
            shop.sell("INV-G", bengaluru, "2026-10-24", false, {line(rack, "1", "1000", "18")});
        // The whole text is compared and it must be the single error in the list. The invoice
        // itself was accepted with this tax; it is the movement of goods to another state that is
        // refused.
        QCOMPARE(ewayBillErrors(goods),
                 QJsonArray{QStringLiteral(
                                "Invoice %1: the goods are taxed CGST + SGST as a supply within "
                                "Tamil Nadu, but they go to PIN 560001 in Karnataka; goods moved "
                                "to another state are an inter-state supply. Charge IGST, or "
                                "correct the customer's PIN code")
                                .arg(shop.numbers.value("INV-G"))});

        // 10000 taxable with 1800 IGST, the one invoice of November. CN-3 credits it whole in
        // December.
        const qint64 november =
            shop.sell("INV-2", bengaluru, "2026-11-12", true, {line(printer, "1", "10000", "18")});
        // Takes back 10000 taxable, 900 CGST and 900 SGST in a month whose one sale bears IGST, so
        // both heads end at -900.
        credit("CN-1", {{"invoice_id", october}, {"date", "2026-11-15"}, {"reason", "Returned"}});

        // 50 racks at 100 give 5000 taxable and a credit of 450 CGST and 450 SGST, which December
        // must leave unused.
        bill("PB-1", chennai, "2026-12-05", "CS-77", false, line(rack, "50", "100", "18"));
        // Past 30 November 2026 a note takes back no GST of a March 2026
        // supply: both notes naming INV-M are refused, nothing stored.
        const QString invM = shop.numbers.value("INV-M");
        // The refusal is tried with both shapes of note: an amount whose invoice_ref names INV-M,
        // and the whole of INV-M by its id. Handling just one of them in the server would leave
        // the other way open to take back the tax.
        for (const QJsonObject& late :
             {QJsonObject{{"customer_id", QString::number(madurai)},
                          {"date", "2026-12-05"},
                          {"amount", "1180"},
                          {"reason", "Rate difference"},
                          {"invoice_ref", invM}},
              QJsonObject{{"invoice_id", march}, {"date", "2026-12-05"}, {"reason", "Returned"}}}) {
            const test::HttpResult r = m_server.post(
                QStringLiteral("/sales.php?action=create_credit_note"), late, shop.token);
            // The message must name the invoice, its date, the last day for its GST, and the way
            // out, a note without GST. Each is looked for by itself, so the wording between them
            // may change freely.
            const QString message = r.json.value("message").toString();
            QCOMPARE(r.status, 422);
            for (const QString& said :
                 {invM, QStringLiteral("20-03-2026"), QStringLiteral("30-11-2026"),
                  QStringLiteral("without GST")})
                QVERIFY2(message.contains(said), qPrintable(message));
        }
        // The note the refusal offers: the same credit, without GST.
        credit("CN-2", {{"customer_id", QString::number(madurai)},
                        {"date", "2026-12-05"},
                        {"amount", "1180"},
                        {"reason", "Rate difference on " + invM},
                        {"invoice_ref", ""}});
        // Charges 900 CGST and 900 SGST, exactly what November's negative can pay.
        shop.sell("INV-3", madurai, "2026-12-10", false, {line(rack, "10", "1000", "18")});
        // Credits the whole of INV-2, so 1800 IGST is taken back in December, which charges no
        // IGST of its own: the head ends at -1800.
        credit("CN-3", {{"invoice_id", november}, {"date", "2026-12-18"}, {"reason", "Returned"}});
        // Made to be deleted just below. It takes the last number, CN-0004, and December's range
        // must still end there. Its 500 must be missing from the figures, and it must raise no
        // warning although it names no invoice.
        credit("CN-4", {{"customer_id", QString::number(madurai)},
                        {"date", "2026-12-20"},
                        {"amount", "500"},
                        {"reason", "Goodwill"},
                        {"invoice_ref", ""}});
        // credit() keeps the note's number but not its id, so the id for the delete is found by
        // looking for that number in the list. One page of 50 is enough for the four notes made
        // here.
        for (const QJsonValue& n :
             get("/sales.php?action=credit_notes&page=1&limit=50").value("data").toArray())
            if (n.toObject().value("credit_number").toString() == shop.numbers.value("CN-4"))
                remove(QStringLiteral("/sales.php?action=delete_credit_note&id=%1")
                           .arg(n.toObject().value("id").toInteger()));

        // 3 printers at 5000 from Kerala give 15000 taxable and 2700 IGST credit, for January.
        bill("PB-2", kochi, "2027-01-08", "KT-12", true, line(printer, "3", "5000", "18"));
        // 2 printers at 10000 give 20000 taxable and 3600 IGST, enough to use up December's
        // negative of 1800 and still leave 1800 for the credit to pay.
        shop.sell("INV-4", bengaluru, "2027-01-12", true, {line(printer, "2", "10000", "18")});

        // Fixes the numbers themselves, since the ranges in the document lists are built from
        // them. CN-2 must get CN-0002: the two refused notes came before it and may not use up a
        // number.
        const QHash<QString, QString> expected = {
            {"INV-M", "INV-0001"}, {"INV-1", "INV-0002"}, {"INV-S", "INV-0003"},
            {"INV-G", "INV-0004"}, {"INV-2", "INV-0005"}, {"INV-3", "INV-0006"},
            {"INV-4", "INV-0007"}, {"CN-1", "CN-0001"},   {"CN-2", "CN-0002"},
            {"CN-3", "CN-0003"},   {"CN-4", "CN-0004"}};
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QCOMPARE(shop.numbers.value(it.key()), it.value());
        // CN-1, CN-2 and CN-3 remain. A refused note that was stored, or a deleted one still
        // listed, would raise the total above 3.
        QCOMPARE(get("/sales.php?action=credit_notes&page=1&limit=50").value("total").toInteger(),
                 3);
    }

    // Table "October 2026": a deleted challan inside its range; the repair
    // to Karnataka taxed CGST + SGST, warned of.
    void october() {
        // Taxable is 10000 + 1000 + 1000 = 12000, and CGST and SGST are each 900 + 90 + 90 = 1080.
        // With no credit and no negative, all 2160 is paid in cash. INV-G is taxed in the same way
        // as INV-S but gets no warning here, because it bills goods and the warning is about a
        // service.
        compareMonth(
            10, 2026,
            {QStringLiteral("Invoice %1: service SAC 998719 is taxed CGST + SGST, but the "
                            "registered buyer is in Karnataka (29) and the business in Tamil Nadu "
                            "(33): most services to a registered buyer are supplied in the buyer's "
                            "state (IGST); CGST + SGST stands only for a service taxed where it is "
                            "performed")
                 .arg(m_shop->numbers.value("INV-S"))},
            R"({"doc_det": [
  {"doc_num": 1, "doc_typ": "Invoices for outward supply",
   "docs": [{"num": 1, "from": "@INV-1", "to": "@INV-G", "totnum": 3, "cancel": 0,
             "net_issue": 3}]},
  {"doc_num": 12, "doc_typ": "Delivery Challan in cases other than by way of supply",
   "docs": [{"num": 1, "from": "DC-0001", "to": "DC-0003", "totnum": 3, "cancel": 1,
             "net_issue": 2}]}
]})",
            R"({
  "outward_taxable": 12000, "outward_nil_exempt": 0,
  "outward_igst": 0, "outward_cgst": 1080, "outward_sgst": 1080,
  "inward_taxable": 0, "itc_igst": 0, "itc_cgst": 0, "itc_sgst": 0,
  "output_gst": 2160, "total_itc": 0,
  "itc_brought_forward": 0, "itc_carried_forward": 0,
  "negative_brought_forward": 0, "negative_carried_forward": 0,
  "credit_ledger": {
    "brought_forward": {"igst": 0, "cgst": 0, "sgst": 0},
    "negative_brought_forward": {"igst": 0, "cgst": 0, "sgst": 0},
    "paid_through_negative": {"igst": 0, "cgst": 0, "sgst": 0},
    "paid_through_credit": {"igst": 0, "cgst": 0, "sgst": 0},
    "paid_in_cash": {"igst": 0, "cgst": 1080, "sgst": 1080},
    "carried_forward": {"igst": 0, "cgst": 0, "sgst": 0},
    "negative_carried_forward": {"igst": 0, "cgst": 0, "sgst": 0}},
  "net_tax": 2160
})");
    }

    // Table "November 2026": CGST and SGST below nothing, carried.
    void november() {
        // The heads stand apart: output_gst is 1800 - 900 - 900 = 0, yet 1800 IGST is still paid
        // in cash. The 900 + 900 below nothing goes to negative_carried_forward and must not
        // appear in itc_carried_forward, which stays 0.
        compareMonth(11, 2026, {}, R"({"doc_det": [
  {"doc_num": 1, "doc_typ": "Invoices for outward supply",
   "docs": [{"num": 1, "from": "@INV-2", "to": "@INV-2", "totnum": 1, "cancel": 0,
             "net_issue": 1}]},
  {"doc_num": 5, "doc_typ": "Credit Note",
   "docs": [{"num": 1, "from": "@CN-1", "to": "@CN-1", "totnum": 1, "cancel": 0,
             "net_issue": 1}]}
]})",
                     R"({
  "outward_taxable": 0, "outward_nil_exempt": 0,
  "outward_igst": 1800, "outward_cgst": -900, "outward_sgst": -900,
  "inward_taxable": 0, "itc_igst": 0, "itc_cgst": 0, "itc_sgst": 0,
  "output_gst": 0, "total_itc": 0,
  "itc_brought_forward": 0, "itc_carried_forward": 0,
  "negative_brought_forward": 0, "negative_carried_forward": 1800,
  "credit_ledger": {
    "brought_forward": {"igst": 0, "cgst": 0, "sgst": 0},
    "negative_brought_forward": {"igst": 0, "cgst": 0, "sgst": 0},
    "paid_through_negative": {"igst": 0, "cgst": 0, "sgst": 0},
    "paid_through_credit": {"igst": 0, "cgst": 0, "sgst": 0},
    "paid_in_cash": {"igst": 1800, "cgst": 0, "sgst": 0},
    "carried_forward": {"igst": 0, "cgst": 0, "sgst": 0},
    "negative_carried_forward": {"igst": 0, "cgst": 900, "sgst": 900}},
  "net_tax": 1800
})");
    }

    // Table "December 2026": November's negative pays CGST and SGST before
    // the bill's credit; IGST below nothing, carried; a deleted note at the
    // end of its range.
    void december() {
        // The 900 brought forward pays each of CGST and SGST in full, so the bill's 450 + 450 is
        // untouched and 900 of credit is carried. negative_carried_forward is 1800 again, but it
        // is now IGST from CN-3 and no longer November's CGST and SGST. CN-2's 1180 bears no GST
        // and leaves outward_taxable at 10000 - 10000 = 0.
        compareMonth(12, 2026, {QStringLiteral("Credit note CN-0002 names no invoice")},
                     R"({"doc_det": [
  {"doc_num": 1, "doc_typ": "Invoices for outward supply",
   "docs": [{"num": 1, "from": "@INV-3", "to": "@INV-3", "totnum": 1, "cancel": 0,
             "net_issue": 1}]},
  {"doc_num": 5, "doc_typ": "Credit Note",
   "docs": [{"num": 1, "from": "@CN-2", "to": "@CN-4", "totnum": 3, "cancel": 1,
             "net_issue": 2}]}
]})",
                     R"({
  "outward_taxable": 0, "outward_nil_exempt": 0,
  "outward_igst": -1800, "outward_cgst": 900, "outward_sgst": 900,
  "inward_taxable": 5000, "itc_igst": 0, "itc_cgst": 450, "itc_sgst": 450,
  "output_gst": 0, "total_itc": 900,
  "itc_brought_forward": 0, "itc_carried_forward": 900,
  "negative_brought_forward": 1800, "negative_carried_forward": 1800,
  "credit_ledger": {
    "brought_forward": {"igst": 0, "cgst": 0, "sgst": 0},
    "negative_brought_forward": {"igst": 0, "cgst": 900, "sgst": 900},
    "paid_through_negative": {"igst": 0, "cgst": 900, "sgst": 900},
    "paid_through_credit": {"igst": 0, "cgst": 0, "sgst": 0},
    "paid_in_cash": {"igst": 0, "cgst": 0, "sgst": 0},
    "carried_forward": {"igst": 0, "cgst": 450, "sgst": 450},
    "negative_carried_forward": {"igst": 1800, "cgst": 0, "sgst": 0}},
  "net_tax": 0
})");
    }

    // Table "January 2027": December's negative pays IGST first, then the
    // bill's credit; nothing in cash.
    void january() {
        // IGST of 3600 is paid by 1800 of negative and then by 1800 of the bill's 2700 credit,
        // leaving 900. With December's 450 CGST and 450 SGST, itc_carried_forward is 1800. Using
        // the credit first would pay 2700 from it and leave 900 of the negative to be carried.
        compareMonth(1, 2027, {}, R"({"doc_det": [
  {"doc_num": 1, "doc_typ": "Invoices for outward supply",
   "docs": [{"num": 1, "from": "@INV-4", "to": "@INV-4", "totnum": 1, "cancel": 0,
             "net_issue": 1}]}
]})",
                     R"({
  "outward_taxable": 20000, "outward_nil_exempt": 0,
  "outward_igst": 3600, "outward_cgst": 0, "outward_sgst": 0,
  "inward_taxable": 15000, "itc_igst": 2700, "itc_cgst": 0, "itc_sgst": 0,
  "output_gst": 3600, "total_itc": 2700,
  "itc_brought_forward": 900, "itc_carried_forward": 1800,
  "negative_brought_forward": 1800, "negative_carried_forward": 0,
  "credit_ledger": {
    "brought_forward": {"igst": 0, "cgst": 450, "sgst": 450},
    "negative_brought_forward": {"igst": 1800, "cgst": 0, "sgst": 0},
    "paid_through_negative": {"igst": 1800, "cgst": 0, "sgst": 0},
    "paid_through_credit": {"igst": 1800, "cgst": 0, "sgst": 0},
    "paid_in_cash": {"igst": 0, "cgst": 0, "sgst": 0},
    "carried_forward": {"igst": 900, "cgst": 450, "sgst": 450},
    "negative_carried_forward": {"igst": 0, "cgst": 0, "sgst": 0}},
  "net_tax": 0
})");
    }

    // Table "GSTR-9": Table 9's cash is its payable less the credit used.
    void annualReturn() {
        // fy is the year in which the financial year begins, so 2026 runs from April 2026 to March
        // 2027 and takes in all four months, but not INV-M.
        const QJsonObject data =
            get("/business_tools.php?action=gstr9&fy=2026").value("data").toObject();
        // Taxable is 12000 + 0 + 0 + 20000 = 32000. IGST is 1800 - 1800 + 3600 = 3600, and CGST
        // 1080 - 900 + 900 = 1080. Because the year adds the negatives in, they need no row of
        // their own: the net IGST of 1800 is November's cash, and the 1080s are October's.
        const QJsonObject expected = test::parsedJson(R"({
  "table4": {"b2b": {"taxable": 32000, "igst": 3600, "cgst": 1080, "sgst": 1080},
             "b2c": {"taxable": 0, "igst": 0, "cgst": 0, "sgst": 0},
             "total_taxable": 32000},
  "table5": {"nil_rated": 0},
  "table9": {"payable": {"igst": 3600, "cgst": 1080, "sgst": 1080},
             "paid_itc": {"igst": 1800, "cgst": 0, "sgst": 0},
             "net": {"igst": 1800, "cgst": 1080, "sgst": 1080}}
})");
        QStringList differences;
        // The reply is compared table by table, so whatever else the GSTR-9 holds is left out of
        // this test.
        for (const char* table : {"table4", "table5", "table9"})
            compareJson(data.value(QLatin1String(table)), expected.value(QLatin1String(table)),
                        QLatin1String(table), differences);
        QVERIFY2(differences.isEmpty(), qPrintable(differences.join('\n')));
    }
};

// The .moc file is included after the namespace closes, because moc writes the class with its
// qualified name.
QTEST_GUILESS_MAIN(GstGoldenFourMonthsTest)

}  // namespace test_gst_golden_four_months

#include "test_gst_golden_four_months.moc"
