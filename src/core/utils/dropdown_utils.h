#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <type_traits>

// The payment modes the entry forms and payment dialogs offer, in this
// order; each text is both what the user sees and what the server receives.
inline const QStringList paymentModes = {
    QStringLiteral("Cash"),          QStringLiteral("UPI"),    QStringLiteral("Card"),
    QStringLiteral("Bank Transfer"), QStringLiteral("Cheque"), QStringLiteral("Credit"),
};

// The choices of a drop-down whose selected value came from a saved record:
// the distinct values in the order each first occurs, then `current` when it
// is given and not among them, so the drop-down never selects a value
// outside its items. The input is not changed.
template <typename T>
QList<T> optionsWith(const QList<T>& values,
                     const std::optional<std::type_identity_t<T>>& current = std::nullopt) {
    QList<T> out;
    out.reserve(values.size() + 1);
    for (const T& v : values) {
        if (!out.contains(v))
            out.append(v);
    }
    if (current && !out.contains(*current))
        out.append(*current);
    return out;
}

// The GST rate choices of an entry form: the business's rates with the
// current rate added when missing, ascending. Rates compare as numbers, so
// 18 and 18.0 are one rate.
QList<double> gstRateOptions(const QList<double>& businessRates, double current);
