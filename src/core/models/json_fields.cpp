#include "core/models/json_fields.h"

#include "core/utils/value_parsers.h"

#include <QJsonDocument>

namespace jsonfields {

QString text(const QJsonObject& o, QLatin1String key, const QString& fallback) {
    const QJsonValue v = o.value(key);
    switch (v.type()) {
        case QJsonValue::String:
            return v.toString();
        case QJsonValue::Double:
        case QJsonValue::Bool:
            return jsonTextForm(v);
        default:
            return fallback;
    }
}

QString textForm(const QJsonObject& o, QLatin1String key) {
    return jsonTextForm(o.value(key));
}

std::optional<QString> optionalTextForm(const QJsonObject& o, QLatin1String key) {
    const QJsonValue v = o.value(key);
    if (isAbsent(v))
        return std::nullopt;
    return jsonTextForm(v);
}

QJsonValue either(const QJsonObject& o, QLatin1String first, QLatin1String second) {
    const QJsonValue v = o.value(first);
    return isAbsent(v) ? o.value(second) : v;
}

bool flagOn(const QJsonValue& v) {
    switch (v.type()) {
        case QJsonValue::Bool:
            return v.toBool();
        case QJsonValue::Double:
            return v.toDouble() != 0;
        case QJsonValue::String: {
            const QString t = v.toString().trimmed().toLower();
            return t == QLatin1String("1") || t == QLatin1String("true") ||
                   t == QLatin1String("yes");
        }
        default:
            return false;
    }
}

}  // namespace jsonfields

CustomFields parseCustomFields(const QJsonValue& value) {
    QJsonObject fields;
    if (value.isString()) {
        const QString text = value.toString();
        if (text.trimmed().isEmpty())
            return {};
        const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
        if (!doc.isObject())
            return {};
        fields = doc.object();
    } else if (value.isObject()) {
        fields = value.toObject();
    } else {
        return {};
    }
    CustomFields out;
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it) {
        if (it.value().isNull())
            continue;
        const QString text = jsonTextForm(it.value());
        if (!text.isEmpty())
            out.insert(it.key(), text);
    }
    return out;
}

QJsonObject customFieldsObject(const CustomFields& fields) {
    QJsonObject out;
    for (auto f = fields.constBegin(); f != fields.constEnd(); ++f) out.insert(f.key(), f.value());
    return out;
}
