#pragma once

#include "core/models/customer.h"
#include "core/models/party_display.h"
#include "core/models/vendor.h"
#include "core/utils/money.h"

#include <QJsonObject>
#include <QString>
#include <optional>

// The rules of the customer and vendor entry forms, kept apart from the
// widgets: field checks, the state a GSTIN names, how an edited record fills
// the form and the request body a save sends.
namespace party_form {

// "Required" for a name that is blank after trimming.
std::optional<QString> nameError(const QString& name);
// Optional; counts digits only (spaces, "+" and "-" are ignored): 10 to 12.
std::optional<QString> phoneError(const QString& phone);
// Optional; the customer form asks for an at sign, the vendor form for nothing.
std::optional<QString> emailError(PartyKind kind, const QString& email);
// Optional; the GST helper's sentence for a GSTIN that is not blank.
std::optional<QString> gstinError(const QString& gstin);

// The state a complete, valid GSTIN names by its first two digits; none for
// anything else, or for a valid code with no row in the state table.
std::optional<QString> stateFromGstin(const QString& gstin);
// The green line under the GSTIN field once it named a state.
QString gstinStateHint(const QString& stateName);

// Editing: the balance's magnitude with at least one decimal (1500 → "1500.0")
// and the side it is on ("to_receive" / "to_pay" by the party's sign rule).
QString openingAmountText(Money balance);
QString balanceTypeFor(PartyKind kind, Money balance);
// The side a new form starts on: what the party usually is.
QString defaultBalanceType(PartyKind kind);
// The credit limit field of an edited customer: whole units when above 0,
// else empty (no limit).
QString creditLimitText(Money limit);
// The typed credit limit; 0 when blank or not a number.
Money creditLimitValue(const QString& text);

// What the form holds, as typed.
struct Values {
    QString name, phone, email, gstin, address, city;
    std::optional<QString> state;
    QString pincode;
    QString openingAmount = QStringLiteral("0");
    QString balanceType;
    QString creditLimit;                            // customer only
    QString priceLevel = QStringLiteral("RETAIL");  // customer only

    friend bool operator==(const Values&, const Values&) = default;
};

// The form filled from the record being edited.
Values fromCustomer(const Customer& customer);
Values fromVendor(const Vendor& vendor);

// The request body of an add or update (without type and id): the form's
// texts trimmed, the GSTIN in capitals, the side the party usually is when
// none is chosen; a customer's also with its credit limit and price level.
PartyBody requestBody(PartyKind kind, const Values& values);

}  // namespace party_form
