#pragma once

#include "core/models/party.h"
#include "core/models/status_tone.h"
#include "core/utils/money.h"

#include <QString>
#include <QVariantMap>

// Which of the two party lists a record belongs to. The server keeps both in
// one list told apart by this text ("customer", "vendor").
enum class PartyKind { Customer, Vendor };

QString partyTypeText(PartyKind kind);

// How a party's balance reads in its list: the magnitude in whole currency
// units, a word for the side and the tone of the amount.
struct BalanceBadge {
    QString amount;
    QString label;  // English
    StatusTone tone = StatusTone::Muted;
};

// A customer's balance is positive when the customer owes the business, a
// vendor's when the business owes the vendor. A vendor below zero owes the
// business and reads "To Receive", like a customer above zero.
BalanceBadge balanceBadge(PartyKind kind, Money balance);

// The customer list's own words in Hindi and Marathi (its balance words
// differ from the application's general table); any other language, or a
// text outside the list's table, gets the English text.
QString customerListText(const QString& languageCode, const QString& english);

// The first character of the name upper-cased, or `fallback` for no name.
QString partyInitial(const QString& name, QChar fallback);
// The phone, or the e-mail when there is no phone.
QString partySubtitle(const Party& party);

// The argument of the ledger and statement routes for the party:
// {"party_id": id, "party_name": name, "type": "customer" or "vendor"}.
QVariantMap partyRouteArgument(PartyKind kind, const Party& party);
