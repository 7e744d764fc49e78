/*
 * Money does the printing and parsing; decimalText only completes whole values with .0, and a
 * failed read becomes nullopt or the fallback.
 */
#include "core/utils/decimal_text.h"

QString decimalText(Money value) {
    QString text = value.toString();
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

std::optional<Money> readTypedNumber(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return Money::parse(QStringView(trimmed));
}

Money typedNumberOr(const QString& text, Money fallback) {
    return readTypedNumber(text).value_or(fallback);
}
