// The display and entry rules of the customer and vendor screens, without
// widgets: balance words and tones, the customer list's own Hindi and
// Marathi words, field checks, GSTIN to state, filling an edited record and
// the request body.

#include "core/models/party_display.h"
#include "core/models/party_form.h"
#include "core/models/party_list_model.h"

#include <QSignalSpy>
#include <QtTest>

// The two enums travel through the data tables inside variants, so they are declared as meta
// types. The macro specialises a Qt template and therefore stands at global scope, ahead of the
// test's own namespace.
Q_DECLARE_METATYPE(PartyKind)
Q_DECLARE_METATYPE(StatusTone)

namespace test_party_rules {

namespace {

// Amounts are rupee text, so "-2500.5" is two thousand five hundred rupees and fifty paise, below
// zero. The GSTIN has a correct check digit and its code 27 agrees with the state, so the record
// can pass through the form as it is.
Customer customer(const QString& balance, const QString& creditLimit = QStringLiteral("0")) {
    Customer c;
    c.id = 7;
    c.name = QStringLiteral("Mehta Stores");
    c.gstin = QStringLiteral("27AAPFU0939F1ZV");
    c.state = QStringLiteral("Maharashtra");
    c.balance = Money::fromString(balance);
    c.creditLimit = Money::fromString(creditLimit);
    c.priceLevel = QStringLiteral("WHOLESALE");
    return c;
}

// Phone and email stay unset here; the subtitle test adds them one after the other to see which is
// shown first.
Party party(int id, const QString& name, const QString& balance) {
    Party p;
    p.id = id;
    p.name = name;
    p.balance = Money::fromString(balance);
    return p;
}

}  // namespace

// The slots come mostly in pairs: a function whose name ends in _data fills a table, and QtTest
// runs the slot of the same name once for each row. Renaming one half without the other breaks the
// pair. The values in a row must follow the order of the addColumn calls, and each QFETCH must use
// the column's name and type. The remaining slots are single runs that build their own records.
class PartyRulesTest : public QObject {
    Q_OBJECT
private slots:
    // The sign means opposite things by kind: above zero a customer owes the business, while a
    // vendor is owed by it. The amount is shown without its sign, so the label alone tells the
    // side.
    void balanceReadsBySide_data() {
        QTest::addColumn<PartyKind>("kind");
        QTest::addColumn<QString>("balance");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("label");
        QTest::addColumn<StatusTone>("tone");
        const auto c = PartyKind::Customer;
        const auto v = PartyKind::Vendor;
        QTest::newRow("customer owes") << c << "1500"
                                       << "₹1,500"
                                       << "To Receive" << StatusTone::Success;
        QTest::newRow("customer settled") << c << "0"
                                          << "₹0"
                                          << "Settled" << StatusTone::Muted;
        // -2500 loses its minus in the amount and keeps its meaning in the label.
        QTest::newRow("customer is owed") << c << "-2500"
                                          << "₹2,500"
                                          << "To Pay" << StatusTone::Danger;
        // Indian grouping splits off the last three digits and then pairs, so 150000 reads
        // 1,50,000 and not 150,000.
        QTest::newRow("customer lakh grouping") << c << "150000"
                                                << "₹1,50,000"
                                                << "To Receive" << StatusTone::Success;
        // The label is the same as for a customer who is owed, but the tone is Warning instead of
        // Danger: the tone depends on the kind as well as on the side.
        QTest::newRow("vendor is owed") << v << "8000"
                                        << "₹8,000"
                                        << "To Pay" << StatusTone::Warning;
        QTest::newRow("vendor settled") << v << "0"
                                        << "₹0"
                                        << "Settled" << StatusTone::Muted;
        // The vendor owes the business: never a grey "Settled".
        QTest::newRow("vendor owes us") << v << "-500"
                                        << "₹500"
                                        << "To Receive" << StatusTone::Success;
    }
    void balanceReadsBySide() {
        QFETCH(PartyKind, kind);
        QFETCH(QString, balance);
        QFETCH(QString, amount);
        QFETCH(QString, label);
        QFETCH(StatusTone, tone);
        // QCOMPARE leaves the slot at the first mismatch, so a wrong amount hides what the label
        // and tone of that row would have been.
        const BalanceBadge badge = balanceBadge(kind, Money::fromString(balance));
        QCOMPARE(badge.amount, amount);
        QCOMPARE(badge.label, label);
        QCOMPARE(badge.tone, tone);
    }

    // The English text is the key of the lookup and also the answer when no translation is found.
    // The literals reach the QString columns as UTF-8, so the source must stay in that encoding.
    void customerListWordsFollowTheLanguage_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("shown");
        QTest::newRow("hi settled") << "hi"
                                    << "Settled"
                                    << "निपटाया";
        QTest::newRow("mr settled") << "mr"
                                    << "Settled"
                                    << "निकाले";
        QTest::newRow("hi to receive") << "hi"
                                       << "To Receive"
                                       << "प्राप्य";
        QTest::newRow("mr to pay") << "mr"
                                   << "To Pay"
                                   << "द्यायचे";
        QTest::newRow("mr search") << "mr"
                                   << "Search customers..."
                                   << "ग्राहक शोधा...";
        QTest::newRow("hi add") << "hi"
                                << "Add Customer"
                                << "ग्राहक जोड़ें";
        QTest::newRow("en") << "en"
                            << "Settled"
                            << "Settled";
        // A language without words of its own gets the English key back, not a blank.
        QTest::newRow("other language") << "ta"
                                        << "To Pay"
                                        << "To Pay";
        // The language is known here but the word has no entry; the key comes back in this case
        // too.
        QTest::newRow("outside the table") << "hi"
                                           << "Edit"
                                           << "Edit";
    }
    void customerListWordsFollowTheLanguage() {
        QFETCH(QString, language);
        QFETCH(QString, english);
        QFETCH(QString, shown);
        QCOMPARE(customerListText(language, english), shown);
    }

    // The phone wins over the email in the subtitle, and the email shows while there is no phone.
    void rowsShowInitialSubtitleAndRouteArgument() {
        Party p = party(4, QStringLiteral("asha"), QStringLiteral("0"));
        p.email = QStringLiteral("asha@x.in");
        QCOMPARE(partySubtitle(p), QStringLiteral("asha@x.in"));
        p.phone = QStringLiteral("98220 12345");
        QCOMPARE(partySubtitle(p), QStringLiteral("98220 12345"));
        // The initial is put in upper case: "asha" gives "A". The letter passed in is used for an
        // empty name, as the next check shows.
        QCOMPARE(partyInitial(p.name, QLatin1Char('C')), QStringLiteral("A"));
        QCOMPARE(partyInitial(QString(), QLatin1Char('V')), QStringLiteral("V"));
        // The maps are compared whole, so a further key such as the phone would fail this. The
        // kind travels as the lower-case word "vendor".
        QCOMPARE(partyRouteArgument(PartyKind::Vendor, p),
                 QVariantMap({{"party_id", 4}, {"party_name", "asha"}, {"type", "vendor"}}));
    }

    // A further page is announced as inserted rows (the view keeps its
    // scroll); a new search resets.
    void modelAppendsPagesAndResetsOnANewList() {
        PartyListModel model(PartyKind::Customer);
        // Both spies must be connected before the first setRows, or the reset it causes would be
        // missed and the counts below would be one short.
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        const QList<Party> first{party(1, "A", "10"), party(2, "B", "-3")};
        model.setRows(first);
        // Even the first fill is a reset, so the count starts from one.
        QCOMPARE(reset.size(), 1);
        // setRows takes the whole list, not just the new page. This one begins with the two rows
        // already held, so the third is announced as an insertion and the reset count stays at
        // one.
        model.setRows(first + QList<Party>{party(3, "C", "0")});
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(reset.size(), 1);
        QCOMPARE(model.rowCount(), 3);
        // Row 1 is B with -3, which for a customer model means the business has to pay.
        QCOMPARE(model.index(1).data(PartyListModel::BalanceLabelRole).toString(),
                 QStringLiteral("To Pay"));
        // One unrelated row replaces three, so nothing can be kept and the second reset follows.
        model.setRows({party(9, "Z", "0")});
        QCOMPARE(reset.size(), 2);
        QCOMPARE(model.index(0).data().toString(), QStringLiteral("Z"));
    }

    // An empty message in the last column stands for a value that is accepted.
    void fieldChecks_data() {
        QTest::addColumn<PartyKind>("kind");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        const auto c = PartyKind::Customer;
        const auto v = PartyKind::Vendor;
        // Spaces alone do not count as a name.
        QTest::newRow("blank name") << c << "name"
                                    << "   "
                                    << "Required";
        QTest::newRow("name") << c << "name"
                              << "Asha"
                              << "";
        // Without the plus sign and the spaces this is 12 digits, exactly the upper limit, so it
        // passes.
        QTest::newRow("phone with +91 and spaces") << c << "phone"
                                                   << "+91 98765 43210"
                                                   << "";
        // The phone may be left out; its length is checked once something is entered.
        QTest::newRow("blank phone") << c << "phone"
                                     << ""
                                     << "";
        QTest::newRow("9-digit phone") << c << "phone"
                                       << "987654321"
                                       << "Enter a valid phone number (min 10 digits)";
        // 2 + 5 + 6 digits make 13, one over the limit.
        QTest::newRow("13-digit phone") << v << "phone"
                                        << "+91 98765 432109"
                                        << "Phone number too long (max 12 digits)";
        QTest::newRow("customer email without @") << c << "email"
                                                  << "asha.x.in"
                                                  << "Invalid email";
        // The same text is refused for a customer just above: the email check looks at the kind
        // and lets a vendor's through.
        QTest::newRow("vendor email without @") << v << "email"
                                                << "asha.x.in"
                                                << "";
        QTest::newRow("blank gstin") << c << "gstin"
                                     << " "
                                     << "";
        QTest::newRow("short gstin") << c << "gstin"
                                     << "27AAPFU"
                                     << "GSTIN must be 15 characters";
        // The length is right and the last character alone differs from the good number, A in
        // place of V, so this reaches the check digit and not the length message.
        QTest::newRow("gstin check digit")
            << c << "gstin"
            << "27AAPFU0939F1ZA"
            << "GSTIN check digit is wrong — please re-check the number";
        // Letter case does not matter to the check.
        QTest::newRow("lower-case gstin") << v << "gstin"
                                          << "27aapfu0939f1zv"
                                          << "";
    }
    void fieldChecks() {
        QFETCH(PartyKind, kind);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        std::optional<QString> error;
        // A field name other than the three tested here falls through to the GSTIN check, so a
        // misspelt name in the table would be judged as a GSTIN. The kind matters to the email
        // check alone.
        if (field == QLatin1String("name"))
            error = party_form::nameError(value);
        else if (field == QLatin1String("phone"))
            error = party_form::phoneError(value);
        else if (field == QLatin1String("email"))
            error = party_form::emailError(kind, value);
        else
            error = party_form::gstinError(value);
        // No error and an empty error text compare as equal here, which lets the table write
        // acceptance as an empty string.
        QCOMPARE(error.value_or(QString()), message);
    }

    void gstinNamesItsState_data() {
        QTest::addColumn<QString>("gstin");
        QTest::addColumn<QString>("state");
        // Outer spaces and lower case are tolerated, and the first two digits, 27, pick the state.
        QTest::newRow("Maharashtra") << " 27aapfu0939f1zv "
                                     << "Maharashtra";
        // Changing the state code from 27 to 29 also changes the check character, from V to R; a
        // new row needs its own.
        QTest::newRow("Karnataka") << "29AAPFU0939F1ZR"
                                   << "Karnataka";
        // The number passes the check but its code has no state name, so the answer is empty and
        // not a guess.
        QTest::newRow("valid code 25, no row") << "25AAPFU0939F1ZZ"
                                               << "";
        QTest::newRow("valid code 99, no row") << "99AAPFU0939F1ZK"
                                               << "";
        // Code 27 is known, yet a number that fails its check digit names no state.
        QTest::newRow("wrong check digit") << "27AAPFU0939F1ZA"
                                           << "";
        // Eleven characters already contain the state code, but the state is not given before the
        // number is complete.
        QTest::newRow("incomplete") << "27AAPFU0939"
                                    << "";
    }
    void gstinNamesItsState() {
        QFETCH(QString, gstin);
        QFETCH(QString, state);
        QCOMPARE(party_form::stateFromGstin(gstin).value_or(QString()), state);
    }

    // The form splits a signed balance into an amount without sign and a side. The amount keeps at
    // least one decimal, so 1500 becomes "1500.0" and -2500.5 becomes "2500.5".
    void editedRecordFillsTheForm_data() {
        QTest::addColumn<PartyKind>("kind");
        QTest::addColumn<QString>("balance");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("balanceType");
        const auto c = PartyKind::Customer;
        const auto v = PartyKind::Vendor;
        QTest::newRow("customer owes") << c << "1500"
                                       << "1500.0"
                                       << "to_receive";
        // Zero has no side of its own; for a customer it falls to to_receive.
        QTest::newRow("customer settled") << c << "0"
                                          << "0.0"
                                          << "to_receive";
        QTest::newRow("customer is owed") << c << "-2500"
                                          << "2500.0"
                                          << "to_pay";
        QTest::newRow("customer is owed paise") << c << "-2500.5"
                                                << "2500.5"
                                                << "to_pay";
        QTest::newRow("vendor is owed") << v << "1200"
                                        << "1200.0"
                                        << "to_pay";
        QTest::newRow("vendor owes") << v << "-300"
                                     << "300.0"
                                     << "to_receive";
    }
    void editedRecordFillsTheForm() {
        QFETCH(PartyKind, kind);
        QFETCH(QString, balance);
        QFETCH(QString, amount);
        QFETCH(QString, balanceType);
        const Customer c = customer(balance);
        // A vendor is made from the party part of the same customer, so both kinds start from
        // equal data; the credit limit and price level are dropped on the way.
        const party_form::Values v = kind == PartyKind::Customer
                                         ? party_form::fromCustomer(c)
                                         : party_form::fromVendor(Vendor{Party(c)});
        QCOMPARE(v.openingAmount, amount);
        QCOMPARE(v.balanceType, balanceType);
        QCOMPARE(v.state, std::optional<QString>(QStringLiteral("Maharashtra")));
    }

    // Text that is blank or not a number is sent as 0 and does not stop the body from being built.
    void customerBodyCarriesTheLimitAsANumber_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("sent");
        QTest::newRow("whole") << " 25000 " << 25000.0;
        QTest::newRow("decimal") << "999.5" << 999.5;
        QTest::newRow("blank") << "" << 0.0;
        QTest::newRow("not a number") << "lots" << 0.0;
    }
    void customerBodyCarriesTheLimitAsANumber() {
        QFETCH(QString, typed);
        QFETCH(double, sent);
        // The record is filled as if opened for editing, then the limit and GSTIN are overwritten
        // as if typed. The other values must come through untouched.
        party_form::Values v = party_form::fromCustomer(customer("-2500"));
        v.creditLimit = typed;
        v.gstin = QStringLiteral(" 27aapfu0939f1zv ");
        const QJsonObject body = party_form::requestBody(PartyKind::Customer, v).toJson();
        // JSON values compare by type too, so the text "25000" would fail against the number
        // 25000.
        QCOMPARE(body.value("credit_limit"), QJsonValue(sent));
        // Unchanged opening: the balance shown, as text, with its side.
        QCOMPARE(body.value("opening_balance"), QJsonValue("2500.0"));
        QCOMPARE(body.value("balance_type"), QJsonValue("to_pay"));
        // The spaces are cut and the letters raised on the way out, though the form value held
        // neither correction.
        QCOMPARE(body.value("gstin"), QJsonValue("27AAPFU0939F1ZV"));
        QCOMPARE(body.value("price_level"), QJsonValue("WHOLESALE"));
        QCOMPARE(body.value("state"), QJsonValue("Maharashtra"));
    }

    // A new vendor is built from default values, with the side set by hand from the kind's
    // default.
    void vendorBodyIsAllTextWithoutCustomerKeys() {
        party_form::Values v;
        v.name = QStringLiteral("  Mill  ");
        v.balanceType = party_form::defaultBalanceType(PartyKind::Vendor);
        const QJsonObject body = party_form::requestBody(PartyKind::Vendor, v).toJson();
        // QJsonObject hands out its keys in sorted order, so the expected list must be
        // alphabetical. The whole list is compared, which also proves that credit_limit and
        // price_level are absent.
        QCOMPARE(body.keys(),
                 QStringList({"address", "balance_type", "city", "email", "gstin", "name",
                              "opening_balance", "phone", "pincode", "state"}));
        for (const QJsonValue& value : body) QVERIFY(value.isString());
        QCOMPARE(body.value("name"), QJsonValue("Mill"));
        // An opening amount that was not filled in goes out as "0", still as text.
        QCOMPARE(body.value("opening_balance"), QJsonValue("0"));
        QCOMPARE(body.value("balance_type"), QJsonValue("to_pay"));
        // A state that was not chosen is sent as an empty string; the key itself stays in the
        // body.
        QCOMPARE(body.value("state"), QJsonValue(""));
    }

    // A zero limit leaves the field empty, and 50000 has no decimals, unlike the opening amount,
    // which would read "50000.0".
    void creditLimitShowsWholeUnitsOrNothing() {
        QCOMPARE(party_form::fromCustomer(customer("0", "0")).creditLimit, QString());
        QCOMPARE(party_form::fromCustomer(customer("0", "50000")).creditLimit,
                 QStringLiteral("50000"));
    }
};

// A core application is enough, as these rules need neither a widget nor a display.
QTEST_GUILESS_MAIN(PartyRulesTest)

}  // namespace test_party_rules

#include "test_party_rules.moc"
