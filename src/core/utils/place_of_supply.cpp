#include "core/utils/place_of_supply.h"

#include "core/models/json_fields.h"
#include "core/utils/gst_utils.h"

#include <QJsonValue>
#include <utility>

namespace {

QString normalizedStateName(const QString& name) {
    return name.trimmed().toLower().replace(QStringLiteral(" and "), QStringLiteral(" & "));
}

QString businessCode(const std::optional<QJsonObject>& business) {
    if (!business) {
        return {};
    }
    return PlaceOfSupply::codeFor(jsonTextForm(business->value(QStringLiteral("gstin"))),
                                  jsonTextForm(business->value(QStringLiteral("state"))));
}

}  // namespace

const QList<GstState>& PlaceOfSupply::states() {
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
    // An entered but invalid GSTIN does not block the state name.
    const QString g = GstUtils::normalizeGstin(gstin);
    if (!g.isEmpty() && GstUtils::isValidGstin(g)) {
        return g.left(2);
    }
    return codeForStateName(stateName);
}

QString PlaceOfSupply::codeForStateName(const QString& name) {
    const QString wanted = normalizedStateName(name);
    if (wanted.isEmpty()) {
        return {};
    }
    for (const GstState& s : states()) {
        if (normalizedStateName(s.name) == wanted) {
            return s.code;
        }
    }
    // Older or longer spellings, accepted on look-up only.
    static const std::pair<QString, QString> aliases[] = {
        {QStringLiteral("orissa"), QStringLiteral("21")},
        {QStringLiteral("pondicherry"), QStringLiteral("34")},
        {QStringLiteral("new delhi"), QStringLiteral("07")},
        {QStringLiteral("nct of delhi"), QStringLiteral("07")},
    };
    for (const auto& [alias, code] : aliases) {
        if (alias == wanted) {
            return code;
        }
    }
    return {};
}

std::optional<QString> PlaceOfSupply::stateName(const QString& code) {
    for (const GstState& s : states()) {
        if (s.code == code) {
            return s.name;
        }
    }
    return std::nullopt;
}

namespace {

std::optional<bool> differ(const QString& ours, const QString& theirs) {
    if (ours.isEmpty() || theirs.isEmpty()) {
        return std::nullopt;
    }
    return ours != theirs;
}

std::optional<QString> routeText(const QString& ours, const QString& theirs) {
    if (ours.isEmpty() || theirs.isEmpty()) {
        return std::nullopt;
    }
    return PlaceOfSupply::stateName(ours).value_or(ours) + QStringLiteral(" → ") +
           PlaceOfSupply::stateName(theirs).value_or(theirs);
}

}  // namespace

std::optional<bool> PlaceOfSupply::isInterState(const std::optional<QJsonObject>& business,
                                                const QString& partyGstin,
                                                const QString& partyState) {
    return differ(businessCode(business), codeFor(partyGstin, partyState));
}

std::optional<QString> PlaceOfSupply::route(const std::optional<QJsonObject>& business,
                                            const QString& partyGstin, const QString& partyState) {
    return routeText(businessCode(business), codeFor(partyGstin, partyState));
}

std::optional<bool> PlaceOfSupply::isInterState(const BusinessProfile& business,
                                                const QString& partyGstin,
                                                const QString& partyState) {
    return differ(codeFor(business.gstin, business.state), codeFor(partyGstin, partyState));
}

std::optional<QString> PlaceOfSupply::route(const BusinessProfile& business,
                                            const QString& partyGstin, const QString& partyState) {
    return routeText(codeFor(business.gstin, business.state), codeFor(partyGstin, partyState));
}
