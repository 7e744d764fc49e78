// Through real HTTP: the e-invoice candidates of a period, the IRP and e-way
// bill files with the problems the portals would refuse, and the numbers the
// portals issued saved onto the invoice named by `id` alone.

#include "core/database/sqlite_db.h"
#include "support/test_server.h"

#include <QJsonArray>
#include <QtTest>

using test::HttpResult;
using test::TestServer;

namespace test_einvoice {

namespace {

// The first two characters of a GSTIN are the state code, 27 for Maharashtra here, and the last is
// a check character. Seller and buyer share the state, so a sale between them is taxed CGST +
// SGST.
const QString kSellerGstin = QStringLiteral("27AAPFU0939F1ZV");
const QString kBuyerGstin = QStringLiteral("27AABCS1429B1ZU");
// 64 characters, all of them hexadecimal digits, which is the form the IRN checks below accept.
const QString kIrn = QString(64, QLatin1Char('a'));

// A missing member, or a number sent as text, reads as 0. A comparison with a non-zero amount
// therefore also proves that the reply carries a JSON number.
double num(const QJsonObject& o, const char* key) {
    return o.value(QLatin1String(key)).toDouble();
}

// One item row for create_invoice. Ids, quantities and prices go as text. With quantity 2, price
// 100 and 18 % GST the line comes to 200 + 36 = 236, the total the tests look for.
QJsonObject line(qint64 product, const QString& qty, const QString& price) {
    return {{"product_id", QString::number(product)},
            {"quantity", qty},
            {"qty_display", qty},
            {"unit_used", "Pcs"},
            {"price", price},
            {"discount", "0"},
            {"gst_rate", "18"}};
}

// The fixture that initTestCase fills once. The ids stay 0 until then, so nothing here may be used
// before it has run.
struct Shop {
    QString token;
    qint64 businessId = 0;
    qint64 b2b = 0;  // a registered customer in the seller's state
    qint64 b2c = 0;  // a walk-in customer
    qint64 product = 0;
};

}  // namespace

// All tests share one server and one shop. QtTest runs initTestCase first and then the slots in
// the order they are declared. Each test makes its own invoices, but the customer and business
// rows are common, so a test that alters one of the shop's own rows has to put it back. April 2026
// belongs to offersThePeriodsTaxInvoices: an invoice dated in that month by another test would
// change its count.
class EInvoiceTest : public QObject {
    Q_OBJECT

    TestServer m_server;
    Shop m_shop;

    // Writes straight to the server's database file, past the checks of the HTTP actions. That is
    // how the tests put rows into states they do not ask the API for, such as a changed invoice
    // number or a total one paisa off.
    void exec(const QString& sql, const QVariantList& params) {
        SqliteDb db;
        db.open(m_server.dbPath());
        db.execute(sql, params);
    }

    // Adds the customer over HTTP, then writes the address by SQL. Everyone, the walk-in included,
    // starts in Pune with a Maharashtra PIN; a test that needs another state overwrites the row
    // afterwards. m_shop.token must be set before the call.
    qint64 customer(const QString& name, const QString& gstin) {
        const HttpResult r =
            m_server.post("/parties.php?action=add",
                          {{"type", "customer"}, {"name", name}, {"gstin", gstin}}, m_shop.token);
        const qint64 id = r.json.value("customer").toObject().value("id").toInteger();
        exec(
            "UPDATE parties SET address = '12 MG Road', city = 'Pune', state = 'Maharashtra', "
            "pincode = '411001' WHERE id = ?",
            {id});
        return id;
    }

    // Creates one invoice for 2 × 100 at 18 %, total 236, and returns its id. `igst` false charges
    // CGST + SGST, true charges IGST; the customer's state plays no part in what is sent.
    qint64 invoice(qint64 customerId, const QString& date, const QString& type = "TAX_INVOICE",
                   bool igst = false) {
        const QJsonObject body{{"customer_id", QString::number(customerId)},
                               {"date", date},
                               {"invoice_type", type},
                               {"payment_mode", "Credit"},
                               {"is_inter_state", igst ? "1" : "0"},
                               {"round_off", "0"},
                               {"items", QJsonArray{line(m_shop.product, "2", "100")}}};
        const HttpResult r = m_server.post("/sales.php?action=create_invoice", body, m_shop.token);
        // QVERIFY2 expands to a bare `return;`, which does not compile in a function that returns
        // a value. The lambda gives it a void function to leave. A failure is recorded with the
        // server's message, but invoice() itself carries on to its own return.
        [&] {
            QVERIFY2(r.status == 200, qPrintable(r.json.value("message").toString()));
        }();
        return r.json.value("invoice").toObject().value("id").toInteger();
    }

    // A default argument cannot name the member m_shop, so an empty token stands for the shop's
    // own. Tests of other users pass theirs.
    HttpResult save(const char* action, const QJsonObject& body, const QString& token = {}) {
        return m_server.post(QStringLiteral("/business_tools.php?action=") + QLatin1String(action),
                             body, token.isEmpty() ? m_shop.token : token);
    }

    // Reads the invoice back through the API, so the tests see what was really stored and not just
    // the reply to the save. A reply without an invoice gives an empty object.
    QJsonObject detail(qint64 id) {
        return m_server
            .get(QStringLiteral("/sales.php?action=invoice_detail&id=%1").arg(id), m_shop.token)
            .json.value("invoice")
            .toObject();
    }

private slots:
    // The order matters: registering creates the business row that is looked up next, the product
    // needs that business id, and customer() needs the token.
    void initTestCase() {
        m_shop.token =
            m_server.registerAndLogin("Esha", "esha@example.in", "secret1", "Esha Steels");
        SqliteDb db;
        db.open(m_server.dbPath());
        m_shop.businessId =
            db.scalar("SELECT id FROM businesses WHERE name = 'Esha Steels'").toLongLong();
        // The state, the PIN and the leading 27 of the GSTIN have to agree, since a business PIN
        // in another state is refused for e-way bills, as goodsLeavingTheStateNeedIgst shows.
        db.execute(
            "UPDATE businesses SET gstin = ?, state = 'Maharashtra', city = 'Mumbai', "
            "address = '4 Dock Road', pincode = '400001' WHERE id = ?",
            {kSellerGstin, m_shop.businessId});
        // The price is kept in paise, so 10000 is 100 rupees.
        db.execute(
            "INSERT INTO products (business_id, name, unit, hsn_code, sale_price_paise, "
            "stock_micro) VALUES (?, 'TMT Bar', 'Pcs', '7214', 10000, 1000000000)",
            {m_shop.businessId});
        // SQLite keeps the last row id for each connection, so it must be read from the same `db`
        // that did the insert. Going through exec(), which opens its own connection, would lose
        // it.
        m_shop.product = db.lastInsertRowId();
        m_shop.b2b = customer("Sharma Builders", kBuyerGstin);
        // The empty GSTIN is what makes this customer unregistered.
        m_shop.b2c = customer("Walk-in", QString());
    }

    // 2 × 100 at 18 % within the state; a B2C invoice and a lower-case
    // number each give one problem naming the invoice and no document.
    void buildsTheIrpDocuments() {
        const qint64 good = invoice(m_shop.b2b, "2026-03-02");
        const qint64 b2c = invoice(m_shop.b2c, "2026-03-03");
        const qint64 lower = invoice(m_shop.b2b, "2026-03-04");
        // create_invoice is not given a number, so the lower-case one is written into the row
        // directly.
        exec("UPDATE sales_invoices SET invoice_number = 'inv/7' WHERE id = ?", {lower});
        const HttpResult r =
            m_server.get(QStringLiteral("/business_tools.php?action=einvoice_json&ids=%1,%2,%3")
                             .arg(good)
                             .arg(b2c)
                             .arg(lower),
                         m_shop.token);
        QCOMPARE(r.status, 200);
        // Only the good invoice yields a document. The two with problems are left out without
        // failing the request, which still answers 200.
        const QJsonArray docs = r.json.value("data").toArray();
        QCOMPARE(docs.size(), 1);
        const QJsonObject doc = docs.first().toObject();
        QCOMPARE(doc.value("Version").toString(), QStringLiteral("1.1"));
        QCOMPARE(doc.value("TranDtls").toObject().value("SupTyp").toString(),
                 QStringLiteral("B2B"));
        // The stored 2026-03-02 turns into day/month/year. Swapped day and month would read
        // 03/02/2026 and fail here.
        QCOMPARE(doc.value("DocDtls").toObject().value("Dt").toString(),
                 QStringLiteral("02/03/2026"));
        const QJsonObject seller = doc.value("SellerDtls").toObject();
        QCOMPARE(seller.value("Gstin").toString(), kSellerGstin);
        QCOMPARE(seller.value("Pin").toInt(), 400001);
        QCOMPARE(seller.value("Stcd").toString(), QStringLiteral("27"));
        const QJsonObject buyer = doc.value("BuyerDtls").toObject();
        QCOMPARE(buyer.value("Gstin").toString(), kBuyerGstin);
        QCOMPARE(buyer.value("Loc").toString(), QStringLiteral("Pune"));
        QCOMPARE(buyer.value("Pos").toString(), QStringLiteral("27"));
        // 2 × 100 gives 200 taxable; 18 % of it is 36, split into 18 CGST and 18 SGST, so the line
        // comes to 200 + 18 + 18 = 236.
        const QJsonObject item = doc.value("ItemList").toArray().first().toObject();
        QCOMPARE(item.value("SlNo").toString(), QStringLiteral("1"));
        QCOMPARE(item.value("IsServc").toString(), QStringLiteral("N"));
        QCOMPARE(item.value("HsnCd").toString(), QStringLiteral("7214"));
        QCOMPARE(num(item, "Qty"), 2.0);
        QCOMPARE(num(item, "UnitPrice"), 100.0);
        QCOMPARE(num(item, "AssAmt"), 200.0);
        QCOMPARE(num(item, "CgstAmt"), 18.0);
        QCOMPARE(num(item, "TotItemVal"), 236.0);
        // With a single line and no round-off the invoice totals equal the line's amounts. IGST is
        // 0 because the supply stays within the state.
        const QJsonObject values = doc.value("ValDtls").toObject();
        QCOMPARE(num(values, "AssVal"), 200.0);
        QCOMPARE(num(values, "CgstVal"), 18.0);
        QCOMPARE(num(values, "SgstVal"), 18.0);
        QCOMPARE(num(values, "IgstVal"), 0.0);
        QCOMPARE(num(values, "TotInvVal"), 236.0);

        // The problems come in the order the ids were asked for: first the walk-in invoice without
        // a GSTIN, then the one numbered inv/7.
        const QJsonArray errors = r.json.value("errors").toArray();
        QCOMPARE(errors.size(), 2);
        QVERIFY(errors[0].toString().contains(QStringLiteral("GSTIN")));
        QVERIFY(errors[1].toString().startsWith(QStringLiteral("Invoice inv/7:")));
    }

    // Each rule the portal applies names the invoice it refuses.
    void listsWhatThePortalWouldRefuse() {
        struct Case {
            const char* what;
            const char* sql;  // applied to the invoice, or its lines, or its customer
            const char* problem;
        };
        // Each statement breaks one thing and takes the invoice id as its single parameter, so the
        // customer is reached through a subquery. The bad GSTIN differs from the good one only in
        // its last character, U changed to X. "Total off" turns 23600 paise into 23601. "Big
        // round-off" raises the total by the same 10000 paise as the round-off, so the sums still
        // agree and only the size of the round-off is left to refuse.
        const Case cases[] = {
            {"short HSN", "UPDATE sales_invoice_items SET hsn_code = '72' WHERE invoice_id = ?",
             "HSN"},
            {"bad GSTIN", "UPDATE sales_invoices SET party_gstin = '27AABCS1429B1ZX' WHERE id = ?",
             "customer GSTIN"},
            {"no PIN",
             "UPDATE parties SET pincode = '' WHERE id = (SELECT customer_id FROM sales_invoices "
             "WHERE id = ?)",
             "PIN"},
            {"total off", "UPDATE sales_invoices SET total_paise = total_paise + 1 WHERE id = ?",
             "do not add up"},
            {"big round-off",
             "UPDATE sales_invoices SET round_off_paise = 10000, total_paise = total_paise + "
             "10000 WHERE id = ?",
             "round-off"},
        };
        for (const Case& c : cases) {
            // A fresh invoice for each case, so damage done to the invoice or its lines does not
            // reach the next one.
            const qint64 id = invoice(m_shop.b2b, "2026-03-05");
            exec(QString::fromLatin1(c.sql), {id});
            const HttpResult r = m_server.get(
                QStringLiteral("/business_tools.php?action=einvoice_json&ids=%1").arg(id),
                m_shop.token);
            QCOMPARE(r.status, 200);
            QVERIFY2(r.json.value("data").toArray().isEmpty(), c.what);
            const QJsonArray errors = r.json.value("errors").toArray();
            // Exactly one problem: the rule under test must fire and no other may fire with it.
            QVERIFY2(errors.size() == 1, c.what);
            QVERIFY2(errors[0].toString().contains(QLatin1String(c.problem)),
                     qPrintable(errors[0].toString()));
            // The "no PIN" case empties the PIN of the customer all cases share. Without this the
            // cases after it would be refused for the PIN too.
            exec("UPDATE parties SET pincode = '411001' WHERE id = ?", {m_shop.b2b});
        }
        // One bad entry refuses the whole list, even beside a good one as in "3,x". The text is
        // percent-encoded so that blanks and semicolons reach the server as part of the value.
        for (const char* ids : {"", "3;7", "3,x", "-1", "3,,7", "3 7"}) {
            const HttpResult r = m_server.get(
                QStringLiteral("/business_tools.php?action=einvoice_json&ids=") +
                    QString::fromLatin1(QUrl::toPercentEncoding(QString::fromLatin1(ids))),
                m_shop.token);
            QVERIFY2(r.status == 422, ids);
        }
    }

    // Road transport with the typed details; a walk-in buyer is "URP"; the
    // distance and vehicle/transporter rules are problems.
    void buildsTheEwayBillFile() {
        const qint64 b2c = invoice(m_shop.b2c, "2026-03-06");
        // The vehicle number is typed in small letters and expected in capitals in the file. The
        // transporter may stay empty because a vehicle is given.
        const QJsonObject transport{{"distance", 120},
                                    {"vehicle_no", "mh12ab1234"},
                                    {"transporter_name", ""},
                                    {"transporter_id", ""}};
        HttpResult r = save("ewaybill_json", {{"ids", QJsonArray{b2c}}, {"transport", transport}});
        QCOMPARE(r.status, 200);
        QVERIFY(r.json.value("errors").toArray().isEmpty());
        const QJsonObject bill =
            r.json.value("data").toObject().value("billLists").toArray().first().toObject();
        QCOMPARE(bill.value("supplyType").toString(), QStringLiteral("O"));
        QCOMPARE(bill.value("docType").toString(), QStringLiteral("INV"));
        QCOMPARE(bill.value("docDate").toString(), QStringLiteral("06/03/2026"));
        QCOMPARE(bill.value("fromGstin").toString(), kSellerGstin);
        QCOMPARE(bill.value("toGstin").toString(), QStringLiteral("URP"));
        QCOMPARE(bill.value("fromStateCode").toInt(), 27);
        QCOMPARE(bill.value("toStateCode").toInt(), 27);
        QCOMPARE(bill.value("transDistance").toInt(), 120);
        QCOMPARE(bill.value("vehicleNo").toString(), QStringLiteral("MH12AB1234"));
        QCOMPARE(num(bill, "totInvValue"), 236.0);
        const QJsonObject item = bill.value("itemList").toArray().first().toObject();
        // The e-way bill carries the HSN as a number, where the IRP document has it as text.
        // toInt() gives 0 for text, so 7214 proves the type as well.
        QCOMPARE(item.value("hsnCode").toInt(), 7214);
        QCOMPARE(num(item, "taxableAmount"), 200.0);
        // Half of the 18 % GST rate, the other half being SGST.
        QCOMPARE(num(item, "cgstRate"), 9.0);

        // Distance 0 breaks one rule, and having neither vehicle nor transporter breaks the other,
        // hence two problems. The request itself is well formed and still answers 200.
        r = save("ewaybill_json",
                 {{"ids", QJsonArray{b2c}},
                  {"transport", QJsonObject{{"distance", 0}, {"vehicle_no", ""}}}});
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value("errors").toArray().size(), 2);
        // Each array entry must be a single id. A comma list inside one entry makes the request
        // itself invalid, so it gets 422 and not a list of problems.
        QCOMPARE(
            save("ewaybill_json", {{"ids", QJsonArray{"3,7"}}, {"transport", transport}}).status,
            422);
    }

    // Goods that leave the state are an inter-state supply: taxed CGST +
    // SGST and going to a PIN in another state, they are refused in words
    // naming both states. The state codes beside a PIN are that PIN's state;
    // the bill-to state is the place of supply.
    void goodsLeavingTheStateNeedIgst() {
        // 29 is Karnataka's state code. customer() first gives the buyer the Pune address, so the
        // UPDATE has to follow it.
        const qint64 buyer = customer("Bengaluru Steels", "29AABCT1332L1ZA");
        exec(
            "UPDATE parties SET city = 'Bengaluru', state = 'Karnataka', pincode = '560001' "
            "WHERE id = ?",
            {buyer});
        const QJsonObject transport{{"distance", 350}, {"vehicle_no", "MH12AB1234"}};
        // The bill is built from the party and business rows as they stand at the call. That is
        // why the same invoice `within` can be sent three times below with three different
        // results.
        const auto ewayBill = [&](qint64 id) {
            return save("ewaybill_json", {{"ids", QJsonArray{id}}, {"transport", transport}});
        };
        const qint64 within = invoice(buyer, "2026-03-09");
        const HttpResult refused = ewayBill(within);
        QCOMPARE(refused.status, 200);
        // The server assigns the number, so it is read back to build the expected message.
        const QString number = detail(within).value("invoice_number").toString();
        // Comparing the whole array fixes the wording and also proves that no second problem is
        // reported.
        QCOMPARE(
            refused.json.value("errors").toArray(),
            QJsonArray{QStringLiteral(
                           "Invoice %1: the goods are taxed CGST + SGST as a supply within "
                           "Maharashtra, but they go to PIN 560001 in Karnataka; goods moved to "
                           "another state are an inter-state supply. Charge IGST, or correct the "
                           "customer's PIN code")
                           .arg(number)});
        // isNull() is false for a missing member, so the reply must hold an explicit null when no
        // bill could be built.
        QVERIFY(refused.json.value("data").isNull());

        // Same buyer and same PIN as the refused invoice; only the tax differs, now IGST.
        const qint64 across = invoice(buyer, "2026-03-09", "TAX_INVOICE", true);
        HttpResult r = ewayBill(across);
        QVERIFY(r.json.value("errors").toArray().isEmpty());
        QJsonObject bill =
            r.json.value("data").toObject().value("billLists").toArray().first().toObject();
        QCOMPARE(bill.value("fromPincode").toInt(), 400001);
        QCOMPARE(bill.value("fromStateCode").toInt(), 27);
        QCOMPARE(bill.value("actualFromStateCode").toInt(), 27);
        QCOMPARE(bill.value("toPincode").toInt(), 560001);
        QCOMPARE(bill.value("toStateCode").toInt(), 29);
        QCOMPARE(bill.value("actualToStateCode").toInt(), 29);
        QCOMPARE(bill.value("transType").toInt(), 1);

        // Delivered here to the same registered buyer, CGST + SGST stands,
        // and the codes are this state's, as the PIN's.
        exec("UPDATE parties SET pincode = '411001' WHERE id = ?", {buyer});
        r = ewayBill(within);
        QVERIFY(r.json.value("errors").toArray().isEmpty());
        bill = r.json.value("data").toObject().value("billLists").toArray().first().toObject();
        // The buyer's GSTIN still begins with 29, but both codes are 27: they follow the delivery
        // PIN 411001, not the registration.
        QCOMPARE(bill.value("toStateCode").toInt(), 27);
        QCOMPARE(bill.value("actualToStateCode").toInt(), 27);

        // A business whose own PIN lies in another state is told so.
        exec("UPDATE businesses SET pincode = '560002' WHERE id = ?", {m_shop.businessId});
        r = ewayBill(within);
        // The PIN is put back before the comparison, because a failing QCOMPARE leaves the
        // function at once and the tests that follow would then run with a Karnataka PIN.
        exec("UPDATE businesses SET pincode = '400001' WHERE id = ?", {m_shop.businessId});
        QCOMPARE(r.json.value("errors").toArray(),
                 QJsonArray{QStringLiteral("Invoice %1: the business's PIN code 560002 is in "
                                           "Karnataka, not in Maharashtra, the state of its "
                                           "GSTIN; correct the PIN code in the business profile")
                                .arg(number)});
    }

    // Pasted members are stored; `id` alone decides the invoice, and a save
    // that would store nothing is refused.
    void savesWhatThePortalIssued() {
        const qint64 id = invoice(m_shop.b2b, "2026-03-07");
        // The members are spelled as the portal sends them. AckNo goes as a JSON number: its 15
        // digits lie below 2^53, so a double holds it exactly, and it must come back as plain
        // digits without an exponent.
        HttpResult r = save("save_einvoice", {{"Irn", kIrn},
                                              {"AckNo", 112010036563310.0},
                                              {"AckDt", "2026-03-07 10:15:00"},
                                              {"SignedQRCode", "eyJhbGciOi.qr"},
                                              {"id", id}});
        QCOMPARE(r.status, 200);
        QJsonObject inv = detail(id);
        QCOMPARE(inv.value("irn").toString(), kIrn);
        QCOMPARE(inv.value("ack_no").toString(), QStringLiteral("112010036563310"));
        QCOMPARE(inv.value("ack_date").toString(), QStringLiteral("2026-03-07 10:15:00"));
        QCOMPARE(inv.value("signed_qr").toString(), QStringLiteral("eyJhbGciOi.qr"));

        QCOMPARE(save("save_einvoice", {{"id", id}}).status, 422);
        // 42 hexadecimal characters fail on length alone, and the message has to name the required
        // 64. The key is the lower-case spelling, which is accepted beside the portal's.
        r = save("save_einvoice", {{"id", id}, {"irn", QString(42, QLatin1Char('b'))}});
        QCOMPARE(r.status, 422);
        QVERIFY(r.json.value("message").toString().contains(QStringLiteral("64")));
        QCOMPARE(save("save_einvoice", {{"irn", kIrn}}).status, 422);
        QCOMPARE(save("save_einvoice", {{"id", 999999}, {"irn", kIrn}}).status, 404);

        // Another business's invoice is out of reach.
        const QString other =
            m_server.registerAndLogin("Omar", "omar@example.in", "secret1", "Omar Metals");
        // The answer is the same 404 as for an id that does not exist. The IRN is filled with c so
        // that an overwrite would show against the stored a's on the next line.
        QCOMPARE(save("save_einvoice", {{"id", id}, {"irn", QString(64, 'c')}}, other).status, 404);
        QCOMPARE(detail(id).value("irn").toString(), kIrn);

        // An e-way bill number is exactly 12 digits. These are empty, 11 digits, 12 characters
        // ending in letters, and 13 digits.
        for (const char* bad : {"", "12345678901", "1234567890ab", "1234567890123"})
            QVERIFY2(save("save_ewaybill", {{"id", id}, {"ewb_no", bad}}).status == 422, bad);
        // Blanks around the number are dropped before it is stored, while the date is kept as
        // typed.
        r = save("save_ewaybill",
                 {{"id", id}, {"ewb_no", " 341009876512 "}, {"valid_upto", "09/03/2026"}});
        QCOMPARE(r.status, 200);
        inv = detail(id);
        QCOMPARE(inv.value("ewb_no").toString(), QStringLiteral("341009876512"));
        QCOMPARE(inv.value("valid_upto").toString(), QStringLiteral("09/03/2026"));
    }

    // What the portal issued prints on the invoice and goes into files: each
    // value is taken only in the portal's form, and a refusal stores nothing.
    void checksTheIssuedValues_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("key");
        // Held as QJsonValue so that numbers, text and lists reach the request body with their
        // JSON type, which several rows depend on.
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<int>("status");
        const auto row = [](const char* name, const char* action, const char* key,
                            const QJsonValue& value, int status) {
            QTest::newRow(name) << QString::fromLatin1(action) << QString::fromLatin1(key) << value
                                << status;
        };
        row("ack no as the portal's number", "save_einvoice", "AckNo", 112010036563310.0, 200);
        row("ack no typed with blanks", "save_einvoice", "ack_no", " 112010036563310 ", 200);
        // The limit lies between this row and the one of 21 digits below.
        row("ack no of 20 digits", "save_einvoice", "ack_no", QString(20, '9'), 200);
        row("ack no left empty", "save_einvoice", "ack_no", "", 200);
        row("ack no of 21 digits", "save_einvoice", "ack_no", QString(21, '9'), 422);
        row("negative ack no", "save_einvoice", "AckNo", -1, 422);
        row("ack no with a fraction", "save_einvoice", "AckNo", 12.5, 422);
        // Above 2^53, about 9.007e15, a double no longer holds every whole number, so such a value
        // may already have lost digits and is refused.
        row("ack no past exact numbers", "save_einvoice", "AckNo", 1e17, 422);
        row("ack no in exponent form", "save_einvoice", "ack_no", "1e15", 422);
        row("ack no NaN", "save_einvoice", "ack_no", "NaN", 422);
        // The literal is split because a hex escape takes in every hexadecimal digit that follows;
        // unsplit, \x07100 would be read as one character.
        row("ack no with a control character", "save_einvoice", "ack_no",
            "1120\x07"
            "100",
            422);
        row("ack no as a list", "save_einvoice", "AckNo", QJsonArray{1}, 422);
        row("ack date in the portal's form", "save_einvoice", "AckDt", "2026-03-07 10:15:00", 200);
        row("ack date of a day that is not", "save_einvoice", "AckDt", "2026-02-30 10:15:00", 422);
        row("ack date without a time", "save_einvoice", "AckDt", "2026-03-07", 422);
        row("ack date as any text", "save_einvoice", "ack_date", "yesterday", 422);
        row("ack date as a number", "save_einvoice", "AckDt", 20260307, 422);
        // Midnight at the start of the invoice's day is the earliest time accepted. One second
        // earlier, in the next row, is refused.
        row("ack date the invoice's day", "save_einvoice", "AckDt", "2026-03-05 00:00:00", 200);
        row("ack date the day before the invoice", "save_einvoice", "AckDt", "2026-03-04 23:59:59",
            422);
        row("ack date a month before the invoice", "save_einvoice", "AckDt", "2026-02-05 10:15:00",
            422);
        // The IRN is the portal's hash: 64 hexadecimal digits.
        row("IRN of 64 hex digits in capitals", "save_einvoice", "Irn", QString(64, 'A'), 200);
        row("IRN of 64 letters Z", "save_einvoice", "Irn", QString(64, 'Z'), 422);
        // With the control character the length is 64, so only the check of the characters can
        // refuse it.
        row("IRN of 63 digits and a control character", "save_einvoice", "Irn",
            QString(63, 'b') + QChar(0x07), 422);
        row("IRN of 63 digits", "save_einvoice", "Irn", QString(63, 'b'), 422);
        row("IRN of 65 digits", "save_einvoice", "Irn", QString(65, 'b'), 422);
        // Letters, digits, dots, '-' and '_' are accepted. The rows after it show that white space
        // and characters beyond ASCII are not.
        row("signed QR as the portal's token", "save_einvoice", "SignedQRCode",
            "eyJhbGciOiJSUzI1NiJ9.eyJkYXRhIjoi.c2ln-_", 200);
        row("signed QR with a line break", "save_einvoice", "SignedQRCode", "eyJh\nbGci", 422);
        row("signed QR with a blank", "save_einvoice", "SignedQRCode", "eyJh bGci", 422);
        row("signed QR beyond ASCII", "save_einvoice", "SignedQRCode", "eyJh₹", 422);
        // Three forms are taken: the bare day/month/year, the same with a 12-hour time, and
        // year-month-day with a 24-hour time.
        row("valid up to typed from the bill", "save_ewaybill", "valid_upto", "09/03/2026", 200);
        row("valid up to as the portal prints it", "save_ewaybill", "valid_upto",
            "09/03/2026 11:59:00 PM", 200);
        row("valid up to as the IRP sends it", "save_ewaybill", "valid_upto", "2026-03-09 23:59:00",
            200);
        row("valid up to left empty", "save_ewaybill", "valid_upto", "", 200);
        // The invoice's own day is still allowed; the day before, in the next row, is not.
        row("valid up to the invoice's day", "save_ewaybill", "valid_upto", "05/03/2026", 200);
        row("valid up to before the invoice", "save_ewaybill", "valid_upto", "04/03/2026", 422);
        row("valid up to in 2020", "save_ewaybill", "valid_upto", "30/11/2020 11:59:00 PM", 422);
        row("valid up to Infinity", "save_ewaybill", "valid_upto", "Infinity", 422);
        row("valid up to of a day that is not", "save_ewaybill", "valid_upto", "31/04/2026", 422);
        // Read as day/month/year this has month 29, so it is refused and not turned round.
        row("valid up to month first", "save_ewaybill", "valid_upto", "03/29/2026", 422);
        row("valid up to as a number", "save_ewaybill", "valid_upto", 9032026, 422);
    }
    // QtTest runs this once for each row of checksTheIssuedValues_data. A new invoice each time
    // means that its numbers start out empty.
    void checksTheIssuedValues() {
        QFETCH(QString, action);
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(int, status);
        // Dated the 5th: what the portal issued for it is dated from then on.
        const qint64 id = invoice(m_shop.b2b, "2026-03-05");
        QJsonObject body{{"id", id}, {key, value}};
        // Adds the main number the action needs, so the outcome depends on the row's value alone.
        // Keys are case-sensitive: the table's `Irn` stays in the body beside this valid `irn`,
        // and a bad one must still be refused. A row keyed `irn` would be overwritten here.
        if (action == QLatin1String("save_einvoice"))
            body.insert("irn", kIrn);
        else
            body.insert("ewb_no", "341009876512");
        const HttpResult r = save(qPrintable(action), body);
        QVERIFY2(r.status == status, qPrintable(r.json.value("message").toString()));
        // The body also carried a valid IRN or e-way bill number. Finding both fields empty shows
        // that one bad value keeps the good one from being stored too.
        if (status != 200) {
            QVERIFY(!r.json.value("message").toString().isEmpty());
            const QJsonObject inv = detail(id);
            QVERIFY(inv.value("irn").toString().isEmpty());
            QVERIFY(inv.value("ewb_no").toString().isEmpty());
        }
    }

    // Live tax invoices of the period only, with what is stored for them.
    void offersThePeriodsTaxInvoices() {
        const QString q = QStringLiteral(
            "/business_tools.php?action=einvoice_candidates&from=2026-04-01"
            "&to=2026-04-30");
        // Only this invoice and the walk-in one belong in the list. The others fall out for being
        // a proforma, for lying one day past the period, and for being deleted.
        const qint64 first = invoice(m_shop.b2b, "2026-04-02");
        const qint64 walkIn = invoice(m_shop.b2c, "2026-04-03");
        invoice(m_shop.b2b, "2026-04-04", "PROFORMA");
        invoice(m_shop.b2b, "2026-05-01");
        const qint64 gone = invoice(m_shop.b2b, "2026-04-05");
        // The deleted invoice gets an IRN as well, to show that having one does not bring it back
        // into the list.
        exec("UPDATE sales_invoices SET deleted_at = '2026-04-06', irn = ? WHERE id = ?",
             {kIrn, gone});
        exec("UPDATE sales_invoices SET irn = ?, ewb_no = '341009876512' WHERE id = ?",
             {kIrn, first});
        const HttpResult r = m_server.get(q, m_shop.token);
        QCOMPARE(r.status, 200);
        const QJsonArray rows = r.json.value("data").toArray();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(r.json.value("total").toInt(), 2);
        // The rows are expected with the invoice of 2 April first and the one of 3 April second.
        const QJsonObject a = rows[0].toObject();
        QCOMPARE(a.value("id").toInteger(), first);
        QCOMPARE(a.value("customer").toString(), QStringLiteral("Sharma Builders"));
        QCOMPARE(a.value("date").toString(), QStringLiteral("2026-04-02"));
        QCOMPARE(num(a, "total"), 236.0);
        QCOMPARE(a.value("gstin").toString(), kBuyerGstin);
        QCOMPARE(a.value("irn").toString(), kIrn);
        QCOMPARE(a.value("ewb_no").toString(), QStringLiteral("341009876512"));
        QCOMPARE(rows[1].toObject().value("id").toInteger(), walkIn);
        // A walk-in customer is offered too, with an empty GSTIN. The comparison also holds when
        // the member is missing.
        QCOMPARE(rows[1].toObject().value("gstin").toString(), QString());

        // A period that ends before it starts is refused, not answered with an empty list.
        QCOMPARE(m_server
                     .get("/business_tools.php?action=einvoice_candidates&from=2026-04-30"
                          "&to=2026-04-01",
                          m_shop.token)
                     .status,
                 422);
        // The e-invoice actions are an accountant's work, not staff's.
        const QString staff =
            m_server.registerAndLogin("Sid", "sid@example.in", "secret1", "Esha Steels", "staff");
        QCOMPARE(m_server.get(q, staff).status, 403);
        // The body is well formed and names an existing invoice, so the refusal comes from the
        // role alone.
        QCOMPARE(save("save_einvoice", {{"id", first}, {"irn", kIrn}}, staff).status, 403);
    }
};

QTEST_GUILESS_MAIN(EInvoiceTest)

}  // namespace test_einvoice

#include "test_einvoice.moc"
