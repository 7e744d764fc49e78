/*
 * Converts between dates and text, with a regular expression judging the shape of incoming text
 * and QDate or QDateTime judging whether the day exists. The two formatters that take text hand
 * back what they cannot read, so their result may not be a date at all. parseTypedDate returns
 * nullopt instead, so its caller can tell a bad entry from a good one.
 */
#include "core/utils/date_utils.h"

#include <QRegularExpression>

QString isoDate(const QDate& date) {
    return date.toString(Qt::ISODate);
}

QString isoDate(const QDateTime& dateTime) {
    return isoDate(dateTime.date());
}

QString showDate(const QDate& date) {
    return date.toString(QStringLiteral("dd-MM-yyyy"));
}

// The back-reference \2 makes both separators alike: 2024-03-05 and 20240305 match, 2024-0305 does
// not.
QString showDate(const QString& text) {
    // Extended (2024-03-05) or basic (20240305) calendar date, optionally
    // followed by a time after "T" or a space, optionally with fractions of a
    // second and a zone (Z or an offset).
    static const QRegularExpression iso(
        QStringLiteral(R"(^([0-9]{4})(-?)([0-9]{2})\2([0-9]{2}))"
                       R"((?:[T ]([0-9]{2})(?::?([0-9]{2})(?::?([0-9]{2})(?:[.,][0-9]+)?)?)?)"
                       R"((?:Z|z|[+-]([0-9]{2})(?::?([0-9]{2}))?)?)?$)"));
    const QRegularExpressionMatch m = iso.match(text);
    if (!m.hasMatch()) {
        return text;
    }
    const QDate date(m.capturedView(1).toInt(), m.capturedView(3).toInt(),
                     m.capturedView(4).toInt());
    if (!date.isValid()) {
        return text;
    }
    // Capture groups that did not take part read as 0, which is in range.
    const auto within = [&m](int group, int max) {
        return m.capturedView(group).toInt() <= max;
    };
    // The pattern checks only digit counts, so the ranges are tested here: 2024-03-05T24:00 comes
    // back unchanged.
    if (!within(5, 23) || !within(6, 59) || !within(7, 59) || !within(8, 23) || !within(9, 59)) {
        return text;
    }
    return QStringLiteral("%1-%2-%3")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(m.capturedView(1));
}

QString showLocalDateTime(const QString& text) {
    // Anchored at the start only; the seconds, fraction and zone are left for QDateTime to judge.
    static const QRegularExpression moment(
        QStringLiteral(R"(^[0-9]{4}-[0-9]{2}-[0-9]{2}[T ][0-9]{2}:[0-9]{2})"));
    if (!moment.match(text).hasMatch())
        return text;
    QString iso = text;
    // The match guarantees that index 10 exists and holds the separator, right after the ten
    // characters of yyyy-MM-dd.
    iso[10] = QLatin1Char('T');
    const QDateTime at = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!at.isValid())
        return text;
    return at.toLocalTime().toString(QStringLiteral("dd-MM-yyyy HH:mm"));
}

// 31-03-2026 gives 2025 and 01-04-2026 gives 2026.
int fyStartYear(const QDate& today) {
    return today.month() < 4 ? today.year() - 1 : today.year();
}

std::optional<QDate> parseTypedDate(const QString& text) {
    static const QRegularExpression typed(
        QStringLiteral(R"(^\s*([0-9]{1,2})([/.-])([0-9]{1,2})\2([0-9]{2}|[0-9]{4})\s*$)"));
    const QRegularExpressionMatch m = typed.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    int year = m.captured(4).toInt();
    // The test is on the digits typed, not the value: 26 becomes 2026, while 0026 stays year 26.
    if (m.captured(4).size() == 2)
        year += 2000;
    const QDate day(year, m.captured(3).toInt(), m.captured(1).toInt());
    if (!day.isValid())
        return std::nullopt;
    return day;
}
