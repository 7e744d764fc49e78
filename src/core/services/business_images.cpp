#include "core/services/business_images.h"

#include "core/platform/app_folders.h"
#include "core/platform/preferences.h"

#include <QDir>
#include <QFileInfo>

QString BusinessImages::preferenceKey(Kind kind) {
    return kind == Kind::Logo ? QStringLiteral("business_logo_path")
                              : QStringLiteral("business_signature_path");
}

QString BusinessImages::fileName(Kind kind, qint64 businessId) {
    return (kind == Kind::Logo ? QStringLiteral("business_profile_logo_%1.png")
                               : QStringLiteral("business_signature_%1.png"))
        .arg(businessId);
}

QString BusinessImages::filePath(Kind kind, qint64 businessId) {
    return QDir(AppFolders::documents()).filePath(fileName(kind, businessId));
}

QString BusinessImages::stagingPath(Kind kind) {
    return QDir(AppFolders::applicationSupport())
        .filePath(kind == Kind::Logo ? QStringLiteral("new_business_logo.png")
                                     : QStringLiteral("new_business_signature.png"));
}

std::optional<qint64> BusinessImages::businessId(const std::optional<QJsonObject>& business) {
    if (!business)
        return std::nullopt;
    const QJsonValue id = business->value(QStringLiteral("id"));
    bool ok = false;
    const qint64 value =
        id.isString() ? id.toString().trimmed().toLongLong(&ok) : id.toVariant().toLongLong(&ok);
    if (!ok || value <= 0 || (id.isDouble() && id.toDouble() != double(value)))
        return std::nullopt;
    return value;
}

std::optional<QString> BusinessImages::currentPath(Kind kind,
                                                   const std::optional<QJsonObject>& business) {
    const auto id = businessId(business);
    if (!id)
        return std::nullopt;
    const QString own = fileName(kind, *id);
    if (const auto stored = Preferences::instance().getString(preferenceKey(kind))) {
        const QFileInfo info(*stored);
        if (!stored->isEmpty() && info.fileName() == own && info.isFile())
            return *stored;
    }
    const QString path = filePath(kind, *id);
    if (QFileInfo(path).isFile())
        return path;
    return std::nullopt;
}
