/*
 * Holds the logic of the customer and vendor forms as plain functions. A record being edited
 * becomes Values through fromCustomer or fromVendor, the error functions check single fields and
 * return nullopt when there is nothing to report, and requestBody turns Values into the body to
 * send. A balance is split on the way in, its size going to the amount text and its sign to the
 * balance type.
 */
#include "core/models/party_form.h"

#include "core/models/json_fields.h"
#include "core/utils/decimal_text.h"
#include "core/utils/gst_utils.h"
#include "core/utils/place_of_supply.h"

namespace party_form {

std::optional<QString> nameError(const QString& name) {
    if (name.trimmed().isEmpty())
        return QStringLiteral("Required");
    return std::nullopt;
}

std::optional<QString> phoneError(const QString& phone) {
    if (phone.trimmed().isEmpty())
        return std::nullopt;
    int digits = 0;
    // Only ASCII digits count: "+91 98765 43210" has 12 and passes, while a text of letters alone
    // counts 0 and fails the minimum.
    for (const QChar c : phone) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            ++digits;
    }
    if (digits < 10)
        return QStringLiteral("Enter a valid phone number (min 10 digits)");
    if (digits > 12)
        return QStringLiteral("Phone number too long (max 12 digits)");
    return std::nullopt;
}

std::optional<QString> emailError(PartyKind kind, const QString& email) {
    if (kind == PartyKind::Customer && !email.trimmed().isEmpty() &&
        !email.contains(QLatin1Char('@')))
        return QStringLiteral("Invalid email");
    return std::nullopt;
}

std::optional<QString> gstinError(const QString& gstin) {
    if (gstin.trimmed().isEmpty())
        return std::nullopt;
    return GstUtils::gstinError(GstUtils::normalizeGstin(gstin));
}

std::optional<QString> stateFromGstin(const QString& gstin) {
    const QString text = gstin.trimmed().toUpper();
    // A set optional from gstinError means a fault, so the state is looked up only for 15
    // characters without one.
    if (text.size() != 15 || GstUtils::gstinError(text))
        return std::nullopt;
    return PlaceOfSupply::stateName(text.left(2));
}

QString gstinStateHint(const QString& stateName) {
    return QStringLiteral("State: ") + stateName + QStringLiteral(" (from GSTIN)");
}

QString openingAmountText(Money balance) {
    return decimalText(balance.abs());
}

// Carries the sign that openingAmountText drops, so the two must be used together: a vendor at
// -200 gives "200.0" and "to_receive". Zero counts as the party's usual side.
QString balanceTypeFor(PartyKind kind, Money balance) {
    if (balance >= Money())
        return defaultBalanceType(kind);
    return kind == PartyKind::Customer ? QStringLiteral("to_pay") : QStringLiteral("to_receive");
}

QString defaultBalanceType(PartyKind kind) {
    return kind == PartyKind::Customer ? QStringLiteral("to_receive") : QStringLiteral("to_pay");
}

// Zero and below give an empty field, which creditLimitValue reads back as 0.
QString creditLimitText(Money limit) {
    return limit > Money() ? limit.toString(0) : QString();
}

Money creditLimitValue(const QString& text) {
    return typedNumberOr(text.trimmed(), Money());
}

namespace {

Values fromParty(PartyKind kind, const Party& p) {
    Values v;
    v.name = p.name;
    v.phone = p.phone;
    v.email = p.email;
    v.gstin = p.gstin;
    v.address = p.address;
    v.city = p.city;
    // An empty state leaves the optional unset, meaning none chosen; requestBody turns that back
    // into an empty text.
    if (!p.state.isEmpty())
        v.state = p.state;
    v.pincode = p.pincode;
    v.openingAmount = openingAmountText(p.balance);
    v.balanceType = balanceTypeFor(kind, p.balance);
    return v;
}

}  // namespace

Values fromCustomer(const Customer& customer) {
    Values v = fromParty(PartyKind::Customer, customer);
    v.creditLimit = creditLimitText(customer.creditLimit);
    // Any level but the exact text "WHOLESALE" fills the form as "RETAIL".
    v.priceLevel = customer.priceLevel == QLatin1String("WHOLESALE") ? QStringLiteral("WHOLESALE")
                                                                     : QStringLiteral("RETAIL");
    return v;
}

Values fromVendor(const Vendor& vendor) {
    return fromParty(PartyKind::Vendor, vendor);
}

// Runs none of the field checks itself; they are separate calls.
PartyBody requestBody(PartyKind kind, const Values& v) {
    PartyBody body;
    body.name = v.name.trimmed();
    body.phone = v.phone.trimmed();
    body.email = v.email.trimmed();
    body.gstin = v.gstin.trimmed().toUpper();
    body.address = v.address.trimmed();
    body.city = v.city.trimmed();
    body.state = v.state.value_or(QString());
    body.pincode = v.pincode.trimmed();
    body.openingBalance = v.openingAmount.trimmed();
    body.balanceType = v.balanceType.isEmpty() ? defaultBalanceType(kind) : v.balanceType;
    // Only a customer gets these two values, which keeps their keys out of a vendor's JSON. A
    // blank limit is set to 0 here, so a customer's body carries the key either way.
    if (kind == PartyKind::Customer) {
        body.creditLimit = creditLimitValue(v.creditLimit);
        body.priceLevel = v.priceLevel.isEmpty() ? QStringLiteral("RETAIL") : v.priceLevel;
    }
    return body;
}

}  // namespace party_form
