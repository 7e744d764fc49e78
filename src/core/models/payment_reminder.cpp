/*
 * Works out what a reminder for an overdue invoice says and where it goes. Both wordings take
 * their values from one helper, and the link joins the cleaned phone with the longer wording.
 */
#include "core/models/payment_reminder.h"

#include "core/utils/currency_utils.h"

namespace {

struct Values {
    QString name, invoice, amount, days;
};

// The four fields are filled by position and are all QString, so a swapped order would compile and
// put values in the wrong sentence.
Values valuesOf(const OverdueInvoice& row) {
    return {row.partyName.isEmpty() ? QStringLiteral("Sir/Madam") : row.partyName,
            row.invoiceNumber, CurrencyUtils::format(row.dueAmount.toDouble()),
            QString::number(row.daysOverdue)};
}

}  // namespace

namespace PaymentReminder {

QString phone(const QString& typed) {
    QString digits;
    for (const QChar c : typed)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    // A trunk 0 before ten digits is no part of the number abroad.
    if (digits.size() == 11 && digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    const QString india = QStringLiteral("91");
    return digits.startsWith(india) ? digits : india + digits;
}

StatusTone badgeTone(int daysOverdue) {
    // Tested from the highest threshold down: 45 also passes the 7-day test and must stop here
    // first.
    if (daysOverdue >= 30)
        return StatusTone::Danger;
    if (daysOverdue >= 7)
        return StatusTone::Warning;
    return StatusTone::Brand;
}

QString message(const OverdueInvoice& row) {
    const Values v = valuesOf(row);
    return QStringLiteral("Dear ") + v.name +
           QStringLiteral(",\n\nThis is a gentle reminder that Invoice ") + v.invoice +
           QStringLiteral(" of ") + v.amount + QStringLiteral(" is overdue by ") + v.days +
           QStringLiteral(
               " day(s).\n\nRequest you to kindly clear the dues at your earliest "
               "convenience.\n\nThank you.");
}

QString shortMessage(const OverdueInvoice& row) {
    const Values v = valuesOf(row);
    return QStringLiteral("Dear ") + v.name + QStringLiteral(",\n\nInvoice ") + v.invoice +
           QStringLiteral(" of ") + v.amount + QStringLiteral(" is overdue by ") + v.days +
           QStringLiteral(
               " day(s). Please clear the dues at your earliest convenience.\n\n"
               "Thank you.");
}

QUrl whatsappLink(const OverdueInvoice& row) {
    // Encoding keeps an "&" or a line break in the text from ending or breaking the query; the
    // result is plain ASCII, so Latin-1 loses nothing.
    const QString text = QString::fromLatin1(QUrl::toPercentEncoding(message(row)));
    return QUrl(QStringLiteral("whatsapp://send?phone=") + phone(row.partyPhone) +
                    QStringLiteral("&text=") + text,
                QUrl::StrictMode);
}

}  // namespace PaymentReminder
