#pragma once

#include "core/models/party.h"
#include "core/utils/money.h"

#include <QJsonObject>
#include <QString>

// A customer. The defaults are those of a customer made in code.
struct Customer : Party {
    Money creditLimit;
    QString priceLevel = QStringLiteral("RETAIL");  // "WHOLESALE" or "RETAIL"

    // Never fails: every field has a lenient reading.
    static Customer fromJson(const QJsonObject& o);
    QJsonObject toJson() const;

    friend bool operator==(const Customer&, const Customer&) = default;
};

// A customer entered with its name and phone alone (the first-run wizard),
// for the business `companyId`.
struct NewCustomer {
    QString name;
    QString phone;
    QString companyId;

    QJsonObject toJson() const;
};
