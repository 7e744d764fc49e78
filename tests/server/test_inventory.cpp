// /inventory.php through real HTTP: products with every field of the form,
// categories, stock adjustments and moves, the stock lists and summary with
// their low/out rules, stock taken by sales, refusals and business scope.

#include "core/database/sqlite_db.h"
#include "core/utils/money.h"
#include "support/test_server.h"

#include <QJsonArray>
#include <QtTest>

using test::HttpResult;
using test::TestServer;

namespace test_inventory {

namespace {

const QString kAdd = QStringLiteral("/inventory.php?action=add");
const QString kAdjust = QStringLiteral("/inventory.php?action=adjust_stock");

// The odd default keeps an absent field from passing as 0. A null, or a number sent as text such
// as "40", also gives -12345 and fails the comparison.
double num(const QJsonObject& o, const char* key) {
    return o.value(QLatin1String(key)).toDouble(-12345);
}

// An answer without a data list gives an empty array. Calling first() on that yields an undefined
// value, which turns into an empty object, so the checks that follow fail on their values.
QJsonArray rows(const HttpResult& r) {
    return r.json.value(QStringLiteral("data")).toArray();
}

// The names stay in the order of the answer, so comparing them with a list checks the sorting too.
QStringList names(const HttpResult& r) {
    QStringList out;
    for (const QJsonValue& row : rows(r))
        out << row.toObject().value(QStringLiteral("name")).toString();
    return out;
}

// Amounts are passed as text, as the form sends them. The default purchase price of 10 takes part
// in the stock value worked out in stockListsFollowTheLowAndOutRules, so changing it changes that
// total.
QJsonObject product(const QString& name, const QString& stock, const QString& alert,
                    const QString& purchase = QStringLiteral("10")) {
    return {{QStringLiteral("name"), name},
            {QStringLiteral("sale_price"), QStringLiteral("20")},
            {QStringLiteral("purchase_price"), purchase},
            {QStringLiteral("opening_stock"), stock},
            {QStringLiteral("low_stock_alert"), alert}};
}

}  // namespace

// The tests share one server and separate themselves by registering businesses of their own. The
// business behind m_token is the exception: it is made once for the whole class and must stay
// without products, because badProductInputIsRefused expects a total of 0 after every data row.
class InventoryTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this once, before the first test, so the token is ready for every data row
    // that uses it.
    void initTestCase() { m_token = newBusiness(QStringLiteral("main")); }

    void productKeepsEveryFieldOfTheForm() {
        const QString token = newBusiness(QStringLiteral("fields"));
        QCOMPARE(m_server
                     .post(QStringLiteral("/inventory.php?action=add_category"),
                           {{QStringLiteral("name"), QStringLiteral("Hardware")}}, token)
                     .status,
                 200);
        // The server assigns the id and the test reads it back from the list, where Hardware is
        // the single category of this new business.
        const qint64 category = firstId(token, "categories");
        // Mostly text values, with wholesale_min_qty as a real number, so both ways of sending a
        // number are covered. The blanks around the name are there to be trimmed.
        const QJsonObject body{
            {QStringLiteral("name"), QStringLiteral(" Steel Bolt ")},
            {QStringLiteral("hsn_code"), QStringLiteral("7318")},
            {QStringLiteral("barcode"), QStringLiteral("890123")},
            {QStringLiteral("sale_price"), QStringLiteral("12.50")},
            {QStringLiteral("purchase_price"), QStringLiteral("8.25")},
            {QStringLiteral("opening_stock"), QStringLiteral("40")},
            {QStringLiteral("low_stock_alert"), QStringLiteral("5")},
            {QStringLiteral("gst_rate"), QStringLiteral("12.0")},
            {QStringLiteral("unit"), QStringLiteral("Box")},
            {QStringLiteral("alt_unit"), QStringLiteral("Pcs")},
            {QStringLiteral("alt_unit_conversion"), QStringLiteral("12")},
            {QStringLiteral("category_id"), QString::number(category)},
            {QStringLiteral("description"), QStringLiteral("M8")},
            {QStringLiteral("track_stock"), QStringLiteral("1")},
            {QStringLiteral("track_batch"), QStringLiteral("1")},
            {QStringLiteral("mrp"), QStringLiteral("")},
            {QStringLiteral("wholesale_price"), QStringLiteral("11")},
            {QStringLiteral("wholesale_min_qty"), 10},
            {QStringLiteral("track_serial"), QStringLiteral("0")},
            {QStringLiteral("custom_fields"),
             QJsonObject{{QStringLiteral("Grade"), QStringLiteral("8.8")}}},
        };
        QCOMPARE(m_server.post(kAdd, body, token).status, 200);
        // The business has this one product, so the first row is the one just added.
        const QJsonObject p =
            rows(m_server.get(QStringLiteral("/inventory.php?action=products&page=1&limit=50"),
                              token))
                .first()
                .toObject();
        QCOMPARE(p.value(QStringLiteral("name")).toString(), QStringLiteral("Steel Bolt"));
        // Compared as a QJsonValue to insist on text: an HSN code or barcode turned into a JSON
        // number would fail here, where toString() would merely give an empty string.
        QCOMPARE(p.value(QStringLiteral("hsn_code")), QJsonValue(QStringLiteral("7318")));
        QCOMPARE(p.value(QStringLiteral("barcode")), QJsonValue(QStringLiteral("890123")));
        QCOMPARE(p.value(QStringLiteral("category")).toString(), QStringLiteral("Hardware"));
        QCOMPARE(p.value(QStringLiteral("category_id")).toInteger(), category);
        QCOMPARE(num(p, "sale_price"), 12.5);
        QCOMPARE(num(p, "purchase_price"), 8.25);
        QCOMPARE(num(p, "stock"), 40.0);
        QCOMPARE(num(p, "low_stock_alert"), 5.0);
        QCOMPARE(num(p, "gst_rate"), 12.0);
        QCOMPARE(p.value(QStringLiteral("unit")).toString(), QStringLiteral("Box"));
        QCOMPARE(p.value(QStringLiteral("alt_unit")).toString(), QStringLiteral("Pcs"));
        QCOMPARE(num(p, "alt_unit_conversion"), 12.0);
        // The three track flags come back as the texts "1" and "0", neither as booleans nor as
        // numbers.
        QCOMPARE(p.value(QStringLiteral("track_stock")), QJsonValue(QStringLiteral("1")));
        QCOMPARE(p.value(QStringLiteral("track_batch")), QJsonValue(QStringLiteral("1")));
        QCOMPARE(p.value(QStringLiteral("track_serial")), QJsonValue(QStringLiteral("0")));
        QVERIFY(p.value(QStringLiteral("mrp")).isNull());  // blank: none, not 0
        QCOMPARE(num(p, "wholesale_price"), 11.0);
        QCOMPARE(num(p, "wholesale_min_qty"), 10.0);
        QCOMPARE(p.value(QStringLiteral("custom_fields")).toObject(),
                 (QJsonObject{{QStringLiteral("Grade"), QStringLiteral("8.8")}}));

        // The update body carries the current stock as opening_stock: ignored.
        QJsonObject update = body;
        // The update starts from the body of the add and changes four keys. The id is what tells
        // the server which product is meant.
        update.insert(QStringLiteral("id"), p.value(QStringLiteral("id")));
        update.insert(QStringLiteral("opening_stock"), QStringLiteral("999"));
        update.insert(QStringLiteral("sale_price"), QStringLiteral("13"));
        // A price of zero, as opposed to the blank sent before: blank is stored as null and zero
        // as 0, and the check at the end of this test keeps the two apart.
        update.insert(QStringLiteral("mrp"), QStringLiteral("0"));
        QCOMPARE(
            m_server.post(QStringLiteral("/inventory.php?action=update"), update, token).status,
            200);
        const QJsonObject after =
            rows(m_server.get(QStringLiteral("/inventory.php?action=products"), token))
                .first()
                .toObject();
        // Still the 40 of the opening and not the 999 just sent. Stock changes by way of
        // adjustments and sales, not by editing the product.
        QCOMPARE(num(after, "stock"), 40.0);
        QCOMPARE(num(after, "sale_price"), 13.0);
        // A null would not be equal to the number 0, so this fails if zero were treated like a
        // blank.
        QCOMPARE(after.value(QStringLiteral("mrp")), QJsonValue(0.0));
    }

    void adjustmentsMoveStockAndTheMovesAddUp() {
        const QString token = newBusiness(QStringLiteral("adjust"));
        QCOMPARE(m_server.post(kAdd, product(QStringLiteral("Nut"), "10", "0"), token).status, 200);
        const qint64 id = firstId(token);
        // The quantity is a QJsonValue so that the same helper can send numbers and, for one
        // refusal below, a text.
        auto adjust = [&](const QJsonValue& qty, const QString& type) {
            return m_server.post(kAdjust,
                                 {{QStringLiteral("product_id"), id},
                                  {QStringLiteral("quantity"), qty},
                                  {QStringLiteral("type"), type},
                                  {QStringLiteral("reason"), QStringLiteral("Count")}},
                                 token);
        };
        QCOMPARE(adjust(3, QStringLiteral("reduce")).status, 200);
        QCOMPARE(adjust(2.5, QStringLiteral("add")).status, 200);
        // 10 - 3 + 2.5 = 9.5, which also shows that fractions of a unit are kept.
        QCOMPARE(stockOf(token, id), 9.5);
        // Refused: nothing moves.
        QCOMPARE(adjust(0, QStringLiteral("add")).status, 422);
        // The direction belongs to the type, so a negative quantity is refused and not read as a
        // reduction.
        QCOMPARE(adjust(-1, QStringLiteral("add")).status, 422);
        QCOMPARE(adjust(QStringLiteral("x"), QStringLiteral("add")).status, 422);
        // A type other than the known ones is refused and does not fall back to adding.
        QCOMPARE(adjust(1, QStringLiteral("double")).status, 422);
        QCOMPARE(stockOf(token, id), 9.5);

        SqliteDb db;
        db.open(m_server.dbPath());
        // Read straight from the table in the order of writing, so the moves can be checked by
        // position.
        const auto moves = db.query(QStringLiteral("SELECT kind, quantity_micro FROM stock_moves "
                                                   "WHERE product_id = ? ORDER BY id"),
                                    {id});
        // The opening of 10, the reduction of 3 and the addition of 2.5. The four refused requests
        // must not have written a move, not even one of zero.
        QCOMPARE(moves.size(), 3);
        QCOMPARE(moves[0].value(QStringLiteral("kind")).toString(), QStringLiteral("opening"));
        // Moves carry their sign and are stored as whole units of Money::kScale, so reducing by 3
        // is -3 times the scale.
        QCOMPARE(moves[1].value(QStringLiteral("quantity_micro")).toLongLong(), -3 * Money::kScale);
        qint64 sum = 0;
        // The sum is taken in whole units, which keeps it exact: 10 - 3 + 2.5 comes to 9.5 times
        // the scale. It has to equal the stock figure shown by the list, since both describe the
        // same quantity.
        for (const auto& m : moves) sum += m.value(QStringLiteral("quantity_micro")).toLongLong();
        QCOMPARE(Money::fromUnits(sum).toDouble(), 9.5);
    }

    void salesInvoiceLowersStockWithAMove() {
        const QString token = newBusiness(QStringLiteral("sale"));
        m_server.post(kAdd, product(QStringLiteral("Washer"), "10", "0"), token);
        const qint64 id = firstId(token);
        const HttpResult customer =
            m_server.post(QStringLiteral("/parties.php?action=add"),
                          {{QStringLiteral("type"), QStringLiteral("customer")},
                           {QStringLiteral("name"), QStringLiteral("Buyer")}},
                          token);
        // The answer to adding a party holds the new record under "customer", which saves a second
        // request for its id.
        const qint64 customerId = customer.json.value(QStringLiteral("customer"))
                                      .toObject()
                                      .value(QStringLiteral("id"))
                                      .toInteger();
        const HttpResult sale = m_server.post(
            QStringLiteral("/sales.php?action=create_invoice"),
            {{QStringLiteral("customer_id"), QString::number(customerId)},
             {QStringLiteral("date"), QStringLiteral("2026-04-01")},
             {QStringLiteral("payment_mode"), QStringLiteral("Cash")},
             {QStringLiteral("items"),
              QJsonArray{QJsonObject{{QStringLiteral("product_id"), QString::number(id)},
                                     {QStringLiteral("quantity"), QStringLiteral("4")},
                                     {QStringLiteral("price"), QStringLiteral("20")},
                                     {QStringLiteral("gst_rate"), QStringLiteral("0")}}}}},
            token);
        QCOMPARE(sale.status, 200);
        // Ten in stock less the four sold.
        QCOMPARE(stockOf(token, id), 6.0);
        SqliteDb db;
        db.open(m_server.dbPath());
        // The opening move of +10 and the sale's move of -4 sum to 6 in scaled units. If the sale
        // changed the stock figure without writing a move, the list would say 6 and this sum 10.
        QCOMPARE(db.scalar(QStringLiteral("SELECT SUM(quantity_micro) FROM stock_moves WHERE "
                                          "product_id = ?"),
                           {id})
                     .toLongLong(),
                 6 * Money::kScale);
        // With history, the product cannot be deleted.
        const HttpResult del = m_server.request(
            "DELETE", QStringLiteral("/inventory.php?action=delete&id=%1").arg(id), {}, token);
        // A conflict and not a bad request: the id is valid, but the sale's move still refers to
        // the product.
        QCOMPARE(del.status, 409);
        QVERIFY(del.json.value(QStringLiteral("message"))
                    .toString()
                    .contains(QStringLiteral("history")));
    }

    // The stock list's low: a level above 0 and stock not above it. The
    // summary: out is stock ≤ 0, low is not out with stock not above its level.
    void stockListsFollowTheLowAndOutRules() {
        // Each product sits at a chosen point of the rules. A is exactly at its level, B one above
        // it, C is empty with a level, D is empty without one, and E has stock but no level. The
        // leading letters fix the order in which the names are expected.
        const QString token = newBusiness(QStringLiteral("summary"));
        m_server.post(kAdd, product(QStringLiteral("A at level"), "5", "5", "2.50"), token);
        m_server.post(kAdd, product(QStringLiteral("B above level"), "6", "5"), token);
        m_server.post(kAdd, product(QStringLiteral("C empty with level"), "0", "5"), token);
        m_server.post(kAdd, product(QStringLiteral("D empty, no level"), "0", "0"), token);
        m_server.post(kAdd, product(QStringLiteral("E plenty"), "3", "0", "1.005"), token);

        auto list = [&](const char* action, const char* filter) {
            return m_server.get(QStringLiteral("/inventory.php?action=%1&filter=%2&page=1&limit=50")
                                    .arg(QLatin1String(action), QLatin1String(filter)),
                                token);
        };
        // C counts as low here, since 0 is not above its level of 5. D has no level and so is not
        // low, although it is empty.
        QCOMPARE(names(list("stock", "low")), (QStringList{"A at level", "C empty with level"}));
        QCOMPARE(list("stock", "all").json.value(QStringLiteral("total")).toInteger(), 5);
        QCOMPARE(names(list("stock_summary", "out")),
                 (QStringList{"C empty with level", "D empty, no level"}));
        // The summary puts C under out, so A alone is low. An item is counted in one of the two
        // groups and not in both.
        QCOMPARE(names(list("stock_summary", "low")), QStringList{"A at level"});

        const HttpResult all = list("stock_summary", "all");
        QCOMPARE(all.status, 200);
        const QJsonObject summary = all.json.value(QStringLiteral("summary")).toObject();
        QCOMPARE(summary.value(QStringLiteral("total_items")).toInteger(), 5);
        // One low and two out, matching the two filtered lists above. The "low" filter of the
        // stock list would give two, so its count cannot stand in for this one.
        QCOMPARE(summary.value(QStringLiteral("low_stock_count")).toInteger(), 1);
        QCOMPARE(summary.value(QStringLiteral("out_of_stock_count")).toInteger(), 2);
        // The tiles describe the whole stock, whatever the filter and search.
        const HttpResult narrowed = m_server.get(
            QStringLiteral("/inventory.php?action=stock_summary&filter=out&query=D&page=1"), token);
        // The filter alone would give C and D; the search then leaves D. Both conditions have to
        // hold.
        QCOMPARE(names(narrowed), QStringList{"D empty, no level"});
        QCOMPARE(narrowed.json.value(QStringLiteral("summary")).toObject(), summary);
        // 5 × 2.50 + 6 × 10 + 3 × 1.01 (the price is kept to the paisa)
        QCOMPARE(num(summary, "total_value"), 75.53);
        // The first row is A, worth 5 × 2.50.
        QCOMPARE(num(rows(all).first().toObject(), "stock_value"), 12.5);

        // An unknown filter is refused and not taken as "all".
        QCOMPARE(list("stock", "sideways").status, 422);
    }

    void categoriesCountTheirItemsAndStayWhileUsed() {
        const QString token = newBusiness(QStringLiteral("categories"));
        const QString addCategory = QStringLiteral("/inventory.php?action=add_category");
        QCOMPARE(
            m_server.post(addCategory, {{QStringLiteral("name"), QStringLiteral("Tools")}}, token)
                .status,
            200);
        // Differs from "Tools" by case and a trailing blank, and still counts as the same name,
        // hence the conflict.
        QCOMPARE(
            m_server.post(addCategory, {{QStringLiteral("name"), QStringLiteral("tools ")}}, token)
                .status,
            409);
        // Once trimmed, nothing is left of the name, so this is bad input and not a duplicate.
        QCOMPARE(m_server.post(addCategory, {{QStringLiteral("name"), QStringLiteral(" ")}}, token)
                     .status,
                 422);
        // The two refused requests added nothing, so the first category is Tools.
        const qint64 category = firstId(token, "categories");
        QJsonObject p = product(QStringLiteral("Hammer"), "1", "0");
        p.insert(QStringLiteral("category_id"), QString::number(category));
        m_server.post(kAdd, p, token);
        const QJsonObject row =
            rows(m_server.get(QStringLiteral("/inventory.php?action=categories"), token))
                .first()
                .toObject();
        QCOMPARE(row.value(QStringLiteral("item_count")).toInteger(), 1);
        const QString deletePath =
            QStringLiteral("/inventory.php?action=delete_category&id=%1").arg(category);
        // Hammer still uses the category. The same path is sent again at the end of the test and
        // then succeeds, so what changes the answer is the product being gone.
        QCOMPARE(m_server.request("DELETE", deletePath, {}, token).status, 409);
        // The product filter by category, then the product goes and the category can too.
        QCOMPARE(names(m_server.get(
                     QStringLiteral("/inventory.php?action=products&category_id=%1").arg(category),
                     token)),
                 QStringList{QStringLiteral("Hammer")});
        // Hammer was added with an opening stock of 1 and can still be deleted. Opening stock by
        // itself is not the history that kept the sold washer from being deleted in
        // salesInvoiceLowersStockWithAMove.
        QCOMPARE(
            m_server
                .request("DELETE",
                         QStringLiteral("/inventory.php?action=delete&id=%1").arg(firstId(token)),
                         {}, token)
                .status,
            200);
        QCOMPARE(m_server.request("DELETE", deletePath, {}, token).status, 200);
    }

    void badProductInputIsRefused_data() {
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("no name") << product(QString(), "1", "0") << "name is required";
        // The bodies built by hand carry a name and one bad field, so the refusal can be traced to
        // that field.
        QTest::newRow("price not a number")
            << QJsonObject{{"name", "X"}, {"sale_price", "12abc"}} << "Sale price must be a number";
        QTest::newRow("negative stock")
            << product(QStringLiteral("X"), "-1", "0") << "Opening stock cannot be negative";
        QTest::newRow("GST above 100")
            << QJsonObject{{"name", "X"}, {"gst_rate", "118.0"}} << "GST rate";
        // The id is well formed but far above those this run creates, so it is the lookup that
        // fails and not the reading of the number.
        QTest::newRow("unknown category")
            << QJsonObject{{"name", "X"}, {"category_id", "987654"}} << "Category not found";
    }
    void badProductInputIsRefused() {
        QFETCH(QJsonObject, body);
        QFETCH(QString, message);
        const HttpResult r = m_server.post(kAdd, body, m_token);
        QCOMPARE(r.status, 422);
        // The expected text is a fragment matched without regard to case, so the rest of the
        // message may change. On a failure the message actually received is printed.
        QVERIFY2(r.json.value(QStringLiteral("message"))
                     .toString()
                     .contains(message, Qt::CaseInsensitive),
                 qPrintable(r.json.value(QStringLiteral("message")).toString()));
        // The refused product must not have been stored. This holds for every data row as long as
        // nothing else adds products to the business of m_token.
        QCOMPARE(m_server.get(QStringLiteral("/inventory.php?action=products"), m_token)
                     .json.value(QStringLiteral("total"))
                     .toInteger(),
                 0);
    }

    void productsPageAndSearchNameBarcodeAndHsn() {
        const QString token = newBusiness(QStringLiteral("paging"));
        // Seven items at three to a page make pages of 3, 3 and 1, so the third page holds Item 7
        // alone. Staying in single digits also matters for the search: an "Item 50" would match
        // the query for Item 5.
        for (int i = 1; i <= 7; ++i)
            m_server.post(kAdd,
                          {{QStringLiteral("name"), QStringLiteral("Item %1").arg(i)},
                           {QStringLiteral("barcode"), QStringLiteral("BC%1").arg(i)},
                           {QStringLiteral("hsn_code"), QStringLiteral("HS%1").arg(i)}},
                          token);
        const HttpResult page3 =
            m_server.get(QStringLiteral("/inventory.php?action=products&page=3&limit=3"), token);
        QCOMPARE(names(page3), QStringList{QStringLiteral("Item 7")});
        // The total counts the matches over all pages and not the single row on this one.
        QCOMPARE(page3.json.value(QStringLiteral("total")).toInteger(), 7);
        QCOMPARE(page3.json.value(QStringLiteral("page")).toInteger(), 3);
        // One query for each searched field: the name, the barcode and the HSN code. The blank is
        // written as %20 because the text goes into the URL as it stands, and "hs5" finds "HS5",
        // so case does not matter.
        for (const char* q : {"Item%205", "BC5", "hs5"})
            QCOMPARE(
                names(m_server.get(
                    QStringLiteral("/inventory.php?action=products&query=%1").arg(QLatin1String(q)),
                    token)),
                QStringList{QStringLiteral("Item 5")});
    }

    void anotherBusinessCannotSeeOrTouchProducts() {
        const QString mine = newBusiness(QStringLiteral("mine"));
        const QString theirs = newBusiness(QStringLiteral("theirs"));
        m_server.post(kAdd, product(QStringLiteral("Secret"), "5", "0"), mine);
        const qint64 id = firstId(mine);
        QCOMPARE(m_server.get(QStringLiteral("/inventory.php?action=products"), theirs)
                     .json.value(QStringLiteral("total"))
                     .toInteger(),
                 0);
        // The id is a real one, but it belongs to the other business. The answer is 404, not
        // found, and not 403, so it does not confirm that the product exists.
        QCOMPARE(m_server
                     .post(kAdjust,
                           {{QStringLiteral("product_id"), id},
                            {QStringLiteral("quantity"), 1},
                            {QStringLiteral("type"), QStringLiteral("reduce")}},
                           theirs)
                     .status,
                 404);
        QCOMPARE(
            m_server
                .request("DELETE", QStringLiteral("/inventory.php?action=delete&id=%1").arg(id), {},
                         theirs)
                .status,
            404);
        // Neither request got through: a reduction would leave 4, and a deletion would make
        // stockOf return -1.
        QCOMPARE(stockOf(mine, id), 5.0);
    }

    void staffMayReadButNotChangeStock() {
        const QString staff = m_server.registerAndLogin(
            QStringLiteral("Staff"), QStringLiteral("staff.inventory@example.in"),
            QStringLiteral("secret1"), QStringLiteral("Staff Inventory"), QStringLiteral("staff"));
        QCOMPARE(m_server.get(QStringLiteral("/inventory.php?action=products"), staff).status, 200);
        // The body is a valid one, so the 403 comes from the role and not from the input.
        QCOMPARE(m_server.post(kAdd, product(QStringLiteral("X"), "1", "0"), staff).status, 403);
    }

private:
    // The tag goes into the email and the business name, so it has to differ between tests. The
    // staff test registers directly because it also has to pass a role.
    QString newBusiness(const QString& tag) {
        return m_server.registerAndLogin(tag, tag + QStringLiteral(".inv@example.in"),
                                         QStringLiteral("secret1"),
                                         tag + QStringLiteral(" Stores"));
    }

    // The id of the first row of a list action ("products", "categories").
    qint64 firstId(const QString& token, const char* list = "products") {
        // With an empty list the result is 0. Callers that go on to use the id count on having
        // added the record first.
        return rows(m_server.get(
                        QStringLiteral("/inventory.php?action=%1").arg(QLatin1String(list)), token))
            .first()
            .toObject()
            .value(QStringLiteral("id"))
            .toInteger();
    }

    double stockOf(const QString& token, qint64 id) {
        for (const QJsonValue& row :
             rows(m_server.get(QStringLiteral("/inventory.php?action=products"), token)))
            if (row.toObject().value(QStringLiteral("id")).toInteger() == id)
                return num(row.toObject(), "stock");
        // Not a possible result of the tests here, which expect stocks of zero or more, so a
        // missing product cannot pass for one that is out of stock.
        return -1;
    }

    TestServer m_server;
    // Set in initTestCase and used for the refused products alone; the other tests make tokens of
    // their own.
    QString m_token;
};

QTEST_GUILESS_MAIN(InventoryTest)

}  // namespace test_inventory

#include "test_inventory.moc"
