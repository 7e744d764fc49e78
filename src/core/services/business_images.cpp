/*
 * Keeps one PNG per business and image kind on disk, with one preference per kind naming the copy
 * in use; there is no state in memory. A pick goes through take, which scales it on a worker
 * thread into the business's own file, or into a staging file while there is no id. take leaves
 * the preference alone: setInUse records the path, and commit does so after renaming a staged
 * file. currentPath checks the preference against the business before trusting it, and
 * encodeBase64 reads the finished files.
 */
#include "core/services/business_images.h"
#include "core/config/preference_keys.h"

#include "core/platform/app_folders.h"
#include "core/platform/preferences.h"

#include "core/utils/app_error.h"
#include "core/utils/in_background.h"

#include <qcoro/qcorofuture.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <memory>

QString BusinessImages::preferenceKey(Kind kind) {
    return kind == Kind::Logo ? QString(PreferenceKeys::businessLogoPath)
                              : QString(PreferenceKeys::businessSignaturePath);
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
    // The id may arrive as text or as a number; a missing or null one leaves ok false.
    const qint64 value =
        id.isString() ? id.toString().trimmed().toLongLong(&ok) : id.toVariant().toLongLong(&ok);
    // Ids start at 1. A fractional number is refused rather than rounded: 7.5 converts to a whole
    // number that no longer equals 7.5.
    if (!ok || value <= 0 || (id.isDouble() && id.toDouble() != double(value)))
        return std::nullopt;
    return value;
}

std::optional<QString> BusinessImages::currentPath(Kind kind,
                                                   const std::optional<QJsonObject>& business) {
    return currentPath(kind, businessId(business));
}

std::optional<QString> BusinessImages::currentPath(Kind kind, std::optional<qint64> id) {
    if (!id)
        return std::nullopt;
    const QString own = fileName(kind, *id);
    if (const auto stored = Preferences::instance().getString(preferenceKey(kind))) {
        const QFileInfo info(*stored);
        // The preference is shared by all businesses, so it can still name another one's file. For
        // business 8 a stored business_signature_7.png fails the name test, and the lookup falls
        // through to the documents folder.
        if (!stored->isEmpty() && info.fileName() == own && info.isFile())
            return *stored;
    }
    const QString path = filePath(kind, *id);
    if (QFileInfo(path).isFile())
        return path;
    return std::nullopt;
}

QSize BusinessImages::bounds(Kind kind) {
    return kind == Kind::Logo ? QSize(400, 400) : QSize(600, 300);
}

QString BusinessImages::pickDestination(Kind kind, std::optional<qint64> owner) {
    return owner ? filePath(kind, *owner) : stagingPath(kind);
}

void BusinessImages::copyScaled(const QString& source, const QString& dest, QSize bounds) {
    QImage image(source);
    if (image.isNull())
        throw AppError(QStringLiteral("The file is not an image that can be read."));
    // Only an image over a limit is scaled, keeping its proportions: an 800 x 600 logo becomes 400
    // x 300, while a 300 x 200 one keeps its size.
    if (image.width() > bounds.width() || image.height() > bounds.height())
        image = image.scaled(bounds, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QDir().mkpath(QFileInfo(dest).absolutePath());
    const QString partial = dest + QStringLiteral(".part");
    // The format is named because the .part suffix would not tell Qt to write PNG. A failed save
    // throws before the earlier copy is touched.
    if (!image.save(partial, "PNG", 90))
        throw AppError(QStringLiteral("The image could not be saved."));
    // QFile::rename does not overwrite, so the destination must be gone first.
    QFile::remove(dest);
    if (!QFile::rename(partial, dest)) {
        QFile::remove(partial);
        throw AppError(QStringLiteral("The image could not be saved."));
    }
}

QCoro::Task<QImage> BusinessImages::take(Kind kind, QString source, std::optional<qint64> owner) {
    const QString dest = pickDestination(kind, owner);
    const QSize size = bounds(kind);
    const auto scale = [source, dest, size] {
        copyScaled(source, dest, size);
        // Read back from the written file, so the caller gets the scaled image and not the picked
        // original.
        return QImage(dest);
    };
    co_return co_await inBackground(scale);
}

QCoro::Task<QImage> BusinessImages::read(QString path) {
    const auto load = [path] {
        return QImage(path);
    };
    co_return co_await inBackground(load);
}

void BusinessImages::setInUse(Kind kind, const QString& path) {
    Preferences::instance().setString(preferenceKey(kind), path);
}

void BusinessImages::discard(Kind kind, const QString& file) {
    // Dropping a staged pick leaves the preference as it is, since that may name a business's own
    // copy.
    if (file != stagingPath(kind))
        Preferences::instance().remove(preferenceKey(kind));
    QFile::remove(file);
}

std::optional<QString> BusinessImages::commit(Kind kind, std::optional<QString> file, qint64 id) {
    // Any other path is taken as already in its final place and is only recorded in the
    // preference.
    if (file && *file == stagingPath(kind)) {
        const QString dest = filePath(kind, id);
        QFile::remove(dest);
        if (!QFile::rename(*file, dest) && !QFile::copy(*file, dest))
            return file;  // stays staged; the preference is left alone
        // Needed after the copy fallback, which leaves the staged file behind; after a rename
        // there is nothing left to remove.
        QFile::remove(*file);
        file = dest;
    }
    if (file)
        setInUse(kind, *file);
    else
        Preferences::instance().remove(preferenceKey(kind));
    return file;
}

QCoro::Task<std::pair<QString, QString>> BusinessImages::encodeBase64(
    std::optional<QString> logo, std::optional<QString> signature) {
    const auto encodeBoth = [logo, signature] {
        const auto encode = [](const std::optional<QString>& path) {
            if (!path)
                return QString();
            QFile file(*path);
            if (!file.open(QIODevice::ReadOnly))
                throw AppError(QStringLiteral("The image %1 could not be read.")
                                   .arg(QFileInfo(*path).fileName()));
            // The stored bytes are encoded as they are, without decoding the image; Base64 is
            // plain ASCII, so Latin-1 loses nothing.
            return QString::fromLatin1(file.readAll().toBase64());
        };
        return std::make_pair(encode(logo), encode(signature));
    };
    co_return co_await inBackground(encodeBoth);
}
