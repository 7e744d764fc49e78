/*
 * Guards the values passed between forms: get asks isKind before converting, because QVariant
 * would otherwise turn a text such as "42" into a number.
 */
#include "core/models/carry_over.h"

// Integer widths are interchangeable, so a stored int answers a request for qint64, and a float
// one for double. Other types must match exactly.
bool CarryOver::isKind(const QVariant& value, QMetaType wanted) {
    const int id = value.metaType().id();
    if (wanted == QMetaType::fromType<qint64>() || wanted == QMetaType::fromType<int>()) {
        switch (id) {
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Long:
            case QMetaType::ULong:
            case QMetaType::Short:
            case QMetaType::UShort:
                return true;
            default:
                return false;
        }
    }
    if (wanted == QMetaType::fromType<double>())
        return id == QMetaType::Double || id == QMetaType::Float;
    return value.metaType() == wanted;
}

std::optional<CarryOver> CarryOver::from(const QVariant& routeArgument) {
    if (routeArgument.metaType() == QMetaType::fromType<CarryOver>())
        return routeArgument.value<CarryOver>();
    return std::nullopt;
}
