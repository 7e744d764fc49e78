#pragma once

#include "core/utils/app_error.h"

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// The file was not valid JSON.
class JsonFormatError : public AppError {
public:
    using AppError::AppError;
};

// The file was JSON, but not an object.
class JsonTypeError : public AppError {
public:
    using AppError::AppError;
};

// Settings exports ("veltrona_settings_<stamp>.json") and data backups
// ("veltrona_backup_<stamp>.json") in the folder "settings_exports" of the
// user's documents. It only writes, lists and reads the files; what goes into
// them is the settings screens' business.
//
// A file is never replaced: a second file of a kind within the same second
// gets "_2", "_3" ... before ".json". Files are pretty-printed UTF-8 JSON
// (two-space indent, no trailing line break) and are on disk before the save
// completes. File work runs off the user-interface thread; failures raise
// AppError with a sentence for the user.
class SettingsFileService {
public:
    static SettingsFileService& instance();

    static constexpr const char* kFolder = "settings_exports";
    static constexpr const char* kSettingsPrefix = "veltrona_settings_";
    static constexpr const char* kBackupPrefix = "veltrona_backup_";

    // The full path of the new file.
    QCoro::Task<QString> saveSettingsConfig(QJsonObject config);
    QCoro::Task<QString> saveBackup(QJsonObject backup);

    // Full paths of the files (not folders) in the folder whose name holds the
    // kind's prefix, whatever the extension; newest first (descending text order).
    QCoro::Task<QStringList> listSettingsConfigs();
    QCoro::Task<QStringList> listBackups();

    // A new backup file holding the JSON object that starts at `offset` of
    // `source` (the backup inside a server reply saved to a file), laid out
    // as encode() lays out files, strings and numbers as they are written:
    // it is copied a piece at a time, never held whole, however large. The
    // full path of the new file.
    QCoro::Task<QString> saveBackupFrom(QString source, qint64 offset);

    // Raises JsonFormatError for text that is not JSON, JsonTypeError for JSON
    // that is not an object, AppError when the file cannot be read.
    QCoro::Task<QJsonObject> readJson(QString file);
    // The same checks without holding the file (a backup of hundreds of
    // megabytes): it is read a piece at a time. Its size in bytes.
    QCoro::Task<qint64> checkJsonObject(QString file);

    // The last segment of the path, or the whole text when it has none.
    static QString fileName(const QString& file);

    // The folder's path, created with its parents when missing (blocking).
    static QString dir();
    // year month day "_" hour minute second, local time: "20260313_142507".
    static QString timestamp(const QDateTime& when = QDateTime::currentDateTime());
    // The JSON text written: objects and lists one entry a line, two spaces a
    // level, ": " after keys, "{}" and "[]" when empty, non-ASCII as it is.
    static QByteArray encode(const QJsonObject& object);

private:
    SettingsFileService() = default;
    QCoro::Task<QString> save(QString prefix, QJsonObject content);
    QCoro::Task<QStringList> list(QString prefix);
};
