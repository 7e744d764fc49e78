/*
 * Supplies the date forms taken for two portal fields and reads a text against such a list,
 * keeping only the day.
 */
#include "base/portal_moments.h"

#include <QDateTime>

namespace srv::portal_moments {

const QStringList& ackDate() {
    static const QStringList forms{QStringLiteral("yyyy-MM-dd HH:mm:ss")};
    return forms;
}

const QStringList& validUpto() {
    static const QStringList forms{
        QStringLiteral("dd/MM/yyyy"), QStringLiteral("dd/MM/yyyy hh:mm:ss AP"),
        QStringLiteral("dd/MM/yyyy HH:mm:ss"), QStringLiteral("yyyy-MM-dd HH:mm:ss")};
    return forms;
}

std::optional<QDate> dayOf(const QString& text, const QStringList& forms) {
    // A form must match the whole text: 07/03/2026 10:15:00 fails the first two validUpto forms
    // and is read by the third.
    for (const QString& form : forms) {
        const QDateTime when = QDateTime::fromString(text, form);
        if (when.isValid() && when.date().year() >= 2000 && when.date().year() <= 2999)
            return when.date();
    }
    return std::nullopt;
}

}  // namespace srv::portal_moments
