#pragma once

#include "core/models/business_profile.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

struct GstState {
    QString code;  // two digits, e.g. "27"
    QString name;
};

// GST state codes and the place-of-supply rule that decides between IGST
// (inter-state) and CGST + SGST (intra-state). A party or business is placed
// by its GSTIN when that is valid, otherwise by its state name.
class PlaceOfSupply {
public:
    // The 37 states and territories, in the order of the state drop-downs.
    static const QList<GstState>& states();

    // The state code of a GSTIN (when valid) or else of a state name; empty when unknown.
    static QString codeFor(const QString& gstin, const QString& stateName);
    static QString codeForStateName(const QString& name);
    // The table's name for an exact two-digit code, or none.
    static std::optional<QString> stateName(const QString& code);

    // business: the current business map ("gstin", "state"), or none.
    // True when the two sides are in different states; none when either is unknown.
    static std::optional<bool> isInterState(const std::optional<QJsonObject>& business,
                                            const QString& partyGstin, const QString& partyState);
    // "Maharashtra → Karnataka"; a code stands in for a state the table lacks.
    static std::optional<QString> route(const std::optional<QJsonObject>& business,
                                        const QString& partyGstin, const QString& partyState);
    // The same for a business read as a profile.
    static std::optional<bool> isInterState(const BusinessProfile& business,
                                            const QString& partyGstin, const QString& partyState);
    static std::optional<QString> route(const BusinessProfile& business, const QString& partyGstin,
                                        const QString& partyState);
};
