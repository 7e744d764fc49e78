#pragma once

#include "core/utils/money.h"

#include <QJsonObject>
#include <QString>

// A salesman of the business, credited with the invoices that name them.
struct Salesman {
    int id = 0;
    QString name;
    QString phone;
    Money commissionPct;

    // Never fails: every field has a lenient reading.
    static Salesman fromJson(const QJsonObject& o);

    friend bool operator==(const Salesman&, const Salesman&) = default;
};
