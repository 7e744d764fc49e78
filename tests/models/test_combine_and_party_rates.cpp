// The rules behind the combined invoice (grouping pending documents by
// party, the card and button texts, the invoice source built from a
// selection) and the party-wise rate rows (lenient reading, search, texts).

#include "core/models/combinable.h"
#include "core/models/invoice_entry.h"
#include "core/models/party_rate.h"
#include "core/utils/currency_utils.h"
#include "support/printers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace test_combine_and_party_rates {

namespace {

// A fixture that fails to parse, or whose top level is not an object, stops the whole run. An
// empty object returned instead would be read leniently into defaults and could hide the typing
// mistake.
QJsonObject obj(const char* json) {
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(json));
    if (!doc.isObject())
        qFatal("bad fixture: %s", json);
    return doc.object();
}

// Fields without a parameter here keep their defaults. The GST type is passed as the text "0" or
// "1", since PendingOrder keeps it as text.
PendingOrder order(qint64 id, qint64 customer, const QString& name, const QString& number,
                   const QString& interState, QList<PendingOrderItem> items = {}) {
    PendingOrder o;
    o.id = id;
    o.customerId = customer;
    o.partyName = name;
    o.orderNumber = number;
    o.interStateText = interState;
    o.items = std::move(items);
    return o;
}

PendingChallan challan(qint64 id, qint64 customer, const QString& name, const QString& number) {
    PendingChallan c;
    c.id = id;
    c.customerId = customer;
    c.partyName = name;
    c.challanNumber = number;
    return c;
}

// Quantity and price are given as decimal text, which avoids a detour through floating point. The
// values are positional and the last four are passed as Money, so reordering the fields of
// PendingOrderItem could shift them without a compile error.
PendingOrderItem item(int product, const char* qty, const char* price = "10") {
    return PendingOrderItem{product,
                            QStringLiteral("P%1").arg(product),
                            Money::fromString(qty),
                            Money::fromString(price),
                            Money(),
                            Money(18)};
}

}  // namespace

// The combining tests follow the path of the data: documents are grouped by party, a selection
// becomes a CombinedInvoiceSource, and applyCombined puts that on an InvoiceEntry. The remaining
// tests read JSON into documents and rates and check the texts made from them. Fixtures are built
// afresh in the slots; only the currency settings from initTestCase are shared.
class CombineAndPartyRatesTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once before the other slots. Expected texts such as "₹1,180.50" and
    // "₹12.00" need the symbol and the number format set here.
    void initTestCase() {
        CurrencyUtils::configure(QStringLiteral("INR"), QStringLiteral("en_IN"),
                                 QStringLiteral("₹"));
    }

    void partiesAreCountedNamedByTheLastDocumentAndSorted() {
        CombinableDocuments docs;
        docs.orders = {order(1, 7, "zeta stores", "SO-1", "0"),
                       order(2, 7, "Zeta Stores", "SO-2", "0")};
        docs.challans = {challan(3, 7, "Zeta Stores", "DC-1"), challan(4, 9, "alpha", "DC-2"),
                         challan(5, 0, "Customer", "DC-3")};
        // Grouping goes by customer id, not by name: customer 7 appears as "zeta stores" and "Zeta
        // Stores" but becomes one party with two orders and one challan. Sorting ignores case, for
        // otherwise "Customer" would come before "alpha".
        const QList<PendingParty> parties = CombineRules::parties(docs);
        QCOMPARE(parties.size(), 3);
        QCOMPARE(parties.at(0), (PendingParty{9, "alpha", 0, 1}));
        // A document with customer id 0 is not dropped; it forms a party of its own.
        QCOMPARE(parties.at(1), (PendingParty{0, "Customer", 0, 1}));
        QCOMPARE(parties.at(2), (PendingParty{7, "Zeta Stores", 2, 1}));
        // The singular is used for a count of 1 alone, so 0 reads "0 orders".
        QCOMPARE(CombineRules::partyLabel(parties.at(2)),
                 QStringLiteral("Zeta Stores  (2 orders, 1 challan)"));
        QCOMPARE(CombineRules::partyLabel(parties.at(0)),
                 QStringLiteral("alpha  (0 orders, 1 challan)"));
        QCOMPARE(CombineRules::partyLabel({1, "One", 1, 2}),
                 QStringLiteral("One  (1 order, 2 challans)"));
    }

    void sourceOfTheSelection() {
        CombinableDocuments docs;
        // Order 10 mixes one usable item with two that must vanish: product 0 and quantity 0. The
        // orders also differ in GST type, so it shows which of them decided it.
        docs.orders = {
            order(10, 7, "A", "SO-1", "0", {item(5, "2", "12.5"), item(0, "3"), item(6, "0")}),
            order(11, 7, "A", "SO-2", "1", {item(5, "1")}),
            order(12, 7, "A", "SO-3", "1", {item(8, "4")}),
        };
        docs.challans = {challan(20, 7, "A", "DC-1"), challan(21, 7, "A", "DC-2")};

        // Orders in list order, not in the order they were ticked; the first
        // decides the GST type; no product or no quantity: no line; the same
        // product twice stays two lines.
        CombinedInvoiceSource s = CombineRules::buildSource(docs, 7, {11, 10}, {21});
        QCOMPARE(s.customerId, 7);
        QCOMPARE(s.orderIds, (QList<qint64>{10, 11}));
        QCOMPARE(s.challanIds, (QList<qint64>{21}));
        // Order 11 was ticked first and carries "1", but order 10 stands first in the list and
        // carries "0". The result is a definite false, which is not the same as having no value.
        QCOMPARE(s.isInterState, std::optional<bool>(false));
        // Order 10 gives one line out of three items and order 11 gives one, which makes two.
        QCOMPARE(s.lines.size(), 2);
        QCOMPARE(s.lines.at(0),
                 (CombinedLine{5, Money(2), Money::fromString("12.5"), Money(), Money(18)}));
        // This is the line from order 11. Product 5 costs 12.5 in the first order and 10 in this
        // one, so a merged line could not keep both prices.
        QCOMPARE(s.lines.at(1).productId, 5);
        // Just the selected documents are named: DC-1 was not ticked and does not appear.
        QCOMPARE(s.notes, QStringLiteral("Orders: SO-1, SO-2 | Challans: DC-2"));

        s = CombineRules::buildSource(docs, 7, {12}, {});
        QCOMPARE(s.isInterState, std::optional<bool>(true));
        QCOMPARE(s.notes, QStringLiteral("Orders: SO-3"));

        // Challans only: no lines, no GST type.
        s = CombineRules::buildSource(docs, 7, {}, {20, 21});
        QVERIFY(s.lines.isEmpty());
        // This checks that the optional is empty. An optional holding false would make the check
        // fail.
        QVERIFY(!s.isInterState);
        QCOMPARE(s.notes, QStringLiteral("Challans: DC-1, DC-2"));
    }

    void theFirstOrdersGstTypeStandsOnTheForm() {
        // Both GSTINs begin with the state code 27, so the customer's own data points to a sale
        // within the state. A true result in the first half can then come only from the source.
        Customer local;
        local.id = 4;
        local.name = QStringLiteral("Same State Traders");
        local.gstin = QStringLiteral("27AAPFU0939F1ZV");
        const QJsonObject business{{"gstin", "27AAACB1234C1Z5"}, {"state", "Maharashtra"}};
        CombinedInvoiceSource source;
        source.customerId = 4;
        source.isInterState = true;
        InvoiceEntry e;
        e.applyCombined(source, {local}, {}, business);
        QVERIFY(e.isInterState);
        // Without orders the customer's state decides.
        source.isInterState.reset();
        InvoiceEntry f;
        // Starting from true shows that applyCombined really writes false, and that the result is
        // not just an untouched default.
        f.isInterState = true;
        f.applyCombined(source, {local}, {}, business);
        QVERIFY(!f.isInterState);
    }

    void pendingDocumentsAreReadLeniently() {
        const PendingOrder o = PendingOrder::fromJson(
            obj(R"({"id": "12", "order_number": "SO-9", "total": "1180.5", "date": "2024-04-05",
                    "status": "PENDING", "is_inter_state": 1,
                    "items": [{"product_id": "5", "product_name": "Pen", "quantity": "2",
                               "price": 10, "discount": "x", "gst_rate": "18"},
                              {"product_id": "abc", "product_name": "Ink", "quantity": 1.5},
                              "junk"]})"));
        QCOMPARE(o.id, qint64(12));
        QCOMPARE(o.customerId, qint64(0));  // missing
        QCOMPARE(o.partyName, QStringLiteral("Customer"));
        QCOMPARE(o.interStateText, QStringLiteral("1"));
        // Of three elements the bare text "junk" is dropped because it is not an object. The item
        // with the unreadable product id stays with id 0; it is buildSource that leaves such items
        // out of the invoice lines.
        QCOMPARE(o.items.size(), 2);
        QCOMPARE(o.items.at(0).discountPercent, Money());
        QCOMPARE(o.items.at(1).productId, 0);
        QCOMPARE(CombineRules::orderTitle(o), QStringLiteral("SO-9 • ₹1,180.50"));
        // Quantities show at least one decimal, so "2" becomes 2.0 and 1.5 stays as it is. The
        // date is turned from year-first to day-first.
        QCOMPARE(CombineRules::orderSubtitle(o),
                 QStringLiteral("05-04-2024 • PENDING\nPen × 2.0, Ink × 1.5"));
        // An id that is not a whole number counts as 0.
        QCOMPARE(PendingOrder::fromJson(obj(R"({"id": "1.5"})")).id, qint64(0));

        const PendingChallan c = PendingChallan::fromJson(obj(
            R"({"id": 3, "customer_id": "7", "challan_number": "DC-1", "date": "2024-04-06"})"));
        QCOMPARE(c.customerId, qint64(7));
        QCOMPARE(CombineRules::challanSubtitle(c), QStringLiteral("06-04-2024"));
        // Notes are added to a copy. Before that, the missing notes leave no dangling separator
        // after the date.
        PendingChallan noted = c;
        noted.notes = QStringLiteral("Van 2");
        QCOMPARE(CombineRules::challanSubtitle(noted), QStringLiteral("06-04-2024 • Van 2"));

        QCOMPARE(CombineRules::createButtonText(0), QStringLiteral("Select orders / challans"));
        QCOMPARE(CombineRules::createButtonText(3),
                 QStringLiteral("Create invoice from 3 document(s)"));
    }

    void partyRateSearch_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("passes");
        QTest::newRow("empty") << "" << true;
        QTest::newRow("customer, lower case") << "asha" << true;
        QTest::newRow("item, any case") << "BLUE pen" << true;
        // The search text is not trimmed. "Blue Pen" ends right after the n, so "pen " with its
        // blank is found in neither name.
        QTest::newRow("trailing blank is searched for") << "pen " << false;
        QTest::newRow("neither") << "ink" << false;
    }

    void partyRateSearch() {
        QFETCH(QString, search);
        QFETCH(bool, passes);
        PartyRate row;
        row.customerName = QStringLiteral("Asha Traders");
        row.productName = QStringLiteral("Blue Pen");
        QCOMPARE(PartyRateDisplay::matches(row, search), passes);
    }

    void partyRateRowsAndTexts() {
        const PartyRate r = PartyRate::fromJson(
            obj(R"({"id": "4", "customer_id": 7, "customer_name": "Asha", "product_id": "5",
                    "product_name": "Pen", "sale_price": "12", "rate": 9.5})"));
        QCOMPARE(r.id, qint64(4));
        QCOMPARE(r.productId, 5);
        QCOMPARE(r.rate, Money::fromString("9.5"));
        QCOMPARE(PartyRateDisplay::subtitle(r), QStringLiteral("Asha • Sale price ₹12.00"));
        // Null and unreadable amounts both read as zero. A missing customer name stays empty here,
        // unlike in the pending documents, where it becomes "Customer".
        const PartyRate odd = PartyRate::fromJson(obj(R"({"rate": "abc", "sale_price": null})"));
        QCOMPARE(odd.rate, Money());
        QCOMPARE(odd.customerName, QString());

        // At least one decimal is shown and further ones are kept: 120 gives "120.0" and 9.25
        // stays "9.25".
        QCOMPARE(PartyRateDisplay::decimalText(Money(120)), QStringLiteral("120.0"));
        QCOMPARE(PartyRateDisplay::decimalText(Money::fromString("9.25")), QStringLiteral("9.25"));
        // Blanks around the number are ignored, but a comma is not accepted as a decimal or
        // grouping sign: "12,5" gives zero, neither 12.5 nor 125.
        QCOMPARE(PartyRateDisplay::typedRate(QStringLiteral(" 12.5 ")), Money::fromString("12.5"));
        QCOMPARE(PartyRateDisplay::typedRate(QStringLiteral("12,5")), Money());
        // Without a known unit the label falls back to the word "unit".
        QCOMPARE(PartyRateDisplay::rateLabel(std::nullopt),
                 QStringLiteral("Rate for this party (₹ per unit, excl. GST)"));
        QCOMPARE(PartyRateDisplay::rateLabel(QStringLiteral("Box")),
                 QStringLiteral("Rate for this party (₹ per Box, excl. GST)"));
    }
};

QTEST_GUILESS_MAIN(CombineAndPartyRatesTest)

}  // namespace test_combine_and_party_rates

#include "test_combine_and_party_rates.moc"
