// /settings.php get_invoice_settings and save_invoice_settings (numbering,
// printed texts, bank details, layout and logo) and import_settings (a
// settings file put back).

#include "core/database/sqlite_db.h"
#include "modules/action_context.h"
#include "modules/modules.h"
#include "store/business_settings.h"

#include <QJsonArray>
#include <algorithm>

namespace srv {

namespace {

// Decoded size limit of the logo.

// What a business that never saved its invoice settings prints.
const QJsonObject& invoiceDefaults() {
    static const QJsonObject values{
        {QStringLiteral("invoice_prefix"), QStringLiteral("INV")},
        {QStringLiteral("quotation_prefix"), QStringLiteral("QUO")},
        {QStringLiteral("proforma_prefix"), QStringLiteral("PRO")},
        {QStringLiteral("invoice_terms"), QStringLiteral("Payment due within 30 days.")},
        {QStringLiteral("invoice_footer"), QStringLiteral("Thank you for your business!")},
        {QStringLiteral("bank_name"), QString()},
        {QStringLiteral("bank_account"), QString()},
        {QStringLiteral("bank_ifsc"), QString()},
        {QStringLiteral("bank_branch"), QString()},
        {QStringLiteral("invoice_template"), QStringLiteral("classic")},
    };
    return values;
}

QJsonObject invoiceSettings(SqliteDb& db, qint64 businessId) {
    QJsonObject out = invoiceDefaults();
    for (auto it = out.begin(); it != out.end(); ++it) {
        const QJsonValue stored = BusinessSettings::storedValue(db, businessId, it.key());
        if (stored.isString())
            it.value() = stored;
    }
    return out;
}

bool startsWith(const QByteArray& data, const char* magic, qsizetype size) {
    return data.size() >= size && std::equal(magic, magic + size, data.constData());
}

struct Logo {
    QByteArray data;
    QString mimeType;
    QString extension;
};

// The logo must be a PNG (signature and its header chunk) or a JPEG (start
// of image followed by a marker) of at most 1 MB, judged by its bytes.
Logo logoOf(const QJsonValue& value) {
    const QString invalid = QStringLiteral("The logo must be a PNG or JPEG image.");
    const QString tooLarge = QStringLiteral("The logo is too large (at most 1 MB).");
    if (!value.isString())
        throw ApiError(422, invalid);
    const QString text = value.toString();
    // Checked before decoding, so an oversized text costs no decoding work.
    if (text.size() > (kMaxImageBytes + 2) / 3 * 4)
        throw ApiError(422, tooLarge);
    auto decoded = QByteArray::fromBase64Encoding(
        text.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw ApiError(422, invalid);
    QByteArray data = std::move(decoded.decoded);
    if (data.size() > kMaxImageBytes)
        throw ApiError(422, tooLarge);
    if (startsWith(data, "\x89PNG\r\n\x1a\n", 8) && data.size() >= 24 && data.mid(12, 4) == "IHDR")
        return {std::move(data), QStringLiteral("image/png"), QStringLiteral("png")};
    if (startsWith(data, "\xFF\xD8\xFF", 3) && data.size() >= 4)
        return {std::move(data), QStringLiteral("image/jpeg"), QStringLiteral("jpg")};
    throw ApiError(422, invalid);
}

Reply getInvoiceSettings(ActionContext& ctx) {
    return Reply::ok(QStringLiteral("OK"), {{QStringLiteral("settings"),
                                             invoiceSettings(ctx.db(), ctx.caller.businessId)}});
}

// Only the invoice keys are taken; the prefixes number the documents created
// from now on. A logo replaces the business's logo; a save without one keeps
// it (removing the logo on one computer does not take it from the others).
Reply saveInvoiceSettings(ActionContext& ctx) {
    ctx.requireOwnCompany();
    QJsonObject values;
    for (auto it = ctx.body.begin(); it != ctx.body.end(); ++it) {
        if (invoiceDefaults().contains(it.key()))
            values.insert(it.key(), it.value());
    }
    const QJsonObject checked = BusinessSettings::validated(values);
    const QJsonValue logoValue = ctx.body.value(QStringLiteral("logo_base64"));
    std::optional<Logo> logo;
    if (!logoValue.isUndefined() && !logoValue.isNull() && logoValue != QJsonValue(QString()))
        logo = logoOf(logoValue);

    SqliteDb& db = ctx.db();
    const qint64 businessId = ctx.caller.businessId;
    BusinessSettings::merge(db, businessId, checked);
    if (logo) {
        db.execute(QStringLiteral("INSERT INTO business_images (business_id, kind, mime_type, "
                                  "data) VALUES (?, 'logo', ?, ?) "
                                  "ON CONFLICT (business_id, kind) DO UPDATE SET "
                                  "mime_type = excluded.mime_type, data = excluded.data, "
                                  "updated_at = strftime('%Y-%m-%dT%H:%M:%SZ', 'now')"),
                   {businessId, logo->mimeType, logo->data});
        db.execute(QStringLiteral("UPDATE businesses SET logo_path = ? WHERE id = ?"),
                   {QStringLiteral("uploads/logos/%1.%2").arg(businessId).arg(logo->extension),
                    businessId});
    }
    return Reply::ok(QStringLiteral("Invoice settings saved"),
                     {{QStringLiteral("settings"), invoiceSettings(db, businessId)}});
}

// Every key is checked before any is stored: one unknown key or bad value
// refuses the whole file.
Reply importSettings(ActionContext& ctx) {
    ctx.requireOwnCompany();
    const QJsonValue config = ctx.body.value(QStringLiteral("config"));
    if (!config.isObject())
        throw ApiError(422, QStringLiteral("The settings file must hold a JSON object."));
    SqliteDb& db = ctx.db();
    BusinessSettings::merge(db, ctx.caller.businessId,
                            BusinessSettings::validated(config.toObject()));
    return Reply::ok(
        QStringLiteral("Settings imported"),
        {{QStringLiteral("settings"), BusinessSettings::effective(db, ctx.caller.businessId)}});
}

}  // namespace

// Roles come from the role table (base/role_policy.cpp): reading the invoice
// settings is anyone's, saving them needs a manager, the files the owner.
void registerSettingsInvoiceActions(ActionRegistry& registry) {
    registry.add("settings", {
                                 {"get_invoice_settings", Method::Get, getInvoiceSettings},
                                 {"save_invoice_settings", Method::Post, saveInvoiceSettings},
                                 {"import_settings", Method::Post, importSettings},
                             });
}

}  // namespace srv
