#pragma once

#include "core/utils/money.h"

#include <QJsonObject>
#include <QString>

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
