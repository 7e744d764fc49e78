#pragma once

#include "core/utils/money.h"

#include <QString>
#include <optional>

// The decimal texts entry forms write into their fields and request bodies.

// The shortest text that reads back as the same number, with at least one
// digit after the point: 2 → "2.0", 24 → "24.0", 0.5 → "0.5", -1.25 → "-1.25".
QString decimalText(Money value);

// A number typed into an entry field: blanks around it ignored, an optional
// sign, a decimal point and an exponent, no digit grouping. None when the
// text does not read ("", "abc", "1,000").
std::optional<Money> readTypedNumber(const QString& text);

// A typed number, or `fallback` when the text does not read.
Money typedNumberOr(const QString& text, Money fallback);
