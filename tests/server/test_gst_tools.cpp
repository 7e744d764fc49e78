// Through real HTTP: the GST portal's GSTR-2B file matched with the bills,
// the annual GSTR-9 figures and the two TDS registers.

#include "core/database/sqlite_db.h"
#include "support/test_server.h"

#include <QJsonArray>
#include <QtTest>

using test::HttpResult;
using test::TestServer;

namespace test_gst_tools {

namespace {

// The vendor party, the stored bills and the portal files share this GSTIN, which lets their rows
// meet. Its third to twelfth characters, AAPFU0939F, are the PAN that the TDS register is expected
// to show.
const QString kVendorGstin = QStringLiteral("27AAPFU0939F1ZV");

// What one test needs to act for its own business: the token for requests over HTTP, the ids for
// rows written straight into the database and for the bodies of requests. An id stays 0 when the
// answer it is read from lacks it, as newShop does not check its steps.
struct Shop {
    QString token;
    qint64 businessId = 0;
    qint64 vendorId = 0;
    qint64 customerId = 0;
    qint64 productId = 0;
};

// A missing key, or one that holds no number, reads as 0. A comparison with 0 therefore cannot
// tell an absent figure from a zero one; where that matters the tests ask contains() instead.
double num(const QJsonObject& o, const char* key) {
    return o.value(QLatin1String(key)).toDouble();
}

// An invoice as GSTR-2B writes it, in rupees and with a single item at 18 %. "cgst" stands for
// both halves: a tax of 180 on 1000 becomes CGST 90 and SGST 90 with a value of 1180. The date is
// fixed within June 2025, and bills of other June days are still expected to match.
QJsonObject portalInvoice(const QString& number, double taxable, const char* head, double tax) {
    QJsonObject item{{"rt", 18}, {"txval", taxable}};
    if (QLatin1String(head) == QLatin1String("cgst")) {
        item.insert("cgst", tax / 2);
        item.insert("sgst", tax / 2);
    } else {
        // Under another head the tax goes in whole, so "igst" with 90 gives an item that has no
        // CGST or SGST key at all.
        item.insert(QLatin1String(head), tax);
    }
    return {{"inum", number},
            {"dt", "10-06-2025"},
            {"val", taxable + tax},
            {"items", QJsonArray{item}}};
}

}  // namespace

// One server and one database serve the whole class, so the tests do not start from empty tables.
// What keeps them apart is that each builds its own shop and sends that shop's token. The helpers
// stand before the private slots section because Qt Test runs the slots declared there as tests.
class GstToolsTest : public QObject {
    Q_OBJECT

    TestServer m_server;

    // Registers a user with a business over HTTP, then adds a product, a vendor and a customer to
    // it. The tag goes into the user's name, the mail address and the business name, so each call
    // needs a tag not used before on this server.
    Shop newShop(const QString& tag) {
        Shop shop;
        const QString business = tag + QStringLiteral(" Traders");
        shop.token = m_server.registerAndLogin(tag, tag + QStringLiteral("@example.in"),
                                               QStringLiteral("secret1"), business);
        // A second connection to the database file the server works on. It is used to look up the
        // id of the new business and to write the product directly; the newest business of that
        // name is taken.
        SqliteDb db;
        db.open(m_server.dbPath());
        shop.businessId =
            db.scalar("SELECT id FROM businesses WHERE name = ? ORDER BY id DESC LIMIT 1",
                      {business})
                .toLongLong();
        // The product is written with its stock already on it, so a test can sell cement without
        // buying any first. The price here is only the product's own; the sales and purchases in
        // the tests send a price with each line.
        db.execute(
            "INSERT INTO products (business_id, name, unit, hsn_code, sale_price_paise, "
            "stock_micro) VALUES (?, 'Cement', 'Bag', '2523', 1000, 1000000000)",
            {shop.businessId});
        // Must be read before another insert on this connection, since SQLite gives the id of the
        // latest one.
        shop.productId = db.lastInsertRowId();
        // The vendor has a GSTIN and the customer below has none. That difference is used later:
        // sales to the customer are looked for under b2c in the annual return, and the customer's
        // PAN in the TDS list is empty.
        shop.vendorId =
            m_server
                .post("/parties.php?action=add",
                      {{"type", "vendor"}, {"name", tag + " Supplies"}, {"gstin", kVendorGstin}},
                      shop.token)
                .json.value("vendor")
                .toObject()
                .value("id")
                .toInteger();
        shop.customerId = m_server
                              .post("/parties.php?action=add",
                                    {{"type", "customer"}, {"name", tag + " Buyer"}}, shop.token)
                              .json.value("customer")
                              .toObject()
                              .value("id")
                              .toInteger();
        return shop;
    }

    // A bill stored as the purchase form would leave it.
    // Two bags of cement sold within the state on credit; answers the id.
    qint64 sellCement(const Shop& shop, const QString& date, const QString& price,
                      const QString& rate) {
        // The price is per bag and before tax, and the quantity is always two. A price of 500 at
        // 18 % therefore gives a taxable value of 1000 with CGST 90 and SGST 90, the figures the
        // return tests count on.
        const QJsonObject line{{"product_id", QString::number(shop.productId)},
                               {"quantity", "2"},
                               {"qty_display", "2"},
                               {"unit_used", "Bag"},
                               {"price", price},
                               {"discount", "0"},
                               {"gst_rate", rate}};
        // With is_inter_state at 0 the tax is split into CGST and SGST instead of going to IGST.
        // Rounding, discount and TCS are all zero, so the sums can be worked out from price and
        // quantity alone.
        const QJsonObject body{{"customer_id", QString::number(shop.customerId)},
                               {"date", date},
                               {"due_date", ""},
                               {"invoice_type", "TAX_INVOICE"},
                               {"payment_mode", "Credit"},
                               {"is_inter_state", "0"},
                               {"is_inter_state_manual", "0"},
                               {"round_off", "0"},
                               {"notes", ""},
                               {"flat_discount", "0"},
                               {"tcs_section", ""},
                               {"tcs_rate", "0"},
                               {"items", QJsonArray{line}}};
        const HttpResult r = m_server.post("/sales.php?action=create_invoice", body, shop.token);
        // A refused sale does not stop the test here. The answer then has no invoice, the id
        // returned is 0, and a caller that depends on the sale has to check for that; the warning
        // shows what the server said.
        if (r.status != 200)
            qWarning() << "create_invoice refused:" << r.body;
        return r.json.value("invoice").toObject().value("id").toInteger();
    }

    // Writes the bill's header straight into the table, without item lines and without the
    // server's purchase handling. Amounts are in paise, and SGST takes the same figure as CGST:
    // 9000 for cgstPaise means 18000 of tax. The bill number is the vendor's number behind "PB-",
    // which is how the tests recognise the bill in an answer.
    void addBill(const Shop& shop, const QString& vendorInvoice, const QString& date,
                 qint64 taxablePaise, qint64 igstPaise, qint64 cgstPaise, bool deleted = false) {
        SqliteDb db;
        db.open(m_server.dbPath());
        const qint64 tax = igstPaise + 2 * cgstPaise;
        db.execute(
            "INSERT INTO purchase_bills (business_id, bill_number, vendor_invoice, "
            "vendor_id, party_name, party_gstin, date, subtotal_paise, total_tax_paise, "
            "cgst_paise, sgst_paise, igst_paise, total_paise, deleted_at) "
            "VALUES (?, ?, ?, ?, 'Acme Supplies', ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {shop.businessId, QStringLiteral("PB-") + vendorInvoice, vendorInvoice, shop.vendorId,
             kVendorGstin, date, taxablePaise, tax, cgstPaise, cgstPaise, igstPaise,
             taxablePaise + tax, deleted ? QVariant(QStringLiteral("2025-06-30")) : QVariant()});
    }

    // Wraps invoices of one supplier in the nesting of the portal's file: data, docdata, b2b, then
    // the supplier with its list. The supplier's GSTIN is written in lower case while the books
    // hold capitals, so the tests also need the comparison to ignore case. The return period is
    // June 2025, which decides the bills that are compared.
    QJsonObject portalFile(const QJsonArray& invoices) const {
        return {{"chksum", "abc"},
                {"data",
                 QJsonObject{{"gstin", "27AAACB1234C1Z5"},
                             {"rtnprd", "062025"},
                             {"docdata", QJsonObject{{"b2b", QJsonArray{QJsonObject{
                                                                 {"ctin", kVendorGstin.toLower()},
                                                                 {"trdnm", "Acme Supplies"},
                                                                 {"inv", invoices}}}}}}}}};
    }

private slots:
    // VB-101 agrees, X/9 is short by ₹10 of tax, VB-102 is in no bill and Z-1
    // is in no 2B; a deleted bill with the same number as VB-102 matches
    // nothing. The file arrives whole, as a list, and refused when it is
    // neither.
    void matchesThePortalFileWithTheBills() {
        const Shop shop = newShop(QStringLiteral("twob"));
        // Bills are in paise and portal invoices in rupees. VB-101 carries 9000 twice, or ₹180,
        // and agrees with the portal's 180; X/9 carries ₹360 against the portal's 350.
        addBill(shop, "VB-101", "2025-06-03", 100000, 0, 9000);
        addBill(shop, "X/9", "2025-06-12", 200000, 36000, 0);
        addBill(shop, "Z-1", "2025-06-20", 50000, 9000, 0);
        addBill(shop, "VB-102", "2025-06-21", 50000, 9000, 0, true);
        addBill(shop, "Z-2", "2025-07-01", 50000, 9000, 0);  // another month
        // Two of the numbers are written otherwise than in the books, vb101 for VB-101 and X-9 for
        // X/9, so matching cannot rest on equal text.
        const QJsonObject file = portalFile({portalInvoice("vb101", 1000, "cgst", 180),
                                             portalInvoice("VB-102", 500, "igst", 90),
                                             portalInvoice("X-9", 2000, "igst", 350)});

        // The same file goes in once as an object and once inside a list, and both must give the
        // same answer in every figure checked below.
        for (const QJsonValue& data : {QJsonValue(file), QJsonValue(QJsonArray{file})}) {
            const HttpResult r = m_server.post("/business_tools.php?action=gstr2b_reconcile",
                                               {{"data", data}}, shop.token);
            QCOMPARE(r.status, 200);
            QCOMPARE(r.json.value("period").toString(), QStringLiteral("06-2025"));
            const QJsonObject summary = r.json.value("summary").toObject();
            for (const char* key : {"matched", "mismatch", "missing_in_books", "missing_in_2b"})
                QCOMPARE(summary.value(QLatin1String(key)).toInt(), 1);
            // The tax of one missing invoice, ₹90. The two one-sided rows together would give 180,
            // and counting the ₹10 by which X-9 differs would give 100.
            QCOMPARE(num(summary, "itc_at_risk"), 90.0);
            const QJsonArray rows = r.json.value("data").toArray();
            QCOMPARE(rows.size(), 4);
            struct Want {
                const char* status;
                const char* invoice;
                const char* bill;  // "" when none
                double difference;
            };
            // Rows come in the file's order, followed by the bills the file does not have. The
            // difference is the portal's tax less the bill's: 350 - 360 = -10 for X-9, 90 for an
            // invoice without a bill, -90 for a bill without an invoice. The deleted bill and the
            // July bill get no row.
            const Want want[] = {{"matched", "vb101", "PB-VB-101", 0},
                                 {"missing_in_books", "VB-102", "", 90},
                                 {"mismatch", "X-9", "PB-X/9", -10},
                                 {"missing_in_2b", "Z-1", "PB-Z-1", -90}};
            for (int i = 0; i < 4; ++i) {
                const QJsonObject row = rows[i].toObject();
                QCOMPARE(row.value("status").toString(), QLatin1String(want[i].status));
                QCOMPARE(row.value("invoice_no").toString(), QLatin1String(want[i].invoice));
                QCOMPARE(row.value("bill_no").toString(), QLatin1String(want[i].bill));
                QCOMPARE(num(row, "difference"), want[i].difference);
                QCOMPARE(row.value("gstin").toString(), kVendorGstin);
            }
            QCOMPARE(num(rows[2].toObject(), "book_tax"), 360.0);
            QCOMPARE(num(rows[2].toObject(), "tax"), 350.0);
            // The side that does not exist has no tax figure at all, not a zero. num() would read
            // both the same, so the key itself is checked.
            QVERIFY(!rows[1].toObject().contains("book_tax"));
            QVERIFY(!rows[3].toObject().contains("tax"));
        }

        // Text, a number and null are neither an object nor a list and are refused, as is a body
        // without the data key.
        for (const QJsonValue& bad : {QJsonValue("text"), QJsonValue(12), QJsonValue()}) {
            const HttpResult r = m_server.post("/business_tools.php?action=gstr2b_reconcile",
                                               {{"data", bad}}, shop.token);
            QCOMPARE(r.status, 422);
        }
        QCOMPARE(
            m_server.post("/business_tools.php?action=gstr2b_reconcile", {}, shop.token).status,
            422);
        // Odd content inside an object is read as empty, never refused.
        const HttpResult odd = m_server.post(
            "/business_tools.php?action=gstr2b_reconcile",
            {{"data", QJsonObject{{"rtnprd", 7}, {"docdata", QJsonObject{{"b2b", "x"}}}}}},
            shop.token);
        // The period is a number here instead of text and is answered as empty. The shop still
        // holds its June bills, yet none is listed as missing from 2B when the file names no
        // period.
        QCOMPARE(odd.status, 200);
        QCOMPARE(odd.json.value("data").toArray().size(), 0);
        QCOMPARE(odd.json.value("period").toString(), QString());
    }

    // Credit is claimed under the heads the supplier charged: the same total
    // under other heads is "tax head differs", counted apart and never
    // matched. Each head keeps the ₹1 tolerance; a total that differs too
    // stays an amount difference, its note naming the heads as well. The
    // same heads at other amounts are an amount difference alone, its note
    // saying what differs and never that the heads do.
    void matchesByTaxHead_data() {
        // The books are given in paise and the portal in rupees, so 10000 on the left equals 100
        // on the right.
        QTest::addColumn<QList<qint64>>("book");    // IGST, CGST, SGST in paise
        QTest::addColumn<QList<double>>("portal");  // IGST, CGST, SGST in rupees
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("note");
        const QString heads =
            QStringLiteral("Tax heads differ: supplier charged %1, your bill has %2");
        QTest::newRow("same heads")
            << QList<qint64>{0, 10000, 10000} << QList<double>{0, 100, 100} << "matched"
            << "";
        // Each half is exactly ₹1 away, 101 and 99 against 100, and the total is equal. This is
        // the edge of the tolerance and still counts as matched.
        QTest::newRow("a rupee off per head")
            << QList<qint64>{0, 10000, 10000} << QList<double>{0, 101, 99} << "matched"
            << "";
        QTest::newRow("IGST against CGST + SGST")
            << QList<qint64>{0, 10000, 10000} << QList<double>{200, 0, 0} << "tax_head_differs"
            << heads.arg("IGST ₹200.00", "CGST ₹100.00 + SGST ₹100.00");
        QTest::newRow("CGST + SGST against IGST")
            << QList<qint64>{20000, 0, 0} << QList<double>{0, 100, 100} << "tax_head_differs"
            << heads.arg("CGST ₹100.00 + SGST ₹100.00", "IGST ₹200.00");
        // The total of ₹200 agrees and both sides use CGST and SGST, so this is not a difference
        // of heads. Each half is ₹50 off, and the note has to name both because the total shows
        // nothing.
        QTest::newRow("halves split unevenly")
            << QList<qint64>{0, 10000, 10000} << QList<double>{0, 150, 50} << "mismatch"
            << "CGST differs by ₹50.00; SGST differs by ₹50.00";
        QTest::newRow("same head, another amount")
            << QList<qint64>{420000, 0, 0} << QList<double>{4100, 0, 0} << "mismatch"
            << "Tax differs by ₹100.00";
        QTest::newRow("same halves, other amounts")
            << QList<qint64>{0, 10000, 10000} << QList<double>{0, 90, 90} << "mismatch"
            << "Tax differs by ₹20.00";
        // The total decides the status before the heads do: 250 against 200 is a mismatch even
        // though the heads differ too. The note then gives the amount first and the heads after a
        // semicolon.
        QTest::newRow("total and heads both differ")
            << QList<qint64>{0, 10000, 10000} << QList<double>{250, 0, 0} << "mismatch"
            << QStringLiteral("Tax differs by ₹50.00; ") +
                   heads.arg("IGST ₹250.00", "CGST ₹100.00 + SGST ₹100.00");
    }
    void matchesByTaxHead() {
        QFETCH(QList<qint64>, book);
        QFETCH(QList<double>, portal);
        QFETCH(QString, status);
        QFETCH(QString, note);
        // Qt Test calls this function once for each data row. The static count survives between
        // calls and gives every row a shop of its own; a repeated tag would register the same user
        // again.
        static int shops = 0;
        const Shop shop = newShop(QStringLiteral("head%1").arg(++shops));
        SqliteDb db;
        db.open(m_server.dbPath());
        // Binds the three heads one by one, where addBill would copy CGST into SGST. The bill's
        // total is the fixed 100000 paise of taxable value plus the three heads.
        db.execute(
            "INSERT INTO purchase_bills (business_id, bill_number, vendor_invoice, vendor_id, "
            "party_name, party_gstin, date, subtotal_paise, total_tax_paise, igst_paise, "
            "cgst_paise, sgst_paise, total_paise) "
            "VALUES (?, 'PB-1', 'H-1', ?, 'Acme Supplies', ?, '2025-06-04', 100000, ?, ?, ?, ?, ?)",
            {shop.businessId, shop.vendorId, kVendorGstin, book[0] + book[1] + book[2], book[0],
             book[1], book[2], 100000 + book[0] + book[1] + book[2]});
        const QJsonObject item{{"rt", 18},
                               {"txval", 1000},
                               {"igst", portal[0]},
                               {"cgst", portal[1]},
                               {"sgst", portal[2]}};
        const QJsonObject invoice{
            {"inum", "H-1"}, {"dt", "04-06-2025"}, {"items", QJsonArray{item}}};
        const HttpResult r = m_server.post("/business_tools.php?action=gstr2b_reconcile",
                                           {{"data", portalFile({invoice})}}, shop.token);
        QCOMPARE(r.status, 200);
        const QJsonObject row = r.json.value("data").toArray().first().toObject();
        QCOMPARE(row.value("status").toString(), status);
        QCOMPARE(row.value("note").toString(), note);
        const QJsonObject summary = r.json.value("summary").toObject();
        // The single row must be counted under its own status and under neither of the others. For
        // a bill with IGST against CGST and SGST, tax_head_differs is 1 while matched and mismatch
        // stay 0.
        for (const char* key : {"matched", "mismatch", "tax_head_differs"})
            QCOMPARE(summary.value(QLatin1String(key)).toInt(),
                     status == QLatin1String(key) ? 1 : 0);
        // The supplier has reported the bill in each of these cases, so no credit is at risk, not
        // even when the amount or the heads differ.
        QCOMPARE(num(summary, "itc_at_risk"), 0.0);
    }

    // A supplier's number is one number whatever its separators and the
    // leading zeros of its serial: INV-7 on the portal is INV-007 in the
    // books. Another serial or another prefix is another invoice.
    void matchesNumbersWrittenOtherwise_data() {
        QTest::addColumn<QString>("book");
        QTest::addColumn<QString>("portal");
        QTest::addColumn<bool>("same");
        const auto row = [](const char* name, const char* book, const char* portal, bool same) {
            QTest::newRow(name) << QString::fromUtf8(book) << QString::fromUtf8(portal) << same;
        };
        row("leading zeros", "INV-007", "INV-7", true);
        // Four differences at once: the case, the slash against a space, and the two zeros before
        // 42.
        row("zeros and separators", "inv/0042", "INV 42", true);
        // The serial is the last run of digits, so its zeros may go while the year before it stays
        // part of the number.
        row("serial after the year", "GST/2025-26/007", "GST-2025-26-7", true);
        row("separators left out", "VB/101", "vb101", true);
        row("a dot between", "INV.7", "INV-7", true);
        // A serial made only of zeros is still a serial, whatever the count of zeros.
        row("a serial of zeros", "A-000", "A-0", true);
        // Only leading zeros are ignored. The zero at the end of 70 counts, or 007 and 70 would
        // both come down to 7.
        row("another serial", "INV-007", "INV-70", false);
        row("another prefix", "INV-7", "INW-7", false);
        row("another year before the serial", "GST/2024-25/7", "GST/2025-26/7", false);
    }
    void matchesNumbersWrittenOtherwise() {
        QFETCH(QString, book);
        QFETCH(QString, portal);
        QFETCH(bool, same);
        static int shops = 0;
        const Shop shop = newShop(QStringLiteral("number%1").arg(++shops));
        // Supplier, month and amounts agree in every row, 9000 paise twice against ₹180, so the
        // number alone decides the outcome.
        addBill(shop, book, "2025-06-03", 100000, 0, 9000);
        const HttpResult r = m_server.post(
            "/business_tools.php?action=gstr2b_reconcile",
            {{"data", portalFile({portalInvoice(portal, 1000, "cgst", 180)})}}, shop.token);
        QCOMPARE(r.status, 200);
        const QJsonObject summary = r.json.value("summary").toObject();
        // When the numbers are not the same, equal amounts do not join the two. Both sides are
        // then reported on their own: the portal's invoice as missing in the books and the bill as
        // missing in 2B.
        QCOMPARE(summary.value("matched").toInt(), same ? 1 : 0);
        QCOMPARE(summary.value("missing_in_books").toInt(), same ? 0 : 1);
        QCOMPARE(summary.value("missing_in_2b").toInt(), same ? 0 : 1);
    }

    // The suppliers' notes (cdnr) are read: a credit note against the debit
    // note of the books that takes back the same (the supplier numbers its
    // note, the books their own), one without such a debit note left for the
    // books to take back; a debit note the supplier has not reported is
    // listed, its credit already taken back, so none at risk. A supplier's
    // debit note is a bill of the books and is matched as an invoice.
    void matchesSuppliersNotesWithDebitNotes() {
        const Shop shop = newShop(QStringLiteral("notes"));
        SqliteDb db;
        db.open(m_server.dbPath());
        // Stores a debit note in paise, its amount being the taxable value plus both halves. DN-1
        // has 50000 and 4500 twice, ₹590 in all, which is what the supplier's CN-88 takes back
        // with 500 and 45 twice.
        const auto debitNote = [&](const char* number, const char* date, qint64 taxable,
                                   qint64 half) {
            db.execute(
                "INSERT INTO debit_notes (business_id, debit_number, vendor_id, "
                "vendor_name, date, amount_paise, taxable_paise, cgst_paise, sgst_paise) "
                "VALUES (?, ?, ?, 'Acme Supplies', ?, ?, ?, ?, ?)",
                {shop.businessId, number, shop.vendorId, date, taxable + 2 * half, taxable, half,
                 half});
        };
        debitNote("DN-1", "2025-06-10", 50000, 4500);
        debitNote("DN-2", "2025-06-15", 20000, 1800);
        debitNote("DN-3", "2025-07-02", 50000, 4500);  // another month, as DN-1
        // The books' side of the supplier's debit note SD-005. It is stored as an ordinary bill
        // and its number lacks the zeros, so the match depends on the same number rule as for
        // invoices.
        addBill(shop, "SD-5", "2025-06-18", 30000, 0, 2700);
        // A supplier's note in rupees; the type is "C" for a credit note and "D" for a debit note.
        // The half is entered as CGST and as SGST.
        const auto note = [](const char* number, const char* type, double taxable, double half) {
            return QJsonObject{
                {"ntnum", number},
                {"typ", type},
                {"dt", "12-06-2025"},
                {"val", taxable + 2 * half},
                {"items", QJsonArray{QJsonObject{
                              {"rt", 18}, {"txval", taxable}, {"cgst", half}, {"sgst", half}}}}};
        };
        // Starts from a file whose supplier has an empty invoice list. QJsonObject hands out
        // copies of what it holds, so each level is taken out, changed and put back from the
        // inside outwards; without the inserts the notes would never reach the file.
        QJsonObject file = portalFile({});
        QJsonObject data = file.value("data").toObject();
        QJsonObject docs = data.value("docdata").toObject();
        docs.insert("cdnr",
                    QJsonArray{QJsonObject{
                        {"ctin", kVendorGstin},
                        {"trdnm", "Acme Supplies"},
                        {"nt", QJsonArray{note("CN-88", "C", 500, 45), note("CN-89", "C", 100, 9),
                                          note("SD-005", "D", 300, 27)}}}});
        data.insert("docdata", docs);
        file.insert("data", data);
        const HttpResult r = m_server.post("/business_tools.php?action=gstr2b_reconcile",
                                           {{"data", file}}, shop.token);
        QCOMPARE(r.status, 200);
        struct Want {
            const char* status;
            const char* number;
            const char* books;  // "" when none
            double difference;
        };
        // The supplier's debit note comes first although it is last in the file, because it is
        // handled with the invoices. One-sided notes show their tax as a positive difference, 9 +
        // 9 = 18 for CN-89 and 18 + 18 = 36 for DN-2, while a bill missing from 2B shows a
        // negative one. DN-3 has the amounts of DN-1 but belongs to July and gets no row.
        const Want want[] = {{"matched", "SD-005", "PB-SD-5", 0},
                             {"matched", "CN-88", "DN-1", 0},
                             {"missing_in_books", "CN-89", "", 18},
                             {"missing_in_2b", "", "DN-2", 36}};
        const QJsonArray rows = r.json.value("data").toArray();
        QCOMPARE(rows.size(), 4);
        for (int i = 0; i < 4; ++i) {
            const QJsonObject row = rows[i].toObject();
            QCOMPARE(row.value("status").toString(), QLatin1String(want[i].status));
            QCOMPARE(row.value("invoice_no").toString(), QLatin1String(want[i].number));
            QCOMPARE(row.value("bill_no").toString(), QLatin1String(want[i].books));
            QCOMPARE(num(row, "difference"), want[i].difference);
        }
        QVERIFY(rows[2].toObject().value("note").toString().contains(QStringLiteral("₹18.00")));
        const QJsonObject summary = r.json.value("summary").toObject();
        // The two matches are of different kinds, a debit note matched with a bill and a credit
        // note matched with a debit note, and they share one count.
        QCOMPARE(summary.value("matched").toInt(), 2);
        QCOMPARE(num(summary, "itc_at_risk"), 0.0);
    }

    // A bill of 10,000 with 194C at 1 % withholds 100; a payment in with TDS
    // under 194J shows its gross; figures outside the period stay out.
    void listsTdsWithheldAndReceivable() {
        const Shop shop = newShop(QStringLiteral("tds"));
        // One bag at 10000 without GST, so subtotal and total are the same and 1 % of it is 100.
        const QJsonObject line{{"product_id", QString::number(shop.productId)},
                               {"quantity", "1"},
                               {"qty_display", "1"},
                               {"unit_used", "Bag"},
                               {"price", "10000"},
                               {"gst_rate", "0"}};
        QJsonObject bill{{"vendor_id", QString::number(shop.vendorId)},
                         {"date", "2025-05-10"},
                         {"vendor_invoice", "T-1"},
                         {"payment_mode", "Credit"},
                         {"is_inter_state", "0"},
                         {"round_off", "0"},
                         {"tds_section", "194C"},
                         {"tds_rate", "1"},
                         {"items", QJsonArray{line}}};
        QCOMPARE(m_server.post("/purchase.php?action=create_invoice", bill, shop.token).status,
                 200);
        // One day before the period asked for below, which tests its lower edge. The bill is
        // otherwise the same, so only the date can keep it out.
        bill.insert("date", "2025-03-31");  // the year before
        QCOMPARE(m_server.post("/purchase.php?action=create_invoice", bill, shop.token).status,
                 200);
        // Only the section is taken away and the rate of 1 stays in the body. A bill without a
        // section must not appear, whatever rate was sent with it.
        bill.remove("tds_section");
        bill.insert("date", "2025-05-11");
        QCOMPARE(m_server.post("/purchase.php?action=create_invoice", bill, shop.token).status,
                 200);

        const HttpResult r = m_server.get(
            "/business_tools.php?action=tds_register&from=2025-04-01&to=2026-03-31", shop.token);
        QCOMPARE(r.status, 200);
        const QJsonArray rows = r.json.value("data").toArray();
        QCOMPARE(rows.size(), 1);
        const QJsonObject row = rows[0].toObject();
        QCOMPARE(num(row, "tds_amount"), 100.0);
        QCOMPARE(num(row, "subtotal"), 10000.0);
        QCOMPARE(num(row, "tds_rate"), 1.0);
        QCOMPARE(row.value("tds_section").toString(), QStringLiteral("194C"));
        QCOMPARE(row.value("vendor_invoice").toString(), QStringLiteral("T-1"));
        // The request never gave a PAN; the expected one is contained in the vendor's GSTIN.
        QCOMPARE(row.value("pan").toString(), QStringLiteral("AAPFU0939F"));
        QCOMPARE(r.json.value("by_section").toObject(), (QJsonObject{{"194C", 100}}));
        QCOMPARE(num(r.json, "total"), 100.0);

        SqliteDb db;
        db.open(m_server.dbPath());
        // TDS in paise for each date. Only the first payment belongs in the list: the second has a
        // section but no tax withheld, and the third falls one day after the period.
        const std::pair<const char*, int> payments[] = {
            {"2025-06-01", 2000}, {"2025-06-02", 0}, {"2026-04-01", 500}};
        for (const auto& [date, tds] : payments)
            db.execute(
                "INSERT INTO payments (business_id, direction, party_id, party_name, date, "
                "amount_paise, reference, tds_section, tds_rate_micro, tds_amount_paise) "
                "VALUES (?, 'receipt', ?, 'Ravi Buyer', ?, 98000, 'UTR9', '194J', "
                "2000000, ?)",
                {shop.businessId, shop.customerId, date, tds});
        const HttpResult in = m_server.get(
            "/business_tools.php?action=tds_receivable&from=2025-04-01&to=2026-03-31", shop.token);
        QCOMPARE(in.status, 200);
        const QJsonArray received = in.json.value("data").toArray();
        QCOMPARE(received.size(), 1);
        const QJsonObject got = received[0].toObject();
        // The payment stores what came in, 98000 paise, and the tax withheld, 2000 paise. The
        // gross is their sum, 980 + 20 = 1000.
        QCOMPARE(num(got, "amount"), 980.0);
        QCOMPARE(num(got, "tds_amount"), 20.0);
        QCOMPARE(num(got, "gross"), 1000.0);
        QCOMPARE(got.value("pan").toString(), QString());  // the buyer has no GSTIN
        QCOMPARE(got.value("reference").toString(), QStringLiteral("UTR9"));
        QCOMPARE(in.json.value("by_section").toObject(), (QJsonObject{{"194J", 20}}));

        // A period that ends before it starts is refused instead of being answered with an empty
        // list.
        QCOMPARE(m_server
                     .get("/business_tools.php?action=tds_register&from=2025-05-01&to=2025-04-01",
                          shop.token)
                     .status,
                 422);
    }

    // 1,201 bills with TDS over the year, many on one day, beside a deleted
    // one and one without a section: pages of at most 500 in date and entry
    // order that together hold each bill once, and the year's figures on
    // every page, the last included.
    void tdsRegisterPagesPastTheCap() {
        const Shop shop = newShop(QStringLiteral("tdspages"));
        // Two full pages of 500 and a third of 201, so the test sees a full page, a part page and
        // a page past the end.
        constexpr int kBills = 1201;
        SqliteDb db;
        db.open(m_server.dbPath());
        // All the inserts run in one transaction, which spares a commit for each row. Other
        // connections do not see the rows before the COMMIT, so it has to come before the first
        // request.
        db.exec("BEGIN");
        // The step of seven days modulo 300 visits 300 different days from 1 April 2025 to 25
        // January 2026, all within the year, about four bills to a day. Bills 0 and 300, for
        // example, both fall on 1 April, so the order within a day is tested too. The TDS is 100 +
        // n paise, a different amount for each bill.
        const auto insert = [&](int n, const QString& section, const QVariant& deletedAt) {
            db.execute(
                "INSERT INTO purchase_bills (business_id, bill_number, vendor_invoice, "
                "vendor_id, party_name, party_gstin, date, subtotal_paise, total_paise, "
                "tds_section, tds_rate_micro, tds_amount_paise, deleted_at) "
                "VALUES (?, ?, ?, ?, 'Acme Supplies', ?, ?, 100000, 100000, ?, 1000000, ?, ?)",
                {shop.businessId, QStringLiteral("PB-%1").arg(n), QStringLiteral("V-%1").arg(n),
                 shop.vendorId, kVendorGstin,
                 QDate(2025, 4, 1).addDays((n * 7) % 300).toString(Qt::ISODate), section, 100 + n,
                 deletedAt});
        };
        // Kept as whole paise and divided by 100 only when compared, so that adding 1,201 amounts
        // gathers no rounding error.
        qint64 c = 0, j = 0;  // paise per section
        for (int n = 0; n < kBills; ++n) {
            const bool is194C = n % 3 != 0;
            insert(n, is194C ? QStringLiteral("194C") : QStringLiteral("194J"), QVariant());
            (is194C ? c : j) += 100 + n;
        }
        insert(kBills, QStringLiteral("194C"), QStringLiteral("2025-06-30"));  // deleted
        // This bill has a TDS amount like the others. It is the empty section that must keep it
        // out of the rows, the count and the totals.
        insert(kBills + 1, QString(), QVariant());                             // no TDS
        db.exec("COMMIT");

        const QString year =
            QStringLiteral("/business_tools.php?action=tds_register&from=2025-04-01&to=2026-03-31");
        QStringList seen;
        QString lastKey;
        for (int page = 1; page <= 4; ++page) {
            const HttpResult r =
                m_server.get(year + QStringLiteral("&page=%1&limit=500").arg(page), shop.token);
            QCOMPARE(r.status, 200);
            const QJsonArray rows = r.json.value("data").toArray();
            // The sizes are 500, 500, 201 and 0. A page past the end is no error: it has no rows
            // but still gives the count and the year's totals.
            QCOMPARE(rows.size(), page < 3 ? 500 : page == 3 ? kBills - 1000 : 0);
            QCOMPARE(r.json.value("count").toInteger(), kBills);
            QCOMPARE(r.json.value("page").toInteger(), page);
            QCOMPARE(r.json.value("limit").toInteger(), 500);
            QCOMPARE(r.json.value("by_section").toObject(),
                     (QJsonObject{{"194C", c / 100.0}, {"194J", j / 100.0}}));
            QCOMPARE(num(r.json, "total"), (c + j) / 100.0);
            for (const QJsonValue& v : rows) {
                const QJsonObject row = v.toObject();
                // Takes n back out of the bill number by dropping "PB-". In the key below it is
                // padded to five digits so that text order equals number order; unpadded, 1000
                // would sort before 300.
                const int n = row.value("invoice_number").toString().mid(3).toInt();
                // date, then the order the bills were entered in
                const QString key = row.value("date").toString() +
                                    QStringLiteral("|%1").arg(n, 5, 10, QLatin1Char('0'));
                // Strictly greater, so a bill repeated within a page or across two pages fails as
                // surely as one out of order. lastKey is kept from page to page for that reason,
                // and together with the count of seen bills it shows that none is lost.
                QVERIFY2(key > lastKey, qPrintable(key));
                lastKey = key;
                seen << row.value("invoice_number").toString();
            }
        }
        QCOMPARE(seen.size(), kBills);

        // No paging asked, or more than the cap: the first 500.
        for (const QString& paging : {QString(), QStringLiteral("&limit=2000")}) {
            // A limit above the cap is lowered to 500 and the answer reports the lowered figure.
            // Page 0, further down, is refused instead.
            const HttpResult r = m_server.get(year + paging, shop.token);
            QCOMPARE(r.json.value("data").toArray().size(), 500);
            QCOMPARE(r.json.value("limit").toInteger(), 500);
        }
        QCOMPARE(m_server.get(year + QStringLiteral("&page=0"), shop.token).status, 422);
    }

    // The year's figures are the sums of its months as the GST reports give
    // them; the HSN rows group the lines by HSN, unit code and rate.
    void annualReturnAddsUpItsMonths() {
        const Shop shop = newShop(QStringLiteral("nine"));
        auto sell = [&](const QString& date, const QString& price, const QString& rate) {
            return sellCement(shop, date, price, rate);
        };
        sell("2025-04-15", "500", "18");
        // The id is kept because this invoice is deleted at the end of the test to see the figures
        // fall.
        const qint64 november = sell("2025-11-15", "250", "18");
        sell("2026-02-01", "100", "0");
        sell("2026-04-01", "999", "18");  // next year
        // Adds June's credit of 90 + 90. The bill has no item lines, so it counts in the credit
        // but gives no row in table 18, where only the purchase below is found.
        addBill(shop, "B-1", "2025-06-03", 100000, 0, 9000);
        // Three bags at 100 are 300, and 18 % of that is 54. The bill is sent as inter-state, so
        // the whole 54 is IGST credit, the kind that may pay any of the three heads.
        const QJsonObject line{{"product_id", QString::number(shop.productId)},
                               {"quantity", "3"},
                               {"qty_display", "3"},
                               {"unit_used", "Bag"},
                               {"price", "100"},
                               {"gst_rate", "18"}};
        const QJsonObject bill{{"vendor_id", QString::number(shop.vendorId)},
                               {"date", "2025-07-01"},
                               {"vendor_invoice", "H-1"},
                               {"payment_mode", "Credit"},
                               {"is_inter_state", "1"},
                               {"round_off", "0"},
                               {"items", QJsonArray{line}}};
        QCOMPARE(m_server.post("/purchase.php?action=create_invoice", bill, shop.token).status,
                 200);

        // The year is named by its first half: 2025 runs from 1 April 2025 to 31 March 2026, so
        // the sale of 1 April 2026 stays out.
        const HttpResult r = m_server.get("/business_tools.php?action=gstr9&fy=2025", shop.token);
        QCOMPARE(r.status, 200);
        const QJsonObject data = r.json.value("data").toObject();
        double taxable = 0, cgst = 0, itc = 0, nil = 0;
        // Twelve months counted on from April, so the last three fall in 2026. Asking each month's
        // report gives a second route to the same totals.
        for (int m = 0; m < 12; ++m) {
            const QDate month = QDate(2025, 4, 1).addMonths(m);
            const HttpResult g =
                m_server.get(QStringLiteral("/accounting.php?action=gst_reports&month=%1&year=%2")
                                 .arg(month.month())
                                 .arg(month.year()),
                             shop.token);
            const QJsonObject b = g.json.value("gstr3b").toObject();
            taxable += num(b, "outward_taxable");
            cgst += num(b, "outward_cgst");
            itc += num(b, "itc_cgst");
            nil += num(g.json.value("gstr1").toObject(), "nil");
        }
        // Table 4 holds the taxed supplies, as 3.1(a) does; the nil-rated
        // ones are in Table 5 alone.
        const QJsonObject t4 = data.value("table4").toObject();
        QCOMPARE(num(t4, "total_taxable"), taxable);
        // The fixed figure stands beside the comparison because two reports could agree and both
        // be wrong. April gives 1000 and November 500; February's 200 without tax is left to table
        // 5.
        QCOMPARE(taxable, 1500.0);
        QCOMPARE(num(t4.value("b2c").toObject(), "cgst"), cgst);
        QCOMPARE(num(data.value("table5").toObject(), "nil_rated"), nil);
        QCOMPARE(nil, 200.0);
        QCOMPARE(num(data.value("table6").toObject(), "cgst"), itc);
        // Table 9 is what the months paid. April's 90 + 90 is paid in cash:
        // no credit came before it. June's CGST and SGST credit of 90 each
        // and July's IGST credit of 54 are carried to November, whose 45 +
        // 45 the IGST credit pays first (45 of CGST, 9 of SGST), then the
        // SGST credit (36); CGST 90 and SGST 54 are carried on.
        const QJsonObject t9 = data.value("table9").toObject();
        // The payable CGST of 90 + 45 = 135 divides into the two parts checked next, 90 in cash
        // and 45 through credit.
        QCOMPARE(num(t9.value("payable").toObject(), "cgst"), cgst);
        const QJsonObject cash = t9.value("net").toObject();
        QCOMPARE(num(cash, "cgst"), 90.0);
        QCOMPARE(num(cash, "sgst"), 90.0);
        QCOMPARE(num(cash, "igst"), 0.0);
        const QJsonObject throughCredit = t9.value("paid_itc").toObject();
        QCOMPARE(num(throughCredit, "cgst"), 45.0);
        QCOMPARE(num(throughCredit, "sgst"), 45.0);
        const QJsonObject march =
            m_server.get("/accounting.php?action=gst_reports&month=3&year=2026", shop.token)
                .json.value("gstr3b")
                .toObject()
                .value("credit_ledger")
                .toObject()
                .value("carried_forward")
                .toObject();
        QCOMPARE(num(march, "cgst"), 90.0);
        QCOMPARE(num(march, "sgst"), 54.0);
        QCOMPARE(num(march, "igst"), 0.0);
        const QJsonArray hsn = data.value("table17").toArray();
        // One row for the rate of 0 and one for 18, in that order, which is why the 18 % row is
        // read at index 1. It joins the two bags of April and the two of November.
        QCOMPARE(hsn.size(), 2);
        const QJsonObject at18 = hsn[1].toObject();
        QCOMPARE(at18.value("hsn").toString(), QStringLiteral("2523"));
        QCOMPARE(at18.value("uqc").toString(), QStringLiteral("BAG"));
        QCOMPARE(num(at18, "qty"), 4.0);
        QCOMPARE(num(at18, "rate"), 18.0);
        QCOMPARE(num(at18, "taxable"), 1500.0);
        const QJsonArray inward = data.value("table18").toArray();
        QCOMPARE(inward.size(), 1);
        QCOMPARE(num(inward[0].toObject(), "qty"), 3.0);
        QCOMPARE(num(inward[0].toObject(), "igst"), 54.0);
        QCOMPARE(num(inward[0].toObject(), "cgst"), 0.0);

        // A deleted invoice leaves the year's HSN summary with its lines.
        QCOMPARE(
            m_server
                .request("DELETE",
                         QStringLiteral("/sales.php?action=delete_invoice&id=%1").arg(november), {},
                         shop.token)
                .status,
            200);
        const QJsonObject after =
            m_server.get("/business_tools.php?action=gstr9&fy=2025", shop.token)
                .json.value("data")
                .toObject();
        // The row at 18 % keeps its place because the untaxed sale still makes the first row. What
        // remains is April's sale alone: two bags, 1000 taxable and 90 of CGST.
        const QJsonObject left = after.value("table17").toArray()[1].toObject();
        QCOMPARE(num(left, "qty"), 2.0);
        QCOMPARE(num(left, "taxable"), 1000.0);
        QCOMPARE(num(left, "cgst"), 90.0);

        // An empty year, one of two digits, one that is not a number and one out of range are each
        // refused.
        for (const char* fy : {"", "25", "abcd", "3000"})
            QCOMPARE(
                m_server
                    .get(QStringLiteral("/business_tools.php?action=gstr9&fy=") + fy, shop.token)
                    .status,
                422);
    }

    // Tax that March's credit note took back beyond March's tax is carried
    // over the year's end and pays April's tax before any cash; each year's
    // Table 9 pays in cash its payable less the credit it used.
    void negativeTaxCarriesAcrossTheYearsEnd() {
        const Shop shop = newShop(QStringLiteral("yearend"));
        const qint64 february = sellCement(shop, "2026-02-10", "5000", "18");  // 900 + 900
        // The note names only the invoice and no items, and takes back the whole sale, 900 + 900.
        // March has no sales of its own, so its tax becomes negative by that full amount.
        QCOMPARE(m_server
                     .post("/sales.php?action=create_credit_note",
                           {{"invoice_id", february}, {"date", "2026-03-20"}, {"reason", "Return"}},
                           shop.token)
                     .status,
                 200);
        // Checked because sellCement answers 0 when the sale is refused, and the April figures
        // below would then fail without showing why.
        QVERIFY(sellCement(shop, "2026-04-10", "2500", "18") > 0);  // 450 + 450
        const auto ledger = [&](int month, int year) {
            return m_server
                .get(QStringLiteral("/accounting.php?action=gst_reports&month=%1&year=%2")
                         .arg(month)
                         .arg(year),
                     shop.token)
                .json.value("gstr3b")
                .toObject();
        };
        const QJsonObject march = ledger(3, 2026);
        // Negative tax does not make the net tax negative: March has nothing to pay, and 900 + 900
        // = 1800 moves on to April.
        QCOMPARE(num(march, "net_tax"), 0.0);
        QCOMPARE(num(march, "negative_carried_forward"), 1800.0);
        const QJsonObject april = ledger(4, 2026);
        const QJsonObject aprilLedger = april.value("credit_ledger").toObject();
        // April opens with the 1800. Its own tax of 450 + 450 is paid out of that under the same
        // heads, which leaves 450 under each head, or 900, to carry further and nothing to pay in
        // cash.
        QCOMPARE(num(april, "negative_brought_forward"), 1800.0);
        QCOMPARE(num(aprilLedger.value("paid_through_negative").toObject(), "cgst"), 450.0);
        QCOMPARE(num(aprilLedger.value("paid_through_negative").toObject(), "sgst"), 450.0);
        QCOMPARE(num(april, "net_tax"), 0.0);
        QCOMPARE(num(aprilLedger.value("negative_carried_forward").toObject(), "cgst"), 450.0);
        QCOMPARE(num(april, "negative_carried_forward"), 900.0);

        const auto table9 = [&](int fy) {
            return m_server
                .get(QStringLiteral("/business_tools.php?action=gstr9&fy=%1").arg(fy), shop.token)
                .json.value("data")
                .toObject()
                .value("table9")
                .toObject();
        };
        // 2025-26: February's 900 + 900 paid in cash; March's note left it
        // carried, not refunded. 2026-27: April paid by it, nothing in cash.
        for (const auto& [fy, payable] : {std::pair{2025, 900.0}, std::pair{2026, 0.0}}) {
            // For 2025 the payable is February's 900 a head; March's note does not bring it down
            // to 0. For 2026 it is 0 and not 450, as the tax brought over the year's end has
            // already come off. Through credit nothing is paid, since this shop has no purchases.
            const QJsonObject t9 = table9(fy);
            for (const char* head : {"cgst", "sgst"}) {
                QCOMPARE(num(t9.value("payable").toObject(), head), payable);
                QCOMPARE(num(t9.value("paid_itc").toObject(), head), 0.0);
                QCOMPARE(num(t9.value("net").toObject(), head), payable);
            }
        }
    }
};

// Creates a QCoreApplication before the test object, and with it the server member, so the HTTP
// traffic has an application to run under and no display is needed.
QTEST_GUILESS_MAIN(GstToolsTest)

}  // namespace test_gst_tools

#include "test_gst_tools.moc"
