// /accounting.php summary, gst_reports and gstr1_json through real HTTP: a
// seeded month with one invoice of each kind, a credit note for a whole
// invoice, a bill and a debit note naming it, checked to the paisa in both
// replies (GSTR-3B net of the notes); invoices that each break one rule of
// the return; the overview of the reports hub.

#include "core/database/sqlite_db.h"
#include "support/gst_business.h"
#include "support/running_figures_check.h"
#include "support/test_server.h"

#include <QDateTime>
#include <QJsonArray>
#include <QtTest>

using test::HttpResult;
using test::TestServer;

namespace test_gst_returns {

namespace {

// The third argument asks the shared helper for a number with a fault in it. The ctin case of
// brokenInvoices() passes true with the state and PAN of Asha Traders, so that the result differs
// from her real GSTIN by the helper's fault alone.
QString gstinOf(const QString& state, const QString& pan, bool broken = false) {
    return test::GstBusiness::gstin(state, pan, broken);
}

// A key that is missing or holds no number gives -12345 and not 0. Without it a figure expected to
// be 0, such as itc_igst, would pass when the reply has dropped it. In a sum the same value throws
// the total far off, so a caller that adds figures needs them present, zeros included.
double num(const QJsonObject& o, const char* key) {
    return o.value(QLatin1String(key)).toDouble(-12345);
}

// One invoice line. The price is in whole rupees and the rate in percent. sell() sends a quantity
// of 1 and no discount, so the price is also the taxable value: {m_productA, 1000, 18} gives 1,000
// taxable and 180 of GST.
struct Line {
    qint64 product;
    int price;
    int rate;
};

}  // namespace

// Qt runs initTestCase() first and then the slots in the order they are declared, all on one
// server and one database. What one test writes stays for the next, so a test that sells works in
// months of its own: 2022-05, 2023-01 to 05, 2024-01 to 06, 2024-08 and 09, 2024-11, 2025-05 and
// 06, 2025-08. A new test needs a free month too, or it changes the counts and warnings of
// another. repeatedNumberInTheYear() must also stay before warningsFollowEachChange(), which needs
// the index it drops.
class GstReturnsTest : public QObject {
    Q_OBJECT

    TestServer m_server;
    // Set once in initTestCase() and sent with each later request; it ties the requests to the
    // business whose id is m_business.
    QString m_token;
    qint64 m_business = 0;
    QString m_businessGstin;
    qint64 m_productA = 0;  // HSN 8471, Pcs
    qint64 m_productB = 0;  // HSN 100630, Kg
    // The four customers cover the pairs the return tells apart: with or without a GSTIN, in the
    // business's state or in another. They are made without a GSTIN by passing an empty one.
    qint64 m_localB2b = 0, m_otherStateB2b = 0, m_localB2c = 0, m_otherStateB2c = 0;

    // Runs fn on a connection of the test's own to the server's database file, for states the HTTP
    // calls would refuse or do not offer. What fn returns is dropped, so a value leaves through a
    // captured variable. A QCOMPARE that fails inside fn records the failure but returns from fn
    // alone; the test goes on after the call.
    template <typename Fn>
    void withDb(Fn fn) {
        SqliteDb db;
        db.open(m_server.dbPath());
        fn(db);
    }

    // Answers the new customer's id, or 0 when the request fails, because a reply without a
    // customer object reads as 0. The caller has to check for that; initTestCase() does so for the
    // four customers together.
    qint64 addCustomer(const QString& name, const QString& gstin, const QString& state) {
        const HttpResult r = m_server.post(QStringLiteral("/parties.php?action=add"),
                                           {{QStringLiteral("type"), QStringLiteral("customer")},
                                            {QStringLiteral("name"), name},
                                            {QStringLiteral("gstin"), gstin},
                                            {QStringLiteral("state"), state}},
                                           m_token);
        if (r.status != 200)
            qWarning() << "add customer failed:" << r.body;
        return r.json.value(QStringLiteral("customer")).toObject().value("id").toInteger();
    }

    // Writes the product straight to the table with track_stock and stock_micro at 0. It takes the
    // caller's connection because lastInsertRowId() speaks of the last insert on that same
    // connection.
    qint64 addProduct(SqliteDb& db, const QString& name, const QString& hsn, const QString& unit) {
        db.execute(QStringLiteral("INSERT INTO products (business_id, name, hsn_code, unit, "
                                  "stock_micro, track_stock) VALUES (?, ?, ?, ?, 0, 0)"),
                   {m_business, name, hsn, unit});
        return db.lastInsertRowId();
    }

    // A sales invoice through the server; answers its id.
    qint64 sell(qint64 customer, const QString& date, const QList<Line>& lines, bool interState,
                const QString& type = QString()) {
        // Numbers go out as strings. With the quantity fixed at 1 and the discount at 0, the
        // expected figures of the tests follow from price and rate alone.
        QJsonArray items;
        for (const Line& l : lines)
            items.append(QJsonObject{{QStringLiteral("product_id"), QString::number(l.product)},
                                     {QStringLiteral("quantity"), QStringLiteral("1")},
                                     {QStringLiteral("qty_display"), QStringLiteral("1")},
                                     {QStringLiteral("price"), QString::number(l.price)},
                                     {QStringLiteral("discount"), QStringLiteral("0")},
                                     {QStringLiteral("gst_rate"), QString::number(l.rate)}});
        // The tax head is asked for by the caller through is_inter_state, not worked out here from
        // the customer's state. round_off is sent as 0 so that the invoice total stays taxable
        // value plus GST, to the paisa.
        QJsonObject body{{QStringLiteral("customer_id"), QString::number(customer)},
                         {QStringLiteral("date"), date},
                         {QStringLiteral("payment_mode"), QStringLiteral("Credit")},
                         {QStringLiteral("is_inter_state"),
                          interState ? QStringLiteral("1") : QStringLiteral("0")},
                         {QStringLiteral("round_off"), QStringLiteral("0")},
                         {QStringLiteral("items"), items}};
        // Without a type the key is left out altogether, so an ordinary sale also tests the
        // server's own default.
        if (!type.isEmpty())
            body.insert(QStringLiteral("invoice_type"), type);
        const HttpResult r =
            m_server.post(QStringLiteral("/sales.php?action=create_invoice"), body, m_token);
        // A refused sale is logged and comes back as id 0; nothing fails here. A test for which
        // the refusal itself matters has to look at the id, or post the request itself as
        // taxHeadAgainstPlaceOfSupply() does.
        if (r.status != 200)
            qWarning() << "create_invoice failed:" << r.body;
        return r.json.value(QStringLiteral("invoice")).toObject().value("id").toInteger();
    }

    // Answers the HTTP status, not success or failure, so callers compare it with 200.
    int deleteInvoice(qint64 id) {
        return m_server
            .request("DELETE", QStringLiteral("/sales.php?action=delete_invoice&id=%1").arg(id), {},
                     m_token)
            .status;
    }

    // A failed request is logged and its error body returned like a normal reply. The sections a
    // test then looks for are missing, and num() turns them into -12345. Month and year are
    // integers here, so this cannot send a malformed period; badMonthIsRefused() builds its own
    // query for that.
    QJsonObject get(const QString& action, int month, int year) {
        const HttpResult r =
            m_server.get(QStringLiteral("/accounting.php?action=%1&month=%2&year=%3")
                             .arg(action)
                             .arg(month)
                             .arg(year),
                         m_token);
        if (r.status != 200)
            qWarning() << action << "failed:" << r.status << r.body;
        return r.json;
    }

private slots:
    void initTestCase() {
        // Registration hands back the token alone, so the business id is looked up by name below,
        // before the products and the notes that need it are written.
        m_token = m_server.registerAndLogin(QStringLiteral("gst"), QStringLiteral("gst@example.in"),
                                            QStringLiteral("secret1"), QStringLiteral("GST Shop"));
        // The first two characters of a GSTIN are the state code: 27 for Maharashtra, 29 for
        // Karnataka. The business gets 27, which makes the customers with 27 local and the ones
        // with 29 out of state.
        m_businessGstin = gstinOf(QStringLiteral("27"), QStringLiteral("AAPFU0939F"));
        withDb([&](SqliteDb& db) {
            m_business = db.scalar(QStringLiteral("SELECT id FROM businesses WHERE name = ?"),
                                   {QStringLiteral("GST Shop")})
                             .toLongLong();
            // The state and GSTIN are in place before the first sale, as the place of supply of an
            // invoice is judged against them.
            db.execute(QStringLiteral("UPDATE businesses SET gstin = ?, state = 'Maharashtra' "
                                      "WHERE id = ?"),
                       {m_businessGstin, m_business});
            m_productA = addProduct(db, QStringLiteral("Laptop"), QStringLiteral("8471"),
                                    QStringLiteral("Pcs"));
            m_productB = addProduct(db, QStringLiteral("Rice"), QStringLiteral("100630"),
                                    QStringLiteral("Kg"));
        });
        // The GSTINs of the registered customers have to be valid, since gstr1Sections() expects
        // the file of this month to come without a warning.
        m_localB2b = addCustomer(QStringLiteral("Asha Traders"),
                                 gstinOf(QStringLiteral("27"), QStringLiteral("AAACA1234B")),
                                 QStringLiteral("Maharashtra"));
        m_otherStateB2b = addCustomer(QStringLiteral("Bengaluru Mart"),
                                      gstinOf(QStringLiteral("29"), QStringLiteral("AAACB5678C")),
                                      QStringLiteral("Karnataka"));
        m_localB2c =
            addCustomer(QStringLiteral("Walk-in"), QString(), QStringLiteral("Maharashtra"));
        m_otherStateB2c =
            addCustomer(QStringLiteral("Mysuru Buyer"), QString(), QStringLiteral("Karnataka"));
        QVERIFY(m_localB2b > 0 && m_otherStateB2b > 0 && m_localB2c > 0 && m_otherStateB2c > 0);

        // March 2025: one invoice of each kind.
        const qint64 first = sell(m_localB2b, QStringLiteral("2025-03-03"),
                                  {{m_productA, 1000, 18}, {m_productB, 500, 5}}, false);
        // 2,000 at 12 % across states: 240 of IGST and no CGST or SGST. The invoice above it has
        // 1,500 taxable with 180 + 25 = 205 of GST, halved into 102.50 CGST and 102.50 SGST, and a
        // value of 1,705.
        sell(m_otherStateB2b, QStringLiteral("2025-03-10"), {{m_productA, 2000, 12}}, true);
        // A mixed invoice: the 300 at 0 % belongs to the nil-rated figures and the 700 at 28 % to
        // the taxed ones, with 196 of GST as 98 + 98. It shows that the split is made by line and
        // not by invoice.
        sell(m_localB2c, QStringLiteral("2025-03-12"),
             {{m_productB, 300, 0}, {m_productA, 700, 28}}, false);
        // 150,000 at 3 % is 4,500 of IGST and a value of 154,500. This is the sale expected in the
        // B2CL section; the other unregistered sale of the month goes to B2CS.
        sell(m_otherStateB2c, QStringLiteral("2025-03-20"), {{m_productA, 150000, 3}}, true);
        // Left out: a proforma, a deleted invoice, an invoice of the next month.
        sell(m_localB2b, QStringLiteral("2025-03-21"), {{m_productA, 999, 18}}, false,
             QStringLiteral("PROFORMA"));
        // 777 appears in no other price, so a deleted invoice that slipped into a figure would
        // show by its amount. The same holds for the 999 of the proforma and the 555 of April.
        const qint64 deleted =
            sell(m_localB2c, QStringLiteral("2025-03-22"), {{m_productA, 777, 18}}, false);
        QCOMPARE(deleteInvoice(deleted), 200);
        sell(m_localB2c, QStringLiteral("2025-04-01"), {{m_productA, 555, 18}}, false);

        // The notes as the server stores them: one for the whole first invoice
        // (1,000 at 18 % and 500 at 5 %), one taking back 1,180 of bill PB-1.
        withDb([&](SqliteDb& db) {
            // Amounts are in paise: 150000 is the 1,500 taxable of the first invoice, 10250 its
            // 102.50 of CGST and again of SGST, 170500 the full 1,705. The note stores totals
            // without rates, so the split by rate has to come from the invoice it names. ?3 fills
            // both invoice columns with that one id.
            db.execute(QStringLiteral("INSERT INTO credit_notes (business_id, credit_number, "
                                      "customer_id, date, amount_paise, taxable_paise, cgst_paise, "
                                      "sgst_paise, sale_paise, invoice_id, settles_invoice_id) "
                                      "VALUES (?1, 'CN-1', ?2, '2025-03-25', 170500, 150000, "
                                      "10250, 10250, 150000, ?3, ?3)"),
                       {m_business, m_localB2b, first});
            db.execute(QStringLiteral("INSERT INTO parties (business_id, type, name, state) "
                                      "VALUES (?, 'vendor', 'Pune Supplies', 'Maharashtra')"),
                       {m_business});
            const qint64 vendor = db.lastInsertRowId();
            // Bill PB-1 in paise: 5,000 taxable with 450 CGST and 450 SGST, 5,900 in total. It is
            // the one live bill of the month and so the whole of the input credit before the debit
            // note.
            db.execute(QStringLiteral("INSERT INTO purchase_bills (business_id, bill_number, "
                                      "vendor_id, date, subtotal_paise, total_tax_paise, "
                                      "cgst_paise, sgst_paise, total_paise) "
                                      "VALUES (?, 'PB-1', ?, '2025-03-05', 500000, 90000, 45000, "
                                      "45000, 590000)"),
                       {m_business, vendor});
            const qint64 bill = db.lastInsertRowId();
            // A bill already deleted, and the only one with IGST. If it were counted, itc_igst
            // would be 960 instead of 0 and inward_taxable would rise by 8,000.
            db.execute(QStringLiteral("INSERT INTO purchase_bills (business_id, bill_number, "
                                      "vendor_id, date, subtotal_paise, igst_paise, total_paise, "
                                      "deleted_at) VALUES (?, 'PB-2', ?, '2025-03-06', 800000, "
                                      "96000, 896000, '2025-03-07')"),
                       {m_business, vendor});
            // Takes back 1,000 taxable with 90 CGST and 90 SGST from PB-1, which leaves 4,000
            // taxable and 360 of credit under each head.
            db.execute(QStringLiteral("INSERT INTO debit_notes (business_id, debit_number, "
                                      "vendor_id, date, amount_paise, taxable_paise, cgst_paise, "
                                      "sgst_paise, bill_id) "
                                      "VALUES (?, 'DN-1', ?, '2025-03-28', 118000, 100000, 9000, "
                                      "9000, ?)"),
                       {m_business, vendor, bill});
        });
    }

    void monthFigures_data() {
        QTest::addColumn<QString>("part");
        QTest::addColumn<QString>("key");
        QTest::addColumn<double>("expected");
        // Names a row after its section and key, as in gstr3b.net_tax, so a failure tells which
        // figure is wrong without opening the table.
        const auto row = [](const char* part, const char* key, double expected) {
            QTest::addRow("%s.%s", part, key) << part << key << expected;
        };
        row("gstr1", "b2b_count", 2);
        // The B2B and B2C figures are gross; the credit note stands apart in the cdn rows. 3,500
        // is 1,500 + 2,000, and the CGST of 102.50 is 90 on the laptop plus 12.50 on the rice.
        row("gstr1", "b2b_taxable", 3500);
        row("gstr1", "b2b_igst", 240);
        row("gstr1", "b2b_cgst", 102.5);
        row("gstr1", "b2b_sgst", 102.5);
        row("gstr1", "b2c_count", 2);
        row("gstr1", "b2cl_count", 1);
        // 151,000 is 300 + 700 + 150,000: the nil-rated 300 and the large interstate sale are both
        // inside the B2C sum, and b2c_count likewise includes the invoice counted under
        // b2cl_count. The GST of 4,696 is 196 + 4,500 over the three heads together.
        row("gstr1", "b2c_taxable", 151000);
        row("gstr1", "b2c_gst", 4696);
        row("gstr1", "nil", 300);
        row("gstr1", "cdn_count", 1);
        row("gstr1", "cdn_value", 1705);
        // By rate, net of the credit note: its 5 % and 18 % lines are gone.
        row("gstr1", "rate_3", 150000);
        // The laptop sold at 12 % stays although the one sold at 18 % is credited: the net is
        // taken by rate, not by product or customer.
        row("gstr1", "rate_12", 2000);
        row("gstr1", "rate_28", 700);
        // Outward net of the credit note, ITC net of the debit note; the
        // taxed supplies (3.1(a)) apart from the nil-rated ones (3.1(c)).
        row("gstr3b", "outward_taxable", 152700);
        // The 300 is taken out of outward_taxable: 3,500 + 151,000 gross, less the 1,500 of the
        // credit note, less 300, gives 152,700.
        row("gstr3b", "outward_nil_exempt", 300);
        row("gstr3b", "outward_igst", 4740);
        // 102.50 of the first invoice plus 98 of the local B2C sale, less the 102.50 of the credit
        // note. The IGST above is 240 + 4,500 and no note touches it.
        row("gstr3b", "outward_cgst", 98);
        row("gstr3b", "outward_sgst", 98);
        row("gstr3b", "inward_taxable", 4000);
        row("gstr3b", "itc_igst", 0);
        row("gstr3b", "itc_cgst", 360);
        row("gstr3b", "itc_sgst", 360);
        // 4,740 + 98 + 98, the output tax before input credit is set against it.
        row("gstr3b", "output_gst", 4936);
        row("gstr3b", "total_itc", 720);
        // CGST and SGST credit pay their own heads, the rest goes to IGST.
        row("gstr3b", "net_tax", 4216);
    }
    // Asks for the report anew for each row of the table. March 2025 has to stay as initTestCase()
    // left it, so no other test may sell into it or date a note there.
    void monthFigures() {
        QFETCH(QString, part);
        QFETCH(QString, key);
        QFETCH(double, expected);
        const QJsonObject reply = get(QStringLiteral("gst_reports"), 3, 2025);
        QCOMPARE(num(reply.value(part).toObject(), key.toLatin1().constData()), expected);
        const QJsonObject gstr1 = reply.value(QStringLiteral("gstr1")).toObject();
        // A rate whose net falls to nothing has to leave the reply, not stay with a 0. That is why
        // the keys are tested for and not their values; num() could not tell the two apart from a
        // passing 0.
        QVERIFY(!gstr1.contains(QStringLiteral("rate_5")) &&
                !gstr1.contains(QStringLiteral("rate_18")));
    }

    // The segments add up to the month's stored invoices, also after an
    // invoice moves to another month and another is edited.
    void segmentsAddUpToStoredInvoices() {
        // Compares the report of one month of 2025 with sums taken directly from the invoice rows.
        // A QCOMPARE that fails in here leaves the lambda and not the test, so the months after it
        // are still checked.
        auto check = [&](int month) {
            const QJsonObject r = get(QStringLiteral("gst_reports"), month, 2025);
            const QJsonObject g = r.value(QStringLiteral("gstr1")).toObject();
            qint64 taxable = 0, tax = 0;
            withDb([&](SqliteDb& db) {
                // The month is padded to two digits, so 3 matches dates like 2025-03-%. A sum
                // without GROUP BY answers one row even when no invoice matches, and COALESCE
                // makes its NULL a 0; this is what lets an empty month be checked.
                const auto rows = db.query(
                    QStringLiteral("SELECT COALESCE(SUM(subtotal_paise), 0) AS t, "
                                   "COALESCE(SUM(total_tax_paise), 0) AS g FROM sales_invoices "
                                   "WHERE business_id = ? AND date LIKE ? AND deleted_at IS NULL "
                                   "AND invoice_type <> 'PROFORMA'"),
                    {m_business, QStringLiteral("2025-%1-%").arg(month, 2, 10, QLatin1Char('0'))});
                taxable = rows.first().value(QStringLiteral("t")).toLongLong();
                tax = rows.first().value(QStringLiteral("g")).toLongLong();
            });
            // Rupees times 100, rounded, brings both sides to whole paise: 154,500 for March
            // becomes 15450000. Credit notes are not in the query, which fits because the segment
            // figures are gross of them. Nil-rated lines are in both sides.
            QCOMPARE(qRound64((num(g, "b2b_taxable") + num(g, "b2c_taxable")) * 100), taxable);
            QCOMPARE(qRound64((num(g, "b2b_igst") + num(g, "b2b_cgst") + num(g, "b2b_sgst") +
                               num(g, "b2c_gst")) *
                              100),
                     tax);
        };
        // March adds up to 5,141 of GST: 240 + 205 + 4,696. April has the single sale of 555 with
        // 99.90, so it also proves that the paise survive.
        check(3);
        check(4);
        // A May invoice moved to June by a direct change of its date.
        const qint64 moved = sell(m_localB2c, QStringLiteral("2025-05-02"),
                                  {{m_productA, 100, 18}, {m_productB, 50, 0}}, false);
        // The date is changed in the table, past the server's own saving code. The report has to
        // take the invoice out of one month and put it in the other from the changed row alone.
        withDb([&](SqliteDb& db) {
            db.execute(QStringLiteral("UPDATE sales_invoices SET date = '2025-06-02' WHERE id = ?"),
                       {moved});
        });
        // May is now empty and must read 0 on both sides; June must hold the whole invoice.
        // Testing both catches a move that adds to the new month but leaves the old one as it was.
        check(5);
        check(6);
        const QJsonObject june =
            get(QStringLiteral("gst_reports"), 6, 2025).value(QStringLiteral("gstr1")).toObject();
        QCOMPARE(num(june, "rate_18"), 100.0);
        QCOMPARE(num(june, "nil"), 50.0);
        // May keeps no trace of the rate: the key has to be gone, as with a rate cancelled by a
        // credit note.
        QVERIFY(!get(QStringLiteral("gst_reports"), 5, 2025)
                     .value(QStringLiteral("gstr1"))
                     .toObject()
                     .contains(QStringLiteral("rate_18")));
    }

    void badMonthIsRefused() {
        for (const QString& query :
             {QStringLiteral("month=13&year=2025"), QStringLiteral("month=3"),
              QStringLiteral("month=x&year=2025")}) {
            // Sent without the get() helper, which would always add a month and a year as
            // integers. The three cases are a month beyond 12, a missing year and a month that is
            // no number.
            const HttpResult r = m_server.get(
                QStringLiteral("/accounting.php?action=gst_reports&") + query, m_token);
            QCOMPARE(r.status, 422);
        }
    }

    void gstr1Sections() {
        const QJsonObject reply = get(QStringLiteral("gstr1_json"), 3, 2025);
        // The seeded month breaks none of the checked rules, so a warning here means a check that
        // is too strict.
        QCOMPARE(reply.value(QStringLiteral("warnings")).toArray(), QJsonArray());
        const QJsonObject json = reply.value(QStringLiteral("json")).toObject();
        QCOMPARE(json.value(QStringLiteral("gstin")).toString(), m_businessGstin);
        // The period is month then year without a separator, so March 2025 is 032025.
        QCOMPARE(json.value(QStringLiteral("fp")).toString(), QStringLiteral("032025"));

        // Invoices are grouped by the buyer's GSTIN, one entry per buyer with its invoices under
        // inv. The test reads by position and relies on the buyer with 27 coming before the one
        // with 29.
        const QJsonArray b2b = json.value(QStringLiteral("b2b")).toArray();
        QCOMPARE(b2b.size(), 2);
        const QJsonObject local = b2b.at(0).toObject();
        QVERIFY(local.value(QStringLiteral("ctin")).toString().startsWith(QStringLiteral("27")));
        const QJsonObject inv = local.value(QStringLiteral("inv")).toArray().at(0).toObject();
        // Dates in the file are day-month-year, while the database and the requests hold
        // year-month-day.
        QCOMPARE(inv.value(QStringLiteral("idt")).toString(), QStringLiteral("03-03-2025"));
        QCOMPARE(num(inv, "val"), 1705.0);
        QCOMPARE(inv.value(QStringLiteral("pos")).toString(), QStringLiteral("27"));
        QCOMPARE(inv.value(QStringLiteral("rchrg")).toString(), QStringLiteral("N"));
        QCOMPARE(inv.value(QStringLiteral("inv_typ")).toString(), QStringLiteral("R"));
        // The items come by rising rate and not in the order of the lines: the laptop at 18 % was
        // entered first, yet the rice at 5 % is expected at index 0.
        const QJsonArray items = inv.value(QStringLiteral("itms")).toArray();
        QCOMPARE(items.size(), 2);  // one per rate
        const QJsonObject five = items.at(0).toObject().value(QStringLiteral("itm_det")).toObject();
        QCOMPARE(num(items.at(0).toObject(), "num"), 1.0);
        QCOMPARE(num(five, "rt"), 5.0);
        QCOMPARE(num(five, "txval"), 500.0);
        QCOMPARE(num(five, "camt"), 12.5);
        QCOMPARE(num(five, "samt"), 12.5);
        // Within a state the IGST key is left out of the item, not written as 0. The interstate
        // invoice below is tested for the reverse, with IGST present and no CGST key.
        QVERIFY(!five.contains(QStringLiteral("iamt")));
        const QJsonObject other =
            b2b.at(1).toObject().value(QStringLiteral("inv")).toArray().at(0).toObject();
        QCOMPARE(other.value(QStringLiteral("pos")).toString(), QStringLiteral("29"));
        const QJsonObject twelve = other.value(QStringLiteral("itms"))
                                       .toArray()
                                       .at(0)
                                       .toObject()
                                       .value(QStringLiteral("itm_det"))
                                       .toObject();
        QCOMPARE(num(twelve, "iamt"), 240.0);
        QVERIFY(!twelve.contains(QStringLiteral("camt")));

        // This section is grouped by place of supply and not by buyer, as these buyers have no
        // GSTIN to group by.
        const QJsonArray b2cl = json.value(QStringLiteral("b2cl")).toArray();
        QCOMPARE(b2cl.size(), 1);
        QCOMPARE(b2cl.at(0).toObject().value(QStringLiteral("pos")).toString(),
                 QStringLiteral("29"));
        const QJsonObject large =
            b2cl.at(0).toObject().value(QStringLiteral("inv")).toArray().at(0).toObject();
        // The value includes the tax: 150,000 + 4,500.
        QCOMPARE(num(large, "val"), 154500.0);
        QCOMPARE(num(large.value(QStringLiteral("itms"))
                         .toArray()
                         .at(0)
                         .toObject()
                         .value(QStringLiteral("itm_det"))
                         .toObject(),
                     "iamt"),
                 4500.0);

        // The 0 % line is in the nil-rated section, not in B2CS.
        const QJsonArray b2cs = json.value(QStringLiteral("b2cs")).toArray();
        // One row is left for the month: 700 at 28 %, with 98 of CGST and 98 of SGST. The deleted
        // sale of 777 at 18 % would have added a second.
        QCOMPARE(b2cs.size(), 1);
        const QJsonObject top = b2cs.at(0).toObject();
        QCOMPARE(top.value(QStringLiteral("sply_ty")).toString(), QStringLiteral("INTRA"));
        QCOMPARE(top.value(QStringLiteral("pos")).toString(), QStringLiteral("27"));
        QCOMPARE(top.value(QStringLiteral("typ")).toString(), QStringLiteral("OE"));
        QCOMPARE(num(top, "rt"), 28.0);
        QCOMPARE(num(top, "camt"), 98.0);
        QCOMPARE(num(top, "samt"), 98.0);
        const QJsonArray nil =
            json.value(QStringLiteral("nil")).toObject().value(QStringLiteral("inv")).toArray();
        // The 300 of rice at 0 %, sold within the state to a buyer without a GSTIN, which is what
        // INTRAB2C says.
        QCOMPARE(nil.size(), 1);
        QCOMPARE(nil.at(0).toObject().value(QStringLiteral("sply_ty")).toString(),
                 QStringLiteral("INTRAB2C"));
        QCOMPARE(num(nil.at(0).toObject(), "nil_amt"), 300.0);

        // Notes to registered buyers are grouped by GSTIN like the invoices, with the notes under
        // nt. The credited invoice was sold to Asha Traders, so her note is here and cdnur,
        // checked below, is empty.
        const QJsonArray cdnr = json.value(QStringLiteral("cdnr")).toArray();
        QCOMPARE(cdnr.size(), 1);
        const QJsonObject note =
            cdnr.at(0).toObject().value(QStringLiteral("nt")).toArray().at(0).toObject();
        QCOMPARE(note.value(QStringLiteral("ntty")).toString(), QStringLiteral("C"));
        QCOMPARE(note.value(QStringLiteral("nt_num")).toString(), QStringLiteral("CN-1"));
        QCOMPARE(note.value(QStringLiteral("nt_dt")).toString(), QStringLiteral("25-03-2025"));
        QCOMPARE(num(note, "val"), 1705.0);
        const QJsonArray noteItems = note.value(QStringLiteral("itms")).toArray();
        QCOMPARE(noteItems.size(), 2);  // the invoice's rates, each taken back
        // Index 1 is the 18 % part, as the note's items follow rising rate like those of the
        // invoice: 1,000 taxable with 90 of CGST.
        const QJsonObject noteItem =
            noteItems.at(1).toObject().value(QStringLiteral("itm_det")).toObject();
        QCOMPARE(num(noteItem, "txval"), 1000.0);
        QCOMPARE(num(noteItem, "rt"), 18.0);
        QCOMPARE(num(noteItem, "camt"), 90.0);
        QCOMPARE(json.value(QStringLiteral("cdnur")).toArray(), QJsonArray());

        // HSN: by code, unit and rate, net of the credit note; the B2B part
        // holds the registered buyers' lines.
        const QJsonObject hsn = json.value(QStringLiteral("hsn")).toObject();
        // Adds up both parts of the HSN summary. Each row must carry the three tax heads, zeros
        // included, because num() would put -12345 in the sum for a missing one; the invoice items
        // above, by contrast, leave out the head that does not apply.
        double taxable = 0, tax = 0;
        for (const char* part : {"hsn_b2b", "hsn_b2c"})
            for (const QJsonValue& v : hsn.value(QLatin1String(part)).toArray()) {
                const QJsonObject h = v.toObject();
                taxable += num(h, "txval");
                tax += num(h, "iamt") + num(h, "camt") + num(h, "samt");
            }
        // 154,500 gross less the 1,500 credited. The nil-rated 300 is included here, which is why
        // this is 300 more than outward_taxable in the GSTR-3B figures.
        QCOMPARE(taxable, 153000.0);
        QCOMPARE(tax, 4740.0 + 98 + 98);
        // The credited laptop and rice are gone from the B2B part: only the
        // other state's laptop at 12 % is left.
        const QJsonArray b2bHsn = hsn.value(QStringLiteral("hsn_b2b")).toArray();
        QCOMPARE(b2bHsn.size(), 1);
        // The product's unit Pcs has to come out as the unit code PCS.
        QCOMPARE(b2bHsn.at(0).toObject().value(QStringLiteral("uqc")).toString(),
                 QStringLiteral("PCS"));
        QCOMPARE(num(b2bHsn.at(0).toObject(), "rt"), 12.0);
        QCOMPARE(num(b2bHsn.at(0).toObject(), "qty"), 1.0);
    }

    // Each broken invoice, alone in a month, gives exactly one warning.
    void brokenInvoices_data() {
        // The month column gives each fault a month of 2024 to itself. The test counts the
        // warnings of the whole month, so two faults sharing one would break the count of both.
        QTest::addColumn<int>("month");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("says");
        QTest::newRow("wrong check character") << 1 << "ctin"
                                               << "customer GSTIN";
        QTest::newRow("17-character number") << 2 << "number"
                                             << "1 to 16";
        QTest::newRow("HSN 12") << 3 << "hsn"
                                << "HSN \"12\"";
        QTest::newRow("pos 99") << 4 << "pos"
                                << "the customer's state is unknown, so its IGST has no place";
        QTest::newRow("IGST within the state") << 5 << "igst"
                                               << "IGST";
        QTest::newRow("tax off by 2 paise") << 6 << "tax"
                                            << "the GST does not match taxable value × rate";
    }
    void brokenInvoices() {
        QFETCH(int, month);
        QFETCH(QString, fault);
        QFETCH(QString, says);
        // The month is padded to two digits, so 1 gives 2024-01-15, the date form the server
        // stores.
        const QString date = QStringLiteral("2024-%1-15").arg(month, 2, 10, QLatin1Char('0'));
        // A place of supply is a customer's only where IGST is charged; a
        // sale taxed IGST within the state is refused at the save, so it
        // can only have come in the books otherwise (an old import).
        const bool b2b = fault == QLatin1String("ctin");
        const bool across = fault == QLatin1String("pos");
        // The invoice is saved valid first and damaged afterwards in the table, so that the
        // warning comes from the check of the return and not from the save. The customer follows
        // the fault: a GSTIN can be wrong only on a sale to a registered buyer, and an unknown
        // place needs a sale with IGST.
        const qint64 id = sell(b2b      ? m_localB2b
                               : across ? m_otherStateB2c
                                        : m_localB2c,
                               date, {{m_productA, 1000, 18}}, across);
        QVERIFY(id > 0);
        withDb([&](SqliteDb& db) {
            // The invoice keeps its own copy of the buyer's GSTIN, and that copy is spoilt. The
            // customer's record stays valid for the later tests.
            if (fault == QLatin1String("ctin"))
                db.execute(QStringLiteral("UPDATE sales_invoices SET party_gstin = ? WHERE id = ?"),
                           {gstinOf(QStringLiteral("27"), QStringLiteral("AAACA1234B"), true), id});
            if (fault == QLatin1String("number"))
                db.execute(QStringLiteral("UPDATE sales_invoices SET invoice_number = "
                                          "'INV-0000000000001' WHERE id = ?"),
                           {id});
            if (fault == QLatin1String("hsn"))
                db.execute(QStringLiteral("UPDATE sales_invoice_items SET hsn_code = '12' "
                                          "WHERE invoice_id = ?"),
                           {id});
            // The state is likewise changed on the invoice and not on the customer, who is used
            // again by later tests.
            if (fault == QLatin1String("pos"))
                db.execute(QStringLiteral("UPDATE sales_invoices SET party_state = '99' "
                                          "WHERE id = ?"),
                           {id});
            if (fault == QLatin1String("igst")) {
                // In one UPDATE the right-hand sides read the values from before it, so igst_paise
                // gets 9000 + 9000 = 18000 although the other two are set to 0 in the same
                // statement.
                db.execute(QStringLiteral("UPDATE sales_invoice_items SET igst_paise = cgst_paise "
                                          "+ sgst_paise, cgst_paise = 0, sgst_paise = 0 "
                                          "WHERE invoice_id = ?"),
                           {id});
                // The invoice row is changed along with its lines, so that the totals still agree
                // with them. The head of the tax is then the single thing wrong, and one warning
                // is expected.
                db.execute(QStringLiteral("UPDATE sales_invoices SET is_inter_state = 1, "
                                          "igst_paise = cgst_paise + sgst_paise, cgst_paise = 0, "
                                          "sgst_paise = 0 WHERE id = ?"),
                           {id});
            }
            // 1,000 at 18 % is 180.00 and becomes 180.02. The line's GST and its SGST both rise by
            // 2 paise, so the heads still add up to the GST and the mismatch is with the rate
            // alone.
            if (fault == QLatin1String("tax"))
                db.execute(QStringLiteral("UPDATE sales_invoice_items SET gst_paise = gst_paise + "
                                          "2, sgst_paise = sgst_paise + 2 WHERE invoice_id = ?"),
                           {id});
        });
        const QJsonArray warnings = get(QStringLiteral("gstr1_json"), month, 2024)
                                        .value(QStringLiteral("warnings"))
                                        .toArray();
        // Exactly one: a fault that sets off a second check, or a sound part of the invoice that
        // draws a warning, fails here as well as a fault that goes unseen.
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.at(0).toString().contains(says), qPrintable(warnings.at(0).toString()));
        QVERIFY(warnings.at(0).toString().startsWith(QStringLiteral("Invoice ")));
    }

    // The tax head says where the supply is: CGST + SGST to a customer of
    // another state is a supply within the state (the goods are delivered
    // here) and the file places it here, with the tax it was charged; IGST
    // to a customer of the business's own state has no other state to
    // place it in and is refused. Each sale has a month of its own, whose
    // file carries the tax GSTR-3B shows, without a warning.
    void taxHeadAgainstPlaceOfSupply_data() {
        // The customer column holds a name and not an id; the test looks it up among the customers
        // made in initTestCase().
        QTest::addColumn<int>("month");
        QTest::addColumn<QString>("customer");
        QTest::addColumn<bool>("igst");
        QTest::addColumn<QString>("pos");  // empty: refused
        const auto row = [](const char* name, int month, const char* customer, bool igst,
                            const char* pos) {
            QTest::newRow(name) << month << QString::fromLatin1(customer) << igst
                                << QString::fromLatin1(pos);
        };
        // Both Karnataka buyers charged CGST + SGST are expected at 27, the business's own state,
        // while the same kind of buyer charged IGST is expected at 29. The head of the tax
        // decides, not the buyer's address.
        row("CGST + SGST to another state's buyer", 1, "otherB2c", false, "27");
        row("CGST + SGST to another state's registered buyer", 2, "otherB2b", false, "27");
        row("IGST to another state's buyer", 3, "otherB2c", true, "29");
        row("IGST to a buyer of this state", 4, "localB2c", true, "");
        row("IGST to a registered buyer of this state", 5, "localB2b", true, "");
    }
    void taxHeadAgainstPlaceOfSupply() {
        QFETCH(int, month);
        QFETCH(QString, customer);
        QFETCH(bool, igst);
        QFETCH(QString, pos);
        const QHash<QString, qint64> customers{{"otherB2c", m_otherStateB2c},
                                               {"otherB2b", m_otherStateB2b},
                                               {"localB2c", m_localB2c},
                                               {"localB2b", m_localB2b}};
        // Posted directly and not through sell(), because the refused cases need the reply's
        // status and message, and because is_inter_state_manual has to go with the tax head chosen
        // here.
        const QJsonObject body{
            {"customer_id", QString::number(customers.value(customer))},
            {"date", QStringLiteral("2023-%1-10").arg(month, 2, 10, QLatin1Char('0'))},
            {"payment_mode", "Credit"},
            {"is_inter_state", igst ? "1" : "0"},
            {"is_inter_state_manual", "1"},
            {"items", QJsonArray{QJsonObject{{"product_id", QString::number(m_productA)},
                                             {"quantity", "1"},
                                             {"price", "1000"},
                                             {"gst_rate", "18"}}}}};
        const HttpResult r = m_server.post("/sales.php?action=create_invoice", body, m_token);
        // An empty place marks a sale the server has to refuse. The message must name the state,
        // so that the user can see why IGST does not fit.
        if (pos.isEmpty()) {
            QCOMPARE(r.status, 422);
            QVERIFY2(r.json.value("message").toString().contains(QStringLiteral("Maharashtra")),
                     qPrintable(r.json.value("message").toString()));
            QCOMPARE(get(QStringLiteral("gst_reports"), month, 2023)
                         .value("gstr1")
                         .toObject()
                         .value("b2b_count")
                         .toInt(),
                     0);
            // No invoice was saved in this month, so there is no entry in the file to go on with.
            return;
        }
        QCOMPARE(r.status, 200);
        const QJsonObject reply = get(QStringLiteral("gstr1_json"), month, 2023);
        QCOMPARE(reply.value("warnings").toArray(), QJsonArray());
        const QJsonObject json = reply.value("json").toObject();
        // The one entry of the month, wherever its section is.
        QJsonObject entry, taxes;
        // The two sections differ in shape. A B2CS row holds place, rate and tax in one object, so
        // both names point to the same content. A B2B invoice holds the place itself, but its
        // taxes sit two levels lower, in the item's itm_det.
        if (const QJsonArray b2cs = json.value("b2cs").toArray(); !b2cs.isEmpty()) {
            entry = taxes = b2cs.first().toObject();
        } else {
            entry = json.value("b2b")
                        .toArray()
                        .first()
                        .toObject()
                        .value("inv")
                        .toArray()
                        .first()
                        .toObject();
            taxes = entry.value("itms").toArray().first().toObject().value("itm_det").toObject();
        }
        QCOMPARE(entry.value("pos").toString(), pos);
        const QJsonObject g3b =
            get(QStringLiteral("gst_reports"), month, 2023).value("gstr3b").toObject();
        for (const auto& [file, summary] :
             {std::pair{"iamt", "outward_igst"}, std::pair{"camt", "outward_cgst"},
              std::pair{"samt", "outward_sgst"}})
            QCOMPARE(taxes.value(QLatin1String(file)).toDouble(), num(g3b, summary));
        // Pins the amount itself, since the loop above would also pass with both sides at 0: 1,000
        // at 18 % is 180 of IGST, or 90 each of CGST and SGST.
        QCOMPARE(num(g3b, igst ? "outward_igst" : "outward_cgst"), igst ? 180.0 : 90.0);
    }

    // The documents issued (Table 13), by kind and number series: a series
    // runs from its lowest serial to its highest (SHOP/9 before SHOP/10), a
    // deleted invoice is issued and cancelled, a proforma is no document of
    // the return, a cancelled delivery challan is cancelled; a renumbered
    // invoice moves from its series to the other. A credit note or challan
    // deleted leaves its number issued and cancelled, where it stood in its
    // series (at the end of the range, or inside it), so the range, the
    // total, the cancelled and the net add up; a number withdrawn and
    // carried again by a live note counts once, as that note.
    void documentsIssued() {
        const auto at = [&](const char* day, const QString& type = QString()) {
            return sell(m_localB2c, QStringLiteral("2022-05-%1").arg(QLatin1String(day)),
                        {{m_productA, 100, 18}}, false, type);
        };
        // Three sales on following days, numbered by the server; the middle one is deleted. The
        // two around it are renumbered below, which leaves the deleted one alone in the server's
        // series.
        const qint64 first = at("03"), deleted = at("04"), last = at("05");
        QVERIFY(at("06", QStringLiteral("PROFORMA")) > 0);
        QCOMPARE(deleteInvoice(deleted), 200);
        QString deletedNumber;
        // SHOP/9 and SHOP/10 are chosen because they sort the wrong way round as text. Serials
        // compared as strings would give a range from SHOP/10 to SHOP/9.
        withDb([&](SqliteDb& db) {
            db.execute(QStringLiteral("UPDATE sales_invoices SET invoice_number = 'SHOP/9' "
                                      "WHERE id = ?"),
                       {first});
            db.execute(QStringLiteral("UPDATE sales_invoices SET invoice_number = 'SHOP/10' "
                                      "WHERE id = ?"),
                       {last});
            // The server chose this number, so the test reads it back. The row is still there
            // after the deletion, which is also how the return can report the number as cancelled.
            deletedNumber = db.scalar(QStringLiteral("SELECT invoice_number FROM sales_invoices "
                                                     "WHERE id = ?"),
                                      {deleted})
                                .toString();
            // Each text closes the quote of the number and opens that of the status, so '%1'
            // becomes 'DC-0002', 'CANCELLED' and fills two columns. The higher number goes in
            // first, so the range cannot be right merely by order of insertion.
            for (const char* challan : {"DC-0002', 'CANCELLED", "DC-0001', 'PENDING"})
                db.execute(QStringLiteral("INSERT INTO delivery_challans (business_id, "
                                          "challan_number, status, customer_id, date) "
                                          "VALUES (?, '%1', ?, '2022-05-07')")
                               .arg(QLatin1String(challan)),
                           {m_business, m_localB2c});
            // The empty list says that the figures kept beside the invoices still match the rows
            // after the direct changes above.
            QCOMPARE(test::runningFiguresDrift(db, m_business), QStringList());
        });
        QStringList notes;
        // Three notes in the server's own series. The last is deleted further down, so the range
        // must still end at a number that no live note carries.
        for (int i = 0; i < 3; ++i)
            notes << m_server
                         .post(QStringLiteral("/sales.php?action=create_credit_note"),
                               {{"customer_id", QString::number(m_localB2c)},
                                {"date", "2022-05-10"},
                                {"amount", "50"},
                                {"reason", "Goodwill"}},
                               m_token)
                         .json.value("credit_number")
                         .toString();
        const QJsonObject challan =
            m_server
                .post(QStringLiteral("/sales.php?action=create_delivery_challan"),
                      {{"customer_id", QString::number(m_localB2c)}, {"date", "2022-05-08"}},
                      m_token)
                .json.value("challan")
                .toObject();
        // The two before were written as they are: the series gives the next.
        QCOMPARE(challan.value("challan_number").toString(), QStringLiteral("DC-0003"));
        const qint64 challanId = challan.value("id").toInteger();
        qint64 lastNote = 0;
        // The replies were reduced to their numbers, so the id needed for the deletion is looked
        // up by number.
        withDb([&](SqliteDb& db) {
            lastNote = db.scalar(QStringLiteral("SELECT id FROM credit_notes WHERE business_id = ? "
                                                "AND credit_number = ?"),
                                 {m_business, notes.last()})
                           .toLongLong();
        });
        // Both deletions hit the last number of their series, the case where a range taken from
        // the live documents alone would come out one short.
        for (const QString& path :
             {QStringLiteral("/sales.php?action=delete_credit_note&id=%1").arg(lastNote),
              QStringLiteral("/sales.php?action=delete_delivery_challan&id=%1").arg(challanId)})
            QCOMPARE(m_server.request("DELETE", path, {}, m_token).status, 200);
        withDb([&](SqliteDb& db) {
            // The first note's number withdrawn once before, then carried
            // again (a voucher read from Tally under it).
            db.execute(QStringLiteral("INSERT INTO withdrawn_document_numbers (business_id, kind, "
                                      "number, date) VALUES (?, 'credit_note', ?, '2022-05-09')"),
                       {m_business, notes.first()});
        });
        const QJsonObject docs = get(QStringLiteral("gstr1_json"), 5, 2022)
                                     .value("json")
                                     .toObject()
                                     .value("doc_issue")
                                     .toObject();
        // The net is worked out here from the other two, so an expected row cannot contradict
        // itself.
        const auto doc = [](const QString& from, const QString& to, int total, int cancelled,
                            int num) {
            return QJsonObject{
                {"num", num},      {"from", from},        {"to", to},
                {"totnum", total}, {"cancel", cancelled}, {"net_issue", total - cancelled}};
        };
        // The whole object is compared, so an extra kind, series or key fails too. Invoices: the
        // deleted one is a series of 1 with 1 cancelled, and SHOP has 2 with none. Credit notes: 3
        // with the last one deleted, net 2. Challans: 3, of which DC-0002 is cancelled and DC-0003
        // deleted, net 1. The proforma is nowhere.
        const QJsonObject expected{
            {"doc_det",
             QJsonArray{
                 QJsonObject{{"doc_num", 1},
                             {"doc_typ", "Invoices for outward supply"},
                             {"docs", QJsonArray{doc(deletedNumber, deletedNumber, 1, 1, 1),
                                                 doc("SHOP/9", "SHOP/10", 2, 0, 2)}}},
                 QJsonObject{{"doc_num", 5},
                             {"doc_typ", "Credit Note"},
                             {"docs", QJsonArray{doc(notes.first(), notes.last(), 3, 1, 1)}}},
                 QJsonObject{{"doc_num", 12},
                             {"doc_typ", "Delivery Challan in cases other than by way of supply"},
                             {"docs", QJsonArray{doc("DC-0001", "DC-0003", 3, 2, 1)}}}}}};
        QCOMPARE(docs, expected);
    }

    // The numbers of a financial year are unique; the same number in
    // another financial year is no fault.
    void repeatedNumberInTheYear() {
        // The financial year runs from April to March: August and September 2024 fall in one year,
        // August 2025 in the next.
        const qint64 a =
            sell(m_localB2c, QStringLiteral("2024-08-01"), {{m_productA, 10, 18}}, false);
        const qint64 b =
            sell(m_localB2c, QStringLiteral("2024-09-01"), {{m_productA, 10, 18}}, false);
        const qint64 c =
            sell(m_localB2c, QStringLiteral("2025-08-01"), {{m_productA, 10, 18}}, false);
        // Numbers are unique per business now; a database from before may
        // hold one twice.
        withDb([&](SqliteDb& db) {
            // Without this the UPDATE below would break the unique index. The index is not put
            // back, and warningsFollowEachChange() relies on that when it gives two invoices the
            // same number.
            db.exec(QStringLiteral("DROP INDEX sales_invoices_number_unique"));
            db.execute(QStringLiteral("UPDATE sales_invoices SET invoice_number = 'DUP-1' "
                                      "WHERE id IN (?, ?, ?)"),
                       {a, b, c});
        });
        const QJsonArray warnings =
            get(QStringLiteral("gstr1_json"), 8, 2024).value(QStringLiteral("warnings")).toArray();
        // One warning and not two: the second bearer of the number is in September and not in this
        // month's file, but it still has to be found as the repeat.
        QCOMPARE(warnings.size(), 1);
        QVERIFY(warnings.at(0).toString().contains(QStringLiteral("more than once")));
        QCOMPARE(get(QStringLiteral("gstr1_json"), 8, 2025)
                     .value(QStringLiteral("warnings"))
                     .toArray()
                     .size(),
                 0);
    }

    // A month of B2CS invoices is written from what is kept as each invoice
    // is saved: its warnings in date order among the B2B ones read whole,
    // and each correction, deletion or move to B2B showing at once.
    void warningsFollowEachChange() {
        // Fetches the file again at each call, so the lists before and after a change come from
        // two separate replies.
        const auto warningsOf = [&] {
            QStringList out;
            for (const QJsonValue& w : get(QStringLiteral("gstr1_json"), 11, 2024)
                                           .value(QStringLiteral("warnings"))
                                           .toArray())
                out << w.toString();
            return out;
        };
        // Adds the taxable value over the rows, however they are split by rate, so the sum depends
        // on which invoices are in B2CS and on nothing else.
        const auto b2csTaxable = [&] {
            double taxable = 0;
            for (const QJsonValue& v : get(QStringLiteral("gstr1_json"), 11, 2024)
                                           .value(QStringLiteral("json"))
                                           .toObject()
                                           .value(QStringLiteral("b2cs"))
                                           .toArray())
                taxable += num(v.toObject(), "txval");
            return taxable;
        };
        // The five sales fall on five following days, so the order of the warnings can be told
        // from the dates. Two lines on the first let it give two warnings of its own.
        const qint64 codes = sell(m_localB2c, QStringLiteral("2024-11-02"),
                                  {{m_productA, 100, 18}, {m_productB, 200, 18}}, false);
        const qint64 repeatedB2c =
            sell(m_localB2c, QStringLiteral("2024-11-03"), {{m_productA, 300, 18}}, false);
        const qint64 tax =
            sell(m_localB2c, QStringLiteral("2024-11-04"), {{m_productA, 400, 18}}, false);
        const qint64 repeatedB2b =
            sell(m_localB2b, QStringLiteral("2024-11-05"), {{m_productA, 500, 18}}, false);
        // Too large for the kept sums of its GST: read whole, counted once.
        const qint64 large =
            sell(m_localB2c, QStringLiteral("2024-11-06"), {{m_productA, 200000000, 18}}, false);
        QVERIFY(codes > 0 && repeatedB2c > 0 && tax > 0 && repeatedB2b > 0 && large > 0);
        QString repeatedNumber;
        withDb([&](SqliteDb& db) {
            // The first line's code comes first though it sorts after the second's.
            db.execute(QStringLiteral("UPDATE sales_invoice_items SET hsn_code = CASE product_id "
                                      "WHEN ? THEN '99' ELSE ' 12' END WHERE invoice_id = ?"),
                       {m_productA, codes});
            repeatedNumber = db.scalar(QStringLiteral("SELECT invoice_number FROM sales_invoices "
                                                      "WHERE id = ?"),
                                       {repeatedB2c})
                                 .toString();
            // The B2B invoice of 5 November takes the number of the B2C one of 3 November, so a
            // repeat has to be found between an invoice read whole and one that is not.
            db.execute(QStringLiteral("UPDATE sales_invoices SET invoice_number = ? WHERE id = ?"),
                       {repeatedNumber, repeatedB2b});
            db.execute(QStringLiteral("UPDATE sales_invoice_items SET gst_paise = gst_paise + 2, "
                                      "sgst_paise = sgst_paise + 2 WHERE invoice_id = ?"),
                       {tax});
        });
        // Keeps what follows the first colon, which drops the leading part with the invoice
        // number. The server gives those numbers, so the test cannot write them down beforehand.
        const auto named = [](const QStringList& warnings) {
            QStringList out;
            for (const QString& w : warnings) out << w.section(QLatin1Char(':'), 1).trimmed();
            return out;
        };
        const QString twice = QStringLiteral(
            "the number is used more than once in the financial "
            "year");
        // In order of date: two HSN warnings for the 2nd, the repeated number for the 3rd, the tax
        // for the 4th and the repeated number again for the 5th. The large invoice of the 6th
        // gives none.
        QCOMPARE(
            named(warningsOf()),
            QStringList({QStringLiteral("HSN \"99\" must have 4, 6 or 8 digits"),
                         QStringLiteral("HSN \"12\" must have 4, 6 or 8 digits"), twice,
                         QStringLiteral("the GST does not match taxable value × rate"), twice}));
        // The 500 of the registered buyer is missing from the sum on purpose, and the faulty
        // invoices are in it: a warning does not take an invoice out of the file.
        QCOMPARE(b2csTaxable(), 100.0 + 200 + 300 + 400 + 200000000);

        // Corrected, deleted, moved to B2B: the warnings and B2CS follow.
        withDb([&](SqliteDb& db) {
            db.execute(QStringLiteral("UPDATE sales_invoice_items SET hsn_code = '8471' "
                                      "WHERE invoice_id = ?"),
                       {codes});
            // A GSTIN on the invoice is enough to make it B2B. Its 300 leaves B2CS, but its number
            // is still used twice, so both of those warnings stay.
            db.execute(QStringLiteral("UPDATE sales_invoices SET party_gstin = ? WHERE id = ?"),
                       {gstinOf(QStringLiteral("27"), QStringLiteral("AAACA1234B")), repeatedB2c});
        });
        QCOMPARE(deleteInvoice(tax), 200);
        QCOMPARE(named(warningsOf()), QStringList({twice, twice}));
        // The 300 moved to B2B and the 400 deleted are gone; the corrected 100 + 200 and the large
        // sale remain.
        QCOMPARE(b2csTaxable(), 100.0 + 200 + 200000000);
        withDb([&](SqliteDb& db) {
            QCOMPARE(test::runningFiguresDrift(db, m_business), QStringList());
        });
    }

    void summaryOfTheYear() {
        // Asked without dates, so the server chooses the period. Its from and to come back in the
        // reply and are used below to ask for the profit and loss of the same days.
        const HttpResult r =
            m_server.get(QStringLiteral("/accounting.php?action=summary"), m_token);
        QCOMPARE(r.status, 200);
        const QJsonObject data = r.json.value(QStringLiteral("data")).toObject();
        // A figure has to be there and be a JSON number; an amount sent as text fails. This also
        // keeps two missing values from passing as equal in the comparisons with num() below.
        for (const char* key : {"total_sales", "total_purchase", "total_expenses", "cash_balance",
                                "bank_balance", "receivable", "payable"})
            QVERIFY2(data.value(QLatin1String(key)).isDouble(), key);
        // The same figures as the profit and loss of the same period.
        const HttpResult pl =
            m_server.get(QStringLiteral("/accounting.php?action=profit_loss&from=%1&to=%2")
                             .arg(data.value(QStringLiteral("from")).toString(),
                                  data.value(QStringLiteral("to")).toString()),
                         m_token);
        const QJsonObject p = pl.json.value(QStringLiteral("data")).toObject();
        QCOMPARE(num(data, "total_sales"), num(p, "sales"));
        QCOMPARE(num(data, "total_purchase"), num(p, "purchase"));
        QCOMPARE(num(data, "total_expenses"), num(p, "expenses"));
        // Every invoice was sold on credit: what customers owe is their total.
        double owed = 0;
        withDb([&](SqliteDb& db) {
            // Only balances above 0 count, so a customer in credit does not lower what the others
            // owe. The sum takes no account of dates, which brings in the sales and notes of all
            // the tests before this one; paise are divided by 100 to match the reply.
            owed = db.scalar(QStringLiteral("SELECT SUM(balance_paise) FROM parties WHERE "
                                            "business_id = ? AND type = 'customer' AND "
                                            "balance_paise > 0"),
                             {m_business})
                       .toDouble() /
                   100;
        });
        QCOMPARE(num(data, "receivable"), owed);
    }
};

QTEST_GUILESS_MAIN(GstReturnsTest)
}  // namespace test_gst_returns
#include "test_gst_returns.moc"
