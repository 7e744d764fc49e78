// Through real HTTP: documents that cannot be bent. Ids in a body name
// records of the caller's business; credit notes and payments agree, and a
// credit note gives back serials and batches; a serial is one unit; a sale
// leaves no godown below zero while another holds stock; dates that follow a
// document's date do; item fields keep their limits.

#include "base/server_config.h"
#include "core/database/sqlite_db.h"
#include "support/test_server.h"

#include <QJsonArray>
#include <QtTest>

using test::HttpResult;
using test::TestServer;

namespace test_documents_hold {

namespace {

// Noon UTC on 15 June 2026: the same date in every time zone the server may run in.
constexpr qint64 kNow = 1781524800;

// Ends at "action=", so a caller appends the action's name and, where the action takes them,
// further query parameters, as in "delete_invoice&id=7".
const QString kSales = QStringLiteral("/sales.php?action=");
const QString kTools = QStringLiteral("/business_tools.php?action=");

// What the helpers need to act as one business. The token goes with each HTTP request; businessId
// is used only for reading the database directly, where no token narrows the rows.
struct Shop {
    QString token;
    qint64 businessId = 0;
    qint64 vendorId = 0;
    qint64 customerId = 0;
};

// A reply without a "data" array gives an empty one, so loops over it simply do nothing. Callers
// that take first() need at least one row to be there.
QJsonArray rows(const HttpResult& r) {
    return r.json.value(QStringLiteral("data")).toArray();
}

QString message(const HttpResult& r) {
    return r.json.value(QStringLiteral("message")).toString();
}

// One unit comes to 118: a price of 100 plus 18 % GST, the figure the payment tests count with.
// Serials travel as a JSON array here, while a bill sends them as one string.
QJsonObject saleLine(qint64 product, const QString& qty, const QStringList& serials = {}) {
    QJsonObject o{{"product_id", QString::number(product)},
                  {"quantity", qty},
                  {"qty_display", qty},
                  {"unit_used", "Pcs"},
                  {"price", "100"},
                  {"discount", "0"},
                  {"gst_rate", "18"}};
    // A line without serials carries no "serial_nos" key at all.
    if (!serials.isEmpty())
        o.insert("serial_nos", QJsonArray::fromStringList(serials));
    return o;
}

// Bill lines carry no tax. The batch, expiry and serial keys are sent even when empty, and the
// serials go as one comma-separated string, such as "IMEI-1, IMEI-2".
QJsonObject billLine(qint64 product, const QString& qty, const QString& batch = {},
                     const QString& expiry = {}, const QString& serials = {}) {
    return {{"product_id", QString::number(product)},
            {"quantity", qty},
            {"qty_display", qty},
            {"unit_used", "Pcs"},
            {"price", "50"},
            {"gst_rate", "0"},
            {"batch_no", batch},
            {"expiry_date", expiry},
            {"serial_nos", serials}};
}

// The document is dated on the day the server's clock stands at. Callers change a field by
// inserting the same key again, which replaces the value given here.
QJsonObject saleBody(const Shop& shop, const QJsonArray& items) {
    return {{"customer_id", QString::number(shop.customerId)},
            {"date", "2026-06-15"},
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
            {"items", items}};
}

}  // namespace

// The tests and their data rows share one server and, for the most part, one shop, so stock,
// serials and documents left by one are still there for the next. A new test should therefore use
// products and serial numbers of its own, or a shop of its own where totals matter.
class DocumentsHoldTest : public QObject {
    Q_OBJECT

    TestServer m_server{[](srv::ServerConfig& c) {
        // With the clock held still, fixed dates in the tests keep their distance from "today":
        // the batch that expires on 2026-07-15 stays 30 days ahead, inside the 90 days batchLeft()
        // asks for, whenever the tests run.
        c.clock = [] {
            return kNow;
        };
    }};

    // Hands fn a connection of its own to the server's database file, for what the tests read
    // without going through HTTP. The connection lives only for the call, so fn must copy out
    // whatever it wants to keep.
    template <typename Fn>
    void withDb(Fn fn) {
        SqliteDb db;
        db.open(m_server.dbPath());
        fn(db);
    }

    // Registers an owner with a business, then adds one vendor and one customer over HTTP. The tag
    // goes into the user's name, the e-mail address and the business name, so each shop needs a
    // tag of its own.
    Shop newShop(const QString& tag) {
        Shop shop;
        const QString business = tag + QStringLiteral(" Stores");
        shop.token = m_server.registerAndLogin(tag, tag + QStringLiteral("@example.in"),
                                               QStringLiteral("secret1"), business);
        withDb([&](SqliteDb& db) {
            // The id is looked up by the business's name; should two share it, the descending
            // order picks the one made last.
            shop.businessId =
                db.scalar("SELECT id FROM businesses WHERE name = ? ORDER BY id DESC LIMIT 1",
                          {business})
                    .toLongLong();
        });
        // The reply holds the new party under a key named after its type, "vendor" here and
        // "customer" below. A failed request is not reported at this point: the id would read as 0
        // and the tests using it would fail later.
        shop.vendorId = m_server
                            .post("/parties.php?action=add",
                                  {{"type", "vendor"}, {"name", "Supplier " + tag}}, shop.token)
                            .json.value("vendor")
                            .toObject()
                            .value("id")
                            .toInteger();
        shop.customerId = m_server
                              .post("/parties.php?action=add",
                                    {{"type", "customer"}, {"name", "Buyer " + tag}}, shop.token)
                              .json.value("customer")
                              .toObject()
                              .value("id")
                              .toInteger();
        return shop;
    }

    // Adds a product and returns its id. Whatever is in extra is laid over the defaults, so it can
    // add a key such as track_serial or replace the price.
    qint64 addProduct(const Shop& shop, const QString& name, const QString& opening,
                      const QJsonObject& extra = {}) {
        QJsonObject body{{"name", name},
                         {"sale_price", "100"},
                         {"purchase_price", "60"},
                         {"opening_stock", opening}};
        for (auto it = extra.begin(); it != extra.end(); ++it) body.insert(it.key(), it.value());
        const HttpResult r = m_server.post("/inventory.php?action=add", body, shop.token);
        // QCOMPARE leaves the enclosing function with a bare return, which a function returning a
        // value cannot contain, hence the lambda. A failure is recorded against the running test,
        // but addProduct() itself goes on and returns whatever id the reply has, 0 if none.
        [&] {
            QCOMPARE(r.status, 200);
        }();
        return r.json.value("product").toObject().value("id").toInteger();
    }

    // Returns the whole reply, unchecked, so that a test can look at a refusal's status and
    // message. Use sold() where the sale has to succeed.
    HttpResult sell(const Shop& shop, const QJsonArray& items, const QJsonObject& extra = {}) {
        QJsonObject body = saleBody(shop, items);
        for (auto it = extra.begin(); it != extra.end(); ++it) body.insert(it.key(), it.value());
        return m_server.post(kSales + "create_invoice", body, shop.token);
    }

    // For sales that are only a step towards what is tested: checks that the invoice was saved and
    // returns its id.
    qint64 sold(const Shop& shop, const QJsonArray& items) {
        const HttpResult r = sell(shop, items);
        [&] {
            QVERIFY2(r.status == 200, r.body.constData());
        }();
        return r.json.value("invoice").toObject().value("id").toInteger();
    }

    // Dated two weeks before the sales, so goods are bought before they are sold. The vendor's own
    // number is V-1 on each bill, and the tests expect several such bills to be saved in the same
    // shop.
    HttpResult buy(const Shop& shop, const QJsonArray& items) {
        const QJsonObject body{{"vendor_id", QString::number(shop.vendorId)},
                               {"date", "2026-06-01"},
                               {"due_date", ""},
                               {"vendor_invoice", "V-1"},
                               {"payment_mode", "Credit"},
                               {"is_inter_state", "0"},
                               {"is_inter_state_manual", "0"},
                               {"round_off", "0"},
                               {"notes", ""},
                               {"items", items}};
        return m_server.post("/purchase.php?action=create_invoice", body, shop.token);
    }

    // Names the invoice and no lines; the tests count on this crediting the invoice in full.
    HttpResult creditNote(const Shop& shop, qint64 invoice) {
        return m_server.post(kSales + "create_credit_note",
                             {{"invoice_id", QString::number(invoice)}, {"reason", "Returned"}},
                             shop.token);
    }

    HttpResult pay(const Shop& shop, qint64 invoice, const QString& amount) {
        return m_server.post(kSales + "record_payment",
                             {{"invoice_id", QString::number(invoice)},
                              {"amount", amount},
                              {"mode", "Cash"},
                              {"payment_date", "2026-06-15"}},
                             shop.token);
    }

    // The serial's status and the invoice it is sold to.
    QPair<QString, qint64> serial(const Shop& shop, const QString& serialNo) {
        // Stays an empty status with invoice 0 when the business has no such serial, so an unknown
        // serial never passes for one that is in stock.
        QPair<QString, qint64> out;
        withDb([&](SqliteDb& db) {
            // The business is part of the condition, as another shop may hold a serial of the same
            // text. A null invoice id reads as 0, which is what the tests expect of a serial in
            // stock.
            const auto r = db.query(
                "SELECT status, sales_invoice_id FROM serial_numbers "
                "WHERE business_id = ? AND serial_no = ?",
                {shop.businessId, serialNo});
            if (!r.isEmpty())
                out = {r.first().value("status").toString(),
                       r.first().value("sales_invoice_id").toLongLong()};
        });
        return out;
    }

    // Reads the quantity from the expiry report, as a user would see it. A batch that is not
    // listed also gives 0, so the batch asked for must expire within 90 days of the server's fixed
    // date.
    double batchLeft(const Shop& shop, const QString& batch) {
        for (const QJsonValue& v : rows(m_server.get(kTools + "expiry_report&days=90", shop.token)))
            if (v.toObject().value("batch_no").toString() == batch)
                return v.toObject().value("quantity").toDouble();
        return 0;
    }

    // Filled by initTestCase() and shared by the tests. The second shop exists to own records the
    // first must not be able to name.
    Shop m_shop;
    Shop m_other;
    qint64 m_pen = 0;

private slots:
    // Qt Test runs this once, before the other slots. The pen's opening stock of 1000 is far more
    // than the rows sell between them, so running short plays no part in their results.
    void initTestCase() {
        m_shop = newShop(QStringLiteral("hold"));
        m_other = newShop(QStringLiteral("elsewhere"));
        m_pen = addProduct(m_shop, QStringLiteral("Pen"), QStringLiteral("1000"));
    }

    // --- ids belong to the business -----------------------------------------

    void aSalesmanIsOneOfTheBusiness_data() {
        // Real ids are not known while the table is built, so the words "mine" and "theirs" stand
        // in for them and the test makes the salesman when the row runs.
        QTest::addColumn<QString>("salesman");  // "mine", "theirs" or a literal id
        QTest::addColumn<int>("status");
        QTest::newRow("none") << "" << 200;
        QTest::newRow("one of ours") << "mine" << 200;
        QTest::newRow("another business's") << "theirs" << 422;
        QTest::newRow("an id nobody has") << "99999999" << 422;
        QTest::newRow("a negative id") << "-1" << 422;
    }
    // A salesman of another business must be refused in exactly the words used for an id that
    // nobody has. Rows that are saved go on to edit the invoice with the same salesman.
    void aSalesmanIsOneOfTheBusiness() {
        QFETCH(QString, salesman);
        QFETCH(int, status);
        const QString save = QStringLiteral("/business_tools.php?action=save_salesman");
        auto salesmanOf = [&](const Shop& shop, const QString& name) {
            return m_server.post(save, {{"name", name}, {"commission_pct", 2}}, shop.token)
                .json.value("salesman")
                .toObject()
                .value("id")
                .toInteger();
        };
        QString id = salesman;
        if (salesman == QLatin1String("mine"))
            id = QString::number(salesmanOf(m_shop, QStringLiteral("Ravi")));
        else if (salesman == QLatin1String("theirs"))
            id = QString::number(salesmanOf(m_other, QStringLiteral("Not Ours")));

        // An empty id is sent as it is, which the server is expected to take as no salesman.
        const HttpResult r = sell(m_shop, {saleLine(m_pen, "1")}, {{"salesman_id", id}});
        QCOMPARE(r.status, status);
        if (status == 422) {
            QCOMPARE(message(r), QStringLiteral("Salesman not found (id=%1)").arg(id));
            return;
        }
        const qint64 invoice = r.json.value("invoice").toObject().value("id").toInteger();
        // An edit keeps the salesman, even one who has since left the list.
        if (salesman == QLatin1String("mine"))
            QCOMPARE(
                m_server
                    .post("/business_tools.php?action=delete_salesman", {{"id", id}}, m_shop.token)
                    .status,
                200);
        // The edit sends the whole invoice again, with quantity 2 in place of 1. In the "mine" row
        // the salesman has been deleted by now, so the 200 shows that an id already on the invoice
        // is accepted where a new invoice would be held to the list.
        QJsonObject body = saleBody(m_shop, {saleLine(m_pen, "2")});
        body.insert("id", QString::number(invoice));
        body.insert("salesman_id", id);
        QCOMPARE(m_server.post(kSales + "update_invoice", body, m_shop.token).status, 200);
    }

    // --- credit notes and payments agree -----------------------------------

    void aPaymentIsLimitedByWhatCreditNotesLeftDue_data() {
        QTest::addColumn<QString>("paidFirst");  // before the credit note; empty: none
        QTest::addColumn<bool>("credited");
        QTest::addColumn<QString>("payment");
        QTest::addColumn<int>("status");
        // Each invoice is for 118. In the last row 18 is paid first, so 100 would have been the
        // exact balance; the credit note leaves nothing due, and even that amount is refused.
        QTest::newRow("not credited: the whole due") << "" << false << "118" << 200;
        QTest::newRow("credited in full") << "" << true << "118" << 422;
        QTest::newRow("credited: a rupee") << "" << true << "1" << 422;
        QTest::newRow("part paid, then credited") << "18" << true << "100" << 422;
    }
    // Each row makes its own invoice, so no payment or credit note carries over. The order
    // matters: the first payment comes before the credit note, and the payment under test comes
    // after both.
    void aPaymentIsLimitedByWhatCreditNotesLeftDue() {
        QFETCH(QString, paidFirst);
        QFETCH(bool, credited);
        QFETCH(QString, payment);
        QFETCH(int, status);
        const qint64 invoice = sold(m_shop, {saleLine(m_pen, "1")});  // 100 + 18 % GST
        if (!paidFirst.isEmpty())
            QCOMPARE(pay(m_shop, invoice, paidFirst).status, 200);
        if (credited)
            QCOMPARE(creditNote(m_shop, invoice).status, 200);
        const HttpResult r = pay(m_shop, invoice, payment);
        QCOMPARE(r.status, status);
        // The status alone would not tell this from other refusals, so the message has to give the
        // credit note as the reason.
        if (status == 422)
            QVERIFY2(message(r).contains(QLatin1String("settled by credit note")),
                     qPrintable(message(r)));
    }

    // A serial sold, credited and sold again; deleting the credit note then
    // would sell it twice.
    void aCreditNoteGivesBackTheSerialsItSold() {
        // Opening stock is zero, so the only units are the two that come in on the bill with their
        // serials.
        const qint64 phone = addProduct(m_shop, QStringLiteral("Phone"), QStringLiteral("0"),
                                        {{"track_serial", "1"}});
        QCOMPARE(buy(m_shop, {billLine(phone, "2", {}, {}, "IMEI-1, IMEI-2")}).status, 200);
        const qint64 first = sold(m_shop, {saleLine(phone, "1", {"IMEI-1"})});
        QCOMPARE(serial(m_shop, "IMEI-1"), qMakePair(QString("SOLD"), first));
        // One phone, IMEI-2, is still in stock, so it is the serial that is refused here and not
        // the quantity.
        QCOMPARE(sell(m_shop, {saleLine(phone, "1", {"IMEI-1"})}).status, 409);

        const HttpResult note = creditNote(m_shop, first);
        QCOMPARE(note.status, 200);
        // The zero is written as qint64 because QCOMPARE needs both pairs to have the same type; a
        // plain 0 would make a pair with an int.
        QCOMPARE(serial(m_shop, "IMEI-1"), qMakePair(QString("IN_STOCK"), qint64(0)));
        const qint64 second = sold(m_shop, {saleLine(phone, "1", {"IMEI-1"})});
        QCOMPARE(serial(m_shop, "IMEI-1"), qMakePair(QString("SOLD"), second));

        // The payment rows have already left credit notes in this shop, so taking the first entry
        // relies on the list giving the newest note first.
        const qint64 noteId = rows(m_server.get(kSales + "credit_notes", m_shop.token))
                                  .first()
                                  .toObject()
                                  .value("id")
                                  .toInteger();
        const QString deleteNote = kSales + "delete_credit_note&id=" + QString::number(noteId);
        // Deleting the note would hand IMEI-1 back to the first sale while the second still holds
        // it. The refusal must name the serial, so that the user knows which sale stands in the
        // way.
        const HttpResult refused = m_server.request("DELETE", deleteNote, {}, m_shop.token);
        QCOMPARE(refused.status, 409);
        QVERIFY2(message(refused).contains(QLatin1String("IMEI-1")), qPrintable(message(refused)));

        // Once the second sale is gone, the note goes and the serial is the first sale's again.
        QCOMPARE(m_server
                     .request("DELETE", kSales + "delete_invoice&id=" + QString::number(second), {},
                              m_shop.token)
                     .status,
                 200);
        QCOMPARE(m_server.request("DELETE", deleteNote, {}, m_shop.token).status, 200);
        // The serial must point at the first invoice again; a status of SOLD alone would not show
        // which sale it went back to.
        QCOMPARE(serial(m_shop, "IMEI-1"), qMakePair(QString("SOLD"), first));
    }

    // Follows one batch through its quantities: 10 bought, 4 sold leaves 6, the credit note brings
    // it back to 10, and deleting the note takes the 4 again, to 6.
    void aCreditNoteGivesBackTheBatchQuantitiesItTook() {
        const qint64 syrup = addProduct(m_shop, QStringLiteral("Syrup"), QStringLiteral("0"),
                                        {{"track_batch", "1"}});
        QCOMPARE(buy(m_shop, {billLine(syrup, "10", "B-7", "2026-07-15")}).status, 200);
        // The sale line names no batch: the server chooses it, and has to remember its choice for
        // the credit note to give the right batch its 4 units back.
        const qint64 invoice = sold(m_shop, {saleLine(syrup, "4")});
        QCOMPARE(batchLeft(m_shop, "B-7"), 6.0);
        QCOMPARE(creditNote(m_shop, invoice).status, 200);
        QCOMPARE(batchLeft(m_shop, "B-7"), 10.0);

        const qint64 noteId = rows(m_server.get(kSales + "credit_notes", m_shop.token))
                                  .first()
                                  .toObject()
                                  .value("id")
                                  .toInteger();
        QCOMPARE(m_server
                     .request("DELETE", kSales + "delete_credit_note&id=" + QString::number(noteId),
                              {}, m_shop.token)
                     .status,
                 200);
        QCOMPARE(batchLeft(m_shop, "B-7"), 6.0);
    }

    // --- serials mean one unit each --------------------------------------------

    void aSerialStandsForOneUnit_data() {
        QTest::addColumn<QString>("document");  // "invoice" or "bill"
        QTest::addColumn<bool>("tracked");
        QTest::addColumn<QStringList>("lines");  // per line: "quantity:serial,serial"
        QTest::addColumn<QString>("refusal");    // part of the 422 message; empty: saved
        // Each case is added twice, as an invoice and as a bill, since both kinds of document must
        // keep the same rule.
        for (const char* doc : {"invoice", "bill"}) {
            const QString d = QString::fromLatin1(doc);
            // Starts a row with its document column already filled, so the lines below stream only
            // the other three. The reference in the return type is needed because a QTestData
            // cannot be copied; the tag may be a temporary, as newRow() keeps its own copy.
            auto row = [&](const char* what) -> QTestData& {
                return QTest::newRow(qPrintable(d + ": " + what)) << d;
            };
            row("one per unit") << true << QStringList{"2:A,B"} << "";
            row("none on the line") << true << QStringList{"2:"} << "";
            // A part of a unit counts as a whole one: 2.5 is rounded up to 3 serials.
            row("2.5 units take 3") << true << QStringList{"2.5:A,B,C"} << "";
            row("the same serial twice") << true << QStringList{"2:A,A"} << "twice";
            // Each line is right by itself, with one unit and one serial, so only a check across
            // the whole document finds the repeat.
            row("the same serial on two lines") << true << QStringList{"1:A", "1:A"} << "twice";
            row("fewer than the units") << true << QStringList{"3:A,B"}
                                        << "needs 3 serial number(s), one per unit; 2 given";
            row("more than the units") << true << QStringList{"1:A,B"}
                                       << "needs 1 serial number(s), one per unit; 2 given";
            row("a product that tracks none")
                << false << QStringList{"1:A"} << "does not track serial numbers";
        }
    }
    void aSerialStandsForOneUnit() {
        QFETCH(QString, document);
        QFETCH(bool, tracked);
        QFETCH(QStringList, lines);
        QFETCH(QString, refusal);
        // The tag names both the product and its serials. It must not contain a comma, as commas
        // separate the serials on a bill.
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        // An opening stock of 100 covers the quantities in the table, so a refusal can only be
        // about the serials.
        const qint64 product =
            addProduct(m_shop, "Set " + tag, "100", {{"track_serial", tracked ? "1" : "0"}});
        QJsonArray items;
        for (const QString& line : lines) {
            // For example, "2.5:A,B,C" gives the quantity 2.5 and the serials A, B and C, each
            // with the row's tag in front.
            const QString qty = line.section(':', 0, 0);
            // Serials of their own per row, so no row meets another's.
            QStringList serials;
            // Without SkipEmptyParts, "2:" would give one empty serial instead of none, and the
            // row without serials would test something else.
            for (const QString& s : line.section(':', 1).split(',', Qt::SkipEmptyParts))
                serials << tag + "-" + s;
            items.append(document == QLatin1String("invoice")
                             ? saleLine(product, qty, serials)
                             : billLine(product, qty, {}, {}, serials.join(", ")));
        }
        const HttpResult r =
            document == QLatin1String("invoice") ? sell(m_shop, items) : buy(m_shop, items);
        if (refusal.isEmpty()) {
            QVERIFY2(r.status == 200, r.body.constData());
            return;
        }
        QCOMPARE(r.status, 422);
        QVERIFY2(message(r).contains(refusal), qPrintable(message(r)));
    }

    // --- godowns never go below zero while stock lies elsewhere -------------------

    void aSaleDrawsFromTheMainGodownThenTheOthers_data() {
        QTest::addColumn<QString>("toFirst");   // moved from the main godown to the first other
        QTest::addColumn<QString>("toSecond");  // … and to the second
        QTest::addColumn<QString>("sale");
        QTest::addColumn<QList<double>>("after");  // main, first, second
        QTest::newRow("all moved out, a sale of 4") << "10"
                                                    << "0"
                                                    << "4" << QList<double>{0, 6, 0};
        QTest::newRow("the main godown covers it") << "5"
                                                   << "0"
                                                   << "3" << QList<double>{2, 5, 0};
        // Of the 10 in stock 3 and 5 are moved, leaving 2, 3 and 5. The sale of 6 takes the 2 in
        // the main godown, then the 3 in the older of the others, and the last 1 from the newer,
        // which keeps 4.
        QTest::newRow("the main godown, then by age") << "3"
                                                      << "5"
                                                      << "6" << QList<double>{0, 0, 4};
        // Everything has been moved out, so the two other godowns give their 4 and 6. The 2 units
        // still wanted are booked against the main godown, which ends at -2, and the sale is saved
        // all the same.
        QTest::newRow("beyond all stock: only the main godown goes short")
            << "4"
            << "6"
            << "12" << QList<double>{-2, 0, 0};
    }
    void aSaleDrawsFromTheMainGodownThenTheOthers() {
        QFETCH(QString, toFirst);
        QFETCH(QString, toSecond);
        QFETCH(QString, sale);
        QFETCH(QList<double>, after);
        // The function runs once per row, so the count has to outlive the call. A fresh shop per
        // row means its godowns hold nothing but this row's rice.
        static int shops = 0;
        const Shop shop = newShop(QStringLiteral("godowns%1").arg(++shops));
        const qint64 rice = addProduct(shop, QStringLiteral("Rice"), QStringLiteral("10"));
        QList<qint64> godowns;
        // A new business already has a godown, the main one, and the opening stock lies there: the
        // moves below all start from it.
        godowns << rows(m_server.get(kTools + "godowns", shop.token))
                       .first()
                       .toObject()
                       .value("id")
                       .toInteger();
        // The order of creation matters, as it makes Warehouse A the older one, which a sale draws
        // on before Warehouse B.
        for (const char* name : {"Warehouse A", "Warehouse B"})
            godowns << m_server.post(kTools + "save_godown", {{"name", name}}, shop.token)
                           .json.value("godown")
                           .toObject()
                           .value("id")
                           .toInteger();
        const QStringList moves{toFirst, toSecond};
        for (int i = 0; i < 2; ++i) {
            // A zero in the table means no move at all, so nothing is sent for it.
            if (moves[i] == QLatin1String("0"))
                continue;
            QCOMPARE(m_server
                         .post(kTools + "transfer_stock",
                               {{"product_id", rice},
                                {"from_godown_id", godowns[0]},
                                {"to_godown_id", godowns[i + 1]},
                                {"quantity", moves[i]}},
                               shop.token)
                         .status,
                     200);
        }
        QCOMPARE(sell(shop, {saleLine(rice, sale)}).status, 200);
        // Rice is the shop's only product, so the first row is its own. Its quantities are keyed
        // by godown id, written as text.
        const QJsonObject held = rows(m_server.get(kTools + "godown_stock", shop.token))
                                     .first()
                                     .toObject()
                                     .value("by_godown")
                                     .toObject();
        // A godown missing from the reply counts as holding 0, so the test passes whether an
        // emptied godown is listed with 0 or left out.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(held.value(QString::number(godowns[i])).toDouble(0), after[i]);
    }

    // --- dates after their document's date ----------------------------------------

    void datesAfterTheDocumentDateFollowIt_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("refusal");  // empty: saved
        // The rows sit on the edge of the rule: the document's own date is still allowed and the
        // day before it is not. For a recurring invoice the date to compare with is its first
        // invoice date, 2026-07-01.
        QTest::newRow("invoice due the same day") << "sale"
                                                  << "due_date"
                                                  << "2026-06-15"
                                                  << "";
        QTest::newRow("invoice due the day before")
            << "sale"
            << "due_date"
            << "2026-06-14"
            << "Due date cannot be before the invoice date.";
        QTest::newRow("bill due the day before") << "bill"
                                                 << "due_date"
                                                 << "2026-05-31"
                                                 << "Due date cannot be before the bill date.";
        QTest::newRow("quotation valid until later") << "quotation"
                                                     << "valid_until"
                                                     << "2026-07-01"
                                                     << "";
        QTest::newRow("quotation valid until the day before")
            << "quotation"
            << "valid_until"
            << "2026-06-14"
            << "Valid until cannot be before the quotation date.";
        QTest::newRow("recurring end before its first date")
            << "recurring"
            << "end_date"
            << "2026-06-30"
            << "End date cannot be before the first invoice date.";
        QTest::newRow("recurring end on its first date") << "recurring"
                                                         << "end_date"
                                                         << "2026-07-01"
                                                         << "";
    }
    // Each kind of document is sent with a fixed date of its own, and the row's key and date are
    // added to it. An action other than the first three is sent as a recurring invoice.
    void datesAfterTheDocumentDateFollowIt() {
        QFETCH(QString, action);
        QFETCH(QString, key);
        QFETCH(QString, date);
        QFETCH(QString, refusal);
        HttpResult r;
        if (action == QLatin1String("sale")) {
            r = sell(m_shop, {saleLine(m_pen, "1")}, {{key, date}});
        } else if (action == QLatin1String("bill")) {
            // buy() has no way to pass extra fields, so the bill is put together here, dated
            // 2026-06-01; that makes 2026-05-31 the day before.
            QJsonObject body{{"vendor_id", QString::number(m_shop.vendorId)},
                             {"date", "2026-06-01"},
                             {"payment_mode", "Credit"},
                             {"items", QJsonArray{billLine(m_pen, "1")}}};
            body.insert(key, date);
            r = m_server.post("/purchase.php?action=create_invoice", body, m_shop.token);
        } else if (action == QLatin1String("quotation")) {
            r = m_server.post(kSales + "create_quotation",
                              {{"customer_id", QString::number(m_shop.customerId)},
                               {"date", "2026-06-15"},
                               {key, date},
                               {"items", QJsonArray{saleLine(m_pen, "1")}}},
                              m_shop.token);
        } else {
            r = m_server.post("/recurring.php?action=create",
                              {{"customer_id", QString::number(m_shop.customerId)},
                               {"title", QString::fromLatin1(QTest::currentDataTag())},
                               {"frequency", "monthly"},
                               {"next_date", "2026-07-01"},
                               {key, date},
                               {"items", QJsonArray{saleLine(m_pen, "1")}}},
                              m_shop.token);
        }
        if (refusal.isEmpty()) {
            QVERIFY2(r.status == 200, r.body.constData());
            return;
        }
        QCOMPARE(r.status, 422);
        QCOMPARE(message(r), refusal);
    }

    // --- item fields keep their limits --------------------------------------------

    void itemFieldsKeepTheirLimits_data() {
        // The limits are 10 definitions, 10 values on a product, 60 characters in a name and 255
        // in a value. The first row meets all four exactly; the others each go past one. A count
        // of 0 leaves out that request.
        QTest::addColumn<int>("definitions");
        QTest::addColumn<int>("keys");
        QTest::addColumn<int>("keyLength");
        QTest::addColumn<int>("valueLength");
        QTest::addColumn<QString>("refusal");  // empty: saved
        QTest::newRow("ten definitions, ten values") << 10 << 10 << 60 << 255 << "";
        QTest::newRow("eleven definitions") << 11 << 0 << 10 << 10 << "at most 10 item fields";
        QTest::newRow("two hundred definitions")
            << 200 << 0 << 10 << 10 << "at most 10 item fields";
        QTest::newRow("eleven values") << 0 << 11 << 10 << 10 << "at most 10 custom fields";
        QTest::newRow("3,000 values") << 0 << 3000 << 10 << 10 << "at most 10 custom fields";
        QTest::newRow("a name of 61 characters") << 0 << 1 << 61 << 10 << "is too long";
        QTest::newRow("a name of 10,000 characters") << 0 << 1 << 10000 << 10 << "is too long";
        QTest::newRow("a value of 256 characters") << 0 << 1 << 10 << 256 << "is too long";
    }
    void itemFieldsKeepTheirLimits() {
        QFETCH(int, definitions);
        QFETCH(int, keys);
        QFETCH(int, keyLength);
        QFETCH(int, valueLength);
        QFETCH(QString, refusal);
        // Pads the number on the left to the exact length: with a length of 10, 3 becomes nine
        // letters f and a 3. The names stay distinct, which matters because equal keys would merge
        // in the JSON object and lower the count.
        auto name = [&](int i) {
            return QString::number(i).rightJustified(keyLength, QLatin1Char('f'));
        };
        HttpResult r;
        if (definitions > 0) {
            QJsonArray fields;
            for (int i = 0; i < definitions; ++i)
                fields.append(QJsonObject{{"name", name(i)}, {"show_on_invoice", false}});
            r = m_server.post("/business_plus.php?action=save_item_fields", {{"fields", fields}},
                              m_shop.token);
            // Checked at once, because in the row with both definitions and values the product's
            // reply replaces this one in r.
            QCOMPARE(r.status, refusal.isEmpty() ? 200 : 422);
        }
        if (keys > 0) {
            QJsonObject custom;
            for (int i = 0; i < keys; ++i) custom.insert(name(i), QString(valueLength, 'v'));
            r = m_server.post("/inventory.php?action=add",
                              {{"name", "Custom " + QString::fromLatin1(QTest::currentDataTag())},
                               {"sale_price", "10"},
                               {"custom_fields", custom}},
                              m_shop.token);
        }
        if (refusal.isEmpty()) {
            QVERIFY2(r.status == 200, r.body.constData());
            // All the values sent must come back with the product, so one dropped silently would
            // fail the test.
            QCOMPARE(r.json.value("product").toObject().value("custom_fields").toObject().size(),
                     keys);
            return;
        }
        // A refused row sends only definitions or only values, never both, so r holds the reply
        // the row is about.
        QCOMPARE(r.status, 422);
        QVERIFY2(message(r).contains(refusal), qPrintable(message(r)));
    }
};

// The guiless main sets up a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(DocumentsHoldTest)
}  // namespace test_documents_hold
#include "test_documents_hold.moc"
