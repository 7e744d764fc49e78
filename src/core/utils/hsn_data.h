#pragma once

#include <QList>
#include <QString>

struct HsnEntry {
    QString code;  // four digits
    QString description;
    double gstRate = 0;  // per cent
};

// A built-in list of common HSN codes of goods and SAC codes of services with
// their usual GST rate, for the product form's look-up.
class HsnData {
public:
    static const QList<HsnEntry>& entries();

    // Rows whose code starts with the query or whose description contains it,
    // ignoring case, in list order; an empty query gives every row.
    static QList<HsnEntry> search(const QString& query);
};
