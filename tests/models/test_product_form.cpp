// The product form's rules without widgets (checks, request body, edit
// prefill, Save & New carry-over, unit choices) and the unit and item field
// records with their display texts.

#include "core/models/item_field_def.h"
#include "core/models/product_form.h"
#include "core/models/unit_row.h"
#include "support/printers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace test_product_form {

namespace {

// The smallest draft that passes every check: a name and a sale price. The tests start from it and
// change just what they are about, so anything they observe comes from that change. If another
// field becomes required, it has to be filled in here too.
ProductDraft valid() {
    ProductDraft d;
    d.name = QStringLiteral("Bolt");
    d.salePrice = QStringLiteral("10");
    return d;
}

using Edit = std::function<void(ProductDraft&)>;

}  // namespace

}  // namespace test_product_form

// Qt needs both types registered before they can be columns of a test table and be read back with
// QFETCH. The macro has to stand at global scope, which is why the namespace is closed above and
// opened again below.
Q_DECLARE_METATYPE(test_product_form::Edit)
Q_DECLARE_METATYPE(ProductField)

namespace test_product_form {

// Each slot builds its own drafts, products or rows and shares nothing with the others, so they
// can be changed or run singly. The _data slots fill the table for the slot of the same name.
class ProductFormTest : public QObject {
    Q_OBJECT
private slots:
    void checks_data() {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<ProductField>("field");
        QTest::addColumn<QString>("message");  // empty: the field passes
        // Taking the edit as an Edit turns each lambda into the std::function type declared for
        // the column. Streaming the lambda itself would not match that type.
        auto row = [](const char* name, Edit e, ProductField f, const char* m) {
            QTest::newRow(name) << e << f << QString::fromUtf8(m);
        };
        // Spaces alone count as blank, for the name as well as for the sale price in the next row.
        row(
            "blank name", [](ProductDraft& d) { d.name = QStringLiteral("   "); },
            ProductField::Name, "Required");
        row(
            "blank sale price", [](ProductDraft& d) { d.salePrice = QStringLiteral(" "); },
            ProductField::SalePrice, "Required");
        row(
            "sale price 12a", [](ProductDraft& d) { d.salePrice = QStringLiteral("12a"); },
            ProductField::SalePrice, "Enter a valid price");
        row(
            "negative purchase", [](ProductDraft& d) { d.purchasePrice = QStringLiteral("-1"); },
            ProductField::PurchasePrice, "Price cannot be negative");
        // The purchase price is optional: blank passes, but once something is entered it must not
        // be negative, as the row before shows.
        row(
            "blank purchase", [](ProductDraft& d) { d.purchasePrice.clear(); },
            ProductField::PurchasePrice, "");
        row(
            "mrp -1", [](ProductDraft& d) { d.mrp = QStringLiteral("-1"); }, ProductField::Mrp,
            "Cannot be negative");
        // The same -1 fails in the row above. With stock tracking off the field is not on the
        // form, so its leftover value must not block saving with an error nobody can see.
        row(
            "mrp hidden while stock is off",
            [](ProductDraft& d) {
                d.mrp = QStringLiteral("-1");
                d.trackStock = false;
            },
            ProductField::Mrp, "");
        row(
            "reorder level text", [](ProductDraft& d) { d.lowStockAlert = QStringLiteral("x"); },
            ProductField::LowStockAlert, "Enter a number");
        // The counterpart to the hidden MRP: the wholesale quantity does not depend on stock
        // tracking and is checked either way.
        row(
            "wholesale qty checked without stock",
            [](ProductDraft& d) {
                d.trackStock = false;
                d.wholesaleMinQty = QStringLiteral("-2");
            },
            ProductField::WholesaleMinQty, "Cannot be negative");
        // Stock can fall below zero, and while editing it is just displayed. Checking it here
        // would make such a product impossible to save. For a new product the same field is the
        // opening stock, and the next row refuses a negative one.
        row(
            "current stock below zero is read-only",
            [](ProductDraft& d) {
                d.editing = true;
                d.stock = QStringLiteral("-3.0");
            },
            ProductField::Stock, "");
        row(
            "opening stock below zero", [](ProductDraft& d) { d.stock = QStringLiteral("-3"); },
            ProductField::Stock, "Cannot be negative");
        row(
            "alt unit missing", [](ProductDraft& d) { d.altUnitOn = true; }, ProductField::AltUnit,
            "Select alt unit");
        row(
            "conversion blank",
            [](ProductDraft& d) {
                d.altUnitOn = true;
                d.altUnit = QStringLiteral("Box");
                d.conversion = QString();
            },
            ProductField::Conversion, "Enter conversion");
        // The alternate unit is left unset, so this draft breaks two rules at once. The test looks
        // up the Conversion message alone and is not disturbed by the other one.
        row(
            "conversion zero",
            [](ProductDraft& d) {
                d.altUnitOn = true;
                d.conversion = QStringLiteral("0");
            },
            ProductField::Conversion, "Enter conversion");
        // A blank conversion is an error two rows up. Here the alternate unit is switched off, so
        // the value does not matter.
        row(
            "conversion ignored while off", [](ProductDraft& d) { d.conversion = QString(); },
            ProductField::Conversion, "");
    }
    void checks() {
        QFETCH(Edit, edit);
        QFETCH(ProductField, field);
        QFETCH(QString, message);
        ProductDraft d = valid();
        edit(d);
        // validate returns messages keyed by field, and looking up a field without one gives an
        // empty text. That is how a row with an empty message says "this field passes", even if
        // other fields do not.
        QCOMPARE(product_form::validate(d).value(field), message);
        // Checks the starting point too, so that a message found above must come from the row's
        // edit and not from the base draft.
        QVERIFY(product_form::validate(valid()).isEmpty());
    }

    // The question comes up when the sale price is below a purchase price greater than zero. Equal
    // prices do not ask, and they are compared as numbers: "100" equals "100.0". A blank or zero
    // purchase price means there is nothing to compare with, while a blank sale price counts as 0
    // and so lies under 5.
    void lowSalePriceQuestion_data() {
        QTest::addColumn<QString>("sale");
        QTest::addColumn<QString>("purchase");
        QTest::addColumn<bool>("asks");
        QTest::newRow("90 under 100") << "90"
                                      << "100" << true;
        QTest::newRow("equal") << "100"
                               << "100.0" << false;
        QTest::newRow("purchase blank") << "1"
                                        << "" << false;
        QTest::newRow("purchase 0") << "1"
                                    << "0" << false;
        QTest::newRow("sale blank under 5") << ""
                                            << "5" << true;
    }
    void lowSalePriceQuestion() {
        QFETCH(QString, sale);
        QFETCH(QString, purchase);
        QFETCH(bool, asks);
        ProductDraft d = valid();
        d.salePrice = sale;
        d.purchasePrice = purchase;
        QCOMPARE(product_form::asksLowSalePrice(d), asks);
    }

    // Compares the whole object, so an extra key fails the test just as a missing one does. The
    // first half uses a draft whose settings contradict each other, to show which of them win; the
    // second half switches the alternate unit on and looks at the keys that change.
    void aNewProductSendsEveryKeyAsText() {
        ProductDraft d = valid();
        d.name = QStringLiteral("  Bolt ");
        d.trackStock = false;
        // Batch and serial tracking are on in the draft but go out as "0", because they mean
        // nothing without stock tracking. The MRP is treated differently: its 12 is still sent,
        // although the form does not check it in this state.
        d.trackBatch = true;
        d.trackSerial = true;
        d.mrp = QStringLiteral("12");
        d.altUnit = QStringLiteral("Box");  // switch off: not sent
        // With the switch off, the conversion goes back to "1" instead of the 50 entered here, so
        // no stale factor is stored.
        d.conversion = QStringLiteral("50");
        // Unreadable text becomes 0. This is the one key sent as a number; the others are text,
        // including the switches, which are "1" or "0".
        d.wholesaleMinQty = QStringLiteral("x");
        const QJsonObject b = product_form::body(d).toJson();
        const QJsonObject expected{
            {"name", "Bolt"},
            {"hsn_code", ""},
            {"barcode", ""},
            {"sale_price", "10"},
            {"purchase_price", ""},
            {"opening_stock", "0"},
            {"low_stock_alert", "0"},
            {"gst_rate", "18.0"},
            {"unit", "Pcs"},
            {"alt_unit", ""},
            {"alt_unit_conversion", "1"},
            {"category_id", ""},
            {"description", ""},
            {"track_stock", "0"},
            {"track_batch", "0"},
            {"mrp", "12"},
            {"wholesale_price", ""},
            {"wholesale_min_qty", 0.0},
            {"track_serial", "0"},
        };
        QCOMPARE(b, expected);

        d.altUnitOn = true;
        // A blank conversion is sent as "1", so the body holds a usable factor even though
        // validate would have stopped this draft earlier.
        d.conversion = QStringLiteral(" ");
        // One whole is 1,000,000 units, so 250,000 of them make 0.25. The rate has to come out
        // unrounded.
        d.gstRate = Money::fromUnits(250'000);  // 0.25
        d.categoryId = QStringLiteral("7");
        d.wholesaleMinQty = QStringLiteral("2.5");
        const QJsonObject on = product_form::body(d).toJson();
        QCOMPARE(on.value("alt_unit"), QJsonValue("Box"));
        QCOMPARE(on.value("alt_unit_conversion"), QJsonValue("1"));
        QCOMPARE(on.value("gst_rate"), QJsonValue("0.25"));
        QCOMPARE(on.value("category_id"), QJsonValue("7"));
        QCOMPARE(on.value("wholesale_min_qty"), QJsonValue(2.5));
    }

    void customFieldsKeepStoredValuesOnlyWithDefinitions() {
        ProductDraft d = valid();
        d.customValues = {{QStringLiteral("Old"), QStringLiteral("kept")},
                          {QStringLiteral("Colour"), QStringLiteral("Red")}};
        // There are stored values but no definitions yet, so the key is left out entirely rather
        // than sent as an empty object.
        QVERIFY(!product_form::body(d).toJson().contains("custom_fields"));
        d.fieldDefs = {{QStringLiteral("Colour"), true}, {QStringLiteral("Size"), false}};
        // The three names cover three cases. "Old" has a value but no definition and is passed on
        // untouched. "Colour" has both, and the typed text, trimmed, replaces "Red". "Size" is
        // defined but nothing was typed, so it is sent empty.
        d.fieldTexts = {{QStringLiteral("Colour"), QStringLiteral(" Blue ")}};
        QCOMPARE(product_form::body(d).toJson().value("custom_fields").toObject(),
                 (QJsonObject{{"Old", "kept"}, {"Colour", "Blue"}, {"Size", ""}}));
    }

    void editingFillsTheFormFromTheProduct() {
        // The values come in mixed kinds, such as a number for the category and text for the
        // serial switch, and the draft has to turn them into form texts and flags.
        Product p = Product::fromJson(QJsonObject{{"id", 4},
                                                  {"name", "Rice"},
                                                  {"sale_price", 250},
                                                  {"purchase_price", 0},
                                                  {"stock", -2.5},
                                                  {"low_stock_alert", 5},
                                                  {"alt_unit", "Bag"},
                                                  {"alt_unit_conversion", 0.5},
                                                  {"category_id", 7},
                                                  {"mrp", 99.5},
                                                  {"wholesale_price", 0},
                                                  {"wholesale_min_qty", 12},
                                                  {"track_serial", "1"},
                                                  {"custom_fields", QJsonObject{{"Grade", "A"}}}});
        const ProductDraft d = ProductDraft::fromProduct(p);
        QVERIFY(d.editing);
        QCOMPARE(d.salePrice, QStringLiteral("250.0"));
        // A price of zero becomes an empty field, so the form does not show a 0 that nobody
        // entered. The wholesale price below follows the same rule.
        QCOMPARE(d.purchasePrice, QString());
        QCOMPARE(d.stock, QStringLiteral("-2.5"));
        QCOMPARE(d.lowStockAlert, QStringLiteral("5.0"));
        // The product has no switch of its own for this. The draft turns it on because an
        // alternate unit is named.
        QVERIFY(d.altUnitOn);
        QCOMPARE(d.conversion, QStringLiteral("0.5"));
        QCOMPARE(d.categoryId, std::optional<QString>(QStringLiteral("7")));
        // The number formats differ by field: the MRP has two decimals (99.5 gives "99.50"), the
        // sale price and the stock keep at least one ("250.0"), and the wholesale quantity is
        // shown whole ("12").
        QCOMPARE(d.mrp, QStringLiteral("99.50"));
        QCOMPARE(d.wholesalePrice, QString());
        QCOMPARE(d.wholesaleMinQty, QStringLiteral("12"));
        QVERIFY(d.trackSerial);
        QCOMPARE(d.customValues.value(QStringLiteral("Grade")), QStringLiteral("A"));
        // Left alone, the conversion goes back as it came.
        QCOMPARE(product_form::body(d).toJson().value("alt_unit_conversion"), QJsonValue("0.5"));

        p.altUnitConversion = 12;
        // A whole conversion is shown without decimals, 12 and not 12.0, while 0.5 above keeps its
        // fraction.
        QCOMPARE(ProductDraft::fromProduct(p).conversion, QStringLiteral("12"));
        // Without an alternate unit the switch is off and the conversion stands at 1, the same
        // value a new product sends.
        p.altUnit.clear();
        p.altUnitConversion = 1;
        const ProductDraft plain = ProductDraft::fromProduct(p);
        QVERIFY(!plain.altUnitOn);
        QCOMPARE(plain.conversion, QStringLiteral("1"));
    }

    void saveAndNewCarriesFourValues() {
        ProductDraft d = valid();
        d.categoryId = QStringLiteral("7");
        d.unit = QStringLiteral("Kg");
        d.gstRate = 5;
        d.trackStock = false;
        d.altUnitOn = true;
        d.altUnit = QStringLiteral("Bag");
        // The carried values pass through a CarryOver and back into a new draft. Category, unit,
        // GST rate and stock tracking survive; the rest starts from the defaults.
        const ProductDraft next = ProductDraft::fromCarryOver(d.carryOver());
        QCOMPARE(next.categoryId, std::optional<QString>(QStringLiteral("7")));
        QCOMPARE(next.unit, QStringLiteral("Kg"));
        QCOMPARE(next.gstRate, Money(5));
        QVERIFY(!next.trackStock);
        // The alternate unit was switched on and named in the old draft, so this shows that it is
        // really dropped and not merely unset from the start.
        QVERIFY(!next.altUnitOn && next.altUnit.isEmpty() && next.name.isEmpty());
        QVERIFY(!next.editing);

        // Values of another kind keep the defaults.
        CarryOver odd;
        // Each value has the wrong kind: the category is a number instead of text, and the rate
        // and the switch are text. None is converted, so the draft keeps no category, a rate of 18
        // and stock tracking on.
        odd.values = {{"category", 7}, {"gst_rate", "5"}, {"track_stock", "0"}};
        const ProductDraft fresh = ProductDraft::fromCarryOver(odd);
        QVERIFY(!fresh.categoryId);
        QCOMPARE(fresh.gstRate, Money(18));
        QVERIFY(fresh.trackStock);
    }

    void unitChoices() {
        ProductDraft d;
        d.unit = QStringLiteral("Tin");
        d.altUnit = QStringLiteral("Crate");
        const QStringList listed{QStringLiteral("Kg"), QStringLiteral("Box"), QStringLiteral("Kg")};
        // Duplicates are removed and the order is kept. The current unit "Tin" is not in the list
        // and is added at the end, so the product's own unit can still be shown as chosen.
        QCOMPARE(product_form::unitChoices(listed, d.unit),
                 (QStringList{QStringLiteral("Kg"), QStringLiteral("Box"), QStringLiteral("Tin")}));
        // Works the same way for the alternate unit: "Crate" is added because the draft uses it,
        // while the main unit "Tin" is not.
        QCOMPARE(
            product_form::altUnitChoices(listed, d),
            (QStringList{QStringLiteral("Kg"), QStringLiteral("Box"), QStringLiteral("Crate")}));
        // "Pcs" is not among the loaded units, so the first one takes its place. In the next check
        // "Tin" is missing as well, but there "Pcs" is on offer and is preferred to the first
        // entry.
        QCOMPARE(product_form::unitAfterLoad(listed, QStringLiteral("Pcs")), QStringLiteral("Kg"));
        QCOMPARE(product_form::unitAfterLoad({QStringLiteral("Kg"), QStringLiteral("Pcs")},
                                             QStringLiteral("Tin")),
                 QStringLiteral("Pcs"));
        // The new unit is the one set as alternate unit. A unit cannot be converted into itself,
        // so the alternate is cleared. The labels further down rely on the main unit now being
        // "Crate".
        d.chooseUnit(QStringLiteral("Crate"));
        QVERIFY(d.altUnit.isEmpty());
        QCOMPARE(product_form::builtInUnits().size(), 19);

        d.altUnit = QStringLiteral("Box");
        d.conversion = QStringLiteral("50");
        QCOMPARE(product_form::conversionLabel(d), QStringLiteral("1 Box = ? Crate"));
        QCOMPARE(product_form::conversionHint(d),
                 QStringLiteral("1 Box = 50.0 Crate  •  Stock shown in Crate"));
        // Unreadable text counts as a factor of 1, so the hint stays a complete sentence while
        // someone is still typing.
        d.conversion = QStringLiteral("abc");
        QCOMPARE(product_form::conversionHint(d),
                 QStringLiteral("1 Box = 1.0 Crate  •  Stock shown in Crate"));
        // The label drops needless decimals, whereas the request body writes the same rate as
        // "18.0".
        QCOMPARE(product_form::gstRateLabel(Money(18)), QStringLiteral("18"));
        QCOMPARE(product_form::gstRateLabel(Money::fromUnits(250'000)), QStringLiteral("0.25"));
    }

    // The badge is the first letter of the name in capitals, or "?" without a name. The symbol is
    // shown only when it differs from the name. A count above zero adds the warning on removal and
    // the note on renaming, in singular or plural.
    void unitRowTexts_data() {
        QTest::addColumn<QJsonObject>("row");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("removal");
        QTest::addColumn<QString>("renameNote");
        const QString shortRemoval =
            QStringLiteral("It will no longer be offered when creating products.");
        QTest::newRow("symbol equals name")
            << QJsonObject{{"name", "Box"}, {"symbol", "Box"}, {"product_count", 0}} << "B"
            << "0 products" << shortRemoval << "";
        QTest::newRow("one product")
            << QJsonObject{{"name", "Dozen"}, {"symbol", "doz"}, {"product_count", 1}} << "D"
            << "Symbol: doz  •  1 product"
            << "1 product uses this unit. They keep it, but it will no longer be offered for new "
               "products."
            << "Renaming updates the unit on 1 product.";
        // A count that arrives as text is still read. In the last row 2.5 is not a whole number
        // and counts as 0, so that row gets the short removal text and no rename note.
        QTest::newRow("count as text")
            << QJsonObject{{"name", "kg"}, {"product_count", "12"}} << "K"
            << "12 products"
            << "12 products use this unit. They keep it, but it will no longer be offered for new "
               "products."
            << "Renaming updates the unit on 12 products.";
        QTest::newRow("count not whole, nothing named")
            << QJsonObject{{"product_count", 2.5}} << "?"
            << "0 products" << shortRemoval << "";
    }
    void unitRowTexts() {
        QFETCH(QJsonObject, row);
        QFETCH(QString, badge);
        QFETCH(QString, subtitle);
        QFETCH(QString, removal);
        QFETCH(QString, renameNote);
        const UnitRow u = UnitRow::fromJson(row);
        QCOMPARE(u.badge(), badge);
        QCOMPARE(u.subtitle(), subtitle);
        QCOMPARE(u.removalText(), removal);
        QCOMPARE(u.renameNote(), renameNote);
    }

    // "doz" finds one unit by its name and the other by its symbol, whatever the case and with
    // spaces around it. An empty search matches, so a list that has not been filtered shows its
    // units.
    void unitSearchMatchesNameOrSymbol() {
        const UnitRow dozen = UnitRow::fromJson({{"name", "Dozen"}});
        const UnitRow doz = UnitRow::fromJson({{"name", "Twelve"}, {"symbol", "DOZ"}});
        const UnitRow kg = UnitRow::fromJson({{"name", "Kg"}});
        for (const QString& q : QStringList{QStringLiteral("doz"), QStringLiteral(" DoZ ")}) {
            QVERIFY(dozen.matches(q));
            QVERIFY(doz.matches(q));
            QVERIFY(!kg.matches(q));
        }
        QVERIFY(kg.matches(QString()));
    }

    // Only true, 1 and "1" switch printing on. Words such as "true" and "yes" do not, and a
    // missing key means off.
    void printFlagOfItemFields_data() {
        QTest::addColumn<QJsonValue>("flag");
        QTest::addColumn<bool>("printed");
        QTest::newRow("true") << QJsonValue(true) << true;
        QTest::newRow("1") << QJsonValue(1) << true;
        QTest::newRow("\"1\"") << QJsonValue("1") << true;
        QTest::newRow("false") << QJsonValue(false) << false;
        QTest::newRow("0") << QJsonValue(0) << false;
        QTest::newRow("\"0\"") << QJsonValue("0") << false;
        QTest::newRow("\"true\"") << QJsonValue("true") << false;
        QTest::newRow("\"yes\"") << QJsonValue("yes") << false;
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << false;
    }
    void printFlagOfItemFields() {
        QFETCH(QJsonValue, flag);
        QFETCH(bool, printed);
        QJsonObject o{{"name", "Colour"}};
        if (!flag.isUndefined())
            o.insert("show_on_invoice", flag);
        const ItemFieldDef d = ItemFieldDef::fromJson(o);
        QCOMPARE(d.showOnInvoice, printed);
        // Writing a definition and reading it again must give the same one, whichever form the
        // flag had at first.
        QCOMPARE(ItemFieldDef::fromJson(d.toJson()), d);
    }

    void printableNamesAreDistinctAndOrdered() {
        const QList<ItemFieldDef> defs = itemFieldDefsOf(
            QJsonArray{QJsonObject{{"name", "Size"}, {"show_on_invoice", true}},
                       QJsonObject{{"name", "Colour"}, {"show_on_invoice", false}},
                       QJsonObject{{"show_on_invoice", true}},
                       QJsonObject{{"name", "Size"}, {"show_on_invoice", "1"}}, QJsonValue(3)});
        // Of the five entries just the bare number is dropped, as it is no object. The entry
        // without a name stays, with an empty one.
        QCOMPARE(defs.size(), 4);
        // "Colour" is not printed and the second "Size" repeats the first, so two names remain in
        // the order they first appear. The empty name is kept, so callers must be ready for it.
        QCOMPARE(printableNames(defs), (QStringList{QStringLiteral("Size"), QString()}));
    }
};

QTEST_GUILESS_MAIN(ProductFormTest)

}  // namespace test_product_form

#include "test_product_form.moc"
