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
// (inter-state) and CGST + SGST (intra-state). A registered party or business
// is placed by its GSTIN's first two digits when they name a state, otherwise
// by its state (a name in any of its usual spellings, an abbreviation or a
// code), otherwise by its PIN code. The client and the server read this one
// table and rule, so the invoice form, the invoice's save, the e-way bill and
// the returns never place one customer in two states.
class PlaceOfSupply {
public:
    // The 37 states and territories, in the order of the state drop-downs.
    static const QList<GstState>& states();

    // The state code of a GSTIN's first two digits when they name a state of
    // the table (the check character is not asked: a registered party's
    // state is in its number), else of the state text; empty when neither
    // tells.
    static QString codeFor(const QString& gstin, const QString& stateName);
    // Where a party is: its GSTIN's state, else its state's, else its PIN
    // code's; empty when none of them tells.
    static QString placeOf(const QString& gstin, const QString& stateName, const QString& pin);
    // The state code of a GSTIN alone; empty when its first two digits name
    // no state of the table.
    static QString codeForGstin(const QString& gstin);
    // The code of a state as people write it: its name ("Tamil Nadu",
    // "TAMILNADU", "Jammu and Kashmir"), an older or short name ("Orissa",
    // "Pondicherry", "Uttaranchal"), its usual abbreviation ("TN", "T.N.",
    // "KA"), its two-digit code ("33"), or a code with its name ("33-Tamil
    // Nadu"); empty when the text names no state or a code and a name
    // disagree.
    static QString codeForStateName(const QString& name);
    // The table's name for an exact two-digit code, or none.
    static std::optional<QString> stateName(const QString& code);
    // The state a party is saved with: the one given, else, when its GSTIN
    // names a state, that state's name; else empty.
    static QString stateOrGstinState(const QString& gstin, const QString& state);
    // The state a document names its party in: the party's state as written
    // when it names one, else the table's name of where placeOf puts it,
    // else the text as it is.
    static QString documentState(const QString& gstin, const QString& state, const QString& pin);
    // Why `state` cannot be saved as a party's or a business's state: it
    // names no state (`byName`: or it is a bare code, no name). None when it
    // is empty or names one.
    static std::optional<QString> unreadableState(const QString& state, bool byName = false);
    // Why a business registered under `gstin` cannot be saved in `state`:
    // the GSTIN's state is another. None when they agree or either is
    // unknown.
    static std::optional<QString> gstinStateConflict(const QString& gstin, const QString& state);

    // The state code of an Indian PIN code: where all of the PIN's area lies
    // in one state. Empty for a text that is no PIN of six digits, for an
    // unknown area and for the few areas that span two states.
    static QString codeForPin(const QString& pin);

    // Why a sale by a business in `ownCode` to `partyName`, placed at
    // `partyCode` (placeOf), cannot be taxed IGST: the party is in the
    // business's own state, or its place is unknown. None when IGST stands,
    // and when the business's own state is unknown (nothing to compare). The
    // advice it gives (CGST + SGST) is never refused in turn.
    static std::optional<QString> igstRefusal(const QString& ownCode, const QString& partyCode,
                                              const QString& partyName);
    // The name of a state code for a message: "Karnataka (29)", or the code.
    static QString describe(const QString& code);

    // business: the current business map ("gstin", "state"), or none. The
    // party is placed by placeOf.
    // True when the two sides are in different states; none when either is unknown.
    static std::optional<bool> isInterState(const std::optional<QJsonObject>& business,
                                            const QString& partyGstin, const QString& partyState,
                                            const QString& partyPin = QString());
    // "Maharashtra → Karnataka"; a code stands in for a state the table lacks.
    static std::optional<QString> route(const std::optional<QJsonObject>& business,
                                        const QString& partyGstin, const QString& partyState,
                                        const QString& partyPin = QString());
    // The same for a business read as a profile.
    static std::optional<bool> isInterState(const BusinessProfile& business,
                                            const QString& partyGstin, const QString& partyState,
                                            const QString& partyPin = QString());
    static std::optional<QString> route(const BusinessProfile& business, const QString& partyGstin,
                                        const QString& partyState,
                                        const QString& partyPin = QString());
};
