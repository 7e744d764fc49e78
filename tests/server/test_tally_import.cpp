// Records of a Tally export through real HTTP: parties, products, vouchers
// and payments upserted once, a second import of the same records changing
// nothing, what is skipped and what is refused, and the role table.

#include "core/services/tally_xml.h"
#include "support/gst_business.h"
#include "support/tally_export_sample.h"
#include "support/test_server.h"

#include <QJsonArray>
#include <QtTest>

using test::HttpResult;
using test::TestServer;

namespace test_tally_import {

namespace {

// These paths do double duty: they are where a record is posted and how
// aSecondImportChangesNothing tells kinds of record apart. A voucher of whatever type, purchases
// and notes included, goes to kVoucher under /sales.php; the record's own "type" decides which
// list it ends up in.
const QString kParty = QStringLiteral("/parties.php?action=upsert_from_tally");
const QString kProduct = QStringLiteral("/inventory.php?action=upsert_from_tally");
const QString kVoucher = QStringLiteral("/sales.php?action=upsert_from_tally");
const QString kPayment = QStringLiteral("/accounting.php?action=import_payment_from_tally");

// Records as the readers make them.
QJsonObject party(const QString& name, const QString& type, double opening) {
    // The opening balance keeps the sign of the export: below zero is a debit. A customer sent
    // with -1250 therefore owes the business 1250, and a vendor sent with 5000 is owed 5000, as
    // the balances in aSecondImportChangesNothing show.
    return {{QStringLiteral("name"), name},         {QStringLiteral("type"), type},
            {QStringLiteral("parent"), QString()},  {QStringLiteral("gstin"), QString()},
            {QStringLiteral("phone"), "98200"},     {QStringLiteral("email"), QString()},
            {QStringLiteral("address"), QString()}, {QStringLiteral("opening_balance"), opening}};
}

// The product carries a GST rate of 5, which a test may replace by inserting "gst_rate" again. The
// opening stock is the one figure besides the name that callers choose.
QJsonObject product(const QString& name, double opening) {
    return {{QStringLiteral("name"), name},         {QStringLiteral("category"), "Grains"},
            {QStringLiteral("unit"), "Kg"},         {QStringLiteral("hsn_code"), "1006"},
            {QStringLiteral("gst_rate"), 5},        {QStringLiteral("opening_stock"), opening},
            {QStringLiteral("purchase_price"), 40}, {QStringLiteral("sale_price"), 40}};
}

// The amount is worked from quantity and rate, so a line made here agrees with itself, and it
// carries no GST rate. A test that wants a rate on the line inserts "gst_rate" afterwards.
QJsonObject item(const QString& name, double qty, double rate) {
    return {{QStringLiteral("name"), name},
            {QStringLiteral("qty"), qty},
            {QStringLiteral("rate"), rate},
            {QStringLiteral("amount"), qty * rate}};
}

// The record has neither a subtotal nor any tax head, which is the untaxed form; tests of taxes
// insert "subtotal", "cgst", "sgst" and "igst" on top. The fixed date of 5 April 2024 is why the
// GST reports further down are asked for month=4&year=2024, so changing it here means changing it
// there.
QJsonObject fileVoucher(const QString& type, const QString& partyName, const QString& number,
                        const QJsonArray& items, double total) {
    return {{QStringLiteral("type"), type},
            {QStringLiteral("party"), partyName},
            {QStringLiteral("date"), "2024-04-05"},
            {QStringLiteral("voucher_no"), number},
            {QStringLiteral("narration"), "From Tally"},
            {QStringLiteral("items"), items},
            {QStringLiteral("total"), total}};
}

// The type is "receipt" for money in from a customer and "payment" for money out to a vendor. Date
// and reference are fixed, so the same arguments give the same record, which is what a repeated
// import needs.
QJsonObject payment(const QString& type, const QString& partyName, double amount) {
    return {{QStringLiteral("type"), type},          {QStringLiteral("party_name"), partyName},
            {QStringLiteral("amount"), amount},      {QStringLiteral("payment_mode"), "Bank"},
            {QStringLiteral("date"), "2024-04-06"},  {QStringLiteral("reference"), "R-1"},
            {QStringLiteral("narration"), QString()}};
}

// A missing key reads as an undefined QJsonValue, which equals neither true nor false. Comparing
// this result with QJsonValue(false) thus also requires the answer to state "skipped" outright;
// toBool() would let its absence pass as false.
QJsonValue skippedOf(const HttpResult& r) {
    return r.json.value(QStringLiteral("skipped"));
}

// Indexes the rows of a list answer by one of their fields, matched exactly, case and spaces
// included. Rows with the same key collapse into the last one, so size() counts distinct keys;
// tests that count rows take the size of the "data" array instead. An answer without "data" gives
// an empty hash.
QHash<QString, QJsonObject> byName(const HttpResult& list, const QString& key = "name") {
    QHash<QString, QJsonObject> out;
    for (const QJsonValue& v : list.json.value(QStringLiteral("data")).toArray())
        out.insert(v.toObject().value(key).toString(), v.toObject());
    return out;
}

}  // namespace

// One server serves the whole class, and its database fills up as the tests run, so each test, and
// each row of a data table, starts by registering a business of its own and reads lists with that
// business's token. Expected counts such as "one invoice" hold because of that. A test then posts
// records, made by the helpers above or read from export XML, and checks the answer as well as the
// lists, reports and ledgers that the records should have changed.
class TallyImportTest : public QObject {
    Q_OBJECT

private slots:
    // The table of the issue: the same party, product, Sales voucher and
    // payment posted twice leave one of each with unchanged balances and
    // stock; the second voucher and payment answer skipped.
    void aSecondImportChangesNothing() {
        // Both rounds use this one token. With a new business per round the second import would
        // find nothing to recognise.
        const QString token = freshBusiness(QStringLiteral("tally-twice"));
        struct Post {
            QString path;
            QJsonObject body;
        };
        // The order matters: parties and products come first, so their opening figures stand
        // before the vouchers move them. The sale names its party as "  ravi traders " and its
        // item in lower case on purpose. They must be matched to the records already there
        // regardless of case and outer spaces, or the counts of one customer and one product below
        // would fail.
        const QList<Post> posts = {
            {kParty, party(QStringLiteral("Ravi Traders"), "customer", -1250)},
            {kParty, party(QStringLiteral("Sharma Supplies"), "vendor", 5000)},
            {kProduct, product(QStringLiteral("Basmati Rice"), 100)},
            {kVoucher, fileVoucher("Sales", QStringLiteral("  ravi traders "), "S-1",
                                   {item(QStringLiteral("basmati rice"), 10, 50)}, 500)},
            {kVoucher, fileVoucher("Purchase", QStringLiteral("Sharma Supplies"), "P-9",
                                   {item(QStringLiteral("Basmati Rice"), 20, 40)}, 800)},
            {kPayment, payment("receipt", QStringLiteral("Ravi Traders"), 300)},
        };
        // The figures are checked inside the loop, after each round, against the same constants.
        // The first round proves the import right, the second proves that repeating it moves
        // nothing.
        for (int round = 0; round < 2; ++round) {
            for (const Post& p : posts) {
                const HttpResult r = m_server.post(p.path, p.body, token);
                QVERIFY2(r.status == 200, r.body.constData());
                // Parties and products are upserts: sent again they are applied again with the
                // same values and answer skipped = false in both rounds. Vouchers and payments
                // would add to balances and stock if stored twice, so in the second round they
                // must be recognised and answer true.
                const bool second = round == 1 && (p.path == kVoucher || p.path == kPayment);
                QCOMPARE(skippedOf(r), QJsonValue(second));
            }
            const auto customers =
                byName(m_server.get(QStringLiteral("/parties.php?type=customer"), token));
            const auto vendors =
                byName(m_server.get(QStringLiteral("/parties.php?type=vendor"), token));
            // One customer and one vendor, though the sale spelled its party differently: a
            // voucher that failed to match would have brought in a second party under its own
            // spelling.
            QCOMPARE(customers.size(), 1);
            QCOMPARE(vendors.size(), 1);
            // 1250 owed at the opening, 500 billed, 300 received.
            QCOMPARE(customers.value(QStringLiteral("Ravi Traders"))
                         .value(QStringLiteral("balance"))
                         .toDouble(),
                     1450.0);
            // 5000 owed at the opening and 800 billed (20 at 40) make 5800. A positive vendor
            // balance is what the business owes.
            QCOMPARE(vendors.value(QStringLiteral("Sharma Supplies"))
                         .value(QStringLiteral("balance"))
                         .toDouble(),
                     5800.0);
            const auto products =
                byName(m_server.get(QStringLiteral("/inventory.php?action=products"), token));
            QCOMPARE(products.size(), 1);
            // 100 at the opening, 10 sold and 20 bought make 110. In the second round the product
            // is posted again with opening stock 100, and the stock must stay at 110 instead of
            // falling back to the opening figure.
            QCOMPARE(products.value(QStringLiteral("Basmati Rice"))
                         .value(QStringLiteral("stock"))
                         .toDouble(),
                     110.0);
            const HttpResult invoices =
                m_server.get(QStringLiteral("/sales.php?action=invoices"), token);
            const auto sold = byName(invoices, QStringLiteral("invoice_number"));
            // The sales list holds S-1 alone; the purchase posted to the same path is kept among
            // the purchase invoices.
            QCOMPARE(sold.size(), 1);
            // A record without taxes (as an older reading sent a file's) is
            // stored untaxed.
            const QJsonObject s1 = sold.value(QStringLiteral("S-1"));
            // 10 at 50 make 500, although the stock item has a GST rate of 5. The product's rate
            // must not add 25 of tax to a voucher that states none.
            QCOMPARE(s1.value(QStringLiteral("total_amount")).toDouble(), 500.0);
            QCOMPARE(s1.value(QStringLiteral("total_tax")).toDouble(), 0.0);
        }
        // A voucher of a type that is not imported stores nothing.
        const HttpResult receipt = m_server.post(
            kVoucher, fileVoucher("Receipt", QStringLiteral("Ravi Traders"), "R-7", {}, 300),
            token);
        // The type is answered with a skip and not an error, so an import that meets such vouchers
        // can carry on. Money received comes in through kPayment instead.
        QCOMPARE(skippedOf(receipt), QJsonValue(true));

        // The audit log says what each post did, naming its record; what was
        // skipped reads as skipped, never as imported.
        QStringList said;
        // The limit of 50 leaves ample room for the 13 entries expected: six posts in each round
        // and the receipt voucher.
        for (const QJsonValue& v :
             m_server.get(QStringLiteral("/settings.php?action=audit_log&limit=50"), token)
                 .json.value(QStringLiteral("data"))
                 .toArray()) {
            const QJsonObject row = v.toObject();
            // Sign-ins are logged beside the imports and are left out. Prepending turns the log,
            // which lists the latest entry first, into the order of the posts, so it can be
            // compared with the lists below.
            if (row.value(QStringLiteral("action_type")).toString() != QLatin1String("login"))
                said.prepend(row.value(QStringLiteral("action_type")).toString() +
                             QStringLiteral(": ") +
                             row.value(QStringLiteral("description")).toString());
        }
        const QStringList first = {
            "import: Party Ravi Traders imported",
            "import: Party Sharma Supplies imported",
            "import: Product Basmati Rice imported",
            "import: Invoice S-1 imported",
            // A bill keeps the voucher's number as the vendor's and takes
            // one of the business's series.
            "import: Purchase invoice PB-0001 imported",
            "import: Payment ₹300.00 from Ravi Traders imported",
        };
        // The second round and the receipt voucher after it. The upserts read as imported again,
        // while the skips name their reason: a repeated record and an unsupported type are told
        // apart in the log.
        const QStringList again = {
            "import: Party Ravi Traders imported",
            "import: Party Sharma Supplies imported",
            "import: Product Basmati Rice imported",
            "skip: Tally voucher skipped: Already imported",
            "skip: Tally voucher skipped: Already imported",
            "skip: Tally payment skipped: Already imported",
            "skip: Tally voucher skipped: Voucher type Receipt is not imported",
        };
        // The whole list is compared, so an entry too many, one missing or one out of order fails
        // as surely as a wrong text.
        QCOMPARE(said, first + again);
    }

    void voucherTypesDecideWhatIsStored_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("skipped");
        QTest::addColumn<QString>("list");  // where a stored one shows; empty: none
        // "Sales Order" and "Purchase Order" begin with the names of types that are stored, yet an
        // order is no invoice. Together with "Sales GST" below, which is stored, these rows keep
        // the type from being judged by its first word alone.
        QTest::newRow("sales order") << "Sales Order" << true << "";
        QTest::newRow("purchase order") << "Purchase Order" << true << "";
        QTest::newRow("receipt") << "Receipt" << true << "";
        QTest::newRow("journal") << "Journal" << true << "";
        // These notes state no GST and name no document, and are stored all the same. It is a note
        // with GST that needs its invoice or bill, as notesTakeBackTheirGstAgainstTheirDocument
        // shows.
        QTest::newRow("credit note") << "Credit Note" << false << "/sales.php?action=credit_notes";
        QTest::newRow("debit note") << "Debit Note" << false << "/purchase.php?action=debit_notes";
        QTest::newRow("sales gst") << "Sales GST" << false << "/sales.php?action=invoices";
        QTest::newRow("purchase") << "Purchase" << false << "/purchase.php?action=invoices";
    }

    void voucherTypesDecideWhatIsStored() {
        QFETCH(QString, type);
        QFETCH(bool, skipped);
        QFETCH(QString, list);
        const QString token = freshBusiness(QStringLiteral("tally-type"));
        // The party was not imported beforehand and the voucher has no items, just a total of 250.
        // A stored type must therefore bring in its own party and stand on its total.
        const HttpResult r =
            m_server.post(kVoucher, fileVoucher(type, QStringLiteral("Ravi"), "7", {}, 250), token);
        QVERIFY2(r.status == 200, r.body.constData());
        QCOMPARE(skippedOf(r), QJsonValue(skipped));
        if (skipped) {
            // A skip has to say why, since its status of 200 is the same as that of a stored
            // voucher.
            QVERIFY(!r.json.value(QStringLiteral("reason")).toString().isEmpty());
            // Nothing stored: not even the party.
            QVERIFY(byName(m_server.get(QStringLiteral("/parties.php?type=customer"), token))
                        .isEmpty());
            QVERIFY(
                byName(m_server.get(QStringLiteral("/parties.php?type=vendor"), token)).isEmpty());
        } else {
            const HttpResult stored = m_server.get(list, token);
            QCOMPARE(stored.status, 200);
            // The rows themselves are counted here, so a voucher stored twice would show.
            QCOMPARE(stored.json.value(QStringLiteral("data")).toArray().size(), 1);
        }
    }

    // The live form stores its subtotal and taxes; one whose figures do not
    // add up is refused and stores nothing.
    void liveVoucherTaxesMustAddUp() {
        const QString token = freshBusiness(QStringLiteral("tally-live"));
        // The total of 1180 is 1000 with 90 of CGST and 90 of SGST. The null number leaves the
        // voucher without one, which the repeated post further down relies on.
        QJsonObject v = fileVoucher(
            "Sales", QStringLiteral("Ravi"), QString(),
            {QJsonObject{{"name", "Lamp"}, {"qty", 1}, {"rate", 1000}, {"amount", 1000}}}, 1180);
        v.insert(QStringLiteral("subtotal"), 1000);
        v.insert(QStringLiteral("cgst"), 90);
        // 1000 + 90 + 80 is 1170, ten short of the total of 1180, and that alone is what makes the
        // voucher wrong.
        v.insert(QStringLiteral("sgst"), 80);
        v.insert(QStringLiteral("igst"), 0);
        const HttpResult bad = m_server.post(kVoucher, v, token);
        QCOMPARE(bad.status, 422);
        QVERIFY(
            byName(m_server.get(QStringLiteral("/parties.php?type=customer"), token)).isEmpty());

        // insert() replaces the value under an existing key, so the same record is now right: 1000
        // + 90 + 90 = 1180. It must answer skipped = false, which also shows that the refused
        // attempt was not remembered as an import.
        v.insert(QStringLiteral("sgst"), 90);
        const HttpResult good = m_server.post(kVoucher, v, token);
        QVERIFY2(good.status == 200, good.body.constData());
        QCOMPARE(skippedOf(good), QJsonValue(false));
        // Without a number the identity is kind, date, party and total.
        QCOMPARE(skippedOf(m_server.post(kVoucher, v, token)), QJsonValue(true));
        const QJsonArray invoices =
            m_server.get(QStringLiteral("/sales.php?action=invoices"), token)
                .json.value(QStringLiteral("data"))
                .toArray();
        // Three posts, one invoice: the first was refused and the third recognised as the second
        // again.
        QCOMPARE(invoices.size(), 1);
        const QJsonObject inv = invoices.first().toObject();
        QCOMPARE(inv.value(QStringLiteral("subtotal")).toDouble(), 1000.0);
        QCOMPARE(inv.value(QStringLiteral("total_tax")).toDouble(), 180.0);
        QCOMPARE(inv.value(QStringLiteral("total_amount")).toDouble(), 1180.0);
    }

    // A live voucher's tax, named by head only, is placed on its items at the
    // rate tax ÷ taxable gives (or their stock items' rates), the taxable
    // value no item carries on a line of its own, so the GSTR-1 file holds
    // what GSTR-3B counts; one whose tax has no place on its lines is
    // refused in words and stores nothing.
    void aVouchersTaxIsPlacedOnItsItems_data() {
        // The "cgst" column stands for both halves of the tax: the test puts the same figure in
        // CGST and SGST, so 90 here means 180 of tax. Items are named "Item 0", "Item 1" and so on
        // by position, and "itemRates" gives the products of the same names their rates; an empty
        // list means those products do not exist beforehand.
        QTest::addColumn<QJsonArray>("amounts");  // the items' amounts
        QTest::addColumn<double>("subtotal");
        QTest::addColumn<double>("cgst");
        QTest::addColumn<double>("igst");
        QTest::addColumn<QJsonArray>("itemRates");  // the stock items' GST rates, if known
        QTest::addColumn<QString>("refused");       // a word of the refusal; empty: stored
        QTest::addColumn<QJsonArray>("rates");      // the file's rates of the items, in order
        // 180 on 1000 is 18 %, and the amounts with odd paise, 600.01 and 399.99, must still share
        // out to exactly 90.00 a head.
        QTest::newRow("two items at 18 % within the state")
            << QJsonArray{600.01, 399.99} << 1000.0 << 90.0 << 0.0 << QJsonArray{} << ""
            << QJsonArray{18, 18};
        // 9 % of 10.01 is 0.9009, rounded to 0.90 for each head. Dividing back gives 1.80 ÷ 10.01,
        // about 17.98 %, which must still be recognised as 18 %: the rate has to be matched with
        // an allowance for the rounding of each head.
        QTest::newRow("18 % to the paisa of each head")
            << QJsonArray{10.01} << 10.01 << 0.90 << 0.0 << QJsonArray{} << "" << QJsonArray{18};
        QTest::newRow("5 % between states") << QJsonArray{250, 750} << 1000.0 << 0.0 << 50.0
                                            << QJsonArray{} << "" << QJsonArray{5, 5};
        // 5 % of 1000 is 50 and 18 % of 1000 is 180, together 230, or 115 a head. The overall 11.5
        // % is no GST rate, so the stock items' own rates are the one way to place the tax.
        QTest::newRow("two rates, as the stock items carry them")
            << QJsonArray{1000, 1000} << 2000.0 << 115.0 << 0.0 << QJsonArray{5, 18} << ""
            << QJsonArray{5, 18};
        // The item carries 800 of a taxable 1000. The remaining 200 gets a line of its own at the
        // same 18 %, hence two rates expected for one item.
        QTest::newRow("taxed value beside the items")
            << QJsonArray{800} << 1000.0 << 90.0 << 0.0 << QJsonArray{} << "" << QJsonArray{18, 18};
        // With no items the whole 1000 becomes that extra line, so the voucher's tax still has a
        // line to stand on.
        QTest::newRow("no items, ledgers alone")
            << QJsonArray{} << 1000.0 << 90.0 << 0.0 << QJsonArray{} << "" << QJsonArray{18};
        // The opposite case: items of 1200 exceed the taxable 1000, and no extra line can make up
        // a negative remainder.
        QTest::newRow("items beyond the taxable value")
            << QJsonArray{1200} << 1000.0 << 90.0 << 0.0 << QJsonArray{} << "add up to ₹1200.00"
            << QJsonArray{};
        // The same figures as the two-rate row above, but with no products to give the rates. 230
        // on 2000 is 11.50 %, and the voucher is refused instead of being stored at a rate that
        // does not exist.
        QTest::newRow("no one rate, the items' rates unknown")
            << QJsonArray{1000, 1000} << 2000.0 << 115.0 << 0.0 << QJsonArray{}
            << "11.50 %, no one GST rate" << QJsonArray{};
    }
    void aVouchersTaxIsPlacedOnItsItems() {
        QFETCH(QJsonArray, amounts);
        QFETCH(double, subtotal);
        QFETCH(double, cgst);
        QFETCH(double, igst);
        QFETCH(QJsonArray, itemRates);
        QFETCH(QString, refused);
        QFETCH(QJsonArray, rates);
        const QString token = freshBusiness(QStringLiteral("tally-tax"));
        // The products must be there before the voucher is posted, since their rates are looked up
        // by item name. product() sets a rate of 5, which is replaced here by the row's own.
        for (qsizetype i = 0; i < itemRates.size(); ++i) {
            QJsonObject p = product(QStringLiteral("Item %1").arg(i), 0);
            p.insert(QStringLiteral("gst_rate"), itemRates[i]);
            QCOMPARE(m_server.post(kProduct, p, token).status, 200);
        }
        QJsonArray items;
        // items.size() is the number of items added so far, so the names count up from "Item 0"
        // and meet those of the products posted above. With a quantity of 1 the rate equals the
        // amount.
        for (const QJsonValue& a : amounts)
            items.append(QJsonObject{{"name", QStringLiteral("Item %1").arg(items.size())},
                                     {"qty", 1},
                                     {"rate", a},
                                     {"amount", a}});
        // The total is built from the row's own figures, so every row adds up: 2000 + 2 × 115 + 0
        // = 2230 for the two-rate rows. A refusal can then come from placing the tax and not from
        // the sum.
        QJsonObject v = fileVoucher("Sales", QStringLiteral("Ravi"), QStringLiteral("T-1"), items,
                                    subtotal + 2 * cgst + igst);
        v.insert(QStringLiteral("subtotal"), subtotal);
        v.insert(QStringLiteral("cgst"), cgst);
        v.insert(QStringLiteral("sgst"), cgst);
        v.insert(QStringLiteral("igst"), igst);
        const HttpResult r = m_server.post(kVoucher, v, token);
        if (!refused.isEmpty()) {
            QCOMPARE(r.status, 422);
            // The message is searched for a part of the text and not merely for a status, because
            // a 422 for some other reason would otherwise pass for the expected one.
            QVERIFY2(r.json.value("message").toString().contains(refused), r.body.constData());
            QVERIFY(m_server.get(QStringLiteral("/sales.php?action=invoices"), token)
                        .json.value("data")
                        .toArray()
                        .isEmpty());
            return;
        }
        QVERIFY2(r.status == 200, r.body.constData());
        // GSTR-3B gives the period's tax totals and the GSTR-1 file the detail behind them. The
        // business is new, so this voucher is all that either holds for April 2024.
        const QJsonObject g3b =
            m_server
                .get(QStringLiteral("/accounting.php?action=gst_reports&month=4&year=2024"), token)
                .json.value("gstr3b")
                .toObject();
        const QJsonObject file =
            m_server
                .get(QStringLiteral("/accounting.php?action=gstr1_json&month=4&year=2024"), token)
                .json.value("json")
                .toObject();
        // Every item of every section of the file, by head.
        double fileHeads[3] = {}, fileTaxable = 0;
        QList<double> fileRates;
        // The sections differ in shape. In "b2b" and "b2cl" the figures sit three levels down,
        // under inv, itms and itm_det; in "b2cs" there are no invoices and each entry carries its
        // figures itself. Collecting both into one list of details lets the sums below treat them
        // alike.
        for (const char* section : {"b2b", "b2cl", "b2cs"}) {
            for (const QJsonValue& e : file.value(QLatin1String(section)).toArray()) {
                QJsonArray details;
                for (const QJsonValue& inv : e.toObject().value("inv").toArray())
                    for (const QJsonValue& it : inv.toObject().value("itms").toArray())
                        details.append(it.toObject().value("itm_det"));
                // A "b2cs" entry has no "inv", so the loops above added nothing for it and the
                // entry itself is the detail.
                if (QLatin1String(section) == QLatin1String("b2cs"))
                    details.append(e);
                for (const QJsonValue& d : details) {
                    const QJsonObject o = d.toObject();
                    fileRates << o.value("rt").toDouble();
                    fileTaxable += o.value("txval").toDouble();
                    fileHeads[0] += o.value("iamt").toDouble();
                    fileHeads[1] += o.value("camt").toDouble();
                    fileHeads[2] += o.value("samt").toDouble();
                }
            }
        }
        // The file may merge lines of one rate into a single entry, so the rates are compared as
        // sets: both lists are sorted and freed of repeats, and an expected 18, 18 matches a file
        // with one entry at 18. Sorting comes first because std::unique drops just neighbouring
        // repeats.
        QList<double> want;
        for (const QJsonValue& r : std::as_const(rates)) want << r.toDouble();
        std::sort(want.begin(), want.end());
        std::sort(fileRates.begin(), fileRates.end());
        want.erase(std::unique(want.begin(), want.end()), want.end());
        fileRates.erase(std::unique(fileRates.begin(), fileRates.end()), fileRates.end());
        QCOMPARE(fileRates, want);
        // Amounts are compared in whole paise, as sums of doubles may differ in their last bits
        // from the same figure written out. The taxable value must be the full subtotal, the part
        // that no item carried included.
        QCOMPARE(qRound64(fileTaxable * 100), qRound64(subtotal * 100));
        QCOMPARE(qRound64(fileHeads[0] * 100),
                 qRound64(g3b.value("outward_igst").toVariant().toDouble() * 100));
        QCOMPARE(qRound64(fileHeads[1] * 100),
                 qRound64(g3b.value("outward_cgst").toVariant().toDouble() * 100));
        QCOMPARE(qRound64(fileHeads[2] * 100),
                 qRound64(g3b.value("outward_sgst").toVariant().toDouble() * 100));
        // The comparisons above show that the two reports agree with each other; these tie them to
        // the voucher's own figures, so both being wrong in the same way would not pass.
        QCOMPARE(qRound64(fileHeads[0] * 100), qRound64(igst * 100));
        QCOMPARE(qRound64(fileHeads[1] * 100), qRound64(cgst * 100));
    }

    void badRecordsAreRefused_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        // A name of a single space has to count as no name.
        QTest::newRow("party without name") << kParty << party(QStringLiteral(" "), "customer", 0);
        QTest::newRow("party of unknown type") << kParty << party(QStringLiteral("A"), "x", 0);
        QTest::newRow("negative stock") << kProduct << product(QStringLiteral("A"), -1);
        QTest::newRow("voucher without party")
            << kVoucher << fileVoucher("Sales", QString(), "1", {}, 10);
        QTest::newRow("voucher without amount")
            << kVoucher << fileVoucher("Sales", QStringLiteral("A"), "1", {}, 0);
        // A good voucher but for its date, which is text that no date form reads. It must be
        // refused and not stored under some other day.
        QJsonObject badDate = fileVoucher("Sales", QStringLiteral("A"), "1", {}, 10);
        badDate.insert(QStringLiteral("date"), QStringLiteral("someday"));
        QTest::newRow("voucher with a bad date") << kVoucher << badDate;
        QTest::newRow("payment of nothing")
            << kPayment << payment("payment", QStringLiteral("A"), 0);
        // "contra" is a voucher type of Tally's own, but neither a receipt nor a payment, so it
        // has no direction to be booked in.
        QTest::newRow("payment of unknown type")
            << kPayment << payment("contra", QStringLiteral("A"), 10);
    }

    void badRecordsAreRefused() {
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        const QString token = freshBusiness(QStringLiteral("tally-bad"));
        const HttpResult r = m_server.post(path, body, token);
        QCOMPARE(r.status, 422);
        // toBool(true) makes a missing "success" read as true, so the answer has to say false
        // itself for this to pass.
        QCOMPARE(r.json.value(QStringLiteral("success")).toBool(true), false);
    }

    // "Other" ledgers are no parties; Tally's own date form is read; a
    // payment goes out to a vendor on account.
    void otherLedgersAndTallyDates() {
        const QString token = freshBusiness(QStringLiteral("tally-other"));
        // The type "other" is known and skipped with 200, unlike the unknown "x" in
        // badRecordsAreRefused, which is refused with 422. A file's bank and expense ledgers thus
        // do not show up as errors.
        const HttpResult bank =
            m_server.post(kParty, party(QStringLiteral("HDFC Bank"), "other", 0), token);
        QCOMPARE(bank.status, 200);
        QCOMPARE(skippedOf(bank), QJsonValue(true));
        QJsonObject out = payment("payment", QStringLiteral("Sharma"), 700);
        // This replaces the helper's date of 6 April, so the 2024-04-05 checked at the end can
        // only come from reading "5-Apr-2024".
        out.insert(QStringLiteral("date"), QStringLiteral("5-Apr-2024"));
        const HttpResult paid = m_server.post(kPayment, out, token);
        QVERIFY2(paid.status == 200, paid.body.constData());
        const auto vendors =
            byName(m_server.get(QStringLiteral("/parties.php?type=vendor"), token));
        QCOMPARE(vendors.size(), 1);
        // The vendor did not exist and is brought in by the payment. Nothing was billed, so the
        // 700 paid leaves the balance below zero: an advance the vendor owes goods for.
        QCOMPARE(
            vendors.value(QStringLiteral("Sharma")).value(QStringLiteral("balance")).toDouble(),
            -700.0);
        const QJsonArray payments =
            m_server.get(QStringLiteral("/accounting.php?action=payments&type=payment"), token)
                .json.value(QStringLiteral("data"))
                .toArray();
        QCOMPARE(payments.size(), 1);
        QCOMPARE(payments.first().toObject().value(QStringLiteral("date")).toString(),
                 QStringLiteral("2024-04-05"));
    }

    // The voucher of 10 × ₹60 with CGST 54 + SGST 54 (party −708), as a
    // Tamil Nadu business's export file holds it in each form, read by the
    // file reading and imported after its registered party: an invoice of
    // ₹708 with CGST 54 and SGST 54 on its one line. The party, saved with
    // its GSTIN alone, is in its GSTIN's state.
    void exportFilesGiveTheirTaxes_data() {
        QTest::addColumn<QString>("inventoryList");
        QTest::addColumn<bool>("taxLedgers");
        // Two list names, each with and without tax ledgers, make the four forms. With rates alone
        // the tax has to be worked from the line, 18 % of 600 = 108, and split into 54 and 54.
        QTest::newRow("all inventory entries, tax ledgers") << "ALLINVENTORYENTRIES.LIST" << true;
        QTest::newRow("inventory entries, tax ledgers") << "INVENTORYENTRIES.LIST" << true;
        QTest::newRow("all inventory entries, rates alone") << "ALLINVENTORYENTRIES.LIST" << false;
        QTest::newRow("inventory entries, rates alone") << "INVENTORYENTRIES.LIST" << false;
    }
    void exportFilesGiveTheirTaxes() {
        QFETCH(QString, inventoryList);
        QFETCH(bool, taxLedgers);
        const test::GstBusiness shop = tamilNaduBusiness(QStringLiteral("tally-file"));
        // The two-argument arg() fills both places in one pass, so a percent sign inside the
        // voucher's XML is not taken for a place to fill.
        const tally_xml::Records read = tally_xml::readAll(
            QStringLiteral("<ENVELOPE><TALLYMESSAGE><LEDGER NAME=\"Ravi Traders\"><PARENT>Sundry "
                           "Debtors</PARENT><PARTYGSTIN>%1</PARTYGSTIN></LEDGER></TALLYMESSAGE>"
                           "<TALLYMESSAGE>%2</TALLYMESSAGE></ENVELOPE>")
                .arg(test::GstBusiness::gstin("33", "AABCR1234D"),
                     test::tallySalesVoucher("S-1", inventoryList, taxLedgers)));
        QCOMPARE(read.ledgers.size(), 1);
        QCOMPARE(read.vouchers.size(), 1);
        // The party goes first because its GSTIN places the sale: business and party both have
        // state code 33, so the sale is within the state and its tax is CGST and SGST.
        QCOMPARE(m_server.post(kParty, read.ledgers.first().toJson(), shop.token).status, 200);
        const HttpResult r = m_server.post(kVoucher, read.vouchers.first().toJson(), shop.token);
        QVERIFY2(r.status == 200, r.body.constData());
        const QJsonObject customer =
            byName(m_server.get(QStringLiteral("/parties.php?type=customer"), shop.token))
                .value(QStringLiteral("Ravi Traders"));
        // The ledger in the file has no state, so this name can come from nothing but the first
        // two digits of the GSTIN.
        QCOMPARE(customer.value("state").toString(), QStringLiteral("Tamil Nadu"));
        const HttpResult detail =
            m_server.get(QStringLiteral("/sales.php?action=invoice_detail&id=%1")
                             .arg(r.json.value("id").toInteger()),
                         shop.token);
        const QJsonObject inv = detail.json.value("invoice").toObject();
        // 600 + 54 + 54 = 708, with no IGST.
        QCOMPARE(inv.value("total_amount").toDouble(), 708.0);
        QCOMPARE(inv.value("subtotal").toDouble(), 600.0);
        QCOMPARE(inv.value("cgst").toDouble(), 54.0);
        QCOMPARE(inv.value("sgst").toDouble(), 54.0);
        QCOMPARE(inv.value("igst").toDouble(), 0.0);
        const QJsonArray lines = detail.json.value("items").toArray();
        QCOMPARE(lines.size(), 1);
        const QJsonObject line = lines.first().toObject();
        QCOMPARE(line.value("product_name").toString(), QStringLiteral("Steel Tumbler"));
        QCOMPARE(line.value("quantity").toDouble(), 10.0);
        // The rate must be found in the forms with tax ledgers too: 108 on 600 is 18 %.
        QCOMPARE(line.value("gst_rate").toDouble(), 18.0);
        QCOMPARE(line.value("cgst").toDouble(), 54.0);
        QCOMPARE(line.value("sgst").toDouble(), 54.0);
    }

    // Vouchers the server refuses in words, storing nothing (not even their
    // party): figures that do not add up, and IGST without a place of
    // supply in another state, whatever the party's state text says.
    void vouchersRefusedInWords_data() {
        QTest::addColumn<QJsonObject>("voucher");
        QTest::addColumn<QString>("says");
        const QString tn = test::GstBusiness::gstin("33", "AABCR1234D");
        // The item is fixed at 10 × 60 = 600, and the cgst given is used for SGST as well. The
        // total is a separate argument, so that a row can make it disagree with the rest.
        const auto sale = [](const QString& party, double subtotal, double cgst, double igst,
                             double total) {
            QJsonObject v = fileVoucher("Sales", party, "T-9",
                                        {item(QStringLiteral("Steel Tumbler"), 10, 60)}, total);
            v.insert("subtotal", subtotal);
            v.insert("cgst", cgst);
            v.insert("sgst", cgst);
            v.insert("igst", igst);
            return v;
        };
        // The voucher is taken by value, so the row gets its own copy with the party's details
        // added.
        const auto withParty = [](QJsonObject v, const QString& gstin, const QString& state) {
            v.insert("party_gstin", gstin);
            v.insert("place_of_supply", state);
            return v;
        };
        // 600 + 54 + 54 = 708 against a party amount of 750, a gap of 42. The message must spell
        // out each part of the sum, so the user can find the figure that is off.
        QTest::newRow("lines and taxes short of the party's amount")
            << sale("Ravi", 600, 54, 0, 750)
            << "its items and amounts (₹600.00), taxes (₹108.00) and round-off (₹0.00) add up to "
               "₹708.00, but the party's amount is ₹750.00";
        // 600 + 27 + 27 + 54 = 708, so the sum is right and the mix of heads is the sole ground
        // for refusing it.
        QTest::newRow("IGST and CGST + SGST at once")
            << sale("Ravi", 600, 27, 54, 708) << "charges IGST and CGST + SGST at once";
        // The tax heads are all zero and the line says 12 %, which would give 72 and a total of
        // 672, not 708. The rate does not explain the party's amount, so the voucher is judged on
        // the 600 it does state.
        QJsonObject rated = sale("Ravi", 600, 0, 0, 708);
        QJsonObject line = item(QStringLiteral("Steel Tumbler"), 10, 60);
        line.insert("gst_rate", 12);
        rated.insert("items", QJsonArray{line});
        QTest::newRow("line rates that do not give the tax")
            << rated << "add up to ₹600.00, but the party's amount is ₹708.00";
        // The state text is empty, run together or shortened, and the answer is the same each
        // time: the GSTIN's code 33 places the party in Tamil Nadu, where the business is, so IGST
        // does not apply.
        for (const char* state : {"", "Tamilnadu", "TN"})
            QTest::addRow("IGST to a Tamil Nadu GSTIN, state \"%s\"", state)
                << withParty(sale("Ravi", 600, 0, 108, 708), tn, QString::fromLatin1(state))
                << "Ravi is in Tamil Nadu, as the business is";
        // Without a GSTIN the state text decides, and "Tamilnadu" has to be read as Tamil Nadu in
        // spite of its spelling.
        QTest::newRow("IGST to an unregistered party of Tamilnadu")
            << withParty(sale("Ravi", 600, 0, 108, 708), QString(), QStringLiteral("Tamilnadu"))
            << "Ravi is in Tamil Nadu, as the business is";
        // Nothing tells where this party is, so IGST can be neither confirmed nor ruled out, and
        // the voucher is refused with what is lacking.
        QTest::newRow("IGST to a party of no known place")
            << sale("Ravi", 600, 0, 108, 708)
            << "Ravi has no GSTIN, state or PIN code that names one";
    }
    void vouchersRefusedInWords() {
        QFETCH(QJsonObject, voucher);
        QFETCH(QString, says);
        const test::GstBusiness shop = tamilNaduBusiness(QStringLiteral("tally-refused"));
        const HttpResult r = m_server.post(kVoucher, voucher, shop.token);
        QCOMPARE(r.status, 422);
        QVERIFY2(r.json.value("message").toString().contains(says), r.body.constData());
        // The message opens with the voucher's number, so that in an import of many vouchers the
        // user knows which one to look at.
        QVERIFY(r.json.value("message").toString().startsWith(QStringLiteral("Voucher T-9")));
        QVERIFY(m_server.get(QStringLiteral("/sales.php?action=invoices"), shop.token)
                    .json.value("data")
                    .toArray()
                    .isEmpty());
        QVERIFY(byName(m_server.get(QStringLiteral("/parties.php?type=customer"), shop.token))
                    .isEmpty());
        // The same sale to another state's registered party is imported.
        if (voucher.value("igst").toDouble() > 0 && voucher.value("cgst").toDouble() == 0) {
            // A GSTIN with code 29 is another state's, so the IGST is now right and the voucher
            // goes through. On the rows whose state text still says Tamil Nadu this also shows the
            // GSTIN winning over the text. The row that mixes IGST with CGST is left out by the
            // condition, as it is wrong wherever the party is.
            voucher.insert("party_gstin", test::GstBusiness::gstin("29", "AABCR1234D"));
            const HttpResult ok = m_server.post(kVoucher, voucher, shop.token);
            QVERIFY2(ok.status == 200, ok.body.constData());
        }
    }

    // A Tally note that states GST takes that GST back, head by head,
    // against the document its reference names (the voucher's reference, or
    // the bill its party's entry is allocated against), as a note of the
    // form naming it would: a debit note of ₹2,560 for an air conditioner
    // (₹2,000 + IGST ₹560) against a bill of ₹25,600 leaves December's ITC
    // IGST and the trial balance's Input IGST at ₹5,040; a credit note of
    // ₹2,360 (₹2,000 + CGST ₹180 + SGST ₹180) against an invoice of ₹11,800
    // leaves output CGST and SGST at ₹720. One that names none of ours is
    // refused in words naming its GST, and nothing is stored.
    void notesTakeBackTheirGstAgainstTheirDocument_data() {
        QTest::addColumn<bool>("debit");
        QTest::addColumn<QString>("how");      // how the note names its document
        QTest::addColumn<QString>("refused");  // what the refusal says of it; empty: stored
        // Each kind of note is tried with the four ways of naming its document, eight rows in all.
        // The first two must be stored alike; the last two are refused, each with its own advice.
        for (const bool debit : {true, false}) {
            const char* kind = debit ? "debit note" : "credit note";
            QTest::addRow("%s, its reference", kind) << debit << "reference"
                                                     << "";
            QTest::addRow("%s, its bill allocation", kind) << debit << "allocation"
                                                           << "";
            QTest::addRow("%s, no reference", kind)
                << debit << "none"
                << (debit ? "It names no bill: give it the bill's number as its reference."
                          : "It names no invoice: give it the invoice's number as its "
                            "reference.");
            // The refusals differ in scope: a bill's number is the vendor's own and is looked for
            // among that vendor's bills, while an invoice's number belongs to the business.
            QTest::addRow("%s, a number of none of ours", kind)
                << debit << "unknown"
                << (debit ? "Its reference X-9 names no bill of Sharma Supplies."
                          : "Its reference X-9 names no invoice of this business.");
        }
    }
    void notesTakeBackTheirGstAgainstTheirDocument() {
        QFETCH(bool, debit);
        QFETCH(QString, how);
        QFETCH(QString, refused);
        const test::GstBusiness shop = keralaBusiness(QStringLiteral("tally-note"));
        const QString party = debit ? QStringLiteral("Sharma Supplies") : QStringLiteral("Ravi");
        const QString document = debit ? QStringLiteral("P-77") : QStringLiteral("S-1");
        // X-9 is a number that no document of the business carries. In the "none" rows neither the
        // reference nor the allocation below is written, so this name goes unused.
        const QString named = how == QLatin1String("unknown") ? QStringLiteral("X-9") : document;
        const QString allocation =
            how == QLatin1String("allocation")
                ? QStringLiteral(
                      "<BILLALLOCATIONS.LIST><NAME>%1</NAME><BILLTYPE>Agst Ref"
                      "</BILLTYPE></BILLALLOCATIONS.LIST>")
                      .arg(named)
                : QString();
        // The note's entries are appended to this text further down, so the reference, where there
        // is one, comes ahead of them inside the voucher.
        QString note = (how == QLatin1String("reference") || how == QLatin1String("unknown"))
                           ? QStringLiteral("<REFERENCE>%1</REFERENCE>").arg(named)
                           : QString();
        // The ledger, the document and the note go into one file in this order, and the reading
        // below relies on it: vouchers[0] is the document and vouchers[1] the note.
        QStringList file;
        if (debit) {
            file << QStringLiteral(
                        "<LEDGER NAME=\"Sharma Supplies\"><PARENT>Sundry Creditors"
                        "</PARENT><PARTYGSTIN>%1</PARTYGSTIN></LEDGER>")
                        .arg(test::GstBusiness::gstin("29", "AABCS1234E"))
                 << test::tallyVoucher("Purchase", document, "20241205", party,
                                       test::tallyEntry(party, "No", "25600.00") +
                                           test::tallyItem("Air Conditioner", "10", "2000.00",
                                                           "Yes", "-20000.00") +
                                           test::tallyEntry("Input IGST", "Yes", "-5600.00"));
            // The note mirrors the purchase with flags and signs turned round: the party is now
            // debited, goods and tax credited. The bill was 10 × 2000 = 20000 with 28 % IGST of
            // 5600; the note takes back one unit, 2000 + 560 = 2560. IGST applies because the
            // vendor's code is 29 and the business's 32.
            note += test::tallyEntry(party, "Yes", "-2560.00", allocation) +
                    test::tallyItem("Air Conditioner", "1", "2000.00", "No", "2000.00") +
                    test::tallyEntry("Input IGST", "No", "560.00");
            file << test::tallyVoucher("Debit Note", "DN-3", "20241220", party, note);
        } else {
            file << QStringLiteral(
                        "<LEDGER NAME=\"Ravi\"><PARENT>Sundry Debtors</PARENT>"
                        "<PARTYGSTIN>%1</PARTYGSTIN></LEDGER>")
                        .arg(test::GstBusiness::gstin("32", "AABCR1234D"))
                 << test::tallyVoucher(
                        "Sales", document, "20241205", party,
                        test::tallyEntry(party, "Yes", "-11800.00") +
                            test::tallyItem("Lamp", "10", "1000.00", "No", "10000.00") +
                            test::tallyEntry("CGST", "No", "900.00") +
                            test::tallyEntry("SGST", "No", "900.00"));
            // Two of the ten lamps come back: 2000 with 9 % of each head, 180 + 180, makes 2360.
            // Business and customer are both in Kerala, code 32, hence CGST and SGST.
            note += test::tallyEntry(party, "No", "2360.00", allocation) +
                    test::tallyItem("Lamp", "2", "1000.00", "Yes", "-2000.00") +
                    test::tallyEntry("CGST", "Yes", "-180.00") +
                    test::tallyEntry("SGST", "Yes", "-180.00");
            file << test::tallyVoucher("Credit Note", "CN-1", "20241215", party, note);
        }
        const tally_xml::Records read = tally_xml::readAll(test::tallyExport(file));
        QCOMPARE(read.ledgers.size(), 1);
        QCOMPARE(read.vouchers.size(), 2);
        QCOMPARE(m_server.post(kParty, read.ledgers.first().toJson(), shop.token).status, 200);
        // The document has to be stored before the note is posted, or the note's reference would
        // find nothing to take the GST back from.
        const HttpResult doc = m_server.post(kVoucher, read.vouchers[0].toJson(), shop.token);
        QVERIFY2(doc.status == 200, doc.body.constData());
        // The status is not checked yet, since it should be 422 on the refused rows; the figures
        // read next are needed for either outcome.
        const HttpResult r = m_server.post(kVoucher, read.vouchers[1].toJson(), shop.token);

        const QJsonObject g3b =
            m_server
                .get(QStringLiteral("/accounting.php?action=gst_reports&month=12&year=2024"),
                     shop.token)
                .json.value("gstr3b")
                .toObject();
        // One signed figure per account makes the checks below simple: a tax asset or a purchase
        // shows above zero, output tax and sales below.
        QHash<QString, double> trial;  // debit above 0, credit below, by account code
        for (const QJsonValue& a :
             m_server.get(QStringLiteral("/accounting.php?action=trial_balance"), shop.token)
                 .json.value("accounts")
                 .toArray())
            trial.insert(a["account_code"].toString(),
                         a["debit"].toDouble() - a["credit"].toDouble());
        const QString notes = debit ? QStringLiteral("/purchase.php?action=debit_notes")
                                    : QStringLiteral("/sales.php?action=credit_notes");
        const QJsonArray stored =
            m_server.get(notes, shop.token).json.value(QStringLiteral("data")).toArray();
        const auto figure = [&](const char* key) {
            return g3b.value(QLatin1String(key)).toVariant().toDouble();
        };
        if (!refused.isEmpty()) {
            QCOMPARE(r.status, 422);
            const QString message = r.json.value("message").toString();
            QVERIFY2(message.startsWith(
                         debit ? QStringLiteral("Voucher DN-3 was not imported: its GST (IGST "
                                                "₹560.00) cannot be taken back against the bill "
                                                "it was charged on. ")
                               : QStringLiteral("Voucher CN-1 was not imported: its GST (CGST "
                                                "₹180.00 and SGST ₹180.00) cannot be taken back "
                                                "against the invoice it was charged on. ")),
                     qPrintable(message));
            // The start of the message names the voucher and its GST, the end says what to do
            // about it. Both are checked, as the start is the same for a missing and an unknown
            // reference.
            QVERIFY2(message.endsWith(refused), qPrintable(message));
            QVERIFY(stored.isEmpty());
            // A refused note leaves the document's tax whole: 5600 of IGST credit on the bill, or
            // 900 of CGST on the invoice.
            QCOMPARE(figure(debit ? "itc_igst" : "outward_cgst"), debit ? 5600.0 : 900.0);
            return;
        }
        QVERIFY2(r.status == 200, r.body.constData());
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first()["amount"].toDouble(), debit ? 2560.0 : 2360.0);
        // The debit note must show the vendor's number, P-77, which is what the file knows the
        // bill by, although an imported bill also takes a number of the business's own series.
        QCOMPARE(stored.first()["invoice_ref"].toString(), document);
        if (debit) {
            // 5600 - 560 = 5040, in the GST return and in the ledger alike; had the note been
            // booked without its tax, these would still stand at 5600.
            QCOMPARE(figure("itc_igst"), 5040.0);
            QCOMPARE(trial.value("1006"), 5040.0);   // Input IGST
            // 20000 - 2000 = 18000. The 560 of IGST must not be taken off the purchases, which
            // would leave 17440.
            QCOMPARE(trial.value("5001"), 18000.0);  // purchases fall by the taxable value
        } else {
            // 900 - 180 = 720 for each head. The ledger shows the same as -720, a credit.
            QCOMPARE(figure("outward_cgst"), 720.0);
            QCOMPARE(figure("outward_sgst"), 720.0);
            QCOMPARE(trial.value("2003"), -720.0);   // Output CGST
            QCOMPARE(trial.value("2004"), -720.0);   // Output SGST
            // 10000 - 2000 = 8000, shown as a credit.
            QCOMPARE(trial.value("4001"), -8000.0);  // sales fall by the taxable value
        }
    }

    // Vouchers as a hand reading of their entries gives them: a discount
    // ledger is the items' discount before tax (items ₹10,000, discount
    // ₹500, CGST and SGST ₹855 each: ₹11,210 on a taxable ₹9,500), on a sale
    // and on a purchase alike; an entry whose sign disagrees with its flag
    // never counts (₹1,180, not ₹1,680 with a line "As per Tally voucher");
    // a cess is refused in words naming it.
    void vouchersReadAsAHandReadingDoes_data() {
        QTest::addColumn<QString>("voucher");
        QTest::addColumn<double>("total");  // stored; 0: refused
        QTest::addColumn<double>("taxable");
        QTest::addColumn<double>("discount");  // on the line
        QTest::addColumn<QString>("refused");  // a part of the refusal
        // In these samples the flag "Yes" goes with a negative amount, a debit, and "No" with a
        // positive one, a credit. Goods sold are a credit, hence "No" and 10000.00.
        const QString lamp = test::tallyItem("Lamp", "10", "1000.00", "No", "10000.00");
        // 10000 - 500 = 9500; 9 % of it is 855 a head, and 9500 + 855 + 855 = 11210. Were the
        // discount taken after tax, the heads would have to be 900 each.
        QTest::newRow("a sale with a discount ledger")
            << test::tallyVoucher("Sales", "S-5", "20241210", "Ravi",
                                  test::tallyEntry("Ravi", "Yes", "-11210.00") + lamp +
                                      test::tallyEntry("Discount Allowed", "Yes", "-500.00") +
                                      test::tallyEntry("CGST", "No", "855.00") +
                                      test::tallyEntry("SGST", "No", "855.00"))
            << 11210.0 << 9500.0 << 500.0 << "";
        // The same figures seen from the other side: goods and input tax are debits, while the
        // vendor and the discount received are credits. The discount must lower the taxable value
        // here as well and not be added as a further charge.
        QTest::newRow("a purchase with a discount ledger")
            << test::tallyVoucher("Purchase", "P-5", "20241210", "Mehta",
                                  test::tallyEntry("Mehta", "No", "11210.00") +
                                      test::tallyItem("Lamp", "10", "1000.00", "Yes", "-10000.00") +
                                      test::tallyEntry("Discount Received", "No", "500.00") +
                                      test::tallyEntry("Input CGST", "Yes", "-855.00") +
                                      test::tallyEntry("Input SGST", "Yes", "-855.00"))
            << 11210.0 << 9500.0 << 500.0 << "";
        // The freight entry is flagged "Yes" with a positive amount, against the rule the other
        // entries follow, so its 500 is left out. With no party entry to give the total, it comes
        // from what remains: 1000 + 90 + 90 = 1180.
        QTest::newRow("an entry whose sign disagrees with its flag, no party entry")
            << test::tallyVoucher("Sales", "S-6", "20241210", "Ravi",
                                  test::tallyItem("Lamp", "10", "100.00", "No", "1000.00") +
                                      test::tallyEntry("Freight", "Yes", "500.00") +
                                      test::tallyEntry("CGST", "No", "90.00") +
                                      test::tallyEntry("SGST", "No", "90.00"))
            << 1180.0 << 1000.0 << 0.0 << "";
        // 30000 + 4200 + 4200 + 3600 = 42000, so the voucher adds up and the cess is the sole
        // ground for refusing it. Dropping the cess silently would store an invoice 3600 below
        // what the party owes.
        QTest::newRow("a cess")
            << test::tallyVoucher("Sales", "S-7", "20241210", "Ravi",
                                  test::tallyEntry("Ravi", "Yes", "-42000.00") +
                                      test::tallyItem("Car", "1", "30000.00", "No", "30000.00") +
                                      test::tallyEntry("CGST", "No", "4200.00") +
                                      test::tallyEntry("SGST", "No", "4200.00") +
                                      test::tallyEntry("Compensation Cess", "No", "3600.00"))
            << 0.0 << 0.0 << 0.0
            << "Voucher S-7 was not imported: ₹3600.00 of it is a cess, a tax these books do "
               "not keep";
    }
    void vouchersReadAsAHandReadingDoes() {
        QFETCH(QString, voucher);
        QFETCH(double, total);
        QFETCH(double, taxable);
        QFETCH(double, discount);
        QFETCH(QString, refused);
        const test::GstBusiness shop = keralaBusiness(QStringLiteral("tally-hand"));
        const QString xml = test::tallyExport({voucher});
        const QList<TallyInvoiceRecord> file = tally_xml::readAll(xml).vouchers;
        QCOMPARE(file.size(), 1);
        const QJsonObject record = file.first().toJson();
        // Tally's XML server gives the same record.
        const QList<TallyInvoiceRecord> live =
            tally_xml::liveVouchers(xml, record.value("type").toString());
        QCOMPARE(live.size(), 1);
        // The records are compared as whole JSON objects, so the file reading and the live reading
        // may not differ in a single field, and what is posted below stands for both.
        QCOMPARE(live.first().toJson(), record);
        const HttpResult r = m_server.post(kVoucher, record, shop.token);
        const bool sale = record.value("type").toString() == QLatin1String("Sales");
        const QString list = sale ? QStringLiteral("/sales.php?action=invoices")
                                  : QStringLiteral("/purchase.php?action=invoices");
        // The list is read before the outcome is judged, as both branches need it: empty after a
        // refusal, one row after an import.
        const QJsonArray stored = m_server.get(list, shop.token).json.value("data").toArray();
        if (!refused.isEmpty()) {
            QCOMPARE(r.status, 422);
            QVERIFY2(r.json.value("message").toString().contains(refused), r.body.constData());
            QVERIFY(stored.isEmpty());
            return;
        }
        QVERIFY2(r.status == 200, r.body.constData());
        QCOMPARE(stored.size(), 1);
        const QJsonObject doc = stored.first().toObject();
        // Sales and purchase lists name the total differently, "total_amount" and "total", while
        // the subtotal and the tax share their keys.
        QCOMPARE(doc.value(sale ? "total_amount" : "total").toDouble(), total);
        QCOMPARE(doc.value("subtotal").toDouble(), taxable);
        // The tax is what lies between total and taxable value: 11210 - 9500 = 1710 with the
        // discount, 1180 - 1000 = 180 in the freight row.
        QCOMPARE(doc.value("total_tax").toDouble(), total - taxable);
        // The lines are read through the sales invoice's detail, so a purchase ends here.
        if (!sale)
            return;
        const QJsonArray lines = m_server
                                     .get(QStringLiteral("/sales.php?action=invoice_detail&id=%1")
                                              .arg(r.json.value("id").toInteger()),
                                          shop.token)
                                     .json.value("items")
                                     .toArray();
        // One line, its goods', taxed at 18 % on what is left of it.
        QCOMPARE(lines.size(), 1);
        const QJsonObject line = lines.first().toObject();
        QCOMPARE(line.value("product_name").toString(), QStringLiteral("Lamp"));
        QCOMPARE(line.value("gst_rate").toDouble(), 18.0);
        // The single line carries the invoice's full total. A leftover put on a second line, such
        // as the 500 of freight, would break this as well as the count of lines.
        QCOMPARE(line.value("total_amount").toDouble(), total);
        // The discount stays visible on the line, 500 in the first row, and is not folded into a
        // lower price; in the freight row it is 0.
        QCOMPARE(line.value("discount_amount").toDouble(), discount);
    }

    // Staff may bring in vouchers but not parties, products or payments.
    void rolesAreChecked() {
        // The last argument gives the new user the role of staff, where the other tests register
        // an owner.
        const QString staff = m_server.registerAndLogin(
            QStringLiteral("tally-staff"), QStringLiteral("tally-staff@example.in"),
            QStringLiteral("secret1"), QStringLiteral("Staff Business"), QStringLiteral("staff"));
        // The records refused here are well formed, so 403 can only come from the role; a faulty
        // record would answer 422 instead.
        QCOMPARE(m_server.post(kParty, party(QStringLiteral("A"), "customer", 0), staff).status,
                 403);
        QCOMPARE(m_server.post(kProduct, product(QStringLiteral("A"), 0), staff).status, 403);
        QCOMPARE(m_server.post(kPayment, payment("receipt", QStringLiteral("A"), 5), staff).status,
                 403);
        // The voucher's party "C" does not exist yet. Staff may not post a party by itself, but a
        // voucher they are allowed to post still goes through with a new party's name on it.
        QCOMPARE(
            m_server.post(kVoucher, fileVoucher("Sales", QStringLiteral("C"), "1", {}, 10), staff)
                .status,
            200);
    }

private:
    // A new owner and business; the tag is numbered, so rows of a data
    // table each get their own.
    QString freshBusiness(const QString& tag) {
        // The count goes up before it is used, so "tally-type" gives tally-type1, then tally-type2
        // and so on. User, e-mail and business name are all built from it, which keeps sign-ups on
        // the shared server from clashing.
        const QString name = tag + QString::number(++m_businesses);
        return m_server.registerAndLogin(name, name + QStringLiteral("@example.in"),
                                         QStringLiteral("secret1"),
                                         name + QStringLiteral(" Business"));
    }

    // A new business in Tamil Nadu, registered there.
    test::GstBusiness tamilNaduBusiness(const QString& tag) {
        // The two helpers for registered businesses draw on the same counter as freshBusiness, so
        // names stay apart whichever helper makes them. The state code in the GSTIN, 33, must
        // match the state name given with it, as the tests rely on where the business is.
        const QString name = tag + QString::number(++m_businesses);
        return test::GstBusiness(m_server, name, name + QStringLiteral("@example.in"),
                                 test::GstBusiness::gstin("33", "AAPFK1234C"),
                                 QStringLiteral("Tamil Nadu"));
    }

    // A new business in Kerala, registered there.
    test::GstBusiness keralaBusiness(const QString& tag) {
        // The code 32 is Kerala's. With it, a vendor of code 29 is in another state and a customer
        // of code 32 in the same one, which is what gives the notes' tests both IGST and CGST with
        // SGST.
        const QString name = tag + QString::number(++m_businesses);
        return test::GstBusiness(m_server, name, name + QStringLiteral("@example.in"),
                                 test::GstBusiness::gstin("32", "AAPFK1234C"),
                                 QStringLiteral("Kerala"));
    }

    TestServer m_server;
    // Raised by each helper that makes a business and not reset between tests, as the server keeps
    // its users for the life of the class.
    int m_businesses = 0;
};

// The guiless main runs the tests under a QCoreApplication: an event loop is there for networking,
// and no display is needed.
QTEST_GUILESS_MAIN(TallyImportTest)

}  // namespace test_tally_import

#include "test_tally_import.moc"
