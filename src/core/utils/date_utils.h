#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// yyyy-MM-dd of the day as held (a local date-time gives the local day).
QString isoDate(const QDate& date);
QString isoDate(const QDateTime& dateTime);

// An ISO-8601 date or date-time as dd-MM-yyyy, the day as written (a zone
// does not shift it). Text that is not such a date comes back unchanged.
QString showDate(const QString& text);

// The first calendar year of the Indian financial year (1 April to 31 March)
// that contains the given day.
int fyStartYear(const QDate& today = QDate::currentDate());
