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

}  // namespace srv::gst_books
