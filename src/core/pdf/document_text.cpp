/*
 * Turns the loosely typed values and amounts of a document into printed text. toD(), flag() and
 * textOf() read variants; fixed() rounds on integers, and inr(), signedAmount() and quantity()
 * build on it, so their figures round alike. Amounts in words take another path: toWords() goes
 * through Money to whole paise and has numWords() spell the rupees and the paise.
 */
#include "core/pdf/document_text.h"

#include "core/utils/app_error.h"
#include "core/utils/money.h"

#include <QLocale>
#include <QMetaType>
#include <cmath>
#include <cstdio>

namespace {

// Indexed by the number itself; numWords() tests for zero first, so the blank entry is not
// printed.
const char* const kOnes[] = {"",        "One",     "Two",       "Three",    "Four",
                             "Five",    "Six",     "Seven",     "Eight",    "Nine",
                             "Ten",     "Eleven",  "Twelve",    "Thirteen", "Fourteen",
                             "Fifteen", "Sixteen", "Seventeen", "Eighteen", "Nineteen"};
// Indexed by the tens digit. The first two stay blank because numbers below twenty come from
// kOnes.
const char* const kTens[] = {"",      "",      "Twenty",  "Thirty", "Forty",
                             "Fifty", "Sixty", "Seventy", "Eighty", "Ninety"};

// |value| × 10^places rounded half away from zero, from the double's exact
// binary value: value = m × 2^e exactly, so the scaled value is
// m × 10^places / 2^-e, an integer division with an exact remainder.
// None when the result does not fit.
std::optional<unsigned __int128> scaledMagnitude(double value, int places) {
    if (!std::isfinite(value))
        return std::nullopt;
    int exp = 0;
    const double frac = std::frexp(std::fabs(value), &exp);  // |v| = frac × 2^exp
    if (frac == 0)
        return 0;
    // 53-bit integer mantissa m with |v| = m × 2^(exp - 53).
    const auto m = static_cast<unsigned __int128>(std::ldexp(frac, 53));
    const int e = exp - 53;
    unsigned __int128 pow10 = 1;
    for (int i = 0; i < places; ++i) pow10 *= 10;
    const unsigned __int128 scaled = m * pow10;  // < 2^53 × 10^6: fits
    if (e >= 0) {
        // With two places the shifted value stays below 2^120 at this limit; a larger shift could
        // run out of the 128 bits.
        if (e > 60)
            return std::nullopt;
        return scaled << e;
    }
    const int k = -e;
    // The scaled value is so far below 2^k here that it rounds to zero, and shifting by 128 or
    // more would be undefined.
    if (k >= 120)
        return 0;
    // 0.125 at two places: the quotient is 12 and the remainder exactly half, giving 13. 1.005
    // gives 100, because its double lies slightly below 1.005.
    const unsigned __int128 q = scaled >> k;
    const unsigned __int128 r = scaled - (q << k);
    const unsigned __int128 half = static_cast<unsigned __int128>(1) << (k - 1);
    return r >= half ? q + 1 : q;
}

QString digitsOf(unsigned __int128 v) {
    if (v == 0)
        return QStringLiteral("0");
    // A 128-bit value has at most 39 digits, filled in from the end of the buffer.
    char buf[48];
    int i = sizeof buf;
    buf[--i] = 0;
    while (v > 0) {
        buf[--i] = char('0' + int(v % 10));
        v /= 10;
    }
    return QString::fromLatin1(buf + i);
}

// Digits with Indian grouping: last three, then pairs from the right.
QString indianGrouping(const QString& digits) {
    if (digits.size() <= 3)
        return digits;
    const QString last3 = digits.right(3);
    const QString head = digits.left(digits.size() - 3);
    QString out;
    out.reserve(digits.size() + digits.size() / 2);
    // An odd head gives up its first digit so the rest splits into pairs: 123456 has head 123 and
    // becomes 1,23,456, while 1234567 becomes 12,34,567.
    const int lead = head.size() % 2;
    if (lead)
        out += head.left(1) + QLatin1Char(',');
    for (int i = lead; i < head.size(); i += 2) out += head.mid(i, 2) + QLatin1Char(',');
    return out + last3;
}

}  // namespace

// Numeric variants convert directly; anything else must parse as a finite number after trimming,
// or it counts as 0. Text with grouping commas such as "1,234" does not parse.
double DocumentText::toD(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return 0;
    switch (value.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            return value.toDouble();
        default:
            break;
    }
    bool ok = false;
    const double d = value.toString().trimmed().toDouble(&ok);
    return ok && std::isfinite(d) ? d : 0;
}

// Only the exact text "1" or an integer equal to 1 is true; variants of other types, bool
// included, give false.
bool DocumentText::flag(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::QString:
            return value.toString() == QLatin1String("1");
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            return value.toLongLong() == 1;
        default:
            return false;
    }
}

QString DocumentText::textOf(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return {};
    if (value.typeId() == QMetaType::Double) {
        // 12345.0 prints as 12345, 0.1 as 0.1: the shortest text.
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    }
    return value.toString();
}

QString DocumentText::fixed(double amount, int places) {
    const auto scaled = scaledMagnitude(amount, places);
    if (!scaled) {
        if (std::isnan(amount))
            return QStringLiteral("NaN");
        if (std::isinf(amount))
            return amount < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
        // A finite amount too large for the integer path, which at this size has no fraction left
        // to round.
        return QString::number(amount, 'f', places);
    }
    QString digits = digitsOf(*scaled);
    if (places > 0) {
        // Pads so that a digit stands before the point: 0.05 scales to 5, becomes 005 and then
        // 0.05.
        if (digits.size() <= places)
            digits = QString(places + 1 - digits.size(), QLatin1Char('0')) + digits;
        digits.insert(digits.size() - places, QLatin1Char('.'));
    }
    // Tested after rounding, so -0.001 prints as 0.00 without a minus.
    if (amount < 0 && *scaled != 0)
        digits.prepend(QLatin1Char('-'));
    return digits;
}

// Takes the sign off before grouping, so it is not counted as a digit, and puts it back after the
// symbol: -1234567.5 gives ₹-12,34,567.50.
QString DocumentText::inr(double amount) {
    QString text = fixed(amount, 2);
    const bool negative = text.startsWith(QLatin1Char('-'));
    if (negative)
        text.remove(0, 1);
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    if (dot < 0)  // not a number
        return QStringLiteral("₹") + (negative ? QStringLiteral("-") : QString()) + text;
    const QString whole = indianGrouping(text.left(dot));
    return QStringLiteral("₹") + (negative ? QStringLiteral("-") : QString()) + whole +
           text.mid(dot);
}

QString DocumentText::signedAmount(double amount) {
    const QChar sign = amount < 0 ? QLatin1Char('-') : QLatin1Char('+');
    return sign + QLatin1Char(' ') + fixed(std::isnan(amount) ? amount : std::fabs(amount), 2);
}

// Whole quantities print without decimals, others with two: 3 and 2.50.
QString DocumentText::quantity(double qty) {
    if (std::isfinite(qty) && qty == std::trunc(qty))
        return fixed(qty, 0);
    return fixed(qty, 2);
}

// A non-empty unit_used wins over unit. A unit that is present but empty still returns an empty
// text; only a missing or null one returns none.
std::optional<QString> DocumentText::unitOf(const QVariantMap& item) {
    const QString used = textOf(item.value(QStringLiteral("unit_used")));
    if (!used.isEmpty())
        return used;
    const auto unit = item.constFind(QStringLiteral("unit"));
    if (unit != item.constEnd() && !unit->isNull())
        return textOf(*unit);
    return std::nullopt;
}

QString DocumentText::numWords(qint64 n) {
    if (n <= 0)
        return QStringLiteral("Zero");
    if (n < 20)
        return QLatin1String(kOnes[n]);
    if (n < 100) {
        QString words = QLatin1String(kTens[n / 10]);
        if (n % 10)
            words += QLatin1Char(' ') + QLatin1String(kOnes[n % 10]);
        return words;
    }
    struct Scale {
        qint64 size;
        const char* word;
    };
    // Must run from largest to smallest, since the first scale that fits is taken. This also keeps
    // n / 100 between 1 and 9 for the kOnes lookup.
    static const Scale scales[] = {
        {10'000'000, " Crore"}, {100'000, " Lakh"}, {1'000, " Thousand"}, {100, " Hundred"}};
    for (const Scale& s : scales) {
        if (n >= s.size) {
            // The count is spelled recursively, so amounts past a hundred crore still work: 10^12
            // gives One Lakh Crore.
            QString words =
                (s.size == 100 ? QString(QLatin1String(kOnes[n / 100])) : numWords(n / s.size)) +
                QLatin1String(s.word);
            // Skipped for a zero remainder, which would otherwise add "Zero".
            if (n % s.size)
                words += QLatin1Char(' ') + numWords(n % s.size);
            return words;
        }
    }
    return {};
}

QString DocumentText::toWords(double amount) {
    const std::optional<Money> exact = Money::tryFromDouble(amount);
    if (!exact) {
        throw AppError(QStringLiteral("The amount %1 cannot be written in words.")
                           .arg(QString::number(amount)));
    }
    const Money paise = exact->abs().round(2);
    // Converts Money's units to paise: 1050.5 becomes 105050, then 1050 rupees and 50 paise, read
    // as One Thousand Fifty Rupees and Fifty Paise Only.
    const qint64 units = paise.units() / (Money::kScale / 100);  // in paise
    const qint64 rupees = units / 100;
    const qint64 rest = units % 100;
    QString words = numWords(rupees) + QStringLiteral(" Rupees");
    if (rest > 0)
        words += QStringLiteral(" and ") + numWords(rest) + QStringLiteral(" Paise");
    words += QStringLiteral(" Only");
    // An amount that rounds to zero paise gets no "Minus".
    if (exact->isNegative() && units != 0)
        words.prepend(QStringLiteral("Minus "));
    return words;
}
