// The golden month: one small Maharashtra business's December 2025, made
// through real HTTP (six sales, two bills, three credit notes and a debit
// note), whose GSTR-1 file (its list of documents issued too), GSTR-1 and
// GSTR-3B figures and GSTR-9 are compared field by field with the figures
// worked out by hand in gst_golden_month.md beside this file. The returns are net of the notes,
// their sections add up to GSTR-3B, and GSTR-3B is what the ledger's output
// and input tax accounts moved by in the month.

#include "core/database/sqlite_db.h"
#include "support/gst_business.h"
#include "support/json_differences.h"
#include "support/test_server.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>
#include <memory>

using test::compareJson;
using test::TestServer;

namespace test_gst_golden_month {

namespace {

// The first two digits of a GSTIN are the state code, 27 for Maharashtra and 29 for Karnataka, and
// they return as pos in the GSTR-1 file. This number, Sharma's and Bengaluru's are also written
// out in the expected JSON of gstr1File, so a change here must be made there too.
const QString kOwnGstin = QStringLiteral("27AAPFU0939F1ZV");
const QString kSharmaGstin = QStringLiteral("27AAACS1234B1Z0");     // registered, Maharashtra
const QString kBengaluruGstin = QStringLiteral("29AAACB5678C1ZN");  // registered, Karnataka
const QString kSteelGstin = QStringLiteral("27AAAFV4321K1Z6");      // vendor, Maharashtra
const QString kTeaGstin = QStringLiteral("27AAAFT8765L1ZI");        // vendor, Maharashtra

}  // namespace

// initTestCase makes the whole month, and the other slots read it through different reports: the
// file, the figures, the annual return, and last a cross-check that holds no figures of its own.
// That last one compares the reports with each other and with the ledger, so it would show a
// disagreement even if the expected tables were changed.
class GstGoldenMonthTest : public QObject {
    Q_OBJECT

    TestServer m_server;
    // Declared after m_server, through which it works, so it is destroyed first. It holds the
    // business's id and token and the numbers the server gave to the named documents.
    std::unique_ptr<test::GstBusiness> m_shop;
    // Returns the invoice's id, which CN-1 needs to credit the whole of INV-2. The inter flag is
    // given by hand and must agree with the customer's state.
    qint64 sell(const QString& name, qint64 customer, const QString& date, bool inter,
                const QJsonArray& items) {
        return m_shop->sell(name, customer, date, inter, items);
    }
    // key is the field of the reply that holds the new document's number, for example
    // credit_number; the number is then kept in m_shop->numbers under name.
    qint64 post(const QString& path, const QJsonObject& body, const char* key,
                const QString& name) {
        return m_shop->make(path, body, key, name);
    }
    QJsonObject get(const QString& path) { return m_shop->get(path); }

    // What an account of the ledger moved by in December 2025: credits less
    // debits for a tax owed, debits less credits for a tax claimed.
    qint64 movement(const QString& systemKey) {
        SqliteDb db;
        db.open(m_server.dbPath());
        // Sums the account's daily rows, with both 1 and 31 December counted. COALESCE turns an
        // account without rows in the month into 0, as is expected of input_igst, since neither
        // bill is inter-state.
        const qint64 out =
            db.scalar(QStringLiteral("SELECT COALESCE(SUM(d.credit_paise - d.debit_paise), 0) "
                                     "FROM ledger_account_days d JOIN ledger_accounts a "
                                     "ON a.id = d.account_id WHERE a.business_id = ? "
                                     "AND a.system_key = ? AND d.date BETWEEN '2025-12-01' "
                                     "AND '2025-12-31'"),
                      {m_shop->id, systemKey})
                .toLongLong();
        // The query counts credits less debits, which suits the output accounts. Tax claimed sits
        // on the debit side, so the input accounts, known by the start of their key, change sign
        // to compare as positive amounts.
        return systemKey.startsWith(QLatin1String("input")) ? -out : out;
    }

private slots:
    void initTestCase() {
        // The server's today is 20 December 2025: a credit note for a whole
        // invoice is dated the day it is made.
        m_server.holdClock();
        // Moves the clock by the distance from the real time to 11:00 local time on that day. CN-1
        // is posted without a date, and the GSTR-1 file expects it as 20-12-2025.
        m_server.advanceClock(QDateTime(QDate(2025, 12, 20), QTime(11, 0)).toSecsSinceEpoch() -
                              QDateTime::currentSecsSinceEpoch());
        m_shop = std::make_unique<test::GstBusiness>(m_server, "Meera Hardware", "meera@example.in",
                                                     kOwnGstin, "Maharashtra");
        const test::GstBusiness& shop = *m_shop;
        const auto line = &test::GstBusiness::line;
        const qint64 rack = shop.product("Steel rack", "9403", "Pcs");
        const qint64 printer = shop.product("Printer", "8443", "Pcs");
        const qint64 tea = shop.product("Tea", "0902", "Kg");
        const qint64 greens = shop.product("Vegetables", "0702", "Kg");
        const qint64 gold = shop.product("Gold chain", "7113", "Gms");
        const qint64 sharma = shop.party("customer", "Sharma Traders", kSharmaGstin, "Maharashtra");
        const qint64 bengaluru =
            shop.party("customer", "Bengaluru Mart", kBengaluruGstin, "Karnataka");
        // An empty GSTIN makes a buyer unregistered, so the sales to this one and the two below go
        // to the b2c sections, and their state decides between INTRA and INTER.
        const qint64 walkIn = shop.party("customer", "Walk-in", QString(), "Maharashtra");
        const qint64 surat = shop.party("customer", "Surat buyer", QString(), "Gujarat");
        const qint64 mysuru = shop.party("customer", "Mysuru buyer", QString(), "Karnataka");
        const qint64 steel = shop.party("vendor", "Pune Steel", kSteelGstin, "Maharashtra");
        const qint64 teaHouse = shop.party("vendor", "Tea House", kTeaGstin, "Maharashtra");

        // Each sale is chosen for its own place in the GSTR-1 file: INV-1 and INV-2 in b2b, within
        // and outside the state; INV-3 at two rates, one of them nil; INV-4 in b2cl; INV-5 in b2cs
        // as INTER; INV-6 wholly nil rated.
        sell("INV-1", sharma, "2025-12-02", false, {line(rack, "1", "1000", "18")});
        const qint64 inv2 =
            sell("INV-2", bengaluru, "2025-12-05", true, {line(printer, "1", "2000", "12")});
        sell("INV-3", walkIn, "2025-12-08", false,
             {line(tea, "2", "1000", "5"), line(greens, "5", "100", "0")});
        sell("INV-4", surat, "2025-12-10", true, {line(gold, "10", "15000", "3")});
        sell("INV-5", mysuru, "2025-12-12", true, {line(rack, "5", "1000", "18")});
        sell("INV-6", walkIn, "2025-12-15", false, {line(greens, "8", "100", "0")});

        const auto bill = [&](const QString& name, qint64 vendor, const QString& date,
                              const QString& vendorInvoice, const QJsonObject& item,
                              const QString& tds) {
            QJsonObject body{{"vendor_id", QString::number(vendor)},
                             {"date", date},
                             {"vendor_invoice", vendorInvoice},
                             {"payment_mode", "Credit"},
                             {"is_inter_state", "0"},
                             {"round_off", "0"},
                             {"items", QJsonArray{item}}};
            // The two TDS fields are sent just for a bill that has a section. PB-2 is that case,
            // and its input tax is still expected on the full 10580: TDS held back from the vendor
            // changes nothing in the GST figures.
            if (!tds.isEmpty()) {
                body.insert("tds_section", tds);
                body.insert("tds_rate", 1);
            }
            post(QStringLiteral("/purchase.php?action=create_invoice"), body, "invoice", name);
        };
        // 2500 taxable with 225 CGST and 225 SGST. PB-2 below is 10 × 1058 = 10580 taxable with
        // 264.50 of each, which brings half rupees into the input tax.
        bill("PB-1", steel, "2025-12-04", "VS-101", line(rack, "25", "100", "18"), QString());
        bill("PB-2", teaHouse, "2025-12-06", "TS-77", line(tea, "10", "1058", "5"), "194C");

        // CN-1: the whole of INV-2, on the 20th. CN-2: ₹118 to the walk-in
        // customer naming INV-3. CN-3: ₹10,300 naming the B2CL invoice INV-4.
        post(QStringLiteral("/sales.php?action=create_credit_note"),
             {{"invoice_id", inv2}, {"reason", "Returned"}}, "credit_number", "CN-1");
        const auto credit = [&](const QString& name, qint64 customer, const QString& date,
                                const QString& amount, const QString& ref) {
            post(QStringLiteral("/sales.php?action=create_credit_note"),
                 {{"customer_id", QString::number(customer)},
                  {"date", date},
                  {"amount", amount},
                  {"reason", "Allowance"},
                  {"invoice_ref", ref}},
                 "credit_number", name);
        };
        // INV-3 totals 2600: tea 2100 with its tax, and vegetables 500. The 118 is shared in that
        // proportion: 95.31 to tea, which is 90.77 taxable and 2.27 of each tax, and 22.69 to
        // vegetables. Hence 2000 - 90.77 = 1909.23, 50 - 2.27 = 47.73 and, with INV-6, 1300 -
        // 22.69 = 1277.31 in the expected tables.
        credit("CN-2", walkIn, "2025-12-22", "118", m_shop->numbers.value("INV-3"));
        // The amount includes tax: 10300 at 3% is 10000 taxable and 300 IGST. Naming INV-4, a b2cl
        // invoice, puts the note in cdnur by itself, whereas CN-2 is taken off the b2cs and nil
        // rows.
        credit("CN-3", surat, "2025-12-24", "10300", m_shop->numbers.value("INV-4"));
        // DN-1: ₹590 back from Pune Steel, naming its bill by the vendor's number.
        post(QStringLiteral("/purchase.php?action=create_debit_note"),
             {{"vendor_id", QString::number(steel)},
              {"date", "2025-12-26"},
              {"amount", "590"},
              {"reason", "Short supply"},
              {"invoice_ref", "VS-101"}},
             "debit_number", "DN-1");
        // An empty number means the document was not made. Failing here stops the other slots from
        // running, so the missing name is reported instead of a long list of wrong figures.
        for (const char* name : {"INV-1", "INV-2", "INV-3", "INV-4", "INV-5", "INV-6", "PB-1",
                                 "PB-2", "CN-1", "CN-2", "CN-3", "DN-1"})
            QVERIFY2(!m_shop->numbers.value(QLatin1String(name)).isEmpty(), name);
    }

    // Table "GSTR-1 file" of gst_golden_month.md.
    void gstr1File() {
        // No warning at all is expected, since each note for an amount names an invoice and each
        // sale is taxed according to the buyer's state.
        const QJsonObject reply = get("/accounting.php?action=gstr1_json&month=12&year=2025");
        QCOMPARE(reply.value("warnings").toArray(), QJsonArray());
        // Names such as @INV-1 become the server's numbers through withNumbers before parsing.
        // Invoices in b2b and b2cl stand at their full value, with CN-1 and CN-3 listed apart.
        // INV-2 has no row under hsn, since CN-1 returns it whole. CN-3 lowers the gold's value to
        // 140000 but leaves its quantity at 10.
        QString expected = QString::fromUtf8(R"({
  "gstin": "27AAPFU0939F1ZV", "fp": "122025",
  "b2b": [
    {"ctin": "27AAACS1234B1Z0", "inv": [{"inum": "@INV-1", "idt": "02-12-2025", "val": 1180,
      "pos": "27", "rchrg": "N", "inv_typ": "R",
      "itms": [{"num": 1, "itm_det": {"rt": 18, "txval": 1000, "camt": 90, "samt": 90,
                                      "csamt": 0}}]}]},
    {"ctin": "29AAACB5678C1ZN", "inv": [{"inum": "@INV-2", "idt": "05-12-2025", "val": 2240,
      "pos": "29", "rchrg": "N", "inv_typ": "R",
      "itms": [{"num": 1, "itm_det": {"rt": 12, "txval": 2000, "iamt": 240, "csamt": 0}}]}]}
  ],
  "b2cl": [
    {"pos": "24", "inv": [{"inum": "@INV-4", "idt": "10-12-2025", "val": 154500,
      "itms": [{"num": 1, "itm_det": {"rt": 3, "txval": 150000, "iamt": 4500, "csamt": 0}}]}]}
  ],
  "b2cs": [
    {"sply_ty": "INTRA", "pos": "27", "typ": "OE", "rt": 5, "txval": 1909.23, "camt": 47.73,
     "samt": 47.73, "csamt": 0},
    {"sply_ty": "INTER", "pos": "29", "typ": "OE", "rt": 18, "txval": 5000, "iamt": 900,
     "csamt": 0}
  ],
  "cdnr": [
    {"ctin": "29AAACB5678C1ZN", "nt": [{"ntty": "C", "nt_num": "@CN-1", "nt_dt": "20-12-2025",
      "val": 2240, "pos": "29", "rchrg": "N", "inv_typ": "R",
      "itms": [{"num": 1, "itm_det": {"rt": 12, "txval": 2000, "iamt": 240, "csamt": 0}}]}]}
  ],
  "cdnur": [
    {"ntty": "C", "nt_num": "@CN-3", "nt_dt": "24-12-2025", "val": 10300, "typ": "B2CL",
     "pos": "24",
     "itms": [{"num": 1, "itm_det": {"rt": 3, "txval": 10000, "iamt": 300, "csamt": 0}}]}
  ],
  "doc_issue": {"doc_det": [
    {"doc_num": 1, "doc_typ": "Invoices for outward supply",
     "docs": [{"num": 1, "from": "@INV-1", "to": "@INV-6", "totnum": 6, "cancel": 0,
               "net_issue": 6}]},
    {"doc_num": 5, "doc_typ": "Credit Note",
     "docs": [{"num": 1, "from": "@CN-1", "to": "@CN-3", "totnum": 3, "cancel": 0,
               "net_issue": 3}]}
  ]},
  "nil": {"inv": [{"sply_ty": "INTRAB2C", "nil_amt": 1277.31, "expt_amt": 0, "ngsup_amt": 0}]},
  "hsn": {
    "hsn_b2b": [
      {"num": 1, "hsn_sc": "9403", "uqc": "PCS", "qty": 1, "rt": 18, "txval": 1000, "iamt": 0,
       "camt": 90, "samt": 90, "csamt": 0}
    ],
    "hsn_b2c": [
      {"num": 1, "hsn_sc": "0702", "uqc": "KGS", "qty": 13, "rt": 0, "txval": 1277.31,
       "iamt": 0, "camt": 0, "samt": 0, "csamt": 0},
      {"num": 2, "hsn_sc": "0902", "uqc": "KGS", "qty": 2, "rt": 5, "txval": 1909.23,
       "iamt": 0, "camt": 47.73, "samt": 47.73, "csamt": 0},
      {"num": 3, "hsn_sc": "7113", "uqc": "GMS", "qty": 10, "rt": 3, "txval": 140000,
       "iamt": 4200, "camt": 0, "samt": 0, "csamt": 0},
      {"num": 4, "hsn_sc": "9403", "uqc": "PCS", "qty": 5, "rt": 18, "txval": 5000,
       "iamt": 900, "camt": 0, "samt": 0, "csamt": 0}
    ]
  }
})");
        QStringList differences;
        compareJson(reply.value("json"), test::parsedJson(m_shop->withNumbers(expected).toUtf8()),
                    "json", differences);
        QVERIFY2(differences.isEmpty(), qPrintable(differences.join('\n')));
    }

    // Tables "GSTR-1 figures" and "GSTR-3B" of gst_golden_month.md.
    void monthFigures() {
        const QJsonObject reply = get("/accounting.php?action=gst_reports&month=12&year=2025");
        // The b2b and b2c figures are before the notes: 2000 + 500 + 150000 + 5000 + 800 = 158300.
        // The nil and rate figures are after them. Input CGST is 225 + 264.50 - 45 = 444.50, as
        // DN-1's 590 holds 45 of each tax. After paying 137.73 of its own head, CGST and SGST
        // credit each leave 306.77 for IGST, together 613.54, so 5100 - 613.54 = 4486.46 is due in
        // cash.
        const QJsonObject expected = test::parsedJson(R"({
  "gstr1": {"b2b_count": 2, "b2b_taxable": 3000, "b2b_igst": 240, "b2b_cgst": 90, "b2b_sgst": 90,
            "b2c_count": 4, "b2cl_count": 1, "b2c_taxable": 158300, "b2c_gst": 5500,
            "nil": 1277.31, "cdn_count": 3, "cdn_value": 12658,
            "rate_3": 140000, "rate_5": 1909.23, "rate_18": 6000},
  "gstr3b": {"outward_taxable": 147909.23, "outward_nil_exempt": 1277.31,
             "outward_igst": 5100, "outward_cgst": 137.73,
             "outward_sgst": 137.73, "inward_taxable": 12580, "itc_igst": 0,
             "itc_cgst": 444.5, "itc_sgst": 444.5, "output_gst": 5375.46, "total_itc": 889,
             "itc_brought_forward": 0, "itc_carried_forward": 0,
             "negative_brought_forward": 0, "negative_carried_forward": 0,
             "credit_ledger": {
               "brought_forward": {"igst": 0, "cgst": 0, "sgst": 0},
               "negative_brought_forward": {"igst": 0, "cgst": 0, "sgst": 0},
               "paid_through_negative": {"igst": 0, "cgst": 0, "sgst": 0},
               "paid_through_credit": {"igst": 613.54, "cgst": 137.73, "sgst": 137.73},
               "paid_in_cash": {"igst": 4486.46, "cgst": 0, "sgst": 0},
               "carried_forward": {"igst": 0, "cgst": 0, "sgst": 0},
               "negative_carried_forward": {"igst": 0, "cgst": 0, "sgst": 0}},
             "net_tax": 4486.46}
})");
        QStringList differences;
        // Each part is compared under its own name, so a difference tells which of the two returns
        // it belongs to.
        for (const char* part : {"gstr1", "gstr3b"})
            compareJson(reply.value(QLatin1String(part)), expected.value(QLatin1String(part)),
                        QLatin1String(part), differences);
        QVERIFY2(differences.isEmpty(), qPrintable(differences.join('\n')));
    }

    // Table "GSTR-9" of gst_golden_month.md: the year holds only December.
    void annualReturn() {
        const QJsonObject data =
            get("/business_tools.php?action=gstr9&fy=2025").value("data").toObject();
        // The b2b row is 3000 - 2000 = 1000, as CN-1 cancels INV-2. Table 17 joins the racks that
        // the GSTR-1 file splits by buyer: 1 + 5 = 6. In table 18, DN-1 takes 500 off the steel
        // racks' 2500 and 45 off each tax, but their quantity stays at 25, since the note is for
        // an amount and returns no goods.
        const QJsonObject expected = test::parsedJson(R"({
  "fy": 2025, "from": "2025-04-01", "to": "2026-03-31",
  "table4": {"b2b": {"taxable": 1000, "igst": 0, "cgst": 90, "sgst": 90},
             "b2c": {"taxable": 146909.23, "igst": 5100, "cgst": 47.73, "sgst": 47.73},
             "total_taxable": 147909.23},
  "table5": {"nil_rated": 1277.31},
  "credit_notes": {"count": 3, "amount": 12658},
  "debit_notes": {"count": 1, "amount": 590},
  "table6": {"taxable": 12580, "igst": 0, "cgst": 444.5, "sgst": 444.5},
  "table9": {"payable": {"igst": 5100, "cgst": 137.73, "sgst": 137.73},
             "paid_itc": {"igst": 613.54, "cgst": 137.73, "sgst": 137.73},
             "net": {"igst": 4486.46, "cgst": 0, "sgst": 0}},
  "table17": [
    {"hsn": "0702", "uqc": "KGS", "qty": 13, "rate": 0, "taxable": 1277.31, "igst": 0,
     "cgst": 0, "sgst": 0},
    {"hsn": "0902", "uqc": "KGS", "qty": 2, "rate": 5, "taxable": 1909.23, "igst": 0,
     "cgst": 47.73, "sgst": 47.73},
    {"hsn": "7113", "uqc": "GMS", "qty": 10, "rate": 3, "taxable": 140000, "igst": 4200,
     "cgst": 0, "sgst": 0},
    {"hsn": "9403", "uqc": "PCS", "qty": 6, "rate": 18, "taxable": 6000, "igst": 900,
     "cgst": 90, "sgst": 90}
  ],
  "table18": [
    {"hsn": "0902", "uqc": "KGS", "qty": 10, "rate": 5, "taxable": 10580, "igst": 0,
     "cgst": 264.5, "sgst": 264.5},
    {"hsn": "9403", "uqc": "PCS", "qty": 25, "rate": 18, "taxable": 2000, "igst": 0,
     "cgst": 180, "sgst": 180}
  ]
})");
        QStringList differences;
        compareJson(data, expected, "data", differences);
        QVERIFY2(differences.isEmpty(), qPrintable(differences.join('\n')));
    }

    // Every section of the file adds up to GSTR-3B's outward supplies, head
    // by head; GSTR-3B is what the tax accounts of the ledger moved by.
    void sectionsAndLedgerAgreeWithGstr3b() {
        const QJsonObject json =
            get("/accounting.php?action=gstr1_json&month=12&year=2025").value("json").toObject();
        const QJsonObject g3b =
            get("/accounting.php?action=gst_reports&month=12&year=2025").value("gstr3b").toObject();
        // Adds up rows of different sections with the same code. A key that a row lacks reads as
        // 0, so txval and nil_amt can be added together: a taxed row has the one, a nil row the
        // other.
        struct Sum {
            qint64 taxable = 0, igst = 0, cgst = 0, sgst = 0;
            void add(const QJsonObject& o, int sign) {
                const auto paise = [&](const char* key) {
                    // Each amount is rounded to whole paise before it is added, so the sums are
                    // exact integers and the equality checks below do not suffer from the drift of
                    // doubles.
                    return sign * qRound64(o.value(QLatin1String(key)).toDouble() * 100);
                };
                taxable += paise("txval") + paise("nil_amt");
                igst += paise("iamt");
                cgst += paise("camt");
                sgst += paise("samt");
            }
        } sum;
        // Invoices and notes share the same nesting, itms and then itm_det, so one walk serves
        // both; sign is -1 for credit notes, whose amounts are positive in the file.
        const auto items = [&](const QJsonArray& docs, int sign) {
            for (const QJsonValue& d : docs)
                for (const QJsonValue& i : d.toObject().value("itms").toArray())
                    sum.add(i.toObject().value("itm_det").toObject(), sign);
        };
        // These two sections group their invoices, b2b by the buyer's GSTIN and b2cl by state,
        // with the invoices under inv.
        for (const char* grouped : {"b2b", "b2cl"})
            for (const QJsonValue& g : json.value(QLatin1String(grouped)).toArray())
                items(g.toObject().value("inv").toArray(), 1);
        // cdnr groups its notes by GSTIN under nt, while cdnur below is a plain list of notes and
        // goes to items directly.
        for (const QJsonValue& g : json.value("cdnr").toArray())
            items(g.toObject().value("nt").toArray(), -1);
        items(json.value("cdnur").toArray(), -1);
        // These rows carry their amounts themselves and are already net of CN-2, as are the nil
        // rows below. They are therefore added, and CN-2 must not be subtracted a second time.
        for (const QJsonValue& r : json.value("b2cs").toArray()) sum.add(r.toObject(), 1);
        for (const QJsonValue& r : json.value("nil").toObject().value("inv").toArray())
            sum.add(r.toObject(), 1);
        const auto paise = [&](const char* key) {
            return qRound64(g3b.value(QLatin1String(key)).toDouble() * 100);
        };
        // In rupees, 3000 + 150000 - 2000 - 10000 + 6909.23 + 1277.31 = 149186.54, which is
        // GSTR-3B's 147909.23 taxable and 1277.31 nil rated. The sections are added with their nil
        // amounts, so both GSTR-3B fields are needed on the right.
        QCOMPARE(sum.taxable, paise("outward_taxable") + paise("outward_nil_exempt"));
        QCOMPARE(sum.igst, paise("outward_igst"));
        QCOMPARE(sum.cgst, paise("outward_cgst"));
        QCOMPARE(sum.sgst, paise("outward_sgst"));

        // The HSN rows are net of all the notes, so none is subtracted here; they must reach the
        // same 149186.54 by way of the goods instead of the documents.
        Sum hsn;
        for (const char* part : {"hsn_b2b", "hsn_b2c"})
            for (const QJsonValue& r :
                 json.value("hsn").toObject().value(QLatin1String(part)).toArray())
                hsn.add(r.toObject(), 1);
        QCOMPARE(hsn.taxable, sum.taxable);
        // Compared as one sum of the three heads: 5100 + 137.73 + 137.73 = 5375.46, the output_gst
        // of GSTR-3B.
        QCOMPARE(hsn.igst + hsn.cgst + hsn.sgst, sum.igst + sum.cgst + sum.sgst);

        // The ledger must agree head by head, for example 510000 paise on output_igst. A note that
        // reached the return but was not posted to the accounts, or the reverse, would show here.
        QCOMPARE(movement("output_igst"), paise("outward_igst"));
        QCOMPARE(movement("output_cgst"), paise("outward_cgst"));
        QCOMPARE(movement("output_sgst"), paise("outward_sgst"));
        // The input side is net of DN-1: 44450 paise each of CGST and SGST, and 0 of IGST.
        QCOMPARE(movement("input_igst"), paise("itc_igst"));
        QCOMPARE(movement("input_cgst"), paise("itc_cgst"));
        QCOMPARE(movement("input_sgst"), paise("itc_sgst"));
    }
};

QTEST_GUILESS_MAIN(GstGoldenMonthTest)

}  // namespace test_gst_golden_month

#include "test_gst_golden_month.moc"
