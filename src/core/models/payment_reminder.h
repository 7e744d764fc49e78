#pragma once

#include "core/models/overdue_invoice.h"
#include "core/models/status_tone.h"

#include <QString>
#include <QUrl>

// The rules of a payment reminder for one overdue invoice: the phone it goes
// to, the badge of its days overdue, the WhatsApp text and link, and the
// shorter text shown when no application opens the link.
namespace PaymentReminder {

// The phone as WhatsApp wants it: digits only, with the country code 91 in
// front unless they already begin with it (a ten-digit number that begins
// with 91 is sent as it is); eleven digits with a leading 0 lose the 0. No
// digit at all gives "91".
QString phone(const QString& typed);

// Under 7 days (also 0): brand blue; 7 to 29: warning amber; 30 and more: danger red.
StatusTone badgeTone(int daysOverdue);

// "Dear <name>,\n\nThis is a gentle reminder …"
QString message(const OverdueInvoice& row);
// The shorter wording of the "Reminder Message" dialog.
QString shortMessage(const OverdueInvoice& row);
// whatsapp://send?phone=<phone>&text=<message, encoded>
QUrl whatsappLink(const OverdueInvoice& row);

}  // namespace PaymentReminder
