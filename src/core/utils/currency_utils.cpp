#include "core/utils/currency_utils.h"

#include "core/models/json_fields.h"
#include "core/utils/money.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace {

// Everything a money text needs from the locale, worked out once per configure.
struct MoneyPattern {
    QString symbol;
    QString localeName;
    QString prefix;  // text before the number, symbol included
    QString suffix;  // text after it
    QString groupSeparator;
    QString decimalPoint;
    char32_t zeroDigit = U'0';
    int firstGroup = 0;  // digits in the lowest group; 0 means no grouping
    int laterGroups = 0;
};

MoneyPattern patternFor(const QString& localeName, const QString& symbol) {
    QLocale loc(localeName);
    if (loc.language() == QLocale::C) {
        // No number data for that name: use the Indian pattern rather than
        // bare digits.
        loc = QLocale(QStringLiteral("en_IN"));
    }
    MoneyPattern p;
    p.symbol = symbol;
    p.localeName = localeName;
    p.groupSeparator = loc.groupSeparator();
    p.decimalPoint = loc.decimalPoint();
    const QList<uint> zero = loc.zeroDigit().toUcs4();
    if (zero.size() == 1) {
        p.zeroDigit = zero.first();
    }

    // Group sizes as the locale writes a long number: 12,34,56,789 gives 3 then 2.
    const QStringList groups =
        loc.toString(qlonglong(1234567890123LL)).split(p.groupSeparator, Qt::KeepEmptyParts);
    if (!p.groupSeparator.isEmpty() && groups.size() > 1) {
        p.firstGroup = int(groups.last().toUcs4().size());
        p.laterGroups = int(groups.at(groups.size() - 2).toUcs4().size());
    }

    // The locale's currency pattern around the number "1", with a stand-in for
    // the symbol so that a symbol containing digits cannot be mistaken for it.
    const QString marker(QChar(0x0001));
    const QString one = loc.toString(1);
    const QString sample = loc.toCurrencyString(qlonglong(1), marker);
    const qsizetype at = sample.indexOf(one);
    if (at < 0) {
        p.prefix = symbol;
    } else {
        p.prefix = sample.left(at);
        p.suffix = sample.mid(at + one.size());
        p.prefix.replace(marker, symbol);
        p.suffix.replace(marker, symbol);
    }
    return p;
}

MoneyPattern& current() {
    static MoneyPattern pattern = patternFor(QStringLiteral("en_IN"), QStringLiteral("₹"));
    return pattern;
}

// The absolute amount rounded half away from zero to `decimals` places, as
// plain digits with "." before the decimals.
QString roundedDigits(double absAmount, int decimals) {
    if (const std::optional<Money> exact = Money::tryFromDouble(absAmount)) {
        return exact->round(decimals).toString(decimals);
    }
    // Beyond Money's range a double has no meaningful cents left to round.
    return QString::number(absAmount, 'f', decimals);
}

QString localDigits(QStringView digits, char32_t zero) {
    if (zero == U'0') {
        return digits.toString();
    }
    QString out;
    for (QChar c : digits) {
        const char32_t d = zero + char32_t(c.unicode() - u'0');
        out += QString::fromUcs4(&d, 1);
    }
    return out;
}

QString formatAmount(double amount, int decimals) {
    const MoneyPattern& p = current();
    const double absAmount = std::isfinite(amount) ? std::fabs(amount) : 0.0;
    const QString digits = roundedDigits(absAmount, decimals);
    // A zero is ₹0 whatever side of it the amount lay: an amount that rounds
    // to zero at the places shown (-0.40 in whole rupees, -0.001) has no sign.
    const bool negative =
        std::signbit(amount) && !std::isnan(amount) &&
        std::any_of(digits.cbegin(), digits.cend(), [](QChar c) { return c > u'0' && c <= u'9'; });

    const qsizetype point = digits.indexOf(u'.');
    const QStringView whole = QStringView(digits).left(point < 0 ? digits.size() : point);

    QString grouped;
    if (p.firstGroup <= 0 || whole.size() <= p.firstGroup) {
        grouped = localDigits(whole, p.zeroDigit);
    } else {
        qsizetype end = whole.size() - p.firstGroup;
        grouped = localDigits(whole.mid(end), p.zeroDigit);
        const qsizetype step = p.laterGroups > 0 ? p.laterGroups : p.firstGroup;
        while (end > 0) {
            const qsizetype start = std::max<qsizetype>(0, end - step);
            grouped = localDigits(whole.mid(start, end - start), p.zeroDigit) + p.groupSeparator +
                      grouped;
            end = start;
        }
    }
    if (point >= 0) {
        grouped += p.decimalPoint + localDigits(QStringView(digits).mid(point + 1), p.zeroDigit);
    }
    const QString text = p.prefix + grouped + p.suffix;
    return negative ? QStringLiteral("-") + text : text;
}

}  // namespace

void CurrencyUtils::configure(const QString& /*currencyCode*/, const QString& locale,
                              const QString& symbol) {
    const QString sym = symbol.trimmed().isEmpty() ? QStringLiteral("₹") : symbol.trimmed();
    const QString loc = locale.trimmed().isEmpty() ? QStringLiteral("en_IN") : locale.trimmed();
    current() = patternFor(loc, sym);
}

QString CurrencyUtils::symbol() {
    return current().symbol;
}

QString CurrencyUtils::locale() {
    return current().localeName;
}

QString CurrencyUtils::format(double amount) {
    return formatAmount(amount, 2);
}

QString CurrencyUtils::formatNoDecimal(double amount) {
    return formatAmount(amount, 0);
}

QString CurrencyUtils::formatCompact(double amount) {
    const QString full = formatAmount(amount, 2);
    // Its paise are the last two digits of the two-decimal text, in any locale.
    QString digits;
    for (const QChar c : full)
        if (c.isDigit())
            digits += c;
    return digits.endsWith(QStringLiteral("00")) ? formatAmount(amount, 0) : full;
}

double numOf(const QJsonValue& value) {
    return parseDouble(value);
}

double numOf(const QVariant& value) {
    return numOf(QJsonValue::fromVariant(value));
}

QString money(const QJsonValue& value) {
    return CurrencyUtils::format(numOf(value));
}

QString money(const QVariant& value) {
    return CurrencyUtils::format(numOf(value));
}
