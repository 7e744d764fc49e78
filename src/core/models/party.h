#pragma once

#include "core/utils/money.h"

#include <QJsonObject>
#include <QString>
#include <optional>

// What customers and vendors have in common: who they are, where they are and
// their running balance, read and written under the same keys for both.
struct Party {
    int id = 0;
    QString name;
    QString email;
    QString phone;
    QString gstin;
    QString address;
    QString city;
    QString state;
    QString pincode;
    Money balance;

    // Never fails: every field has a lenient reading.
    static Party fromJson(const QJsonObject& o);
    QJsonObject toJson() const;

    friend bool operator==(const Party&, const Party&) = default;
};

// The fields an add or an update of a customer or vendor sends, as the entry
// form gives them (the repository puts `type`, and `id` for an update, in
// front). Every value goes as text, except the credit limit, a number; the
// credit limit and price level are a customer's alone, and a body without
// them sends neither key.
struct PartyBody {
    QString name;
    QString phone;
    QString email;
    QString gstin;
    QString address;
    QString city;
    QString state;
    QString pincode;
    QString openingBalance = QStringLiteral("0");  // as typed
    QString balanceType;                           // "to_receive" or "to_pay"
    std::optional<Money> creditLimit;
    std::optional<QString> priceLevel;

    QJsonObject toJson() const;

    friend bool operator==(const PartyBody&, const PartyBody&) = default;
};
