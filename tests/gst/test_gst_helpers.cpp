/*
 * Checks the GST helpers against fixed tables: GSTIN validation, the state a party belongs to,
 * whether a sale crosses states, and the HSN list. Most tests come in pairs, where Qt Test calls
 * the _data slot to build the rows and then the slot of the same name once for each row. The place
 * tests build on one another: names, PINs and GSTINs give a two-digit state code, and the IGST,
 * inter-state and route tests compare two such places. An empty code or nullopt means the place
 * can't be told, which is kept apart from a plain no.
 */
#include "core/utils/gst_utils.h"
#include "core/utils/hsn_data.h"
#include "core/utils/place_of_supply.h"

#include <QJsonObject>
#include <QtTest>

// QTest::addColumn and QFETCH carry values through QVariant, so both types must be known to the
// meta-type system. The macro has to stand outside any namespace and before the first use.
Q_DECLARE_METATYPE(GstinCheck)
Q_DECLARE_METATYPE(std::optional<bool>)

namespace test_gst_helpers {

namespace {

const QString kMaharashtra = QStringLiteral("27AAPFU0939F1ZV");  // a valid GSTIN
const QString kKarnataka = QStringLiteral("29AABCT1332L1ZA");    // valid, state 29

// A null string leaves the member out, while an empty one that isn't null would be stored as "".
// Rows pass QString() to get a business that lacks the member.
QJsonObject business(const QString& gstin, const QString& state) {
    QJsonObject b;
    if (!gstin.isNull()) {
        b.insert(QStringLiteral("gstin"), gstin);
    }
    if (!state.isNull()) {
        b.insert(QStringLiteral("state"), state);
    }
    return b;
}

// Keeps the order of the entries, so a comparison of codes checks the list's order as well as its
// content.
QStringList codesOf(const QList<HsnEntry>& entries) {
    QStringList codes;
    for (const HsnEntry& e : entries) {
        codes << e.code;
    }
    return codes;
}

}  // namespace

class TestGstHelpers : public QObject {
    Q_OBJECT

private slots:
    void gstinCheck_data();
    void gstinCheck();
    void gstinMessages();

    void stateTable();
    void codeForStateName_data();
    void codeForStateName();
    void gstinPlacesARegisteredParty();
    void stateNameIsExact();
    void codeForPin_data();
    void codeForPin();
    void igstRefusal_data();
    void igstRefusal();

    void isInterState_data();
    void isInterState();
    void route();

    void hsnSearch_data();
    void hsnSearch();
    void hsnListShape();
};

// The groups follow the order of the checks, because only the first failure is reported: length,
// then format, then state code, then check character. So 28AAPFU0939F1ZV is an unknown state
// although its last character is wrong for it too, and 2AAAPFU0939F1ZV is a bad format, not an
// unknown state.
void TestGstHelpers::gstinCheck_data() {
    QTest::addColumn<QString>("gstin");
    QTest::addColumn<GstinCheck>("expected");

    QTest::newRow("valid") << kMaharashtra << GstinCheck::Valid;
    // Spaces and tabs around the number are dropped and lower case is accepted.
    QTest::newRow("lower case with spaces") << "  27aapfu0939f1zv \t" << GstinCheck::Valid;
    // The two ends of the check alphabet. Weighting the first 14 characters 1, 2, 1, 2 and adding
    // the base-36 digits of each product gives 180 here, a multiple of 36, so the value must wrap
    // from 36 to 0. In the next row the sum is 181, the remainder 1 and the value 35, which is Z.
    QTest::newRow("check value 0 ends in 0") << "29ABCDE1206F1Z0" << GstinCheck::Valid;
    QTest::newRow("check value 35 ends in Z") << "29ABCDE1207F1ZZ" << GstinCheck::Valid;
    QTest::newRow("state 25 accepted without a table row")
        << "25AAACR5055K1ZB" << GstinCheck::Valid;
    // 99 passes as a GSTIN prefix but belongs to no state, so the place tests below use this same
    // number for a registered party whose GSTIN gives no place.
    QTest::newRow("state 99 accepted") << "99AAACR5055K1ZW" << GstinCheck::Valid;
    QTest::newRow("state 97") << "97AAACR5055K1Z0" << GstinCheck::Valid;

    QTest::newRow("empty") << "" << GstinCheck::WrongLength;
    QTest::newRow("14 characters") << "27AAPFU0939F1Z" << GstinCheck::WrongLength;
    QTest::newRow("16 characters") << "27AAPFU0939F1ZVX" << GstinCheck::WrongLength;
    // ß would become SS under full upper-casing and make 15 characters.
    QTest::newRow("sharp s does not stretch to 15") << "27AAPFU0939F1ß" << GstinCheck::WrongLength;

    QTest::newRow("14th not Z") << "27AAPFU0939F1YV" << GstinCheck::BadFormat;
    QTest::newRow("13th is 0") << "27AAPFU0939F0ZV" << GstinCheck::BadFormat;
    QTest::newRow("letter in state") << "2AAAPFU0939F1ZV" << GstinCheck::BadFormat;
    QTest::newRow("punctuation inside") << "27AAPFU-939F1ZV" << GstinCheck::BadFormat;
    // The first character is a Devanagari 2, which QChar::isDigit would accept; only ASCII digits
    // may pass.
    QTest::newRow("non-ASCII digit") << "२7AAPFU0939F1ZV" << GstinCheck::BadFormat;

    QTest::newRow("state 28") << "28AAPFU0939F1ZV" << GstinCheck::UnknownStateCode;
    QTest::newRow("state 00") << "00AAPFU0939F1ZV" << GstinCheck::UnknownStateCode;
    QTest::newRow("state 39") << "39AAPFU0939F1ZV" << GstinCheck::UnknownStateCode;
    QTest::newRow("state 98") << "98AAPFU0939F1ZV" << GstinCheck::UnknownStateCode;

    QTest::newRow("wrong check character") << "27AAPFU0939F1ZW" << GstinCheck::WrongCheckCharacter;
    // F and U have changed places. Neighbours carry different weights, so the two add 40 to the
    // sum and not 60, and the expected character changes.
    QTest::newRow("swapped digits") << "27AAPUF0939F1ZV" << GstinCheck::WrongCheckCharacter;
    QTest::newRow("0 where Z is due") << "29ABCDE1207F1Z0" << GstinCheck::WrongCheckCharacter;
}

void TestGstHelpers::gstinCheck() {
    QFETCH(QString, gstin);
    QFETCH(GstinCheck, expected);
    QCOMPARE(GstUtils::checkGstin(gstin), expected);
    // The three entry points must agree on every row. The texts are only compared with messageFor
    // here; their wording is fixed in gstinMessages.
    QCOMPARE(GstUtils::isValidGstin(gstin), expected == GstinCheck::Valid);
    QCOMPARE(GstUtils::gstinError(gstin), GstUtils::messageFor(expected));
}

// These are the words the user reads, one number for each failure, so changing a message means
// changing it here. A valid number gives nullopt, not an empty string.
void TestGstHelpers::gstinMessages() {
    QCOMPARE(GstUtils::gstinError(kMaharashtra), std::nullopt);
    QCOMPARE(GstUtils::gstinError(QStringLiteral("27AAPFU0939F1Z")),
             QStringLiteral("GSTIN must be 15 characters"));
    QCOMPARE(GstUtils::gstinError(QStringLiteral("27AAPFU0939F1YV")),
             QStringLiteral("Invalid GSTIN format (e.g. 27AAPFU0939F1ZV)"));
    QCOMPARE(GstUtils::gstinError(QStringLiteral("28AAPFU0939F1ZV")),
             QStringLiteral("GSTIN has an unknown state code"));
    QCOMPARE(GstUtils::gstinError(QStringLiteral("27AAPFU0939F1ZW")),
             QStringLiteral("GSTIN check digit is wrong — please re-check the number"));
    // The example shown to the user must itself pass every check.
    QVERIFY(GstUtils::isValidGstin(GstUtils::kSampleGstin));
}

// The table offers fewer codes than the GSTIN check accepts: 25 passes there but has no row here.
// Adding or dropping a state changes the counts below.
void TestGstHelpers::stateTable() {
    const QList<GstState>& states = PlaceOfSupply::states();
    QCOMPARE(states.size(), 37);
    QCOMPARE(states.first().code, QStringLiteral("01"));
    QCOMPARE(states.last().code, QStringLiteral("97"));
    QSet<QString> codes;
    for (const GstState& s : states) {
        QCOMPARE(s.code.size(), 2);
        codes.insert(s.code);
        // Every state in the drop-down can be placed by its own name.
        QCOMPARE(PlaceOfSupply::codeForStateName(s.name), s.code);
    }
    // A set drops duplicates, so 37 members from 37 rows proves that no code appears twice.
    QCOMPARE(codes.size(), 37);
    QVERIFY(!codes.contains(QStringLiteral("25")));
    QVERIFY(!codes.contains(QStringLiteral("28")));
}

// An empty code is the answer for text that names no state. Case, outer spaces and the choice
// between "and" and "&" must make no difference.
void TestGstHelpers::codeForStateName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("code");

    QTest::newRow("with and") << "Jammu and Kashmir"
                              << "01";
    QTest::newRow("upper case ampersand") << "JAMMU & KASHMIR"
                                          << "01";
    QTest::newRow("spaces around") << "  jammu & kashmir  "
                                   << "01";
    QTest::newRow("code 26 with and") << "dadra and nagar haveli and daman and diu"
                                      << "26";
    QTest::newRow("code 26 mixed") << "Dadra & Nagar Haveli AND Daman & Diu"
                                   << "26";
    // The spellings, short names and abbreviations people write.
    const auto row = [](const char* name, const char* text, const char* code) {
        // The text is read as UTF-8 and the code as Latin-1; "" becomes an empty string, which is
        // what an unknown name must give.
        QTest::newRow(name) << QString::fromUtf8(text) << QString::fromLatin1(code);
    };
    row("Orissa", "ORISSA", "21");
    row("Odisha", "odisha", "21");
    row("OD", "OD", "21");
    row("Pondicherry", "Pondicherry", "34");
    row("Puducherry", "PUDUCHERRY", "34");
    row("Pondy", "Pondy", "34");
    row("New Delhi", "new delhi", "07");
    row("NCT of Delhi", "NCT of Delhi", "07");
    row("Tamilnadu in one word", "Tamilnadu", "33");
    // Hyphens, full stops and missing spaces are ignored, so "Tamil-Nadu", "Tamilnadu" and "T.N."
    // all reach 33.
    row("Tamil-Nadu", "Tamil-Nadu", "33");
    row("TN", "TN", "33");
    row("T.N.", "T.N.", "33");
    row("tn lower case", " tn ", "33");
    row("Uttaranchal", "Uttaranchal", "05");
    row("Chattisgarh", "Chattisgarh", "22");
    row("Andhra Pradesh (New)", "Andhra Pradesh (New)", "37");
    // AP is 37, as is "Andhra Pradesh (New)"; 28 has no row in the state table.
    row("AP", "AP", "37");
    row("TS", "TS", "36");
    row("KA", "KA", "29");
    // A two-digit code may stand alone or on either side of a name or abbreviation.
    row("code alone", "33", "33");
    row("code and name", "33-Tamil Nadu", "33");
    row("name and code", "Tamil Nadu (33)", "33");
    row("code and abbreviation", "29 KA", "29");
    // Code and name must agree. 33 is Tamil Nadu, so beside Karnataka neither is believed and the
    // place stays unknown.
    row("code and another state's name", "33-Karnataka", "");
    row("code of no state", "99", "");
    // A single digit is not padded: "9" doesn't become "09".
    row("a single digit", "9", "");
    row("three digits", "333", "");
    row("no state", "Atlantis", "");
    row("empty", "", "");
    row("blank", "   ", "");
    QTest::newRow("null") << QString() << "";
}

void TestGstHelpers::codeForStateName() {
    QFETCH(QString, name);
    QFETCH(QString, code);
    QCOMPARE(PlaceOfSupply::codeForStateName(name), code);
}

// A registered party is where its GSTIN's first two digits say, whatever
// its state text and check character; a GSTIN of no state leaves the state.
void TestGstHelpers::gstinPlacesARegisteredParty() {
    const QString karnataka = QStringLiteral("Karnataka");
    // The state text says 29, but the GSTIN's 27 wins.
    QCOMPARE(PlaceOfSupply::codeFor(kMaharashtra, karnataka), QStringLiteral("27"));
    QCOMPARE(PlaceOfSupply::codeFor(QStringLiteral(" 27aapfu0939f1zv "), QString()),
             QStringLiteral("27"));
    // The last character is wrong, so checkGstin would refuse this number, yet its first two
    // digits still place the party.
    QCOMPARE(PlaceOfSupply::codeFor(QStringLiteral("27AAPFU0939F1ZW"), karnataka),
             QStringLiteral("27"));
    QCOMPARE(PlaceOfSupply::codeFor(QStringLiteral("33AAPFU0939F1ZV"), QStringLiteral("TN")),
             QStringLiteral("33"));
    QCOMPARE(PlaceOfSupply::codeFor(QString(), QString()), QString());
    // 99 names no state, so the written state decides and gives 29. With no state text either, the
    // next check gets an empty code.
    QCOMPARE(PlaceOfSupply::codeFor(QStringLiteral("99AAACR5055K1ZW"), karnataka),
             QStringLiteral("29"));
    QCOMPARE(PlaceOfSupply::codeFor(QStringLiteral("99AAACR5055K1ZW"), QString()), QString());
    // A party saved with a GSTIN and no state is in its GSTIN's state.
    QCOMPARE(PlaceOfSupply::stateOrGstinState(kKarnataka, QString()), karnataka);
    // A state of spaces alone counts as not written, so the GSTIN fills it in.
    QCOMPARE(PlaceOfSupply::stateOrGstinState(kKarnataka, QStringLiteral(" ")), karnataka);
    // A state that was written comes back as typed; "KA" is not turned into "Karnataka".
    QCOMPARE(PlaceOfSupply::stateOrGstinState(kKarnataka, QStringLiteral("KA")),
             QStringLiteral("KA"));
    QCOMPARE(PlaceOfSupply::stateOrGstinState(QStringLiteral("99AAACR5055K1ZW"), QString()),
             QString());
}

// Unlike codeForStateName, this lookup neither trims nor pads. Pass it a code as the table holds
// it, and expect nullopt for anything else.
void TestGstHelpers::stateNameIsExact() {
    QCOMPARE(PlaceOfSupply::stateName(QStringLiteral("07")), QStringLiteral("Delhi"));
    QCOMPARE(PlaceOfSupply::stateName(QStringLiteral("7")), std::nullopt);
    QCOMPARE(PlaceOfSupply::stateName(QStringLiteral(" 07")), std::nullopt);
    QCOMPARE(PlaceOfSupply::stateName(QStringLiteral("99")), std::nullopt);
}

// Whole states by their PINs; an area two states share, a PIN of another
// shape and an unused range tell none.
void TestGstHelpers::codeForPin_data() {
    QTest::addColumn<QString>("pin");
    QTest::addColumn<QString>("code");
    const auto row = [](const char* name, const char* pin, const char* code) {
        QTest::newRow(name) << QString::fromLatin1(pin) << QString::fromLatin1(code);
    };
    row("Delhi", "110001", "07");
    row("Mumbai", "400001", "27");
    row("Pune", "411001", "27");
    // Mumbai's 400 and Goa's 403 share the prefix 40, so the narrower range has to win over the
    // wider one.
    row("Goa within Maharashtra's range", "403001", "30");
    row("Bengaluru", "560001", "29");
    row("Chennai", "600001", "33");
    row("Coimbatore", "641001", "33");
    // Where an area's PINs belong to two states the code stays empty, since a guess could put the
    // wrong tax on a bill.
    row("Puducherry's town shares its area", "605001", "");
    row("Karaikal shares its area", "609602", "");
    // An enclave known by its PIN gets its own code, 34, and not the 32 of the Kerala range around
    // it.
    row("Mahe inside Kerala's range", "673310", "34");
    row("Yanam inside Andhra Pradesh's range", "533464", "34");
    // Kavaratti and Kochi both begin with 682 but give 31 and 32, so the first three digits are
    // not enough to decide.
    row("Kavaratti", "682555", "31");
    row("Kochi", "682001", "32");
    row("Gangtok", "737101", "11");
    row("Kolkata", "700001", "19");
    row("Hyderabad", "500001", "36");
    row("Vijayawada", "520001", "37");
    row("Ranchi", "834001", "20");
    row("Patna", "800001", "10");
    row("Dehradun", "248001", "05");
    // Leh and Srinagar both begin with 19, but Leh is in Ladakh, 38, and Srinagar in Jammu and
    // Kashmir, 01.
    row("Leh", "194101", "38");
    row("Srinagar", "190001", "01");
    row("Chandigarh", "160017", "04");
    row("Guwahati", "781001", "18");
    row("padded", " 560001 ", "29");
    // A PIN must be six digits and not begin with 0. Outer spaces are forgiven, as the row above
    // shows, but a wrong shape gives no code even when its first digits would fit a state.
    row("five digits", "56000", "");
    row("letters", "56000A", "");
    row("leading zero", "060001", "");
    row("unused range", "990001", "");
    row("empty", "", "");
}

void TestGstHelpers::codeForPin() {
    QFETCH(QString, pin);
    QFETCH(QString, code);
    QCOMPARE(PlaceOfSupply::codeForPin(pin), code);
}

// IGST is refused to a party of the business's own state however it is
// written, and to a party of no known place; it stands to another state,
// and when the business's own state is unknown there is nothing to compare.
void TestGstHelpers::igstRefusal_data() {
    QTest::addColumn<QString>("own");
    QTest::addColumn<QString>("gstin");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("says");  // a part of the refusal; empty: IGST stands
    const QString tnGstin = QStringLiteral("33AAPFU0939F1ZV");
    QTest::newRow("TN GSTIN, no state") << "33" << tnGstin << ""
                                        << "is in Tamil Nadu";
    QTest::newRow("TN GSTIN, Tamilnadu") << "33" << tnGstin << "Tamilnadu"
                                         << "is in Tamil Nadu";
    QTest::newRow("TN GSTIN, TN") << "33" << tnGstin << "TN"
                                  << "is in Tamil Nadu";
    // The written state alone would let IGST stand. The GSTIN places the party in 33, the
    // business's own state, so it is refused.
    QTest::newRow("TN GSTIN, another state written") << "33" << tnGstin << "Karnataka"
                                                     << "is in Tamil Nadu";
    QTest::newRow("unregistered, TN") << "33"
                                      << ""
                                      << "TN"
                                      << "is in Tamil Nadu";
    QTest::newRow("unregistered, tamil nadu") << "33"
                                              << ""
                                              << "tamil nadu"
                                              << "is in Tamil Nadu";
    QTest::newRow("unregistered, no state") << "33"
                                            << ""
                                            << ""
                                            << "has no GSTIN, state or PIN code";
    // "Tamizh" is not a known spelling, so it gives an empty code and the party is refused for
    // having no place, just as if nothing were written.
    QTest::newRow("unregistered, unknown state") << "33"
                                                 << ""
                                                 << "Tamizh"
                                                 << "has no GSTIN, state";
    QTest::newRow("another state's GSTIN") << "33" << kKarnataka << ""
                                           << "";
    QTest::newRow("another state by name") << "33"
                                           << ""
                                           << "Kerala"
                                           << "";
    // The party has no place here either, yet nothing is refused: an unknown own state is decided
    // before the party is looked at.
    QTest::newRow("own state unknown") << ""
                                       << ""
                                       << ""
                                       << "";
}

void TestGstHelpers::igstRefusal() {
    QFETCH(QString, own);
    QFETCH(QString, gstin);
    QFETCH(QString, state);
    QFETCH(QString, says);
    // The party's code comes from codeFor, so these rows test both steps together: reading the
    // place, then comparing it with the business's own code.
    const std::optional<QString> refused = PlaceOfSupply::igstRefusal(
        own, PlaceOfSupply::codeFor(gstin, state), QStringLiteral("Ravi Traders"));
    // A refusal must appear exactly when the row expects words from it, so an unwanted refusal
    // fails as surely as a missing one.
    QCOMPARE(refused.has_value(), !says.isEmpty());
    if (refused) {
        QVERIFY2(refused->contains(says), qPrintable(*refused));
        QVERIFY(refused->contains(QStringLiteral("Ravi Traders")));
    }
}

// The expected value has three states: true for different states, false for the same one, and
// nullopt when either side can't be placed. Callers must not read nullopt as false.
void TestGstHelpers::isInterState_data() {
    QTest::addColumn<bool>("hasBusiness");
    QTest::addColumn<QJsonObject>("biz");
    QTest::addColumn<QString>("partyGstin");
    QTest::addColumn<QString>("partyState");
    QTest::addColumn<std::optional<bool>>("expected");

    // This business has a GSTIN and no state member, so the digits 27 alone place it.
    const QJsonObject mh = business(kMaharashtra, QString());
    QTest::newRow("same state by GSTIN")
        << true << mh << "27AAPFU0939F1ZV" << QString() << std::optional<bool>(false);
    QTest::newRow("other state by name")
        << true << mh << QString() << "Gujarat" << std::optional<bool>(true);
    // The party's GSTIN says 29 while its state text says Maharashtra. Going by the text would
    // make it the same state and give false.
    QTest::newRow("other state by GSTIN")
        << true << mh << kKarnataka << "Maharashtra" << std::optional<bool>(true);
    QTest::newRow("party unknown") << true << mh << QString() << QString() << std::optional<bool>();
    // No business at all and, in the next row, a business with no members both give nullopt,
    // though the party itself is known to be in 29.
    QTest::newRow("no business") << false << QJsonObject() << kKarnataka << QString()
                                 << std::optional<bool>();
    QTest::newRow("business without state")
        << true << QJsonObject() << kKarnataka << QString() << std::optional<bool>();
    // The rule for parties holds for the business too: 27 from its GSTIN beats the written
    // Karnataka. Going by the text would compare 29 with 29 and give false.
    QTest::newRow("business by its GSTIN's state, mistyped check character")
        << true << business(QStringLiteral("27AAPFU0939F1ZW"), QStringLiteral("Karnataka"))
        << kKarnataka << QString() << std::optional<bool>(true);
    QTest::newRow("party by an abbreviation")
        << true << mh << QString() << "MH" << std::optional<bool>(false);
    // A server may send a null GSTIN. It must count as absent, so that the written state is used
    // and Gujarat matches "gujarat".
    QJsonObject nullMembers{{QStringLiteral("gstin"), QJsonValue::Null},
                            {QStringLiteral("state"), QStringLiteral("Gujarat")}};
    QTest::newRow("null GSTIN member")
        << true << nullMembers << QString() << "gujarat" << std::optional<bool>(false);
}

void TestGstHelpers::isInterState() {
    QFETCH(bool, hasBusiness);
    QFETCH(QJsonObject, biz);
    QFETCH(QString, partyGstin);
    QFETCH(QString, partyState);
    QFETCH(std::optional<bool>, expected);
    // The flag is its own column because an empty object can't stand for "no business"; the two
    // cases have separate rows.
    const std::optional<QJsonObject> b = hasBusiness ? std::optional(biz) : std::nullopt;
    QCOMPARE(PlaceOfSupply::isInterState(b, partyGstin, partyState), expected);
}

// The route is the business's state, an arrow and the party's state, and it exists only when both
// ends are known.
void TestGstHelpers::route() {
    const std::optional<QJsonObject> mh = business(kMaharashtra, QString());
    QCOMPARE(PlaceOfSupply::route(mh, QString(), QStringLiteral("Karnataka")),
             QStringLiteral("Maharashtra → Karnataka"));
    QCOMPARE(PlaceOfSupply::route(mh, QStringLiteral("99AAACR5055K1ZW"), QString()), std::nullopt);
    // Names come from the state table and not from the saved text, so Orissa is shown as Odisha.
    QCOMPARE(PlaceOfSupply::route(business(QString(), QStringLiteral("Orissa")), kMaharashtra,
                                  QString()),
             QStringLiteral("Odisha → Maharashtra"));
    QCOMPARE(PlaceOfSupply::route(mh, QString(), QStringLiteral("Atlantis")), std::nullopt);
    QCOMPARE(PlaceOfSupply::route(std::nullopt, kKarnataka, QString()), std::nullopt);
}

void TestGstHelpers::hsnSearch_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("codes");

    // Digits match from the start of a code, so "09" finds 0901 and 0902.
    QTest::newRow("code prefix") << "09" << QStringList{"0901", "0902"};
    // Descriptions are searched anywhere, even inside a word, and the hits keep the order of the
    // list without any ranking.
    QTest::newRow("inside words, list order")
        << "oil" << QStringList{"1507", "1511", "1512", "2710", "3301", "6302"};
    QTest::newRow("capitals") << "RICE" << QStringList{"1006"};
    QTest::newRow("services") << "99" << QStringList{"9954", "9961", "9962", "9963", "9971", "9972",
                                                     "9973", "9983", "9984", "9985", "9986", "9987",
                                                     "9988", "9992", "9993", "9995", "9997"};
    QTest::newRow("full code") << "8471" << QStringList{"8471"};
    // 8471 holds these digits, but not at its start, so it is not found.
    QTest::newRow("code is not searched inside") << "471" << QStringList{};
    QTest::newRow("no match") << "xyz" << QStringList{};
    // The query is not trimmed: a space only matches descriptions containing one.
    QTest::newRow("leading space") << " rice" << QStringList{};
}

void TestGstHelpers::hsnSearch() {
    QFETCH(QString, query);
    QFETCH(QStringList, codes);
    QCOMPARE(codesOf(HsnData::search(query)), codes);
}

void TestGstHelpers::hsnListShape() {
    // An empty query filters nothing and returns the whole list, in the same order as entries().
    const QList<HsnEntry> all = HsnData::search(QString());
    QCOMPARE(all.size(), 95);
    QCOMPARE(codesOf(all), codesOf(HsnData::entries()));
    QCOMPARE(all.first().code, QStringLiteral("0101"));
    QCOMPARE(all.last().code, QStringLiteral("9997"));
    // Goods first, then the 17 services.
    QCOMPARE(all.at(77).code, QStringLiteral("7308"));
    // Index 78 is the first service, so 78 goods and 17 services make up the 95. An entry added
    // among the goods moves both of these positions.
    QCOMPARE(all.at(78).code, QStringLiteral("9954"));
    // value(0) gives a default entry when the search finds nothing, so a missing code fails the
    // comparison below and doesn't read past the end of the list.
    const HsnEntry cement = HsnData::search(QStringLiteral("2523")).value(0);
    QCOMPARE(cement.gstRate, 28.0);
    QCOMPARE(cement.description, QStringLiteral("Portland cement, aluminous cement"));
    QCOMPARE(HsnData::search(QStringLiteral("7108")).value(0).gstRate, 3.0);
}

QTEST_GUILESS_MAIN(TestGstHelpers)

}  // namespace test_gst_helpers

#include "test_gst_helpers.moc"
