// Spreadsheet imports through real HTTP: products and parties inserted or
// updated by name, empty cells keeping stored values, bad rows reported and
// left out, a request of the wrong shape changing nothing, roles, and other
// writes taking their turns while an import runs.

#include "app/veltrona_server.h"
#include "core/database/sqlite_db.h"
#include "store/server_store.h"
#include "support/running_figures_check.h"
#include "support/test_server.h"

#include <QJsonArray>
#include <QtTest>
#include <mutex>
#include <thread>

using test::HttpResult;
using test::TestServer;

namespace test_imports {

namespace {

const QString kProducts = QStringLiteral("/inventory.php?action=import_products");
const QString kParties = QStringLiteral("/parties.php?action=import_parties");

// A product row with every key the import screen sends, empty unless given.
QJsonObject productRow(const QString& name, const QJsonObject& values = {}) {
    // The keys are first filled with empty strings, since a cell left blank in a sheet arrives as
    // "" and not as a missing key. QJsonObject::insert replaces an existing key, so the given
    // values then overwrite the blanks.
    QJsonObject row;
    for (const char* key : {"name", "sale_price", "purchase_price", "stock", "unit", "hsn_code",
                            "gst_rate", "category"})
        row.insert(QLatin1String(key), QString());
    row.insert(QStringLiteral("name"), name);
    // This loop runs last, so a "name" inside values would win over the name argument.
    for (auto it = values.begin(); it != values.end(); ++it) row.insert(it.key(), it.value());
    return row;
}

// Works like productRow with the columns of a party. The party type is not a column: it goes
// beside the rows in the request body, through rowsBody.
QJsonObject partyRow(const QString& name, const QJsonObject& values = {}) {
    QJsonObject row;
    for (const char* key :
         {"name", "phone", "email", "gstin", "address", "city", "state", "opening_balance"})
        row.insert(QLatin1String(key), QString());
    row.insert(QStringLiteral("name"), name);
    for (auto it = values.begin(); it != values.end(); ++it) row.insert(it.key(), it.value());
    return row;
}

QJsonObject rowsBody(const QJsonArray& rows, const QString& type = {}) {
    QJsonObject body{{QStringLiteral("rows"), rows}};
    // An empty type leaves the key out altogether, which is the form the product import uses. The
    // party tests pass "customer" or "vendor".
    if (!type.isEmpty())
        body.insert(QStringLiteral("type"), type);
    return body;
}

// The records of a list by name.
QHash<QString, QJsonObject> byName(const HttpResult& list) {
    // The hash is keyed by the exact spelling of the name, so "Dairy" and "dairy" would be two
    // entries. Two records with an identical name would collapse into one, so size() counts
    // distinct names.
    QHash<QString, QJsonObject> out;
    for (const QJsonValue& v : list.json.value(QStringLiteral("data")).toArray())
        out.insert(v.toObject().value(QStringLiteral("name")).toString(), v.toObject());
    return out;
}

// Keeps the order of the answer, which lets the tests compare the messages position by position.
QStringList errorsOf(const HttpResult& r) {
    QStringList out;
    for (const QJsonValue& v : r.json.value(QStringLiteral("errors")).toArray())
        out << v.toString();
    return out;
}

// A failing QCOMPARE returns from this helper alone. The failure is recorded against the running
// test, but the caller carries on with its next line.
void checkCounts(const HttpResult& r, int inserted, int updated, int skipped) {
    QCOMPARE(r.status, 200);
    // JSON integers, as the screen reads them.
    QCOMPARE(r.json.value(QStringLiteral("inserted")), QJsonValue(inserted));
    // Comparing as QJsonValue checks the type too: a count sent as the string "1", or left out, is
    // not equal to the number 1.
    QCOMPARE(r.json.value(QStringLiteral("updated")), QJsonValue(updated));
    QCOMPARE(r.json.value(QStringLiteral("skipped")), QJsonValue(skipped));
}

}  // namespace

// One server and one database serve the whole run, so the tests are kept apart by business: they
// register under tags of their own and read the lists with that business's token. Tests that query
// the database directly see the rows of the other tests as well and have to narrow their queries
// by name or business.
class ImportsTest : public QObject {
    Q_OBJECT

private slots:
    void productsAreInsertedThenUpdatedByName() {
        const QString token = freshBusiness(QStringLiteral("imp-products"));
        // Dairy has to exist before the import, so that the "dairy" cell below has something to
        // match. Grocery is deliberately not created here: the import has to add it.
        QCOMPARE(m_server
                     .post(QStringLiteral("/inventory.php?action=add_category"),
                           {{QStringLiteral("name"), QStringLiteral("Dairy")}}, token)
                     .status,
                 200);
        // Five rows with two bad ones in the middle. Rows 1, 2 and 5 are to be stored although
        // rows 3 and 4 are refused, so a bad row neither ends the import nor undoes the rows
        // around it.
        const HttpResult first = m_server.post(
            kProducts,
            rowsBody({productRow(QStringLiteral("Basmati Rice"),
                                 {{QStringLiteral("sale_price"), QStringLiteral("120.50")},
                                  {QStringLiteral("purchase_price"), QStringLiteral("95")},
                                  {QStringLiteral("stock"), QStringLiteral("40")},
                                  {QStringLiteral("unit"), QStringLiteral("Kg")},
                                  {QStringLiteral("hsn_code"), QStringLiteral("1006")},
                                  {QStringLiteral("gst_rate"), QStringLiteral("5")},
                                  {QStringLiteral("category"), QStringLiteral("Grocery")}}),
                      productRow(QStringLiteral("Paneer"),
                                 {{QStringLiteral("category"), QStringLiteral("dairy")}}),
                      productRow(QStringLiteral("Bad Price"),
                                 {{QStringLiteral("sale_price"), QStringLiteral("12abc")}}),
                      productRow(QString(), {{QStringLiteral("sale_price"), QStringLiteral("9")}}),
                      productRow(QStringLiteral("Robert'); DROP TABLE products;--"))}),
            token);
        checkCounts(first, 3, 0, 2);
        // Row numbers count from 1 in the order sent, with refused rows counted too. The name
        // follows in brackets when there is one; row 4 has none, so its message goes straight from
        // the number to the reason.
        QCOMPARE(errorsOf(first), (QStringList{"Row 3 (Bad Price): Sale price must be a number",
                                               "Row 4: Name is missing"}));

        QHash<QString, QJsonObject> products =
            byName(m_server.get(QStringLiteral("/inventory.php?action=products"), token));
        QCOMPARE(products.size(), 3);
        // This copy is kept for the end of the test, where the record after the second import is
        // compared with it.
        const QJsonObject rice = products.value(QStringLiteral("Basmati Rice"));
        QCOMPARE(rice.value(QStringLiteral("sale_price")).toDouble(), 120.5);
        QCOMPARE(rice.value(QStringLiteral("purchase_price")).toDouble(), 95.0);
        QCOMPARE(rice.value(QStringLiteral("stock")).toDouble(), 40.0);
        QCOMPARE(rice.value(QStringLiteral("unit")).toString(), QStringLiteral("Kg"));
        QCOMPARE(rice.value(QStringLiteral("gst_rate")).toDouble(), 5.0);
        QCOMPARE(rice.value(QStringLiteral("category")).toString(), QStringLiteral("Grocery"));
        // Defaults of the product form for what the sheet left empty; the
        // category found whatever its case.
        const QJsonObject paneer = products.value(QStringLiteral("Paneer"));
        QCOMPARE(paneer.value(QStringLiteral("unit")).toString(), QStringLiteral("Pcs"));
        // The row sent an empty gst_rate, which becomes 18 for a new product and not 0. In the
        // second import an empty cell means something else: keep the stored value.
        QCOMPARE(paneer.value(QStringLiteral("gst_rate")).toDouble(), 18.0);
        QCOMPARE(paneer.value(QStringLiteral("category")).toString(), QStringLiteral("Dairy"));
        // The quote and the SQL words come back unchanged as a name, so the import has to hand
        // names to the database as data and not as statement text.
        QVERIFY(products.contains(QStringLiteral("Robert'); DROP TABLE products;--")));
        // The two are Dairy, added by hand, and Grocery, added by the import. Had "dairy" created
        // a category of its own, the case-sensitive keys of byName would show three.
        QCOMPARE(byName(m_server.get(QStringLiteral("/inventory.php?action=categories"), token))
                     .keys()
                     .size(),
                 2);

        // Again, by another case: updated, empty cells keep what is stored,
        // and the stock of a known product stays with its moves.
        const HttpResult second = m_server.post(
            kProducts,
            rowsBody({productRow(QStringLiteral("basmati rice"),
                                 {{QStringLiteral("purchase_price"), QStringLiteral("99")},
                                  {QStringLiteral("stock"), QStringLiteral("500")}}),
                      productRow(QStringLiteral("Ghee"))}),
            token);
        // Ghee is the insert and "basmati rice" the update. The ignored stock cell of 500 counts
        // neither as an error nor as a skipped row.
        checkCounts(second, 1, 1, 0);
        QVERIFY(errorsOf(second).isEmpty());
        products = byName(m_server.get(QStringLiteral("/inventory.php?action=products"), token));
        // Three products from the first import plus Ghee. A match that minded case would have
        // added a second rice and made five.
        QCOMPARE(products.size(), 4);
        // Looked up by the first spelling: an update leaves the stored name as it was. If "basmati
        // rice" had replaced it, this would be an empty object and the price below would read 0
        // instead of 99.
        const QJsonObject updated = products.value(QStringLiteral("Basmati Rice"));
        QCOMPARE(updated.value(QStringLiteral("purchase_price")).toDouble(), 99.0);
        // The stock is among the unchanged fields: it must still be 40, although the second sheet
        // said 500.
        for (const char* key : {"sale_price", "stock", "unit", "hsn_code", "gst_rate", "category"})
            QCOMPARE(updated.value(QLatin1String(key)), rice.value(QLatin1String(key)));
    }

    void aRequestOfTheWrongShapeChangesNothing_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        // The valid row comes first on purpose. An import that stored rows while still reading the
        // list would leave "Good" behind before reaching "oops", and the check for an empty
        // product list would fail.
        const QJsonArray goodThenBad{productRow(QStringLiteral("Good")), QStringLiteral("oops")};
        QTest::newRow("rows not a list")
            << kProducts << QJsonObject{{QStringLiteral("rows"), QStringLiteral("x")}};
        QTest::newRow("a row not an object") << kProducts << rowsBody(goodThenBad);
        // The type is a valid one here, so the missing list is the sole reason for the refusal.
        QTest::newRow("no rows at all")
            << kParties << QJsonObject{{QStringLiteral("type"), "customer"}};
        QTest::newRow("unknown party type")
            << kParties << rowsBody({partyRow(QStringLiteral("Good"))}, QStringLiteral("friend"));
        // The elements are well-formed objects, so it is their number that is refused. Rows
        // without a name would otherwise be reported one by one under status 200, as in the
        // product test above.
        QJsonArray tooMany;
        for (int i = 0; i < 50'001; ++i) tooMany.append(QJsonObject{});
        QTest::newRow("too many rows") << kProducts << rowsBody(tooMany);
    }
    void aRequestOfTheWrongShapeChangesNothing() {
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        const QString token = freshBusiness(QStringLiteral("imp-shape"));
        const HttpResult r = m_server.post(path, body, token);
        QCOMPARE(r.status, 422);
        // The default of true makes a missing "success" field fail the check as well; the field
        // has to be there and be false.
        QCOMPARE(r.json.value(QStringLiteral("success")).toBool(true), false);
        // Both lists are read whichever path the data row used, so the check needs no knowledge of
        // which import was refused.
        QVERIFY(byName(m_server.get(QStringLiteral("/inventory.php?action=products"), token))
                    .isEmpty());
        QVERIFY(
            byName(m_server.get(QStringLiteral("/parties.php?type=customer"), token)).isEmpty());
    }

    void partiesAreMatchedWithinTheirType() {
        const QString token = freshBusiness(QStringLiteral("imp-parties"));
        // The GSTIN is sent in lower case to show that it is stored in capitals. The phone of 31
        // digits and the amount with a thousands comma are the two rows to be refused.
        const HttpResult first = m_server.post(
            kParties,
            rowsBody({partyRow(QStringLiteral("Mehta Stores"),
                               {{QStringLiteral("phone"), QStringLiteral("9876543210")},
                                {QStringLiteral("gstin"), QStringLiteral("27aapfu0939f1zv")},
                                {QStringLiteral("city"), QStringLiteral("Pune")},
                                {QStringLiteral("opening_balance"), QStringLiteral("1500")}}),
                      partyRow(QStringLiteral("Long Phone"),
                               {{QStringLiteral("phone"), QString(31, QLatin1Char('9'))}}),
                      partyRow(QStringLiteral("Bad Balance"),
                               {{QStringLiteral("opening_balance"), QStringLiteral("1,500")}})},
                     QStringLiteral("customer")),
            token);
        checkCounts(first, 1, 0, 2);
        QCOMPARE(errorsOf(first).size(), 2);
        // The row number and name are fixed, while the wording about the phone is left open, so
        // that text can change without touching this test.
        QVERIFY(errorsOf(first).at(0).startsWith(QStringLiteral("Row 2 (Long Phone): ")));
        QCOMPARE(errorsOf(first).at(1),
                 QStringLiteral("Row 3 (Bad Balance): Opening balance must be a number"));

        // A vendor of the same name is another party.
        checkCounts(m_server.post(kParties,
                                  rowsBody({partyRow(QStringLiteral("Mehta Stores"))},
                                           QStringLiteral("vendor")),
                                  token),
                    1, 0, 0);

        // Updating: empty cells keep the phone and city; a new opening amount
        // moves the balance by the difference.
        checkCounts(
            m_server.post(
                kParties,
                rowsBody({partyRow(QStringLiteral("MEHTA STORES"),
                                   {{QStringLiteral("state"), QStringLiteral("Maharashtra")},
                                    {QStringLiteral("opening_balance"), QStringLiteral("2000")}})},
                         QStringLiteral("customer")),
                token),
            0, 1, 0);
        const QHash<QString, QJsonObject> customers =
            byName(m_server.get(QStringLiteral("/parties.php?type=customer"), token));
        // One customer remains after two imports: the two refused rows left nothing behind, and
        // "MEHTA STORES" updated the stored party instead of adding one.
        QCOMPARE(customers.size(), 1);
        const QJsonObject mehta = customers.value(QStringLiteral("Mehta Stores"));
        QCOMPARE(mehta.value(QStringLiteral("phone")).toString(), QStringLiteral("9876543210"));
        QCOMPARE(mehta.value(QStringLiteral("gstin")).toString(),
                 QStringLiteral("27AAPFU0939F1ZV"));
        QCOMPARE(mehta.value(QStringLiteral("city")).toString(), QStringLiteral("Pune"));
        QCOMPARE(mehta.value(QStringLiteral("state")).toString(), QStringLiteral("Maharashtra"));
        // The opening went from 1500 to 2000, so the balance moves by 500: 1500 + 500 = 2000.
        // Posting the new opening on top of the old one would give 3500.
        QCOMPARE(mehta.value(QStringLiteral("balance")).toDouble(), 2000.0);
        // The vendor was imported with an empty opening cell and must not be touched by the
        // customer update, even though the names match without regard to case.
        QCOMPARE(byName(m_server.get(QStringLiteral("/parties.php?type=vendor"), token))
                     .value(QStringLiteral("Mehta Stores"))
                     .value(QStringLiteral("balance"))
                     .toDouble(),
                 0.0);
        // The openings are in the books as a rebuild would post them.
        SqliteDb db;
        db.open(m_server.dbPath());
        // The import answers carry no business id, so it is looked up by name. The " Business"
        // ending is the one freshBusiness adds to its tag.
        const qint64 business =
            db.scalar(QStringLiteral("SELECT id FROM businesses WHERE name = ?"),
                      {QStringLiteral("imp-parties Business")})
                .toLongLong();
        QCOMPARE(test::runningFiguresDrift(db, business), QStringList());
    }

    void rolesDecideWhoMayImport_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<int>("products");
        QTest::addColumn<int>("parties");
        QTest::newRow("staff") << "staff" << 403 << 403;
        QTest::newRow("manager") << "manager" << 200 << 200;
    }
    void rolesDecideWhoMayImport() {
        QFETCH(QString, role);
        QFETCH(int, products);
        QFETCH(int, parties);
        // The role doubles as the user name and the start of the email, which gives the two data
        // rows separate accounts on the shared server.
        const QString token = m_server.registerAndLogin(
            role, role + QStringLiteral(".imp@example.in"), QStringLiteral("secret1"),
            QStringLiteral("Import Roles"), role);
        QCOMPARE(
            m_server.post(kProducts, rowsBody({productRow(QStringLiteral("P"))}), token).status,
            products);
        QCOMPARE(
            m_server
                .post(kParties, rowsBody({partyRow(QStringLiteral("Q"))}, QStringLiteral("vendor")),
                      token)
                .status,
            parties);
    }

    // A large import writes in turns and other writes take theirs in
    // between, in the order they asked: with the write lock held, an import
    // of 600 rows and then another business's product line up; let go, the
    // other product is stored after the import's first rows and before its
    // last.
    void anImportLetsOtherWritesTakeTheirTurns() {
        const QString importer = freshBusiness(QStringLiteral("turns-a"));
        const QString other = freshBusiness(QStringLiteral("turns-b"));
        QJsonArray rows;
        // The number is padded to three digits, giving "Part 000" to "Part 599". The names are
        // distinct, so the 600 rows are 600 inserts and no updates.
        for (int i = 0; i < 600; ++i)
            rows.append(productRow(QStringLiteral("Part %1").arg(i, 3, 10, QLatin1Char('0'))));
        srv::WriteTurns& turns = m_server.server().store().mutex();
        HttpResult imported;
        std::thread importing;
        std::thread adding;
        bool linedUp = false;
        {
            // Holding the store's write lock keeps both requests waiting until they have lined up.
            // The lock goes at the end of this block, and the joins must stay outside it: joining
            // here would wait for writes that are themselves waiting for this lock.
            std::lock_guard held(turns);
            // Read after the lock is taken, so that this block's own request for a turn cannot be
            // mistaken for the import's. From here the import raises the count by one and the
            // other product by another.
            const quint64 asked = turns.asked();
            // The post does not return until the import is done, so it needs its own thread. The
            // lambda holds references to locals of this test, which therefore must join the thread
            // before it ends.
            importing =
                std::thread([&] { imported = m_server.post(kProducts, rowsBody(rows), importer); });
            // The outcome is stored and not checked at once. A failing QVERIFY returns from the
            // test, and destroying a thread that has not been joined ends the whole program.
            linedUp = QTest::qWaitFor([&] { return turns.asked() == asked + 1; }, 60000);
            // Started once the import is seen waiting, which fixes the order in which the two
            // asked for the lock.
            adding =
                std::thread([&] { m_server.addProduct(other, QStringLiteral("Other"), 10, 0); });
            linedUp = linedUp && QTest::qWaitFor([&] { return turns.asked() == asked + 2; }, 60000);
        }
        importing.join();
        adding.join();
        QVERIFY(linedUp);
        // The result is written by the importing thread, so it may be read only after the join
        // above.
        checkCounts(imported, 600, 0, 0);
        SqliteDb db;
        db.open(m_server.dbPath());
        // Ids stand in for the order of writing. The query is not limited to a business, so no
        // other test in this file may use names starting with "Part ".
        const QVariantMap ids =
            db.query(QStringLiteral("SELECT MIN(id) AS first, MAX(id) AS last FROM products "
                                    "WHERE name LIKE 'Part %'"))
                .first();
        const qint64 between =
            db.scalar(QStringLiteral("SELECT id FROM products WHERE name = 'Other'")).toLongLong();
        // An id below the first part would mean the later request overtook the import; one above
        // the last part would mean the import kept the lock for all 600 rows.
        QVERIFY(between > ids.value(QStringLiteral("first")).toLongLong());
        QVERIFY(between < ids.value(QStringLiteral("last")).toLongLong());
    }

    // Turns go business by business: with the write lock held, three writes
    // of one business line up and then one of another; let go, the other's
    // is stored second, not after all three; and first when the lock was
    // held for the busy business itself (its turn just ended).
    void businessesTakeTheirTurnsInRotation_data() {
        QTest::addColumn<bool>("heldByBusy");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("held for no business")
            << false << QStringList{"Busy 1", "Rota Other", "Busy 2", "Busy 3"};
        QTest::newRow("held for the busy business")
            << true << QStringList{"Rota Other", "Busy 1", "Busy 2", "Busy 3"};
    }
    void businessesTakeTheirTurnsInRotation() {
        QFETCH(bool, heldByBusy);
        QFETCH(QStringList, order);
        // Both data rows run against the same server. A separate pair of businesses for each keeps
        // products of the first run out of the second run's list.
        const QString tag = heldByBusy ? QStringLiteral("rota-c") : QStringLiteral("rota-a");
        const QString busy = freshBusiness(tag);
        const QString other = freshBusiness(tag + QStringLiteral("-other"));
        SqliteDb db;
        db.open(m_server.dbPath());
        const qint64 busyBusiness =
            db.scalar(QStringLiteral("SELECT id FROM businesses WHERE name = ?"),
                      {tag + QStringLiteral(" Business")})
                .toLongLong();
        srv::WriteTurns& turns = m_server.server().store().mutex();
        std::vector<std::thread> writes;
        bool linedUp = true;
        {
            // Set before the lock is asked for, so that the turn is taken in the name of this
            // business; 0 is used for none. Being declared first, it is also destroyed last, after
            // the lock has been let go.
            const srv::WriteTurns::Tenant holder(heldByBusy ? busyBusiness : 0);
            std::lock_guard held(turns);
            const quint64 asked = turns.asked();
            const auto add = [&](const QString& token, const QString& name) {
                // The token and name are copied into the thread. They are references to arguments
                // of add, some of them temporaries that are gone before the write gets its turn.
                writes.emplace_back(
                    [this, token, name] { m_server.addProduct(token, name, 10, 0); });
                // The vector already holds the new thread, so the first call waits for asked + 1
                // and the fourth for asked + 4. Waiting here makes the writes line up in the order
                // of the calls.
                const quint64 expected = asked + quint64(writes.size());
                linedUp =
                    linedUp && QTest::qWaitFor([&] { return turns.asked() == expected; }, 60000);
            };
            for (const char* name : {"Busy 1", "Busy 2", "Busy 3"})
                add(busy, QString::fromLatin1(name));
            add(other, QStringLiteral("Rota Other"));
        }
        // Joined before the check below, because leaving the test with running threads in the
        // vector would end the program.
        for (auto& t : writes) t.join();
        QVERIFY(linedUp);
        QStringList stored;
        // Sorted by id to get the order in which the products were stored, and limited to the two
        // businesses of this data row.
        for (const QVariantMap& row :
             db.query(QStringLiteral("SELECT p.name FROM products p JOIN businesses b ON b.id = "
                                     "p.business_id WHERE b.name IN (?, ?) ORDER BY p.id"),
                      {tag + QStringLiteral(" Business"), tag + QStringLiteral("-other Business")}))
            stored << row.value(QStringLiteral("name")).toString();
        QCOMPARE(stored, order);
    }

private:
    // The tag has to be new to the server, since it forms the email as well as the business name.
    // Tests that look up a business in the database rely on the exact name, for example
    // "imp-parties Business".
    QString freshBusiness(const QString& tag) {
        return m_server.registerAndLogin(tag, tag + QStringLiteral("@example.in"),
                                         QStringLiteral("secret1"),
                                         tag + QStringLiteral(" Business"));
    }

    TestServer m_server;
};

QTEST_GUILESS_MAIN(ImportsTest)

}  // namespace test_imports

#include "test_imports.moc"
