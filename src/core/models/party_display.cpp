/*
 * Turns a party's data into what the lists show: balance badge, initial, subtitle, translated
 * words and the argument map for a route. These are free functions without shared state; only the
 * party kind decides how a balance's sign is read.
 */
#include "core/models/party_display.h"

#include "core/utils/currency_utils.h"

#include <array>

QString partyTypeText(PartyKind kind) {
    return kind == PartyKind::Customer ? QStringLiteral("customer") : QStringLiteral("vendor");
}

BalanceBadge balanceBadge(PartyKind kind, Money balance) {
    BalanceBadge badge;
    badge.amount = CurrencyUtils::formatNoDecimal(balance.abs().toDouble());
    if (balance == Money()) {
        badge.label = QStringLiteral("Settled");
        badge.tone = StatusTone::Muted;
        return badge;
    }
    // Positive is the party's usual side: a customer owes, a vendor is owed.
    const bool owedToUs = (kind == PartyKind::Customer) == (balance > Money());
    // The two tests agree for a customer above zero and for a vendor below zero. A vendor at -500
    // gives false == false, so it reads "To Receive" with the amount 500; the sign survives only
    // in the label and tone.
    if (owedToUs) {
        badge.label = QStringLiteral("To Receive");
        badge.tone = StatusTone::Success;
    } else {
        badge.label = QStringLiteral("To Pay");
        badge.tone = kind == PartyKind::Customer ? StatusTone::Danger : StatusTone::Warning;
    }
    return badge;
}

QString customerListText(const QString& languageCode, const QString& english) {
    struct Row {
        const char16_t* en;
        const char16_t* hi;
        const char16_t* mr;
    };
    static constexpr std::array<Row, 6> kTable{{
        {u"Customers", u"ग्राहक", u"ग्राहक"},
        {u"Search customers...", u"ग्राहक खोजें...", u"ग्राहक शोधा..."},
        {u"Add Customer", u"ग्राहक जोड़ें", u"ग्राहक जोडा"},
        {u"To Receive", u"प्राप्य", u"मिळायचे"},
        {u"Settled", u"निपटाया", u"निकाले"},
        {u"To Pay", u"देय", u"द्यायचे"},
    }};
    const bool hindi = languageCode == QLatin1String("hi");
    if (!hindi && languageCode != QLatin1String("mr"))
        return english;
    // Matches the whole English text, case included, so a changed caption needs the same change in
    // the table or it stays English.
    for (const Row& row : kTable) {
        if (english == QStringView(row.en))
            return QString::fromUtf16(hindi ? row.hi : row.mr);
    }
    return english;
}

QString partyInitial(const QString& name, QChar fallback) {
    if (name.isEmpty())
        return QString(fallback);
    // A character outside the basic plane is two code units: keep both.
    const qsizetype length = name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1;
    return name.left(length).toUpper();
}

QString partySubtitle(const Party& party) {
    return party.phone.isEmpty() ? party.email : party.phone;
}

// The id goes in as an int, one of the types party_ledger::partyIdOf accepts.
QVariantMap partyRouteArgument(PartyKind kind, const Party& party) {
    return {{QStringLiteral("party_id"), party.id},
            {QStringLiteral("party_name"), party.name},
            {QStringLiteral("type"), partyTypeText(kind)}};
}
