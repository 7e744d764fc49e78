#pragma once

#include <qcoro/qcorotask.h>
#include <QImage>
#include <QJsonObject>
#include <QSize>
#include <QString>
#include <optional>
#include <utility>

// The local copies of a business's logo and signature that printed documents
// use. Each copy belongs to one business: its file name carries the business
// id ("business_profile_logo_7.png", "business_signature_7.png" in the
// documents folder), so a second business on the same installation never
// prints the first one's images. The preferences "business_logo_path" and
// "business_signature_path" point at the copies of the business in use.
class BusinessImages {
public:
    enum class Kind { Logo, Signature };

    static QString preferenceKey(Kind kind);
    static QString fileName(Kind kind, qint64 businessId);
    // The copy's full path in the documents folder.
    static QString filePath(Kind kind, qint64 businessId);
    // A place for an image picked before its business has an id (a business
    // being created); kept in the private application-support folder.
    static QString stagingPath(Kind kind);

    // The business's `id`, when it has a usable one.
    static std::optional<qint64> businessId(const std::optional<QJsonObject>& business);

    // The business's copy when it exists: the preference's path when that is
    // the business's own file, else the business's file in the documents
    // folder. None for a business without an id or without a copy.
    static std::optional<QString> currentPath(Kind kind,
                                              const std::optional<QJsonObject>& business);
    static std::optional<QString> currentPath(Kind kind, std::optional<qint64> businessId);

    // ---- Taking a picked image -------------------------------------------
    // A business being edited gets its own copy at once; a business being
    // created (no id yet) gets the staging file until the save gives it one.

    // The largest size a copy is kept at: logo 400 x 400, signature 600 x 300.
    static QSize bounds(Kind kind);
    // Where a pick for the business `owner` (none: not created yet) is copied.
    static QString pickDestination(Kind kind, std::optional<qint64> owner);
    // Reads `source`, shrinks it to fit `bounds` (never enlarges) and writes
    // it as PNG to `dest` through a partial file, replacing an earlier copy.
    // Raises AppError when the source is no readable image or the copy
    // cannot be written; an earlier copy then stays as it was.
    static void copyScaled(const QString& source, const QString& dest, QSize bounds);
    // copyScaled to pickDestination on a worker thread; the copy as written.
    static QCoro::Task<QImage> take(Kind kind, QString source, std::optional<qint64> owner);
    // The image at `path`, read on a worker thread; null when unreadable.
    static QCoro::Task<QImage> read(QString path);

    // The preference points at `path` as the copy of the business in use.
    static void setInUse(Kind kind, const QString& path);
    // A removed pick: its file goes, and unless it was only staged, the
    // preference no longer points at it.
    static void discard(Kind kind, const QString& file);
    // After the save answered with the business `id`: a staged file becomes
    // that business's copy, and the preference points at the copy (or at
    // none when there is no file). Gives the file as it now stands: when the
    // staged file cannot be moved it stays staged and the preference is left
    // alone.
    static std::optional<QString> commit(Kind kind, std::optional<QString> file, qint64 id);

    // The files' bytes as Base64 text ("" for none), read on a worker thread;
    // raises AppError naming a file that cannot be read.
    static QCoro::Task<std::pair<QString, QString>> encodeBase64(std::optional<QString> logo,
                                                                 std::optional<QString> signature);
};
