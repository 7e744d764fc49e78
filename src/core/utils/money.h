#pragma once

#include "core/utils/app_error.h"

#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <compare>
#include <concepts>
#include <optional>
#include <string_view>

class QDebug;

// Raised when an amount leaves the range Money can hold, on division by zero,
// and by Money::fromString for text that is not a number. Its text is ready
// for the user.
class MoneyError : public AppError {
public:
    using AppError::AppError;
};

// An exact decimal number for amounts, rates, quantities and tax.
//
// Fixed point on a 64-bit integer with six decimal places (one unit is
// 0.000001), which is enough for a rate with four places times a quantity
// with three without losing a digit before the rounding the caller asks for.
// Products and quotients are formed in 128 bits and rounded half away from
// zero back to six places. The range is about ±9.2 trillion; leaving it
// raises MoneyError, never wraps.
//
// A double appears only at the edges: fromDouble reads a JSON number through
// its shortest decimal text (so 1.005 is exactly 1.005), toDouble hands a
// value to JSON or a screen.
class Money {
public:
    static constexpr int kPlaces = 6;
    static constexpr qint64 kScale = 1'000'000;

    constexpr Money() = default;

    // Whole numbers convert implicitly, so `amount * 2` and `total == 0` read
    // naturally. Doubles do not: go through fromDouble at the JSON edge.
    template <std::integral T>
    requires(!std::same_as<T, bool>) constexpr Money(T whole)
        : m_units(scaleWhole(static_cast<long long>(whole))) {
        if constexpr (std::is_unsigned_v<T>) {
            if (whole > static_cast<unsigned long long>(kMaxWhole))
                overflow();
        }
    }
    Money(double) = delete;
    Money(float) = delete;

    // The value `units` millionths.
    static constexpr Money fromUnits(qint64 units) {
        Money m;
        m.m_units = units;
        return m;
    }
    // Reads a decimal number: optional sign, digits with an optional decimal
    // point, optional exponent ("83.325", "-5", ".5", "1e3"); no white space.
    // Digits beyond six places are rounded half away from zero. None for text
    // that does not read or a value out of range.
    static std::optional<Money> parse(QStringView text);
    static std::optional<Money> parse(std::string_view text);
    static std::optional<Money> parse(QLatin1String text) {
        return parse(std::string_view(text.data(), size_t(text.size())));
    }
    // As parse, but raises MoneyError for text that does not read.
    static Money fromString(QStringView text);
    static Money fromString(std::string_view text);
    static Money fromString(QLatin1String text) {
        return fromString(std::string_view(text.data(), size_t(text.size())));
    }
    // The double's shortest decimal text, read exactly. Raises MoneyError for
    // NaN, infinities and values out of range.
    static Money fromDouble(double value);
    // As fromDouble, but none instead of raising.
    static std::optional<Money> tryFromDouble(double value);

    constexpr qint64 units() const { return m_units; }
    constexpr bool isZero() const { return m_units == 0; }
    constexpr bool isNegative() const { return m_units < 0; }
    constexpr bool isPositive() const { return m_units > 0; }

    // Rounded to `places` decimal places (0 to 6), half away from zero:
    // 1.005 → 1.01, -1.005 → -1.01, 2.675 → 2.68.
    Money round(int places = 2) const;
    // Cut to `places` decimal places toward zero.
    Money truncate(int places) const;
    Money abs() const;

    // Rounded to `places` (0 to 6) and written with exactly that many
    // decimals, "-" for negatives, no grouping: "83.33", "-1.01", "5".
    QString toString(int places) const;
    // Every significant decimal and no more: "83.325", "1180", "-0.5".
    QString toString() const;
    // The nearest double; for JSON and screens only.
    double toDouble() const;

    friend constexpr bool operator==(Money, Money) = default;
    friend constexpr std::strong_ordering operator<=>(Money, Money) = default;

    Money operator-() const;
    friend Money operator+(Money a, Money b);
    friend Money operator-(Money a, Money b);
    friend Money operator*(Money a, Money b);
    // Rounded half away from zero at six places; raises MoneyError when b is 0.
    friend Money operator/(Money a, Money b);
    Money& operator+=(Money b) { return *this = *this + b; }
    Money& operator-=(Money b) { return *this = *this - b; }
    Money& operator*=(Money b) { return *this = *this * b; }
    Money& operator/=(Money b) { return *this = *this / b; }

private:
    static constexpr long long kMaxWhole = 9'223'372'036'854LL;  // INT64_MAX / kScale
    [[noreturn]] static void overflow();
    static constexpr qint64 scaleWhole(long long whole) {
        if (whole > kMaxWhole || whole < -kMaxWhole)
            overflow();
        return whole * kScale;
    }

    qint64 m_units = 0;
};

QDebug operator<<(QDebug dbg, const Money& m);
