// The tax head follows the place of supply, through real HTTP, for a Tamil
// Nadu business: IGST is refused to a buyer of its own state however the
// state is written, and to a buyer of no known place; a party saved with a
// GSTIN and no state is in its GSTIN's state, however it is saved; a
// service taxed CGST + SGST to a registered buyer of another state is kept,
// and GSTR-1 warns of it.

#include "support/gst_business.h"
#include "support/test_server.h"

#include <QJsonArray>
#include <QtTest>

using test::GstBusiness;
using test::HttpResult;
using test::TestServer;

namespace test_place_of_supply {

namespace {

const QString kServiceWarning = QStringLiteral(
    "Invoice %1: service SAC 998719 is taxed CGST + SGST, but the registered buyer is in "
    "Karnataka (29) and the business in Tamil Nadu (33): most services to a registered buyer "
    "are supplied in the buyer's state (IGST); CGST + SGST stands only for a service taxed "
    "where it is performed");

}  // namespace

class PlaceOfSupplyTest : public QObject {
    Q_OBJECT

    TestServer m_server;
    std::unique_ptr<GstBusiness> m_shop;
    qint64 m_goods = 0;
    qint64 m_service = 0;
    int m_parties = 0;

    HttpResult sell(qint64 customer, bool igst, qint64 product, const QString& date) {
        return m_server.post(QStringLiteral("/sales.php?action=create_invoice"),
                             {{"customer_id", QString::number(customer)},
                              {"date", date},
                              {"payment_mode", "Credit"},
                              {"is_inter_state", igst ? "1" : "0"},
                              {"is_inter_state_manual", "1"},
                              {"items", QJsonArray{GstBusiness::line(product, "1", "1000", "18")}}},
                             m_shop->token);
    }

    qint64 invoiceCount() {
        return m_server.get(QStringLiteral("/sales.php?action=invoices"), m_shop->token)
            .json.value("data")
            .toArray()
            .size();
    }

    QJsonObject customer(qint64 id) {
        return m_server
            .get(QStringLiteral("/parties.php?action=get&type=customer&id=%1").arg(id),
                 m_shop->token)
            .json.value("customer")
            .toObject();
    }

private slots:
    void initTestCase() {
        m_shop = std::make_unique<GstBusiness>(m_server, "Kaveri Traders", "kaveri@example.in",
                                               GstBusiness::gstin("33", "AAPFK1234C"),
                                               QStringLiteral("Tamil Nadu"));
        m_goods = m_shop->product(QStringLiteral("Steel Tumbler"), QStringLiteral("7323"),
                                  QStringLiteral("Pcs"));
        m_service = m_shop->product(QStringLiteral("Machine repair"), QStringLiteral("998719"),
                                    QStringLiteral("Nos"));
    }

    void igstNeedsAnotherState_data() {
        QTest::addColumn<QString>("gstin");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("says");  // a part of the refusal; empty: IGST stands
        const QString tn = GstBusiness::gstin("33", "AABCR1234D");
        const QString own = QStringLiteral("is in Tamil Nadu, as the business is");
        const QString nowhere = QStringLiteral("has no state or GSTIN that names one");
        QTest::newRow("Tamil Nadu GSTIN, no state") << tn << "" << own;
        QTest::newRow("Tamil Nadu GSTIN, Tamilnadu") << tn << "Tamilnadu" << own;
        QTest::newRow("Tamil Nadu GSTIN, TN") << tn << "TN" << own;
        QTest::newRow("unregistered, Tamilnadu") << ""
                                                 << "Tamilnadu" << own;
        QTest::newRow("unregistered, T.N.") << ""
                                            << "T.N." << own;
        QTest::newRow("unregistered, code 33") << ""
                                               << "33" << own;
        QTest::newRow("unregistered, no state") << ""
                                                << "" << nowhere;
        QTest::newRow("unregistered, no such state") << ""
                                                     << "Tamizhagam" << nowhere;
        QTest::newRow("Karnataka GSTIN") << GstBusiness::gstin("29", "AABCR1234D") << ""
                                         << "";
        QTest::newRow("unregistered, KA") << ""
                                          << "KA"
                                          << "";
    }
    void igstNeedsAnotherState() {
        QFETCH(QString, gstin);
        QFETCH(QString, state);
        QFETCH(QString, says);
        const QString name = QStringLiteral("Buyer %1").arg(++m_parties);
        const qint64 buyer = m_shop->party(QStringLiteral("customer"), name, gstin, state);
        QVERIFY(buyer > 0);
        const qint64 before = invoiceCount();
        const HttpResult igst = sell(buyer, true, m_goods, QStringLiteral("2024-05-10"));
        if (says.isEmpty()) {
            QVERIFY2(igst.status == 200, igst.body.constData());
            return;
        }
        QCOMPARE(igst.status, 422);
        const QString message = igst.json.value("message").toString();
        QVERIFY2(message.contains(name + QLatin1Char(' ') + says), qPrintable(message));
        QCOMPARE(invoiceCount(), before);
        // Within the state it stands.
        QCOMPARE(sell(buyer, false, m_goods, QStringLiteral("2024-05-10")).status, 200);
    }

    // However a party is saved (the form, its edit, a spreadsheet, Tally),
    // with a GSTIN and no state it is in its GSTIN's state; a state given
    // stays as given.
    void aPartyWithAGstinTakesItsState() {
        const QString ka = GstBusiness::gstin("29", "AABCK1234E");
        const qint64 added = m_shop->party(QStringLiteral("customer"), "Mysore Silks", ka, "");
        QCOMPARE(customer(added).value("state").toString(), QStringLiteral("Karnataka"));
        const qint64 typed = m_shop->party(QStringLiteral("customer"), "Hubli Mills", ka, "KA");
        QCOMPARE(customer(typed).value("state").toString(), QStringLiteral("KA"));
        const HttpResult edited =
            m_server.post(QStringLiteral("/parties.php?action=update"),
                          {{"type", "customer"}, {"id", typed}, {"state", ""}}, m_shop->token);
        QCOMPARE(edited.status, 200);
        QCOMPARE(customer(typed).value("state").toString(), QStringLiteral("Karnataka"));

        const HttpResult imported = m_server.post(
            QStringLiteral("/parties.php?action=import_parties"),
            {{"type", "customer"},
             {"rows", QJsonArray{QJsonObject{{"name", "Coorg Estates"}, {"gstin", ka}}}}},
            m_shop->token);
        QCOMPARE(imported.status, 200);
        const HttpResult tally = m_server.post(
            QStringLiteral("/parties.php?action=upsert_from_tally"),
            {{"name", "Udupi Foods"}, {"type", "customer"}, {"gstin", ka}}, m_shop->token);
        QCOMPARE(tally.status, 200);
        const HttpResult list =
            m_server.get(QStringLiteral("/parties.php?type=customer"), m_shop->token);
        QHash<QString, QString> states;
        for (const QJsonValue& v : list.json.value("data").toArray())
            states.insert(v["name"].toString(), v["state"].toString());
        QCOMPARE(states.value(QStringLiteral("Coorg Estates")), QStringLiteral("Karnataka"));
        QCOMPARE(states.value(QStringLiteral("Udupi Foods")), QStringLiteral("Karnataka"));
    }

    // A service (SAC) taxed CGST + SGST to a registered buyer of another
    // state is kept as charged, and GSTR-1 names it, with the two states;
    // goods so taxed (delivered here) are not warned of.
    void aServiceToAnotherStatesBuyerIsWarned() {
        const qint64 buyer = m_shop->party(QStringLiteral("customer"), "Bengaluru Works",
                                           GstBusiness::gstin("29", "AABCB1234F"), "");
        const HttpResult service = sell(buyer, false, m_service, QStringLiteral("2024-06-10"));
        QVERIFY2(service.status == 200, service.body.constData());
        const QJsonObject inv = service.json.value("invoice").toObject();
        QCOMPARE(inv.value("cgst").toDouble(), 90.0);
        QCOMPARE(inv.value("sgst").toDouble(), 90.0);
        const HttpResult goods = sell(buyer, false, m_goods, QStringLiteral("2024-06-11"));
        QCOMPARE(goods.status, 200);

        const HttpResult file = m_server.get(
            QStringLiteral("/accounting.php?action=gstr1_json&month=6&year=2024"), m_shop->token);
        QCOMPARE(file.status, 200);
        const QJsonArray warnings = file.json.value("warnings").toArray();
        QCOMPARE(warnings, QJsonArray{kServiceWarning.arg(inv.value("invoice_number").toString())});
        // Filed as charged: within the business's state.
        const QJsonArray b2b = file.json.value("json").toObject().value("b2b").toArray();
        QCOMPARE(b2b.size(), 1);
        for (const QJsonValue& i : b2b.first()["inv"].toArray())
            QCOMPARE(i["pos"].toString(), QStringLiteral("33"));
    }
};

QTEST_GUILESS_MAIN(PlaceOfSupplyTest)

}  // namespace test_place_of_supply

#include "test_place_of_supply.moc"
