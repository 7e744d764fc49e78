/*
 * Places a business and a customer in Indian states by two-digit GST code and tells whether a sale
 * between them crosses a state border. Each kind of input has its own reader: a GSTIN by its first
 * two digits, a state text through a normalised key looked up in a hash, a PIN by binary search in
 * a range table. codeFor and placeOf chain these readers in order of precedence, and an empty code
 * means that the place is unknown. Comparisons work on codes, which stateName turns back into
 * names for the messages. The tables stay constant once built, so the calls need no set order.
 */
#include "core/utils/place_of_supply.h"

#include "core/models/json_fields.h"
#include "core/utils/gst_utils.h"

#include <QHash>
#include <QJsonValue>

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

// A state text reduced to letters and digits, "&" read as "and": "Tamil
// Nadu", "TAMILNADU" and "tamil-nadu" are one text, as are "T.N." and "tn".
QString stateKey(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // An ampersand is no letter and would be dropped by the test below. Spelled out, "Jammu &
        // Kashmir" and "Jammu and Kashmir" both become "jammuandkashmir".
        if (c == u'&')
            out += QStringLiteral("and");
        else if (c.isLetterOrNumber())
            out += c.toLower();
    }
    return out;
}

// Gives an empty code when there is no business, which differ and routeText take as unknown. No
// PIN is read, so a business is placed by its GSTIN or its state text alone.
QString businessCode(const std::optional<QJsonObject>& business) {
    if (!business) {
        return {};
    }
    return PlaceOfSupply::codeFor(jsonTextForm(business->value(QStringLiteral("gstin"))),
                                  jsonTextForm(business->value(QStringLiteral("state"))));
}

}  // namespace

const QList<GstState>& PlaceOfSupply::states() {
    // Built on the first call and then shared by reference. Codes 25 and 28 have no row, so a
    // GSTIN starting with either yields no code and codeFor goes on to the state text. stateKeys
    // takes its main keys from these names, so changing a name also changes which texts are
    // recognised.
    static const QList<GstState> table = {
        {QStringLiteral("01"), QStringLiteral("Jammu & Kashmir")},
        {QStringLiteral("02"), QStringLiteral("Himachal Pradesh")},
        {QStringLiteral("03"), QStringLiteral("Punjab")},
        {QStringLiteral("04"), QStringLiteral("Chandigarh")},
        {QStringLiteral("05"), QStringLiteral("Uttarakhand")},
        {QStringLiteral("06"), QStringLiteral("Haryana")},
        {QStringLiteral("07"), QStringLiteral("Delhi")},
        {QStringLiteral("08"), QStringLiteral("Rajasthan")},
        {QStringLiteral("09"), QStringLiteral("Uttar Pradesh")},
        {QStringLiteral("10"), QStringLiteral("Bihar")},
        {QStringLiteral("11"), QStringLiteral("Sikkim")},
        {QStringLiteral("12"), QStringLiteral("Arunachal Pradesh")},
        {QStringLiteral("13"), QStringLiteral("Nagaland")},
        {QStringLiteral("14"), QStringLiteral("Manipur")},
        {QStringLiteral("15"), QStringLiteral("Mizoram")},
        {QStringLiteral("16"), QStringLiteral("Tripura")},
        {QStringLiteral("17"), QStringLiteral("Meghalaya")},
        {QStringLiteral("18"), QStringLiteral("Assam")},
        {QStringLiteral("19"), QStringLiteral("West Bengal")},
        {QStringLiteral("20"), QStringLiteral("Jharkhand")},
        {QStringLiteral("21"), QStringLiteral("Odisha")},
        {QStringLiteral("22"), QStringLiteral("Chhattisgarh")},
        {QStringLiteral("23"), QStringLiteral("Madhya Pradesh")},
        {QStringLiteral("24"), QStringLiteral("Gujarat")},
        {QStringLiteral("26"), QStringLiteral("Dadra & Nagar Haveli and Daman & Diu")},
        {QStringLiteral("27"), QStringLiteral("Maharashtra")},
        {QStringLiteral("29"), QStringLiteral("Karnataka")},
        {QStringLiteral("30"), QStringLiteral("Goa")},
        {QStringLiteral("31"), QStringLiteral("Lakshadweep")},
        {QStringLiteral("32"), QStringLiteral("Kerala")},
        {QStringLiteral("33"), QStringLiteral("Tamil Nadu")},
        {QStringLiteral("34"), QStringLiteral("Puducherry")},
        {QStringLiteral("35"), QStringLiteral("Andaman & Nicobar Islands")},
        {QStringLiteral("36"), QStringLiteral("Telangana")},
        {QStringLiteral("37"), QStringLiteral("Andhra Pradesh")},
        {QStringLiteral("38"), QStringLiteral("Ladakh")},
        {QStringLiteral("97"), QStringLiteral("Other Territory")},
    };
    return table;
}

QString PlaceOfSupply::codeFor(const QString& gstin, const QString& stateName) {
    // The GSTIN wins over the state text: one beginning "27" with the state "Karnataka" gives
    // "27". The parameter stateName hides the member function of the same name inside this body.
    const QString code = codeForGstin(gstin);
    return code.isEmpty() ? codeForStateName(stateName) : code;
}

QString PlaceOfSupply::placeOf(const QString& gstin, const QString& stateName, const QString& pin) {
    // The PIN is asked last, when neither GSTIN nor state text gives a code: with both empty,
    // "560001" gives "29".
    const QString code = codeFor(gstin, stateName);
    return code.isEmpty() ? codeForPin(pin) : code;
}

QString PlaceOfSupply::codeForGstin(const QString& gstin) {
    // left(2) returns a shorter text whole, hence the size test. What follows the two digits is
    // not looked at, and digits without a row in the table, such as "99", give an empty code.
    const QString code = GstUtils::normalizeGstin(gstin).left(2);
    return code.size() == 2 && stateName(code) ? code : QString();
}

namespace {

// The table's names, their older and short forms and the usual
// abbreviations (vehicle and postal ones), each as its key, with its code.
const QHash<QString, QString>& stateKeys() {
    // Filled once, on first use. The table's names go in first, and insert replaces the value of
    // an equal key, so an extra form spelled like a name would override that name's code.
    static const QHash<QString, QString> keys = [] {
        QHash<QString, QString> k;
        for (const GstState& s : PlaceOfSupply::states()) k.insert(stateKey(s.name), s.code);
        // These go in as they stand, without passing through stateKey, so each must already have
        // its form: lower case, no spaces or punctuation. "New Delhi" would never be found here;
        // "newdelhi" is. Each code also needs a row in states(), because codeForStateName returns
        // a direct hit without checking it.
        const std::pair<const char*, const char*> more[] = {
            {"jk", "01"},
            {"jammukashmir", "01"},
            {"hp", "02"},
            {"himachal", "02"},
            {"pb", "03"},
            {"ch", "04"},
            {"uk", "05"},
            {"uttaranchal", "05"},
            {"uttrakhand", "05"},
            {"hr", "06"},
            {"dl", "07"},
            {"newdelhi", "07"},
            {"nctofdelhi", "07"},
            {"nctdelhi", "07"},
            {"rj", "08"},
            {"rajastan", "08"},
            {"up", "09"},
            {"br", "10"},
            {"sk", "11"},
            {"ar", "12"},
            {"arunachal", "12"},
            {"nl", "13"},
            {"mn", "14"},
            {"mz", "15"},
            {"tr", "16"},
            {"ml", "17"},
            {"as", "18"},
            {"wb", "19"},
            {"bengal", "19"},
            {"jh", "20"},
            {"jharkand", "20"},
            {"od", "21"},
            {"or", "21"},
            {"orissa", "21"},
            {"orrisa", "21"},
            {"odisa", "21"},
            {"cg", "22"},
            {"ct", "22"},
            {"chattisgarh", "22"},
            {"chhatisgarh", "22"},
            {"mp", "23"},
            {"gj", "24"},
            {"gujrat", "24"},
            {"gujarath", "24"},
            {"dnh", "26"},
            {"dd", "26"},
            {"dnhdd", "26"},
            {"dadraandnagarhaveli", "26"},
            {"dadranagarhaveli", "26"},
            {"damananddiu", "26"},
            {"mh", "27"},
            {"maharastra", "27"},
            {"maharashtr", "27"},
            {"ka", "29"},
            {"karnatak", "29"},
            {"karnatka", "29"},
            {"ga", "30"},
            {"ld", "31"},
            {"kl", "32"},
            {"kerela", "32"},
            {"keralam", "32"},
            {"tn", "33"},
            {"tamilnad", "33"},
            {"py", "34"},
            {"pondicherry", "34"},
            {"pondy", "34"},
            {"pondichery", "34"},
            {"an", "35"},
            {"andaman", "35"},
            {"andamanandnicobar", "35"},
            {"ts", "36"},
            {"tg", "36"},
            {"telengana", "36"},
            {"ap", "37"},
            {"andhra", "37"},
            {"andhrapradeshnew", "37"},
            {"la", "38"},
        };
        for (const auto& [key, code] : more) k.insert(QLatin1String(key), QLatin1String(code));
        return k;
    }();
    return keys;
}

// Accepts ASCII digits only, while stateKey also lets digits of other scripts through. An empty
// text passes, which codeForStateName relies on for a bare code.
bool isDigits(QStringView s) {
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

}  // namespace

QString PlaceOfSupply::codeForStateName(const QString& name) {
    const QString key = stateKey(name);
    if (key.isEmpty())
        return {};
    // The whole text is tried first, so names and abbreviations never reach the splitting below.
    if (const auto found = stateKeys().constFind(key); found != stateKeys().cend())
        return *found;
    // A code, alone or before or after the name: "33", "33-Tamil Nadu",
    // "Tamil Nadu (33)".
    QString code, rest;
    // The key has already lost dashes, spaces and brackets, so code and name touch: "33-Tamil
    // Nadu" arrives as "33tamilnadu" and "Tamil Nadu (33)" as "tamilnadu33". A leading pair of
    // digits is preferred to a trailing one, and a single digit such as "7" fits neither branch.
    if (key.size() >= 2 && isDigits(QStringView(key).left(2))) {
        code = key.left(2);
        rest = key.mid(2);
    } else if (key.size() >= 2 && isDigits(QStringView(key).right(2))) {
        code = key.right(2);
        rest = key.chopped(2);
    }
    // Settles the cases with no name to compare. "33" leaves an empty rest, which isDigits
    // accepts, and returns "33"; "3345" leaves "45" and returns nothing, so a longer number is not
    // taken for a code. With no code split off, stateName finds no row and the result is empty
    // too.
    if (code.isEmpty() || !stateName(code) || isDigits(rest))
        return rest.isEmpty() && stateName(code) ? code : QString();
    // An unknown rest looks up as an empty string and so cannot equal the code. "27-Tamil Nadu"
    // gives "33" against "27" and is refused rather than settled in favour of either.
    const QString named = stateKeys().value(rest);
    return named == code ? code : QString();
}

// Compares the code exactly, without trimming or padding: "7" finds nothing, "07" finds Delhi. The
// other methods also use it to test whether a code exists.
std::optional<QString> PlaceOfSupply::stateName(const QString& code) {
    for (const GstState& s : states()) {
        if (s.code == code) {
            return s.name;
        }
    }
    return std::nullopt;
}

// Any text that is not blank is kept untrimmed, even if it names no state; unreadableState is the
// check for that. The PIN plays no part here.
QString PlaceOfSupply::stateOrGstinState(const QString& gstin, const QString& state) {
    if (!state.trimmed().isEmpty())
        return state;
    // Empty, not null: it is stored as a text.
    return stateName(codeForGstin(gstin)).value_or(QStringLiteral(""));
}

QString PlaceOfSupply::documentState(const QString& gstin, const QString& state,
                                     const QString& pin) {
    // A readable state is kept in the party's own spelling, even where the GSTIN points to another
    // state.
    if (!codeForStateName(state).isEmpty())
        return state;
    // The state text is known to be unreadable by now, so placeOf can only answer from the GSTIN
    // or the PIN. With no GSTIN, the state "Xyz" and the PIN "560001", the result is "Karnataka".
    const std::optional<QString> placed = stateName(placeOf(gstin, state, pin));
    return placed ? *placed : state;
}

std::optional<QString> PlaceOfSupply::unreadableState(const QString& state, bool byName) {
    // With byName set, the text must hold at least one letter: "33" is refused, while "33-Tamil
    // Nadu" passes and is then read as usual.
    const bool named =
        !byName || std::any_of(state.begin(), state.end(), [](QChar c) { return c.isLetter(); });
    if (state.trimmed().isEmpty() || (named && !codeForStateName(state).isEmpty()))
        return std::nullopt;
    return QStringLiteral("\"%1\" is not the name of a state; choose a state from the list.")
        .arg(state.trimmed());
}

std::optional<QString> PlaceOfSupply::gstinStateConflict(const QString& gstin,
                                                         const QString& state) {
    // Each side is read on its own instead of through codeFor, which would let the GSTIN hide the
    // disagreement looked for here.
    const QString registered = codeForGstin(gstin);
    const QString named = codeForStateName(state);
    if (registered.isEmpty() || named.isEmpty() || registered == named)
        return std::nullopt;
    const QString name = stateName(registered).value_or(registered);
    // Both values go into one arg call, so a percent sign within the first is not taken for a
    // place marker. The name fills both %2 markers.
    return QStringLiteral("The GSTIN %1 is registered in %2; choose %2 or correct the GSTIN.")
        .arg(GstUtils::normalizeGstin(gstin), name);
}

namespace {

// The PIN codes of each state, as ranges of whole PINs in order; "" marks an
// area shared by two states (a city with its neighbour's enclaves), where
// the PIN alone does not tell the state.
struct PinRange {
    // Both ends belong to the range, so a single PIN is written with from equal to to.
    int from;
    int to;
    const char* code;
};

// codeForPin searches this by halves, so the rows must stay sorted by from and must not overlap.
// An enclave splits its surroundings: 362520 has its own row between 362519 and 362521. Numbers
// between rows, such as 165000, belong to no range and give no state.
constexpr PinRange kPins[] = {
    {110000, 110999, "07"}, {121000, 136999, "06"}, {140000, 159999, "03"}, {160000, 160036, "04"},
    {160037, 160999, ""},   {171000, 177999, "02"}, {180000, 193999, "01"}, {194000, 194999, "38"},
    {201000, 243999, "09"}, {244000, 244999, ""},   {245000, 245999, "09"}, {246000, 247999, ""},
    {248000, 249999, "05"}, {250000, 261999, "09"}, {262000, 262999, ""},   {263000, 263999, "05"},
    {264000, 285999, "09"}, {301000, 345999, "08"}, {360000, 362519, "24"}, {362520, 362520, "26"},
    {362521, 395999, "24"}, {396000, 396999, ""},   {400000, 402999, "27"}, {403000, 403999, "30"},
    {404000, 445999, "27"}, {450000, 488999, "23"}, {490000, 497999, "22"}, {500000, 506999, "36"},
    {507000, 507999, ""},   {508000, 509999, "36"}, {515000, 533463, "37"}, {533464, 533464, "34"},
    {533465, 535999, "37"}, {560000, 591999, "29"}, {600000, 604999, "33"}, {605000, 605999, ""},
    {606000, 606999, "33"}, {607000, 607999, ""},   {608000, 609599, "33"}, {609600, 609699, ""},
    {609700, 643999, "33"}, {670000, 673309, "32"}, {673310, 673310, "34"}, {673311, 682550, "32"},
    {682551, 682559, "31"}, {682560, 695999, "32"}, {700000, 736999, "19"}, {737000, 737999, "11"},
    {738000, 743999, "19"}, {744000, 744999, "35"}, {751000, 770999, "21"}, {781000, 788999, "18"},
    {790000, 792999, "12"}, {793000, 794999, "17"}, {795000, 795999, "14"}, {796000, 796999, "15"},
    {797000, 798999, "13"}, {799000, 799999, "16"}, {800000, 805999, "10"}, {811000, 813999, "10"},
    {814000, 816999, "20"}, {821000, 821999, "10"}, {822000, 822999, "20"}, {823000, 824999, "10"},
    {825000, 829999, "20"}, {831000, 835999, "20"}, {841000, 848999, "10"}, {851000, 855999, "10"},
};

}  // namespace

QString PlaceOfSupply::codeForPin(const QString& pin) {
    const QString p = pin.trimmed();
    // Only the ends are trimmed, so "560 001" with its inner space has seven characters and is
    // refused. The size test also ensures that front() has a character to read.
    if (p.size() != 6 || !isDigits(p) || p.front() == u'0')
        return {};
    const int n = p.toInt();
    const auto* const end = std::end(kPins);
    // Finds the first range starting after the PIN; the one before it is the only range that can
    // hold the PIN. For 362520 the search stops at the row from 362521, and one step back gives
    // the single-PIN row with "26".
    const auto* range = std::upper_bound(std::begin(kPins), end, n,
                                         [](int v, const PinRange& r) { return v < r.from; });
    // A PIN below the first range, such as 100500, has no row before it, and stepping back would
    // leave the array.
    if (range == std::begin(kPins))
        return {};
    --range;
    // The row found may end before the PIN: 165000 lands on the row ending at 160999 and gives an
    // empty code. A shared area gives the same empty answer through its "" code.
    return n <= range->to ? QString::fromLatin1(range->code) : QString();
}

QString PlaceOfSupply::describe(const QString& code) {
    const std::optional<QString> name = stateName(code);
    return name ? *name + QStringLiteral(" (") + code + QLatin1Char(')') : code;
}

std::optional<QString> PlaceOfSupply::igstRefusal(const QString& ownCode, const QString& partyCode,
                                                  const QString& partyName) {
    // The tests run in this order because an empty code is unequal to any real one: an unplaced
    // customer would otherwise pass the comparison below as being in another state.
    if (ownCode.isEmpty())
        return std::nullopt;
    if (partyCode.isEmpty())
        return QStringLiteral(
                   "IGST needs a place of supply in another state, and %1 has no "
                   "GSTIN, state or PIN code that names one. Add the customer's state or "
                   "GSTIN, or choose CGST + SGST.")
            .arg(partyName);
    if (partyCode != ownCode)
        return std::nullopt;
    return QStringLiteral(
               "IGST is charged on a supply to another state, and %1 is in %2, as the "
               "business is. Choose CGST + SGST, or correct the customer's state or "
               "GSTIN.")
        .arg(partyName, stateName(partyCode).value_or(partyCode));
}

namespace {

// Without the test for empty codes, an unknown side would count as another state, and two unknown
// sides as the same one.
std::optional<bool> differ(const QString& ours, const QString& theirs) {
    if (ours.isEmpty() || theirs.isEmpty()) {
        return std::nullopt;
    }
    return ours != theirs;
}

// Keeps the same rule for unknown sides as differ, so a route text exists exactly when
// isInterState has an answer for the same input.
std::optional<QString> routeText(const QString& ours, const QString& theirs) {
    if (ours.isEmpty() || theirs.isEmpty()) {
        return std::nullopt;
    }
    return PlaceOfSupply::stateName(ours).value_or(ours) + QStringLiteral(" → ") +
           PlaceOfSupply::stateName(theirs).value_or(theirs);
}

}  // namespace

// The two sides are placed differently: the party may fall back on its PIN, the business may not.
// A business at "27" and a party at "29" give true, two sides at "27" give false.
std::optional<bool> PlaceOfSupply::isInterState(const std::optional<QJsonObject>& business,
                                                const QString& partyGstin,
                                                const QString& partyState,
                                                const QString& partyPin) {
    return differ(businessCode(business), placeOf(partyGstin, partyState, partyPin));
}

std::optional<QString> PlaceOfSupply::route(const std::optional<QJsonObject>& business,
                                            const QString& partyGstin, const QString& partyState,
                                            const QString& partyPin) {
    return routeText(businessCode(business), placeOf(partyGstin, partyState, partyPin));
}

// Calls codeFor directly because a profile is always present, whereas businessCode must first
// handle a missing business.
std::optional<bool> PlaceOfSupply::isInterState(const BusinessProfile& business,
                                                const QString& partyGstin,
                                                const QString& partyState,
                                                const QString& partyPin) {
    return differ(codeFor(business.gstin, business.state),
                  placeOf(partyGstin, partyState, partyPin));
}

std::optional<QString> PlaceOfSupply::route(const BusinessProfile& business,
                                            const QString& partyGstin, const QString& partyState,
                                            const QString& partyPin) {
    return routeText(codeFor(business.gstin, business.state),
                     placeOf(partyGstin, partyState, partyPin));
}
