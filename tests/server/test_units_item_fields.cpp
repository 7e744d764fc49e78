// /inventory.php `units` (one name: the list by GET, its edits by POST) and
// /business_plus.php `item_fields` / `save_item_fields` through real HTTP:
// product counts, a rename reaching the products, a removal leaving them,
// refusals, the whole-set replacement of item fields, roles and scope.

#include "support/test_server.h"

#include <QJsonArray>
#include <QtTest>

using test::HttpResult;
using test::TestServer;

namespace test_units_item_fields {

namespace {

const QString kUnits = QStringLiteral("/inventory.php?action=units");
const QString kFields = QStringLiteral("/business_plus.php?action=item_fields");
const QString kSaveFields = QStringLiteral("/business_plus.php?action=save_item_fields");

// A reply with no `data` array comes out as an empty array, just like an empty list, so checks
// that must tell the two apart look at the status as well.
QJsonArray rows(const HttpResult& r) {
    return r.json.value(QStringLiteral("data")).toArray();
}

// Matches the name exactly, case and spaces included. No match gives an empty object, which the
// tests read as "not listed"; a count taken from it is 0, so a missing unit fails a comparison
// with 1 or 2.
QJsonObject unitNamed(const HttpResult& r, const QString& name) {
    for (const QJsonValue& v : rows(r))
        if (v.toObject().value(QStringLiteral("name")).toString() == name)
            return v.toObject();
    return {};
}

// Builds the body for every sub-action that carries a name. `symbol` is sent even when not given,
// as empty text, while `id` is left out unless the caller passes one, as an add has none.
QJsonObject unitBody(const char* sub, const QString& name, const QString& symbol = {},
                     const QJsonValue& id = {}) {
    QJsonObject o{{QStringLiteral("sub_action"), QLatin1String(sub)},
                  {QStringLiteral("name"), name},
                  {QStringLiteral("symbol"), symbol}};
    // An id read from an absent row is undefined, not null, and gets past this test; inserting an
    // undefined value into a QJsonObject stores no key, so the body still goes out without an id.
    if (!id.isNull())
        o.insert(QStringLiteral("id"), id);
    return o;
}

}  // namespace

// All slots share one server and its data. Each test registers a business of its own, so its
// counts and empty lists hold whatever the other slots have stored.
class UnitsItemFieldsTest : public QObject {
    Q_OBJECT
private slots:
    void unitsCountRenameAndRemoveAcrossProducts() {
        const QString token = newBusiness(QStringLiteral("units"));
        // The name goes in with spaces around it and is looked up below as plain Box, which checks
        // that it is trimmed before it is stored.
        QCOMPARE(
            m_server
                .post(kUnits, unitBody("add", QStringLiteral(" Box "), QStringLiteral("Bx")), token)
                .status,
            200);
        QCOMPARE(m_server.post(kUnits, unitBody("add", QStringLiteral("Dozen")), token).status,
                 200);
        addProduct(token, QStringLiteral("Bolts"), QStringLiteral("Box"), QString());
        // Box is only the alternate unit here, which brings its count to 2 together with Bolts.
        // Pcs was never added as a unit, and the product is still accepted.
        addProduct(token, QStringLiteral("Nuts"), QStringLiteral("Pcs"), QStringLiteral("Box"));
        addProduct(token, QStringLiteral("Eggs"), QStringLiteral("Dozen"), QString());

        HttpResult list = m_server.get(kUnits, token);
        QCOMPARE(list.status, 200);
        QJsonObject box = unitNamed(list, QStringLiteral("Box"));
        QCOMPARE(box.value(QStringLiteral("symbol")).toString(), QStringLiteral("Bx"));
        QCOMPARE(box.value(QStringLiteral("product_count")).toInt(), 2);  // unit and alt unit
        QCOMPARE(
            unitNamed(list, QStringLiteral("Dozen")).value(QStringLiteral("product_count")).toInt(),
            1);

        // A rename reaches both the unit and the alternate unit of products.
        QCOMPARE(m_server
                     .post(kUnits,
                           unitBody("update", QStringLiteral("Carton"), QStringLiteral("Ctn"),
                                    box.value(QStringLiteral("id"))),
                           token)
                     .status,
                 200);
        // The comparison depends on order, so products must come back by name. A trailing colon
        // means no alternate unit. The extra parentheses keep the commas of the braced list from
        // splitting the macro's arguments.
        QCOMPARE(productUnits(token),
                 (QStringList{QStringLiteral("Bolts:Carton:"), QStringLiteral("Eggs:Dozen:"),
                              QStringLiteral("Nuts:Pcs:Carton")}));
        list = m_server.get(kUnits, token);
        QCOMPARE(unitNamed(list, QStringLiteral("Carton"))
                     .value(QStringLiteral("product_count"))
                     .toInt(),
                 2);
        // With the old name gone, the update is shown to have changed the row in place and not
        // added a second one.
        QVERIFY(unitNamed(list, QStringLiteral("Box")).isEmpty());

        // Removing a unit leaves its products' text as it was.
        const QJsonValue dozen =
            unitNamed(list, QStringLiteral("Dozen")).value(QStringLiteral("id"));
        QCOMPARE(m_server
                     .post(kUnits,
                           {{QStringLiteral("sub_action"), QStringLiteral("delete")},
                            {QStringLiteral("id"), dozen}},
                           token)
                     .status,
                 200);
        QVERIFY(unitNamed(m_server.get(kUnits, token), QStringLiteral("Dozen")).isEmpty());
        QVERIFY(productUnits(token).contains(QStringLiteral("Eggs:Dozen:")));
    }

    // Each message is the start of the expected text, not necessarily all of it. Every row must be
    // refused, since the test counts the units afterwards.
    void unitRefusalsCarryAMessage_data() {
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("blank name") << unitBody("add", QStringLiteral("   ")) << 422
                                    << QStringLiteral("Unit name is required");
        // Kg is stored first by the test, so kg collides only if case is ignored. The message
        // repeats the spelling that was sent, not the stored one.
        QTest::newRow("duplicate in other case")
            << unitBody("add", QStringLiteral("kg")) << 409
            << QStringLiteral("A unit named kg already exists.");
        // 21 characters is one over the limit of 20, the shortest name that must be refused.
        QTest::newRow("too long") << unitBody("add", QString(21, QLatin1Char('x'))) << 422
                                  << QStringLiteral(
                                         "Unit name is too long (20 characters at most)");
        QTest::newRow("unknown sub action")
            << unitBody("merge", QStringLiteral("Tin")) << 422
            << QStringLiteral("sub_action must be add, update or delete");
        QTest::newRow("rename of a missing unit")
            << unitBody("update", QStringLiteral("Tin"), {}, 999999) << 404
            << QStringLiteral("Unit not found");
    }
    void unitRefusalsCarryAMessage() {
        QFETCH(QJsonObject, body);
        QFETCH(int, status);
        QFETCH(QString, message);
        // The slot runs once per data row. Only the first run opens the business and adds Kg; the
        // later ones reuse it, as registering again would repeat the same email.
        if (m_refusals.isEmpty()) {
            m_refusals = newBusiness(QStringLiteral("refusals"));
            QCOMPARE(
                m_server.post(kUnits, unitBody("add", QStringLiteral("Kg")), m_refusals).status,
                200);
        }
        const HttpResult r = m_server.post(kUnits, body, m_refusals);
        QCOMPARE(r.status, status);
        QVERIFY2(r.json.value(QStringLiteral("message")).toString().startsWith(message),
                 qPrintable(r.json.value(QStringLiteral("message")).toString()));
        // Kg alone is left, so a refused request added no row and removed none.
        QCOMPARE(rows(m_server.get(kUnits, m_refusals)).size(), 1);
    }

    void itemFieldsAreReplacedAsAWhole() {
        const QString token = newBusiness(QStringLiteral("fields"));
        QCOMPARE(rows(m_server.get(kFields, token)), QJsonArray());
        // The flag is a QJsonValue so that one helper can build both the loosely typed input and
        // the strict booleans expected back.
        auto field = [](const char* name, const QJsonValue& flag) {
            return QJsonObject{{QStringLiteral("name"), QLatin1String(name)},
                               {QStringLiteral("show_on_invoice"), flag}};
        };
        // True is sent in four forms: true, 1, "1" and "true". Colour appears twice with different
        // flags, to show that duplicates are kept, in the order sent.
        const QJsonArray first{field("Colour", true), field("Size", 1),
                               field("Grade", "1"),   field("Batch", "true"),
                               field("Warranty", 0),  field("Colour", false)};
        const HttpResult saved =
            m_server.post(kSaveFields, {{QStringLiteral("fields"), first}}, token);
        QCOMPARE(saved.status, 200);
        // QJsonValue equality compares types too, so a 1 or "1" handed back unchanged would fail
        // against true.
        const QJsonArray expected{field("Colour", true),    field("Size", true),
                                  field("Grade", true),     field("Batch", true),
                                  field("Warranty", false), field("Colour", false)};
        QCOMPARE(rows(saved), expected);
        QCOMPARE(rows(m_server.get(kFields, token)), expected);

        // Six fields are stored at this point. Only Size may remain, trimmed, which tells a
        // replacement from a merge.
        const QJsonArray second{field(" Size ", true)};
        QCOMPARE(m_server.post(kSaveFields, {{QStringLiteral("fields"), second}}, token).status,
                 200);
        QCOMPARE(rows(m_server.get(kFields, token)), (QJsonArray{field("Size", true)}));

        // A refused set changes nothing.
        const QJsonArray bad{field("Shade", true), field("  ", false)};
        // The valid Shade comes before the blank name, so a save that stored fields one by one
        // until the error would show up in the read below.
        QCOMPARE(m_server.post(kSaveFields, {{QStringLiteral("fields"), bad}}, token).status, 422);
        // Leaving `fields` out is refused, whereas the empty array sent further down is accepted
        // and clears the set.
        QCOMPARE(m_server.post(kSaveFields, {}, token).status, 422);
        QCOMPARE(rows(m_server.get(kFields, token)), (QJsonArray{field("Size", true)}));

        QCOMPARE(
            m_server.post(kSaveFields, {{QStringLiteral("fields"), QJsonArray()}}, token).status,
            200);
        QCOMPARE(rows(m_server.get(kFields, token)), QJsonArray());

        // Another business sees none of it.
        const QString other = newBusiness(QStringLiteral("fields-other"));
        // The set was just cleared, so it is filled again; otherwise the other business would read
        // an empty list even if the two shared their fields.
        QCOMPARE(m_server.post(kSaveFields, {{QStringLiteral("fields"), second}}, token).status,
                 200);
        QCOMPARE(rows(m_server.get(kFields, other)), QJsonArray());
        QCOMPARE(rows(m_server.get(kUnits, other)), QJsonArray());
    }

    void staffReadsButNeverChanges() {
        const QString staff = m_server.registerAndLogin(
            QStringLiteral("Staff"), QStringLiteral("staff.units@example.in"),
            QStringLiteral("secret1"), QStringLiteral("Staff Units"), QStringLiteral("staff"));
        QCOMPARE(m_server.get(kUnits, staff).status, 200);
        QCOMPARE(m_server.get(kFields, staff).status, 200);
        QCOMPARE(m_server.post(kUnits, unitBody("add", QStringLiteral("Tin")), staff).status, 403);
        // An empty array is a valid body, accepted with 200 in the test above, so the 403 comes
        // from the role and not from the content.
        QCOMPARE(
            m_server.post(kSaveFields, {{QStringLiteral("fields"), QJsonArray()}}, staff).status,
            403);
        QCOMPARE(rows(m_server.get(kUnits, staff)), QJsonArray());
    }

private:
    // The email is built from the tag, so each call needs a tag not used before on this server.
    QString newBusiness(const QString& tag) {
        return m_server.registerAndLogin(tag, tag + QStringLiteral(".units@example.in"),
                                         QStringLiteral("secret1"),
                                         tag + QStringLiteral(" Stores"));
    }

    // A failed check in here marks the test as failed but returns only from this helper, so the
    // calling test carries on.
    void addProduct(const QString& token, const QString& name, const QString& unit,
                    const QString& altUnit) {
        const QJsonObject body{{QStringLiteral("name"), name},
                               {QStringLiteral("sale_price"), QStringLiteral("10")},
                               {QStringLiteral("unit"), unit},
                               {QStringLiteral("alt_unit"), altUnit},
                               {QStringLiteral("alt_unit_conversion"), QStringLiteral("12")}};
        QCOMPARE(m_server.post(QStringLiteral("/inventory.php?action=add"), body, token).status,
                 200);
    }

    // "name:unit:alt unit" of every product, by name.
    QStringList productUnits(const QString& token) {
        QStringList out;
        for (const QJsonValue& v :
             rows(m_server.get(QStringLiteral("/inventory.php?action=products"), token))) {
            const QJsonObject p = v.toObject();
            // An absent or null field reads as empty text, so both colons are there for every
            // product.
            out << p.value(QStringLiteral("name")).toString() + u':' +
                       p.value(QStringLiteral("unit")).toString() + u':' +
                       p.value(QStringLiteral("alt_unit")).toString();
        }
        return out;
    }

    TestServer m_server;
    // Token of the business shared by the refusal rows; empty until the first of them has run.
    QString m_refusals;
};

QTEST_GUILESS_MAIN(UnitsItemFieldsTest)

}  // namespace test_units_item_fields

#include "test_units_item_fields.moc"
