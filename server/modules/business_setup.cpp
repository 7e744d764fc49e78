// /settings.php?action=setup_business: the business profile. Creates a new
// business owned by the caller (asked for with `create_new`, or the caller's
// first business), or updates the business of the caller's token.

#include "base/request_values.h"
#include "core/database/sqlite_db.h"
#include "core/utils/gst_utils.h"
#include "core/utils/place_of_supply.h"
#include "modules/action_context.h"
#include "modules/modules.h"
#include "store/accounts.h"
#include "store/server_store.h"

#include <algorithm>
#include <optional>

namespace srv {

namespace {

// Decoded size limit of one logo or signature image.

struct Image {
    QByteArray data;
    QString mimeType;
    QString extension;
};

struct Profile {
    QString name, gstin, phone, email, address, city, state, pincode, type;
    std::optional<QString> category;  // none: not sent (an update keeps the stored one)
    std::optional<Image> logo, signature;
};

bool startsWith(const QByteArray& data, const char* magic, qsizetype size) {
    return data.size() >= size && std::equal(magic, magic + size, data.constData());
}

// The kind of image the bytes hold, judged by their signature, not by
// anything the client says about them.
std::optional<Image> recognised(QByteArray data) {
    if (startsWith(data, "\x89PNG\r\n\x1a\n", 8))
        return Image{std::move(data), QStringLiteral("image/png"), QStringLiteral("png")};
    if (startsWith(data, "\xFF\xD8\xFF", 3))
        return Image{std::move(data), QStringLiteral("image/jpeg"), QStringLiteral("jpg")};
    if (data.size() >= 12 && startsWith(data, "RIFF", 4) && data.mid(8, 4) == "WEBP")
        return Image{std::move(data), QStringLiteral("image/webp"), QStringLiteral("webp")};
    return std::nullopt;
}

// The image under `key`: standard Base64 of a PNG, JPEG or WebP file of at
// most kMaxImageBytes. Missing, null or empty: none.
std::optional<Image> imageOf(const QJsonObject& body, const QString& key, const QString& label) {
    const QJsonValue value = body.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        throw ApiError(422, label + QStringLiteral(" must be sent as Base64 text."));
    const QString text = value.toString();
    if (text.isEmpty())
        return std::nullopt;
    // Checked before decoding, so an oversized body costs no decoding work.
    if (text.size() > (kMaxImageBytes + 2) / 3 * 4)
        throw ApiError(413, label + QStringLiteral(" is too large (at most 1 MB)."));
    auto decoded = QByteArray::fromBase64Encoding(
        text.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        throw ApiError(422, label + QStringLiteral(" is not valid Base64."));
    if (decoded.decoded.size() > kMaxImageBytes)
        throw ApiError(413, label + QStringLiteral(" is too large (at most 1 MB)."));
    auto image = recognised(std::move(decoded.decoded));
    if (!image)
        throw ApiError(422, label + QStringLiteral(" must be a PNG, JPEG or WebP image."));
    return image;
}

Profile readProfile(const QJsonObject& body) {
    const auto text = [&](const char* key) {
        return RequestValues::text(body, QLatin1String(key)).trimmed();
    };
    Profile p;
    p.name = text("name");
    if (p.name.isEmpty())
        throw ApiError(422, QStringLiteral("Business name is required"));
    p.gstin = GstUtils::normalizeGstin(text("gstin"));
    if (!p.gstin.isEmpty()) {
        if (const auto error = GstUtils::gstinError(p.gstin))
            throw ApiError(422, *error);
    }
    p.state = text("state");
    // A state by its name in any usual spelling; a bare code is no name: the
    // state is printed on every document.
    if (const auto unread = PlaceOfSupply::unreadableState(p.state, true))
        throw ApiError(422, *unread);
    // Tax follows the GSTIN: a state that says otherwise would be printed on
    // every document beside it; none given is the GSTIN's.
    if (const auto conflict = PlaceOfSupply::gstinStateConflict(p.gstin, p.state))
        throw ApiError(422, *conflict);
    p.state = PlaceOfSupply::stateOrGstinState(p.gstin, p.state);
    p.phone = text("phone");
    p.email = text("email");
    p.address = text("address");
    p.city = text("city");
    p.pincode = text("pincode");
    p.type = text("type");
    if (p.type.isEmpty())
        p.type = QStringLiteral("Retail");
    if (body.contains(QStringLiteral("category")))
        p.category = text("category");
    p.logo = imageOf(body, QStringLiteral("logo_base64"), QStringLiteral("The logo"));
    p.signature =
        imageOf(body, QStringLiteral("signature_base64"), QStringLiteral("The signature"));
    return p;
}

void storeImage(SqliteDb& db, qint64 businessId, const QString& kind, const Image& image) {
    db.execute(QStringLiteral("INSERT INTO business_images (business_id, kind, mime_type, data) "
                              "VALUES (?, ?, ?, ?) "
                              "ON CONFLICT (business_id, kind) DO UPDATE SET "
                              "mime_type = excluded.mime_type, data = excluded.data, "
                              "updated_at = strftime('%Y-%m-%dT%H:%M:%SZ', 'now')"),
               {businessId, kind, image.mimeType, image.data});
}

// Writes the profile over the business's row. A body without an image keeps
// the stored one: removing an image on one installation does not take it
// from the others.
void writeProfile(SqliteDb& db, qint64 businessId, const Profile& p) {
    db.execute(QStringLiteral("UPDATE businesses SET name = ?, gstin = ?, phone = ?, email = ?, "
                              "address = ?, city = ?, state = ?, pincode = ?, type = ? "
                              "WHERE id = ?"),
               {p.name, p.gstin, p.phone, p.email, p.address, p.city, p.state, p.pincode, p.type,
                businessId});
    if (p.category) {
        db.execute(QStringLiteral("UPDATE businesses SET category = ? WHERE id = ?"),
                   {*p.category, businessId});
    }
    if (p.logo) {
        storeImage(db, businessId, QStringLiteral("logo"), *p.logo);
        db.execute(QStringLiteral("UPDATE businesses SET logo_path = ? WHERE id = ?"),
                   {QStringLiteral("uploads/logos/%1.%2").arg(businessId).arg(p.logo->extension),
                    businessId});
    }
    if (p.signature)
        storeImage(db, businessId, QStringLiteral("signature"), *p.signature);
}

// The `business` of the reply, with `logo_path` once a logo is stored.
QJsonObject businessReply(SqliteDb& db, qint64 businessId) {
    QJsonObject business = Accounts::businessJson(db, businessId);
    const QString logoPath =
        db.scalar(QStringLiteral("SELECT logo_path FROM businesses WHERE id = ?"), {businessId})
            .toString();
    if (!logoPath.isEmpty())
        business.insert(QStringLiteral("logo_path"), logoPath);
    return business;
}

// The action takes the store lock itself. A saved profile's reply is kept for
// a resend; a new business's holds a token, so it is never kept.
Reply setupBusiness(ActionContext& ctx) {
    const Profile profile = readProfile(ctx.body);
    const bool createNew =
        ctx.body.value(QStringLiteral("create_new")).toBool(false) || ctx.caller.businessId <= 0;
    if (!createNew)
        ctx.require(Permission::manageSettings);

    return ctx.store().locked([&](SqliteDb& db) {
        return db.transaction([&] {
            if (!createNew) {
                writeProfile(db, ctx.caller.businessId, profile);
                const Reply saved = Reply::ok(
                    QStringLiteral("Business profile saved"),
                    {{QStringLiteral("business"), businessReply(db, ctx.caller.businessId)},
                     {QStringLiteral("role"), roleText(ctx.caller.role)}});
                ctx.recordSuccess(db, saved);
                return saved;
            }
            const auto user = Accounts::findUser(db, ctx.caller.userId);
            if (!user)
                throw ApiError(401, texts::unauthorized());
            const qint64 businessId =
                Accounts::createBusiness(db, user->id, profile.name, Role::owner);
            writeProfile(db, businessId, profile);
            // The session moves to the new business: one token per session,
            // as when switching business.
            Accounts::revokeToken(db, ctx.caller.tokenId);
            const QString token = Accounts::issueToken(db, user->id, businessId);
            return Reply::ok(QStringLiteral("Business created"),
                             {{QStringLiteral("business"), businessReply(db, businessId)},
                              {QStringLiteral("token"), token},
                              {QStringLiteral("role"), roleText(Role::owner)},
                              {QStringLiteral("user"), Accounts::userJson(*user, Role::owner)}});
        });
    });
}

}  // namespace

void registerBusinessSetupActions(ActionRegistry& registry) {
    // Signed in is enough to create a business; updating the current one
    // needs manageSettings, checked in the handler.
    registry.add("settings",
                 {
                     {"setup_business", Method::Post, setupBusiness, Access::SignedIn, true},
                 });
}

}  // namespace srv
