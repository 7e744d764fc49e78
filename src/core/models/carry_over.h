#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>

// The values an entry form hands to the next, empty form after Save & New
// ("customer_id", "date", "payment_mode", ...). It travels as the new form's
// route argument; the form reads each key with get<T> and keeps its own
// default for a key that gives none.
struct CarryOver {
    QVariantMap values;

    // The value under `key` when it is of kind T, else none. Kinds are exact:
    // a whole number (qint64) is not a real number (double) nor a text, and
    // the reverse.
    template <typename T>
    std::optional<T> get(const QString& key) const {
        const auto it = values.constFind(key);
        if (it == values.constEnd() || !isKind(*it, QMetaType::fromType<T>()))
            return std::nullopt;
        return it->template value<T>();
    }

    // The carry-over a form was pushed with; none for any other argument.
    static std::optional<CarryOver> from(const QVariant& routeArgument);

private:
    static bool isKind(const QVariant& value, QMetaType wanted);
};
Q_DECLARE_METATYPE(CarryOver)
