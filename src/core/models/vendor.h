#pragma once

#include "core/utils/money.h"

#include <QJsonObject>
#include <QString>

// A vendor (supplier). The defaults are those of a vendor made in code.
struct Vendor {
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
    static Vendor fromJson(const QJsonObject& o);
    QJsonObject toJson() const;

    friend bool operator==(const Vendor&, const Vendor&) = default;
};
