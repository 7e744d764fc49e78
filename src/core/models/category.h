#pragma once

#include <QJsonObject>
#include <QString>

// A product category with the number of its products as the server counts them.
struct Category {
    int id = 0;
    QString name;
    int itemCount = 0;

    // Never fails: every field has a lenient reading.
    static Category fromJson(const QJsonObject& o);
    QJsonObject toJson() const;

    friend bool operator==(const Category&, const Category&) = default;
};
