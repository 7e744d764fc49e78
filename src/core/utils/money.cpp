#include "core/utils/money.h"

#include <QDebug>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

using i128 = __int128;

constexpr qint64 kMaxUnits = std::numeric_limits<qint64>::max();
// The smallest qint64 is left out so that negation never overflows.
constexpr qint64 kMinUnits = -kMaxUnits;

constexpr qint64 kPow10[] = {1,       10,        100,        1'000,       10'000,
                             100'000, 1'000'000, 10'000'000, 100'000'000, 1'000'000'000};

[[noreturn]] void divisionByZero() {
    throw MoneyError(QStringLiteral("Cannot divide by zero."));
}

bool inRange(i128 v) {
    return v >= kMinUnits && v <= kMaxUnits;
}

// n / d rounded half away from zero.
i128 roundDiv(i128 n, i128 d) {
    i128 q = n / d;
    const i128 r = n % d;
    const i128 absR = r < 0 ? -r : r;
    const i128 absD = d < 0 ? -d : d;
    if (absR * 2 >= absD)
        q += ((n < 0) != (d < 0)) ? -1 : 1;
    return q;
}

void checkPlaces(int places) {
    if (places < 0 || places > Money::kPlaces) {
        throw MoneyError(QStringLiteral("Cannot round to %1 decimal places.").arg(places));
    }
}

// Reads the whole text as a decimal number into millionths. Works on 8- and
// 16-bit characters; anything outside ASCII digits, sign, point and
// exponent fails.
template <typename Ch>
std::optional<qint64> parseUnits(const Ch* p, qsizetype n, bool* outOfRange) {
    *outOfRange = false;
    auto at = [&](qsizetype i) -> char16_t {
        return i < n ? char16_t(p[i]) : char16_t(0);
    };
    auto isDigit = [](char16_t c) {
        return c >= u'0' && c <= u'9';
    };

    qsizetype i = 0;
    bool negative = false;
    if (at(i) == u'+' || at(i) == u'-') {
        negative = at(i) == u'-';
        ++i;
    }

    // Significant digits (leading zeros skipped). Only the first 21 can
    // matter: at most 19 make up the units and one more decides the rounding.
    constexpr int kKeepDigits = 21;
    char digits[kKeepDigits];
    int stored = 0;
    long long significant = 0;  // significant digits seen in all
    long long pointExp = 0;     // significant digits before the decimal point
    bool anyDigit = false;

    // A significant digit before the point moves the point right; a zero
    // between the point and the first significant digit moves it left.
    const auto readDigits = [&](bool afterPoint) {
        while (isDigit(at(i))) {
            anyDigit = true;
            const char d = char(at(i) - u'0');
            if (significant > 0 || d != 0) {
                if (stored < kKeepDigits)
                    digits[stored++] = d;
                ++significant;
                if (!afterPoint)
                    ++pointExp;
            } else if (afterPoint) {
                --pointExp;
            }
            ++i;
        }
    };
    readDigits(false);
    if (at(i) == u'.') {
        ++i;
        readDigits(true);
    }
    if (!anyDigit)
        return std::nullopt;

    if (at(i) == u'e' || at(i) == u'E') {
        ++i;
        bool expNegative = false;
        if (at(i) == u'+' || at(i) == u'-') {
            expNegative = at(i) == u'-';
            ++i;
        }
        if (!isDigit(at(i)))
            return std::nullopt;
        long long exp = 0;
        while (isDigit(at(i))) {
            // Far beyond any representable value; stop growing, keep reading.
            if (exp < 1'000'000)
                exp = exp * 10 + (at(i) - u'0');
            ++i;
        }
        pointExp += expNegative ? -exp : exp;
    }
    if (i != n)
        return std::nullopt;
    if (significant == 0)
        return qint64(0);

    // The units are the first `keep` significant digits; the next one rounds.
    const long long keep = pointExp + Money::kPlaces;
    if (keep > 19) {
        *outOfRange = true;
        return std::nullopt;
    }
    unsigned __int128 units = 0;
    if (keep > 0) {
        for (long long k = 0; k < keep; ++k) {
            units = units * 10 + (k < stored ? digits[k] : 0);
        }
    }
    if (keep >= 0 && keep < stored && digits[keep] >= 5)
        units += 1;
    if (units > static_cast<unsigned __int128>(kMaxUnits)) {
        *outOfRange = true;
        return std::nullopt;
    }
    const qint64 v = qint64(units);
    return negative ? -v : v;
}

}  // namespace

void Money::overflow() {
    throw MoneyError(QStringLiteral("The amount is too large to calculate."));
}

std::optional<Money> Money::parse(QStringView text) {
    bool outOfRange = false;
    const auto units = parseUnits(text.utf16(), text.size(), &outOfRange);
    if (!units)
        return std::nullopt;
    return fromUnits(*units);
}

std::optional<Money> Money::parse(std::string_view text) {
    bool outOfRange = false;
    const auto units = parseUnits(text.data(), qsizetype(text.size()), &outOfRange);
    if (!units)
        return std::nullopt;
    return fromUnits(*units);
}

Money Money::fromString(QStringView text) {
    bool outOfRange = false;
    const auto units = parseUnits(text.utf16(), text.size(), &outOfRange);
    if (outOfRange)
        overflow();
    if (!units)
        throw MoneyError(QStringLiteral("Not a valid number: %1").arg(text));
    return fromUnits(*units);
}

Money Money::fromString(std::string_view text) {
    bool outOfRange = false;
    const auto units = parseUnits(text.data(), qsizetype(text.size()), &outOfRange);
    if (outOfRange)
        overflow();
    if (!units) {
        throw MoneyError(QStringLiteral("Not a valid number: %1")
                             .arg(QString::fromUtf8(text.data(), qsizetype(text.size()))));
    }
    return fromUnits(*units);
}

std::optional<Money> Money::tryFromDouble(double value) {
    if (!std::isfinite(value))
        return std::nullopt;
    // The shortest text that reads back as the same double is the decimal
    // the value was written as (1.005, not 1.00499999999999989...).
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    if (res.ec != std::errc())
        return std::nullopt;
    return parse(std::string_view(buf, size_t(res.ptr - buf)));
}

Money Money::fromDouble(double value) {
    if (!std::isfinite(value)) {
        throw MoneyError(QStringLiteral("Not a valid number: %1").arg(value));
    }
    if (auto m = tryFromDouble(value))
        return *m;
    overflow();
}

Money Money::round(int places) const {
    checkPlaces(places);
    const qint64 f = kPow10[kPlaces - places];
    const i128 q = roundDiv(m_units, f) * f;
    if (!inRange(q))
        overflow();
    return fromUnits(qint64(q));
}

Money Money::truncate(int places) const {
    checkPlaces(places);
    const qint64 f = kPow10[kPlaces - places];
    return fromUnits(m_units / f * f);
}

Money Money::abs() const {
    return m_units < 0 ? -*this : *this;
}

QString Money::toString(int places) const {
    const qint64 r = round(places).m_units;
    const quint64 mag = r < 0 ? quint64(-r) : quint64(r);
    QString out;
    if (r < 0)
        out += QLatin1Char('-');
    out += QString::number(mag / kScale);
    if (places > 0) {
        const quint64 frac = (mag % kScale) / quint64(kPow10[kPlaces - places]);
        out += QLatin1Char('.');
        out += QStringLiteral("%1").arg(frac, places, 10, QLatin1Char('0'));
    }
    return out;
}

QString Money::toString() const {
    int places = kPlaces;
    while (places > 0 && m_units % kPow10[kPlaces - places + 1] == 0) --places;
    return toString(places);
}

double Money::toDouble() const {
    // Up to 2^53 the units are an exact double and one division by an exact
    // power of ten is correctly rounded; beyond, read the decimal text.
    constexpr qint64 kExact = qint64(1) << 53;
    if (m_units <= kExact && m_units >= -kExact)
        return double(m_units) / double(kScale);
    const QByteArray text = toString().toLatin1();
    double v = 0;
    std::from_chars(text.constData(), text.constData() + text.size(), v);
    return v;
}

Money Money::operator-() const {
    return fromUnits(-m_units);
}

Money operator+(Money a, Money b) {
    qint64 r;
    if (__builtin_add_overflow(a.m_units, b.m_units, &r) || r < kMinUnits)
        Money::overflow();
    return Money::fromUnits(r);
}

Money operator-(Money a, Money b) {
    qint64 r;
    if (__builtin_sub_overflow(a.m_units, b.m_units, &r) || r < kMinUnits)
        Money::overflow();
    return Money::fromUnits(r);
}

Money operator*(Money a, Money b) {
    const i128 q = roundDiv(i128(a.m_units) * b.m_units, Money::kScale);
    if (!inRange(q))
        Money::overflow();
    return Money::fromUnits(qint64(q));
}

Money operator/(Money a, Money b) {
    if (b.m_units == 0)
        divisionByZero();
    const i128 q = roundDiv(i128(a.m_units) * Money::kScale, b.m_units);
    if (!inRange(q))
        Money::overflow();
    return Money::fromUnits(qint64(q));
}

QDebug operator<<(QDebug dbg, const Money& m) {
    QDebugStateSaver saver(dbg);
    dbg.nospace() << "Money(" << m.toString() << ')';
    return dbg;
}
