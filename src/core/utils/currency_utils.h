#pragma once

#include <QJsonValue>
#include <QString>
#include <QVariant>

// Money text in the business's currency symbol and number locale, e.g.
// "₹1,23,456.78" for "en_IN". Amounts are rounded half away from zero on their
// shortest decimal form, so 1.005 shows as 1.01. A zero is ₹0: an amount that
// rounds to it at the places shown has no minus sign (-0.40 in whole rupees).
class CurrencyUtils {
public:
    // The symbol falls back to "₹" and the locale to "en_IN" when blank; the
    // currency code takes no part in money text.
    static void configure(const QString& currencyCode, const QString& locale,
                          const QString& symbol);
    static QString symbol();
    static QString locale();

    static QString format(double amount);           // two decimals
    static QString formatNoDecimal(double amount);  // whole units, no decimal point
    // Whole units when the amount is whole to the paisa, else two decimals:
    // a compact figure that never rounds paise away (₹2, ₹1.80).
    static QString formatCompact(double amount);
};

// A value from a server row (number, numeric text, or missing) as a number;
// 0 when it does not read.
double numOf(const QJsonValue& value);
double numOf(const QVariant& value);

// The same value as money text with two decimals.
QString money(const QJsonValue& value);
QString money(const QVariant& value);
