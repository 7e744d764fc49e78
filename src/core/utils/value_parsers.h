#pragma once

#include "core/utils/money.h"

#include <QJsonValue>
#include <QString>
#include <optional>

// Lenient readers of numbers from server JSON, where a number may arrive as
// a JSON number, as text or not at all. None of them fails.

// A JSON number as it stands; text trimmed and read as a decimal number
// (optional sign, digits with an optional point, optional exponent);
// anything else (missing, null, a boolean, a list, an object, text that does
// not read or reads beyond the range of a double) gives the fallback.
double parseDouble(const QJsonValue& value, double fallback = 0.0);

// A whole JSON number as it stands, any other number cut toward zero; text
// trimmed and read as a whole decimal number with an optional sign ("12.5"
// does not read); anything else 0. A value outside the range of int does not
// read either (0).
int parseInt(const QJsonValue& value);

// The exact counterpart of parseDouble for amounts, rates and quantities:
// the same texts read, a JSON number is taken by its shortest decimal text,
// and a value that does not read or is out of Money's range gives the
// fallback.
Money parseMoney(const QJsonValue& value, Money fallback = Money());

// As parseMoney, but none where parseMoney would give its fallback.
std::optional<Money> tryParseMoney(const QJsonValue& value);

// Whole decimal text with an optional sign, trimmed; none when it does not
// read or is outside the range of int.
std::optional<int> readWholeNumber(QStringView text);

// The text form of a JSON value: text as it is, a whole number in digits
// (12), any other number in its shortest decimal form (12.5), a boolean as
// "true" or "false", a list or object as compact JSON, missing or null as
// the empty text.
QString jsonTextForm(const QJsonValue& value);
