#pragma once

#include "core/utils/money.h"

#include <QList>
#include <QString>

// A section of the income-tax act under which tax is deducted at source,
// with the rate usually applied. The empty code stands for no TDS.
struct TdsSection {
    QString code;
    QString label;
    Money defaultRate;  // percent
};

// Every section offered, "No TDS" first, in a fixed order.
const QList<TdsSection>& tdsSections();
// The section of that code; none for a code not in the table.
const TdsSection* tdsSection(const QString& code);
