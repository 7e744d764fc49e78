#pragma once

// GST figures of the books that the monthly returns (accounting_gst.cpp) and
// the annual return (gst_tools.cpp) both show, so the year adds up to its
// months.

#include "store/figures.h"

#include <QString>

class SqliteDb;

namespace srv::gst_books {

// The unit quantity code of the returns for a unit; "OTH" when unknown.
QString uqcOf(const QString& unit);

// A rate or percentage kept in millionths as the JSON number of the returns
// (18, 0.25).
double rateNumber(qint64 micro);

// A stored ISO date as the GST portal writes dates (dd-MM-yyyy); a text
// that is no date is given back as it is.
QString portalDate(const QString& iso);

}  // namespace srv::gst_books
