// What any write refuses, whatever the action: texts with control
// characters (a line break only where several lines are typed) and figures
// beyond what the books hold. Through real HTTP.

#include "core/database/sqlite_db.h"
#include "support/running_figures_check.h"
#include "support/test_server.h"

#include <QJsonArray>
#include <QtTest>

using test::HttpResult;
using test::TestServer;

namespace test_bounded_inputs {

// Posts JSON to a running test server, row by row, and checks the HTTP status and the message or
// the stored value that comes back: 200 for what is taken, 422 for what is refused. Each slot
// ending in _data feeds the slot of the same name, which Qt runs once per row on this one object,
// so the server and the fields carry over from row to row. Tests that need a business of their own
// register one, and the rest share the account of m_token.
class BoundedInputsTest : public QObject {
    Q_OBJECT

    TestServer m_server;
    // Set once in initTestCase and sent by the tests that share one business. What those tests
    // save therefore piles up there, so a test that counts a business's documents needs its own
    // account.
    QString m_token;

    // Gives 0 when the object or its id is absent, because each missing step yields an empty value
    // and not an error. Check the status first, or a failed add turns into an id of 0 in the next
    // request.
    qint64 idOf(const HttpResult& r, const char* object) {
        return qint64(
            r.json.value(QLatin1String(object)).toObject().value(QStringLiteral("id")).toDouble());
    }

private slots:
    // Qt Test runs this before the first test, which is what lets the later tests use m_token
    // without logging in.
    void initTestCase() {
        m_token = m_server.registerAndLogin(QStringLiteral("Owner"), QStringLiteral("o@example.in"),
                                            QStringLiteral("secret1"), QStringLiteral("Shop"));
    }

    void textsHoldNoControlCharacters_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("refusal");  // empty: stored as sent
        QTest::newRow("a plain name") << "name"
                                      << "Mehta Stores"
                                      << "";
        // The tab stands inside the text, so trimming the ends cannot remove it; the reply must
        // still hold it.
        QTest::newRow("a tab is kept") << "name"
                                       << "Mehta\tStores"
                                       << "";
        QTest::newRow("a bell") << "name"
                                << "Mehta\aStores"
                                << "Name holds a control character.";
        // The hex escape ends at the bracket, which is no hex digit, so the text holds the single
        // character 0x1B and then "[2J".
        QTest::newRow("an escape") << "city"
                                   << "Pune\x1b[2J"
                                   << "City holds a control character.";
        // U+009B lies above the ASCII range, so a check that looked only below 0x20 would let it
        // through. The escape takes exactly four hex digits, which leaves 12345 as plain text.
        QTest::newRow("a C1 control") << "phone" << QString::fromUtf16(u"98220\u009b12345")
                                      << "Phone holds a control character.";
        // A line break in a one-line field has a message of its own, apart from the one for other
        // control characters.
        QTest::newRow("a line break in a one-line field") << "name"
                                                          << "Mehta\nStores"
                                                          << "Name must be one line.";
        // Both characters of the line break must come back: the row expects the value as sent, not
        // with \r\n turned into \n.
        QTest::newRow("line breaks in an address") << "address"
                                                   << "12 MG Road\r\nPune"
                                                   << "";
        // The NUL is joined on as a QChar because a text read from a plain C string would end
        // before it, and the row would then send a valid address.
        QTest::newRow("a NUL in an address") << "address" << QStringLiteral("12 MG Road") + QChar(0)
                                             << "Address holds a control character.";
    }
    void textsHoldNoControlCharacters() {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, refusal);
        // The name carries the row's tag, so rows that test another field still send a valid name,
        // different in each.
        QJsonObject body{
            {QStringLiteral("type"), QStringLiteral("customer")},
            {QStringLiteral("name"), QStringLiteral("Customer %1").arg(QTest::currentDataTag())}};
        // For the key "name" this replaces the name set above; for any other key it adds a field
        // beside it.
        body.insert(key, value);
        const HttpResult r =
            m_server.post(QStringLiteral("/parties.php?action=add"), body, m_token);
        if (refusal.isEmpty()) {
            QCOMPARE(r.status, 200);
            // The expected value is trimmed at its ends only, so a change to white space inside
            // the text fails the comparison.
            QCOMPARE(r.json.value(QStringLiteral("customer")).toObject().value(key).toString(),
                     value.trimmed());
        } else {
            QCOMPARE(r.status, 422);
            QCOMPARE(r.json.value(QStringLiteral("message")).toString(), refusal);
        }
    }

    void figuresStayWithinWhatTheBooksHold_data() {
        QTest::addColumn<QString>("price");
        QTest::addColumn<int>("status");
        // The limit itself is allowed: 10,000 crore is 10^4 × 10^7 = 10^11. The next row, one
        // rupee higher, is the first whole figure refused.
        QTest::newRow("₹10,000 crore") << "100000000000" << 200;
        QTest::newRow("a rupee more") << "100000000001" << 422;
        QTest::newRow("9 × 10^12") << "9000000000000" << 422;
        // The limit holds on both sides of zero, and a figure too far below it gets the same "at
        // most" message as one too far above.
        QTest::newRow("below minus ₹10,000 crore") << "-100000000001" << 422;
    }
    void figuresStayWithinWhatTheBooksHold() {
        QFETCH(QString, price);
        QFETCH(int, status);
        const HttpResult r = m_server.post(
            QStringLiteral("/inventory.php?action=add"),
            {{QStringLiteral("name"), QStringLiteral("Item %1").arg(QTest::currentDataTag())},
             {QStringLiteral("sale_price"), price},
             {QStringLiteral("unit"), QStringLiteral("Pcs")}},
            m_token);
        QCOMPARE(r.status, status);
        // Checking the message as well as the status shows that the price's size was the reason,
        // and not some other fault in the request.
        if (status == 422)
            QVERIFY2(r.json.value(QStringLiteral("message"))
                         .toString()
                         .contains(QLatin1String("at most 100,000,000,000")),
                     qPrintable(r.json.value(QStringLiteral("message")).toString()));
    }

    // Two sales of 9 × 10^12 units once took the stock to −1.8 × 10^19 and
    // every stock page of the business answered 422 from then on.
    void aHugeQuantityIsRefusedAndTheStockPagesStillAnswer() {
        const HttpResult customer =
            m_server.post(QStringLiteral("/parties.php?action=add"),
                          {{QStringLiteral("type"), QStringLiteral("customer")},
                           {QStringLiteral("name"), QStringLiteral("Bulk Buyer")}},
                          m_token);
        const HttpResult product =
            m_server.post(QStringLiteral("/inventory.php?action=add"),
                          {{QStringLiteral("name"), QStringLiteral("Rice")},
                           {QStringLiteral("sale_price"), QStringLiteral("50")},
                           {QStringLiteral("unit"), QStringLiteral("Kg")}},
                          m_token);
        // Without this check a failed add would leave a product id of 0, and the refusals below
        // could come from the missing product instead of the quantity.
        QCOMPARE(product.status, 200);
        const QJsonObject line{
            {QStringLiteral("product_id"), QString::number(idOf(product, "product"))},
            {QStringLiteral("quantity"), QStringLiteral("9000000000000")},
            {QStringLiteral("price"), QStringLiteral("1")},
            {QStringLiteral("gst_rate"), QStringLiteral("0")}};
        const QJsonObject invoice{
            {QStringLiteral("customer_id"), QString::number(idOf(customer, "customer"))},
            {QStringLiteral("date"), QStringLiteral("2026-12-16")},
            {QStringLiteral("invoice_type"), QStringLiteral("TAX_INVOICE")},
            {QStringLiteral("payment_mode"), QStringLiteral("Cash")},
            {QStringLiteral("items"), QJsonArray{line}}};
        // A signed 64-bit integer ends near 9.22 × 10^18. Half of the 1.8 × 10^19 named above
        // still fits and the whole does not, so the second sale is the one that goes past the end.
        for (int i = 0; i < 2; ++i)
            QCOMPARE(
                m_server.post(QStringLiteral("/sales.php?action=create_invoice"), invoice, m_token)
                    .status,
                422);
        // Reads the stock after the refused sales, since the harm described above showed on later
        // reads and not on the sale itself.
        QCOMPARE(m_server.get(QStringLiteral("/inventory.php?action=products"), m_token).status,
                 200);
    }

    // Every kind of document holds at most 5,000 lines; one more is refused
    // with the reason and writes nothing. An invoice of the full 5,000 is
    // saved whole, its running figures as a rebuild makes them.
    // A document's lines are read before the write lock; their refusals
    // still come where reading the body in order puts them: the party
    // first, then the lines; and an edit reads its own lines.
    void aDocumentIsRefusedForWhatComesFirst_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("partyKey");
        QTest::addColumn<QString>("noParty");
        QTest::newRow("sales invoice") << "/sales.php?action=create_invoice"
                                       << "customer_id"
                                       << "Please select a customer";
        QTest::newRow("purchase bill") << "/purchase.php?action=create_invoice"
                                       << "vendor_id"
                                       << "Please select a vendor";
    }
    void aDocumentIsRefusedForWhatComesFirst() {
        QFETCH(QString, path);
        QFETCH(QString, partyKey);
        QFETCH(QString, noParty);
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-');
        // Each row registers its own account, so the sales row and the purchase row share no
        // parties, products or documents.
        const QString token = m_server.registerAndLogin(
            QStringLiteral("Owner"), QStringLiteral("first-%1@example.in").arg(tag),
            QStringLiteral("secret1"), QStringLiteral("First %1").arg(tag));
        const qint64 party = m_server.addParty(
            token, partyKey == QLatin1String("vendor_id") ? "vendor" : "customer", "Asha");
        const qint64 soap = m_server.addProduct(token, QStringLiteral("Soap"), 40, 0);
        const auto line = [](const QJsonValue& product, const QString& quantity) {
            return QJsonObject{{"product_id", product},
                               {"quantity", quantity},
                               {"price", "40"},
                               {"gst_rate", "18"}};
        };
        // Both arguments are plain JSON values, so a case can send a null party, or a text where
        // the list of lines belongs.
        const auto body = [&](const QJsonValue& partyId, const QJsonValue& items) {
            return QJsonObject{{partyKey, partyId},
                               {"date", "2026-04-02"},
                               {"payment_mode", "Credit"},
                               {"items", items}};
        };
        struct Case {
            const char* what;
            QJsonObject body;
            QString message;
        };
        const Case cases[] = {
            {"no party, no lines", body(QJsonValue(), "x"), noParty},
            {"no lines", body(party, QJsonArray()), "Add at least one item"},
            {"a bad quantity", body(party, QJsonArray{line(soap, "1"), line(soap, "lots")}),
             "Line 2: Quantity must be a number"},
            {"an unknown product", body(party, QJsonArray{line(soap, "1"), line(999999, "1")}),
             "Line 2: Product not found (id=999999)"},
        };
        for (const Case& c : cases) {
            const HttpResult r = m_server.post(path, c.body, token);
            // A failed check leaves the test at once, so the label is what tells which case it
            // stopped on.
            QVERIFY2(r.status == 422, c.what);
            QVERIFY2(r.json.value("message").toString() == c.message,
                     qPrintable(QLatin1String(c.what) + QLatin1String(": ") +
                                r.json.value("message").toString()));
        }
        // The invoice starts with two lines, of quantities 2 and 3, so that the edit below differs
        // from it in both the number of lines and the quantity.
        const HttpResult saved =
            m_server.post(path, body(party, QJsonArray{line(soap, "2"), line(soap, "3")}), token);
        QCOMPARE(saved.status, 200);
        // One line of 7 replaces the two saved ones. Had the update kept or added to the old
        // lines, the detail would show more than one line or another quantity.
        QJsonObject edit = body(party, QJsonArray{line(soap, "7")});
        edit.insert("id", saved.json.value("invoice").toObject().value("id"));
        // replace() changes the string it is called on, so it works on a copy; the detail address
        // below is built from the same unchanged path.
        const QString update = QString(path).replace("create_invoice", "update_invoice");
        QCOMPARE(m_server.post(update, edit, token).status, 200);
        // For sales this gives /sales.php?action=invoice_detail&id= and the id. The id goes
        // through a QVariant because QJsonValue::toString() returns an empty text for a number.
        const QString detail = QString(path).replace("create_invoice", "invoice_detail") +
                               "&id=" + edit.value("id").toVariant().toString();
        const QJsonArray items = m_server.get(detail, token).json.value("items").toArray();
        // Must come before first(), which may not be called on an empty array. A failed comparison
        // ends the test here.
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.first().toObject().value("quantity").toDouble(), 7.0);
    }

    void aDocumentHoldsAtMostFiveThousandLines_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("partyKey");
        QTest::addColumn<QString>("list");
        QTest::newRow("sales invoice") << "/sales.php?action=create_invoice"
                                       << "customer_id"
                                       << "items";
        QTest::newRow("quotation") << "/sales.php?action=create_quotation"
                                   << "customer_id"
                                   << "items";
        QTest::newRow("sales order") << "/sales.php?action=create_order"
                                     << "customer_id"
                                     << "items";
        QTest::newRow("purchase bill") << "/purchase.php?action=create_invoice"
                                       << "vendor_id"
                                       << "items";
        QTest::newRow("purchase order") << "/purchase.php?action=create_purchase_order"
                                        << "vendor_id"
                                        << "items";
        // A receipt has no product lines; the invoices it is set against are its list, and the
        // same limit applies to them.
        QTest::newRow("receipt") << "/accounting.php?action=add_payment"
                                 << "party_id"
                                 << "invoices";
    }
    void aDocumentHoldsAtMostFiveThousandLines() {
        QFETCH(QString, path);
        QFETCH(QString, partyKey);
        QFETCH(QString, list);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        const QString token = m_server.registerAndLogin(
            QStringLiteral("Owner"),
            QStringLiteral("lines-%1@example.in")
                .arg(QString(tag).replace(QLatin1Char(' '), QLatin1Char('-'))),
            QStringLiteral("secret1"), QStringLiteral("Lines %1").arg(tag));
        const qint64 customer =
            m_server.addParty(token, QStringLiteral("customer"), QStringLiteral("Asha"));
        const qint64 vendor =
            m_server.addParty(token, QStringLiteral("vendor"), QStringLiteral("Mills"));
        const qint64 product = m_server.addProduct(token, QStringLiteral("Soap"), 40, 0);
        // Builds one body that serves every row. Product lines alternate between 5 and 18 percent
        // GST, starting with 5, so 5,000 lines hold 2,500 of each; a receipt gets entries of an id
        // and an amount of 1 instead.
        const auto body = [&](int lines) {
            QJsonArray items;
            for (int i = 0; i < lines; ++i) {
                items.append(list == QLatin1String("items")
                                 ? QJsonObject{{QStringLiteral("product_id"), product},
                                               {QStringLiteral("quantity"), QStringLiteral("1")},
                                               {QStringLiteral("price"), QStringLiteral("40")},
                                               {QStringLiteral("gst_rate"), i % 2 ? "18" : "5"}}
                                 : QJsonObject{{QStringLiteral("id"), i + 1},
                                               {QStringLiteral("amount"), QStringLiteral("1")}});
            }
            // The type and amount are there for the receipt, though every kind is sent them. Its
            // 5,001 entries of 1 add up to the amount of 5001, so the sum gives no other ground
            // for refusal. The receipt's "party_id" takes the customer, as only "vendor_id"
            // selects the vendor.
            return QJsonObject{
                {partyKey, partyKey == QLatin1String("vendor_id") ? vendor : customer},
                {QStringLiteral("type"), QStringLiteral("receipt")},
                {QStringLiteral("amount"), QStringLiteral("5001")},
                {QStringLiteral("date"), QStringLiteral("2026-04-02")},
                {QStringLiteral("payment_mode"),
                 list == QLatin1String("items") ? "Credit" : "Cash"},
                {list, items}};
        };
        // One line over the limit. The receipt's ids name no invoice this new business has made,
        // yet the message must be about the number of lines, so the count has to be checked before
        // the entries are looked up.
        const HttpResult refused = m_server.post(path, body(5001), token);
        QCOMPARE(refused.status, 422);
        QCOMPARE(refused.json.value(QStringLiteral("message")).toString(),
                 QStringLiteral("A document can hold at most 5,000 lines; this one has 5,001. "
                                "Split it into several documents."));
        // The other kinds are checked for the refusal only; saving a full document and reading the
        // tables is done once, for the sales invoice.
        if (tag != QLatin1String("sales invoice"))
            return;
        const HttpResult saved = m_server.post(path, body(5000), token);
        QCOMPARE(saved.status, 200);
        // Opens the server's own database file, so the checks below see the rows as stored and not
        // as a reply presents them.
        SqliteDb db;
        db.open(m_server.dbPath());
        const qint64 business =
            db.scalar(QStringLiteral("SELECT business_id FROM sales_invoices WHERE id = ?"),
                      {idOf(saved, "invoice")})
                .toLongLong();
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM sales_invoice_items WHERE "
                                          "invoice_id = ?"),
                           {idOf(saved, "invoice")})
                     .toLongLong(),
                 5000);
        // Exactly one invoice in the business means the refused one of 5,001 lines left no row
        // behind. This holds only because the row registered its own account and saved nothing
        // else there.
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM sales_invoices WHERE "
                                          "business_id = ?"),
                           {business})
                     .toLongLong(),
                 1);
        // An empty list means no running figure differs from its rebuilt value; otherwise the
        // failed comparison shows the list's contents.
        QCOMPARE(test::runningFiguresDrift(db, business), QStringList());
    }

    // A line's refusal names its line, among 5,000; a quantity, price or GST
    // rate sent empty is refused, not taken for its default (they once were:
    // "quantity": null saved 1, "price": null an invoice of 0, "gst_rate":
    // null 50 for 59).
    void aLineIsReadOrRefusedByItsNumber_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("line");  // from 1: the line changed
        QTest::addColumn<QString>("key");
        // Held as a JSON value so that null, a blank text and an undefined value stay distinct:
        // null and blank are sent, while undefined means the key is left out.
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("message");  // empty: saved
        const QString invoice = QStringLiteral("/sales.php?action=create_invoice");
        const QString bill = QStringLiteral("/purchase.php?action=create_invoice");
        const QString quotation = QStringLiteral("/sales.php?action=create_quotation");
        QTest::newRow("a null quantity")
            << invoice << 1 << "quantity" << QJsonValue() << "Line 1: Quantity must be a number";
        QTest::newRow("a blank quantity on a bill")
            << bill << 2 << "quantity" << QJsonValue(" ") << "Line 2: Quantity must be a number";
        QTest::newRow("a null quantity on a quotation")
            << quotation << 3 << "quantity" << QJsonValue() << "Line 3: Quantity must be a number";
        QTest::newRow("a null price")
            << invoice << 1 << "price" << QJsonValue() << "Line 1: Price must be a number";
        QTest::newRow("a null GST rate on a bill")
            << bill << 2 << "gst_rate" << QJsonValue() << "Line 2: GST rate must be a number";
        QTest::newRow("a blank GST rate on a quotation")
            << quotation << 3 << "gst_rate" << QJsonValue("")
            << "Line 3: GST rate must be a number";
        // The line number in a refusal is written without a thousands separator, unlike the 5,001
        // in the message about too many lines.
        QTest::newRow("a price in words on line 4,321 of 5,000")
            << invoice << 4321 << "price" << QJsonValue("forty")
            << "Line 4321: Price must be a number";
        // The last line a document may hold, so the lines must be read to the very end before the
        // bill is refused.
        QTest::newRow("an unknown product on line 5,000")
            << bill << 5000 << "product_id" << QJsonValue(999999)
            << "Line 5000: Product not found (id=999999)";
        // Leaving the key out is the one way to get the default: a quantity of 1 here, and no GST
        // in the next row. A null or blank value is refused.
        QTest::newRow("no quantity at all is one")
            << invoice << 2 << "quantity" << QJsonValue(QJsonValue::Undefined) << "";
        QTest::newRow("no GST rate at all is none")
            << bill << 1 << "gst_rate" << QJsonValue(QJsonValue::Undefined) << "";
    }
    void aLineIsReadOrRefusedByItsNumber() {
        QFETCH(QString, path);
        QFETCH(int, line);
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(QString, message);
        // The first row to run creates the parties and the product, and later rows reuse them, as
        // they all act in the business of m_token. The product is set last and is the one tested.
        if (m_product == 0) {
            m_customer = m_server.addParty(m_token, QStringLiteral("customer"), "Lines Customer");
            m_vendor = m_server.addParty(m_token, QStringLiteral("vendor"), "Lines Vendor");
            m_product = m_server.addProduct(m_token, QStringLiteral("Lines Soap"), 40, 0);
        }
        const int lines = line > 3 ? 5000 : 3;
        QJsonArray items;
        for (int i = 1; i <= lines; ++i) {
            // Every line starts out valid, so a refusal can only come from the one changed below.
            QJsonObject item{
                {"product_id", m_product}, {"quantity", "1"}, {"price", "40"}, {"gst_rate", "18"}};
            if (i == line) {
                // Takes the key away altogether, whereas inserting a null would keep it in the
                // request, which is the case to be refused.
                if (value.isUndefined())
                    item.remove(key);
                else
                    item.insert(key, value);
            }
            items.append(item);
        }
        // The path decides whether the party goes out as a vendor or as a customer; the columns
        // carry no separate key for it.
        const bool purchase = path.startsWith(QLatin1String("/purchase"));
        const HttpResult r = m_server.post(
            path,
            {{purchase ? "vendor_id" : "customer_id", purchase ? m_vendor : m_customer},
             {"date", "2026-04-02"},
             {"payment_mode", "Credit"},
             {"items", items}},
            m_token);
        if (message.isEmpty()) {
            QCOMPARE(r.status, 200);
            return;
        }
        QCOMPARE(r.status, 422);
        QCOMPARE(r.json.value("message").toString(), message);
    }

    // Yes-or-no values are true or false, 1 or 0 (as JSON or text), or
    // refused: "track_serial": true was once taken and stored as off.
    void aFlagIsTrueOrFalseOrRefused_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("stored");  // "1", "0", or empty: refused
        QTest::newRow("true") << "track_serial" << QJsonValue(true) << "1";
        QTest::newRow("false") << "track_serial" << QJsonValue(false) << "0";
        QTest::newRow("\"true\"") << "track_serial" << QJsonValue("true") << "1";
        // Upper case is accepted too: the words true and false are read whatever their case.
        QTest::newRow("\"FALSE\"") << "track_batch" << QJsonValue("FALSE") << "0";
        QTest::newRow("1") << "track_batch" << QJsonValue(1) << "1";
        QTest::newRow("\"0\" turns stock off") << "track_stock" << QJsonValue("0") << "0";
        // Blank stands for the field's default, which is on for stock. It is not read as false,
        // nor refused as a blank quantity is.
        QTest::newRow("blank leaves stock on") << "track_stock" << QJsonValue("") << "1";
        QTest::newRow("\"yes\"") << "track_serial" << QJsonValue("yes") << "";
        // Only 1 and 0 count as numbers for a flag; 2 is refused and not taken as true for being
        // other than zero.
        QTest::newRow("2") << "track_stock" << QJsonValue(2) << "";
        QTest::newRow("a list") << "track_batch" << QJsonValue(QJsonArray{true}) << "";
    }
    void aFlagIsTrueOrFalseOrRefused() {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(QString, stored);
        // A name and the one flag are enough to add a product, so the flag is the only thing a row
        // can be refused for.
        const HttpResult r = m_server.post(
            QStringLiteral("/inventory.php?action=add"),
            {{"name", QStringLiteral("Flag %1").arg(QTest::currentDataTag())}, {key, value}},
            m_token);
        if (stored.isEmpty()) {
            QCOMPARE(r.status, 422);
            // Only the end of the message is compared, because what stands before it may differ
            // from flag to flag.
            QVERIFY2(r.json.value("message").toString().endsWith(" must be true or false."),
                     qPrintable(r.json.value("message").toString()));
            return;
        }
        QCOMPARE(r.status, 200);
        // The reply must give the flag as the text "1" or "0". A JSON number or boolean would read
        // as an empty text here and fail.
        QCOMPARE(r.json.value("product").toObject().value(key).toString(), stored);
    }

private:
    // These three stay 0 until the first row of aLineIsReadOrRefusedByItsNumber fills them; a
    // product id of 0 is the sign that none of them has been created yet.
    qint64 m_customer = 0;
    qint64 m_vendor = 0;
    qint64 m_product = 0;
};

QTEST_GUILESS_MAIN(BoundedInputsTest)

}  // namespace test_bounded_inputs

#include "test_bounded_inputs.moc"
