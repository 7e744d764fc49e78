/*
 * Turns the server's business JSON into a profile and builds the body that a business setup sends.
 * The setup body comes from BusinessSetupFields::toJson; the reply is read together with what was
 * sent, so a reply lacking a `business` object still yields a profile. Both sources end in
 * BusinessProfile::fromJson, which keeps the source object beside the parsed fields.
 */
#include "core/models/business_profile.h"

#include "core/models/json_fields.h"

#include <QJsonValue>
#include <QVariant>

namespace {

// Texts read as every record reads them (numbers in their plain form).
QString textOf(const QJsonObject& o, const char* key) {
    return jsonfields::textForm(o, QLatin1String(key));
}

// Text and numbers both count: " 42 " and 42 give 42, while 0, -3, "abc" and 4.5 give none.
std::optional<qint64> idOf(const QJsonValue& id) {
    bool ok = false;
    const qint64 value =
        id.isString() ? id.toString().trimmed().toLongLong(&ok) : id.toVariant().toLongLong(&ok);
    // QVariant rounds a fractional number and still reports success, so the value is compared with
    // the original to refuse 4.5.
    if (!ok || value <= 0 || (id.isDouble() && id.toDouble() != double(value)))
        return std::nullopt;
    return value;
}

}  // namespace

BusinessProfile BusinessProfile::fromJson(const QJsonObject& o) {
    BusinessProfile b;
    b.id = idOf(o.value(QStringLiteral("id")));
    b.name = textOf(o, "name");
    b.gstin = textOf(o, "gstin");
    // Asked of the raw value, because the text reading gives "" for null and for an empty text
    // alike.
    b.hasGstin = !jsonfields::isAbsent(o.value(QStringLiteral("gstin")));
    b.phone = textOf(o, "phone");
    b.email = textOf(o, "email");
    b.address = textOf(o, "address");
    b.city = textOf(o, "city");
    b.state = textOf(o, "state");
    b.pincode = textOf(o, "pincode");
    b.type = textOf(o, "type");
    const QJsonValue category = o.value(QStringLiteral("category"));
    if (category.isString() && !category.toString().isEmpty())
        b.category = category.toString();
    // Keys with no field of their own survive here and come back out of toJson.
    b.record = o;
    return b;
}

QJsonObject BusinessSetupFields::toJson() const {
    // These keys are present in each body, even when empty; an unchosen state goes as null, not
    // "".
    QJsonObject body{
        {QStringLiteral("name"), name},
        {QStringLiteral("gstin"), gstin},
        {QStringLiteral("phone"), phone},
        {QStringLiteral("email"), email},
        {QStringLiteral("address"), address},
        {QStringLiteral("city"), city},
        {QStringLiteral("state"), state ? QJsonValue(*state) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("pincode"), pincode},
        {QStringLiteral("type"), type},
    };
    if (category)
        body.insert(QStringLiteral("category"), *category);
    if (createNew)
        body.insert(QStringLiteral("create_new"), true);
    return body;
}

BusinessSetupResult BusinessSetupResult::fromJson(const QJsonObject& reply,
                                                  const QJsonObject& sent) {
    BusinessSetupResult r;
    r.accepted = reply.value(QStringLiteral("success")) == QJsonValue(true);
    const QJsonValue message = reply.value(QStringLiteral("message"));
    // Trimming only decides whether the text is blank; the message keeps its own spaces.
    if (message.isString() && !message.toString().trimmed().isEmpty())
        r.message = message.toString();
    const QJsonValue saved = reply.value(QStringLiteral("business"));
    QJsonObject business = saved.isObject() ? saved.toObject() : sent;
    // Must run before the profile is read, since the profile's record would otherwise keep these
    // keys.
    for (const char* key : {"logo_base64", "signature_base64", "create_new"})
        business.remove(QLatin1String(key));
    r.business = BusinessProfile::fromJson(business);
    const QJsonValue token = reply.value(QStringLiteral("token"));
    if (token.isString() && !token.toString().isEmpty())
        r.token = token.toString();
    const QJsonValue role = reply.value(QStringLiteral("role"));
    if (!role.isUndefined() && !role.isNull())
        r.role = role.isString() ? role.toString() : role.toVariant().toString();
    return r;
}
