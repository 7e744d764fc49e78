#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

// yyyy-MM-dd of the day as held (a local date-time gives the local day).
QString isoDate(const QDate& date);
QString isoDate(const QDateTime& dateTime);

// An ISO-8601 date or date-time as dd-MM-yyyy, the day as written (a zone
// does not shift it). Text that is not such a date comes back unchanged.
QString showDate(const QString& text);
// A day as the application shows dates: dd-MM-yyyy (05-03-2026).
QString showDate(const QDate& date);

// An ISO-8601 moment sent with its zone (Z or an offset) as this computer's
// local dd-MM-yyyy HH:mm; one without a zone is already local. Text that is
// not a date-time with hours and minutes comes back unchanged.
QString showLocalDateTime(const QString& text);

// The first calendar year of the Indian financial year (1 April to 31 March)
// that contains the given day.
int fyStartYear(const QDate& today = QDate::currentDate());

// A day as a person types it: day, month and year in that order, split by
// "/", "-" or "." (31/03/2026, 31-03-26, 1/4/26); a two-digit year is of
// this century. None for text that is no day of the calendar (31/02/2026).
std::optional<QDate> parseTypedDate(const QString& text);
