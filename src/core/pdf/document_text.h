#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>

// The texts every printed document writes for money, signed adjustments,
// quantities, units and the grand total in words. Screens that show the same
// figures call these too, so a figure reads the same on screen and on paper.
class DocumentText {
public:
    // A map value as a number: absent, null or unreadable text give 0; any
    // other value is read from its text with blanks around it ignored, so
    // "1,234.50" (digit-group comma) gives 0. Never fails.
    static double toD(const QVariant& value);
    // A flag key: on only for the text "1" or an integer 1 (true, "true" and
    // 1.0 are off; absent is off).
    static bool flag(const QVariant& value);
    // The text form of an "any" key: absent or null give "".
    static QString textOf(const QVariant& value);

    // `amount` with `places` decimals, rounded from its exact binary value
    // with an exact half going away from zero (1.005 → "1.00", 0.125 →
    // "0.13"). A value that rounds to zero is written without a minus sign.
    static QString fixed(double amount, int places);

    // "₹1,23,456.79": rupee sign, Indian grouping (last three digits, then
    // pairs), two decimals; the minus sign follows the rupee sign.
    static QString inr(double amount);
    // "+ 0.40" / "- 0.40": sign, blank, two decimals, no grouping.
    static QString signedAmount(double amount);
    // A whole quantity without decimals ("2", "-3"), any other with two
    // ("2.50").
    static QString quantity(double qty);
    // The unit to print for a line: `unit_used` when not empty, else `unit`
    // when present, else none.
    static std::optional<QString> unitOf(const QVariantMap& item);

    // Indian-system words for n ≥ 0: "Twelve Lakh Thirty Four Thousand ...".
    static QString numWords(qint64 n);
    // "... Rupees and ... Paise Only", from the amount's exact decimal value
    // (its shortest decimal text: 1.005 is one rupee and one paisa) rounded
    // to paise, half away from zero. A negative amount reads "Minus ...".
    // Raises AppError for a value that is not a finite amount in range.
    static QString toWords(double amount);
};
