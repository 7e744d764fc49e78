#pragma once

// The moments the GST portals write (an e-invoice's acknowledgement, an
// e-way bill's validity) in the forms the e-invoice screen takes them, so
// the save and a restore take the same.

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

namespace srv::portal_moments {

// The IRP's acknowledgement date: 2026-03-07 10:15:00.
const QStringList& ackDate();
// Valid up to: the day typed from the printed bill, or the portal's date and time.
const QStringList& validUpto();

// The day of `text` when it is a moment in one of `forms` (QDateTime
// formats) in the years 2000 to 2999; none otherwise.
std::optional<QDate> dayOf(const QString& text, const QStringList& forms);

}  // namespace srv::portal_moments
