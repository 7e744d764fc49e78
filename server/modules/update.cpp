// /update.php: the latest desktop release, for the application's update
// check. The operator describes the release in a manifest file placed beside
// the database ("update_manifest.json"); without one there is nothing to offer.

#include "base/server_config.h"
#include "modules/action_context.h"
#include "modules/modules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <cstdio>

namespace srv {

namespace {

constexpr qint64 kMaxManifestBytes = 256 * 1024;

// The manifest's keys and the JSON type each must have; other keys are not sent.
struct ManifestKey {
    const char* name;
    QJsonValue::Type type;
};
constexpr ManifestKey kManifestKeys[] = {
    {"build_number", QJsonValue::Double}, {"latest_version", QJsonValue::String},
    {"mandatory", QJsonValue::Bool},      {"changelog", QJsonValue::String},
    {"released_at", QJsonValue::String},  {"download_url", QJsonValue::String},
    {"sha256", QJsonValue::String},
};

QString manifestPath(const ServerConfig& config) {
    const QString db = config.dbPath;
    if (db.isEmpty() || db == QLatin1String(":memory:"))
        return {};
    return QFileInfo(db).absoluteDir().filePath(QStringLiteral("update_manifest.json"));
}

ApiError brokenManifest(const QString& path, const QString& why) {
    // The operator reads the reason in the log; the caller gets no detail.
    std::fprintf(stderr, "veltrona-server: update manifest %s: %s\n", qPrintable(path),
                 qPrintable(why));
    return ApiError(500, QStringLiteral("The update manifest is not valid."));
}

Reply latestRelease(ActionContext& ctx) {
    const QString platform = ctx.query.value(QStringLiteral("platform"));
    if (platform.isEmpty())
        throw ApiError(400, QStringLiteral("The platform is required."));
    // Releases are built for Windows only.
    if (platform != QLatin1String("windows"))
        throw ApiError(404, QStringLiteral("No update is published for this platform."));

    const QString path = manifestPath(ctx.config);
    QFile file(path);
    if (path.isEmpty() || !file.exists())
        throw ApiError(404, QStringLiteral("No update is published."));
    if (!file.open(QIODevice::ReadOnly))
        throw brokenManifest(path, QStringLiteral("cannot be read"));
    if (file.size() > kMaxManifestBytes)
        throw brokenManifest(path, QStringLiteral("is too large"));
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.read(kMaxManifestBytes + 1), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw brokenManifest(path, QStringLiteral("is not a JSON object"));

    const QJsonObject manifest = doc.object();
    QJsonObject release;
    for (const ManifestKey& key : kManifestKeys) {
        const QString name = QLatin1String(key.name);
        if (!manifest.contains(name))
            continue;
        const QJsonValue value = manifest.value(name);
        if (value.type() != key.type)
            throw brokenManifest(path, name + QStringLiteral(" has the wrong JSON type"));
        release.insert(name, value);
    }
    return Reply::ok(QStringLiteral("OK"), release);
}

}  // namespace

void registerUpdateActions(ActionRegistry& registry) {
    registry.add("update", {
                               {"latest", Method::Get, latestRelease, Access::Public},
                           });
    registry.setDefaultAction(QStringLiteral("update"), QStringLiteral("latest"));
}

}  // namespace srv
