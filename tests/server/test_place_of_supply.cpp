// The tax head follows the place of supply, through real HTTP, for a Tamil
// Nadu business: IGST is refused to a buyer of its own state however the
// state is written, and to a buyer of no known place; a party saved with a
// GSTIN and no state is in its GSTIN's state, however it is saved, and one
// with a state that names none is refused; a service taxed CGST + SGST to a
// registered buyer of another state is kept, and GSTR-1 warns of it; and the
// invoice's save, its e-way bill and GSTR-1 place a customer alike, by its
// GSTIN, else its state, else its PIN code.

#include "core/database/sqlite_db.h"
#include "support/gst_business.h"
#include "support/test_server.h"

#include "core/utils/place_of_supply.h"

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
    bool m_placedShop = false;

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
        const QString nowhere = QStringLiteral("has no GSTIN, state or PIN code that names one");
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
        // A state that names none is refused at save: such a party is one
        // saved before, its state written in.
        const bool unreadable = PlaceOfSupply::unreadableState(state).has_value();
        const qint64 buyer =
            m_shop->party(QStringLiteral("customer"), name, gstin, unreadable ? QString() : state);
        QVERIFY(buyer > 0);
        if (unreadable) {
            SqliteDb db;
            db.open(m_server.dbPath());
            db.execute(QStringLiteral("UPDATE parties SET state = ? WHERE id = ?"), {state, buyer});
        }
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

    // A party's state is read in its usual spellings; one that names no
    // state is refused wherever the party is saved (the form, its edit, a
    // spreadsheet row, a Tally ledger), in the words business setup uses,
    // and nothing is stored.
    void aPartysStateMustNameOne_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("code");  // where it places the party; empty: refused
        QTest::newRow("Kerela") << "Kerela"
                                << "32";
        QTest::newRow("KL") << "KL"
                            << "32";
        QTest::newRow("code 32") << "32"
                                 << "32";
        QTest::newRow("kerala and a space") << "kerala "
                                            << "32";
        QTest::newRow("Kerla") << "Kerla"
                               << "";
        QTest::newRow("Tamizhagam") << "Tamizhagam"
                                    << "";
    }
    void aPartysStateMustNameOne() {
        QFETCH(QString, state);
        QFETCH(QString, code);
        const QString name = QStringLiteral("Kochi Buyer %1").arg(++m_parties);
        const QString words = QStringLiteral(
                                  "\"%1\" is not the name of a state; choose a state from the "
                                  "list.")
                                  .arg(state.trimmed());
        const HttpResult added =
            m_server.post(QStringLiteral("/parties.php?action=add"),
                          {{"type", "customer"}, {"name", name}, {"state", state}}, m_shop->token);
        const qint64 kept = m_shop->party(QStringLiteral("customer"), name + " (kept)", "", "");
        const HttpResult edited =
            m_server.post(QStringLiteral("/parties.php?action=update"),
                          {{"type", "customer"}, {"id", kept}, {"state", state}}, m_shop->token);
        const HttpResult imported = m_server.post(
            QStringLiteral("/parties.php?action=import_parties"),
            {{"type", "customer"},
             {"rows", QJsonArray{QJsonObject{{"name", name + " (sheet)"}, {"state", state}}}}},
            m_shop->token);
        const HttpResult tally = m_server.post(
            QStringLiteral("/parties.php?action=upsert_from_tally"),
            {{"name", name + " (Tally)"}, {"type", "customer"}, {"state", state}}, m_shop->token);
        QCOMPARE(imported.status, 200);
        QHash<QString, QString> states;
        for (const QJsonValue& v :
             m_server.get(QStringLiteral("/parties.php?type=customer&limit=500"), m_shop->token)
                 .json.value("data")
                 .toArray())
            states.insert(v["name"].toString(), v["state"].toString());
        if (!code.isEmpty()) {
            for (const HttpResult* r : {&added, &edited, &tally})
                QVERIFY2(r->status == 200, r->body.constData());
            QCOMPARE(imported.json.value("inserted").toInt(), 1);
            for (const QString& saved : {name, name + " (kept)", name + " (sheet)"})
                QCOMPARE(PlaceOfSupply::codeForStateName(states.value(saved)), code);
            return;
        }
        QCOMPARE(added.status, 422);
        QCOMPARE(added.json.value("message").toString(), words);
        QCOMPARE(edited.status, 422);
        QCOMPARE(edited.json.value("message").toString(), words);
        QCOMPARE(imported.json.value("inserted").toInt(), 0);
        QCOMPARE(imported.json.value("errors").toArray(),
                 QJsonArray{QStringLiteral("Row 1 (%1 (sheet)): %2").arg(name, words)});
        QCOMPARE(tally.status, 422);
        QVERIFY2(tally.json.value("message").toString().contains(
                     QStringLiteral("its state \"%1\" is not the name of a state").arg(state)),
                 tally.body.constData());
        QVERIFY(!states.contains(name));
        QVERIFY(!states.contains(name + " (sheet)"));
        QVERIFY(!states.contains(name + " (Tally)"));
        QCOMPARE(states.value(name + " (kept)"), QString());
    }

    // One reading of where a customer is, for a Tamil Nadu business at PIN
    // 600002: its GSTIN's state, else its state, else its PIN code's. The
    // head that reading gives is saved, its e-way bill (goods) raises nothing
    // about its tax, and GSTR-1 warns of nothing; the other head is refused
    // at save with advice that is the first head, or stands and is pointed
    // out where the place says otherwise: by the e-way bill for goods
    // delivered in another state, by GSTR-1 for a service (registered buyer
    // or not).
    void oneReadingOfThePlace_data() {
        QTest::addColumn<QString>("gstinState");  // the GSTIN's state code; empty: unregistered
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<bool>("service");
        QTest::addColumn<bool>("igst");         // the head the place gives
        QTest::addColumn<bool>("ewayRefuses");  // the other head's e-way bill
        QTest::addColumn<bool>("warned");       // the other head's GSTR-1
        const auto row = [](const char* name, const char* gstin, const char* state, const char* pin,
                            bool service, bool igst, bool eway, bool warned) {
            QTest::newRow(name) << QString::fromLatin1(gstin) << QString::fromLatin1(state)
                                << QString::fromLatin1(pin) << service << igst << eway << warned;
        };
        row("registered here", "33", "", "600020", false, false, false, false);
        row("registered here, goods delivered elsewhere", "33", "", "560001", false, false, false,
            false);
        row("registered elsewhere, goods delivered there", "29", "", "560001", false, true, true,
            false);
        row("registered elsewhere, goods delivered here", "29", "", "600020", false, true, false,
            false);
        row("registered elsewhere, a service", "29", "", "", true, true, false, true);
        row("GSTIN over state text", "29", "Tamil Nadu", "", true, true, false, true);
        row("unregistered, state text", "", "Karnataka", "", false, true, false, false);
        row("unregistered, state text, a service", "", "Karnataka", "", true, true, false, true);
        row("unregistered, Kerela", "", "Kerela", "", true, true, false, true);
        row("unregistered, PIN alone", "", "", "560001", false, true, true, false);
        row("unregistered, PIN alone, a service", "", "", "560001", true, true, false, true);
        row("unregistered, state here over PIN", "", "Tamil Nadu", "560001", false, false, false,
            false);
        row("unregistered, PIN here", "", "", "600020", true, false, false, false);
        row("unregistered, nowhere", "", "", "", false, false, false, false);
    }
    void oneReadingOfThePlace() {
        QFETCH(QString, gstinState);
        QFETCH(QString, state);
        QFETCH(QString, pin);
        QFETCH(bool, service);
        QFETCH(bool, igst);
        QFETCH(bool, ewayRefuses);
        QFETCH(bool, warned);
        if (!m_placedShop) {
            // The e-way bill needs the business's address and PIN.
            QCOMPARE(m_server
                         .post(QStringLiteral("/settings.php?action=setup_business"),
                               {{"name", "Kaveri Traders"},
                                {"gstin", m_shop->gstin("33", "AAPFK1234C")},
                                {"state", "Tamil Nadu"},
                                {"address", "12 Anna Salai"},
                                {"city", "Chennai"},
                                {"pincode", "600002"}},
                               m_shop->token)
                         .status,
                     200);
            m_placedShop = true;
        }
        const QString name = QStringLiteral("Placed Buyer %1").arg(++m_parties);
        const HttpResult added = m_server.post(
            QStringLiteral("/parties.php?action=add"),
            {{"type", "customer"},
             {"name", name},
             {"gstin",
              gstinState.isEmpty() ? QString() : GstBusiness::gstin(gstinState, "AABCP1234Q")},
             {"state", state},
             {"address", "1 Main Road"},
             {"city", "Somewhere"},
             {"pincode", pin}},
            m_shop->token);
        QVERIFY2(added.status == 200, added.body.constData());
        const qint64 buyer = added.json.value("customer").toObject().value("id").toInteger();
        const qint64 product = service ? m_service : m_goods;
        const QString date = QStringLiteral("2024-08-%1").arg(10 + m_parties % 15);

        const HttpResult right = sell(buyer, igst, product, date);
        QVERIFY2(right.status == 200, right.body.constData());
        const HttpResult wrong = sell(buyer, !igst, product, date);
        if (!igst) {
            // IGST is refused, and its advice, CGST + SGST, is what stood.
            QCOMPARE(wrong.status, 422);
            QVERIFY2(wrong.json.value("message").toString().contains("CGST + SGST"),
                     wrong.body.constData());
        } else {
            QVERIFY2(wrong.status == 200, wrong.body.constData());
        }
        const auto number = [](const HttpResult& r) {
            return r.json.value("invoice").toObject().value("invoice_number").toString();
        };
        const auto id = [](const HttpResult& r) {
            return r.json.value("invoice").toObject().value("id").toInteger();
        };
        // The e-way bill's problems with the tax charged (those that name
        // "taxed"); a missing PIN is another matter.
        const auto ewayTaxProblems = [&](const HttpResult& r) {
            const HttpResult e = m_server.post(
                QStringLiteral("/business_tools.php?action=ewaybill_json"),
                {{"ids", QJsonArray{id(r)}},
                 {"transport", QJsonObject{{"distance", 350}, {"vehicle_no", "TN01AB1234"}}}},
                m_shop->token);
            QStringList taxed;
            for (const QJsonValue& p : e.json.value("errors").toArray())
                if (p.toString().contains(QLatin1String("taxed")))
                    taxed << p.toString();
            return taxed;
        };
        const QJsonArray warnings =
            m_server
                .get(QStringLiteral("/accounting.php?action=gstr1_json&month=8&year=2024"),
                     m_shop->token)
                .json.value("warnings")
                .toArray();
        const auto warnedOf = [&](const HttpResult& r) {
            QStringList out;
            for (const QJsonValue& w : warnings)
                if (w.toString().startsWith(QStringLiteral("Invoice %1:").arg(number(r))))
                    out << w.toString();
            return out;
        };
        if (!service)
            QCOMPARE(ewayTaxProblems(right), QStringList());
        QCOMPARE(warnedOf(right), QStringList());
        if (wrong.status != 200)
            return;
        const QStringList eway = service ? QStringList() : ewayTaxProblems(wrong);
        QCOMPARE(eway.size(), ewayRefuses ? 1 : 0);
        if (ewayRefuses)
            QVERIFY2(eway.first().contains("Charge IGST"), qPrintable(eway.first()));
        const QStringList said = warnedOf(wrong);
        QCOMPARE(said.size(), warned ? 1 : 0);
        if (warned)
            QVERIFY2(said.first().contains(gstinState.isEmpty()
                                               ? "unregistered buyer's address on record is in"
                                               : "the registered buyer is in"),
                     qPrintable(said.first()));
    }
};

QTEST_GUILESS_MAIN(PlaceOfSupplyTest)

}  // namespace test_place_of_supply

#include "test_place_of_supply.moc"
