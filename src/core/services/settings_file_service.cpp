/*
 * Turns JSON into indented text, writes it to newly created files in one folder under the user's
 * documents, and lists and reads such files back. The asynchronous calls hand a job holding its
 * own copies of the inputs to inBackground and await its future; the saves and listings work out
 * the folder path before that, on the calling thread. Both ways of saving end in writeNewFile,
 * which finds a free name, runs the writer it is given and forces the data to disk. A save that
 * fails part way removes its file, so a listing does not offer half a backup.
 */
#include "core/services/settings_file_service.h"

#include "core/platform/app_folders.h"
#include "core/utils/in_background.h"
#include "core/utils/json_stream.h"

#include <qcoro/qcorofuture.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <functional>
#include <memory>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#elif defined(Q_OS_WIN)
#include <io.h>
#endif

namespace {

QByteArray scalarJson(const QJsonValue& value) {
    // Qt writes only lists and objects: a scalar goes out as a one-element list.
    const QByteArray list = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // Cuts off the list's brackets: the string a is serialised as ["a"], five characters, and
    // mid(1, 3) leaves "a" with its quotes and any escapes.
    return list.mid(1, list.size() - 2);
}

// Recurses while appending to one shared buffer. The level is the depth of the value's own closing
// bracket and its entries sit one deeper: at level 0 entries get two spaces and the bracket none,
// at level 1 four and two. The opening bracket is written without an indent, because the caller
// has already placed the text before it.
void writeValue(QByteArray& out, const QJsonValue& value, int level) {
    const QByteArray inner((level + 1) * 2, ' ');
    const QByteArray outer(level * 2, ' ');
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        if (object.isEmpty()) {
            out += "{}";
            return;
        }
        out += "{\n";
        for (auto it = object.begin(); it != object.end(); ++it) {
            // Keys go through the same escaping as string values, so a quote or backslash inside a
            // key still gives valid JSON.
            out += inner + scalarJson(it.key()) + ": ";
            writeValue(out, it.value(), level + 1);
            // The last entry gets a bare line break, since JSON allows no comma before the closing
            // bracket.
            out += std::next(it) == object.end() ? "\n" : ",\n";
        }
        out += outer + '}';
    } else if (value.isArray()) {
        const QJsonArray array = value.toArray();
        if (array.isEmpty()) {
            out += "[]";
            return;
        }
        out += "[\n";
        for (qsizetype i = 0; i < array.size(); ++i) {
            out += inner;
            writeValue(out, array.at(i), level + 1);
            out += i + 1 == array.size() ? "\n" : ",\n";
        }
        out += outer + ']';
    } else {
        out += scalarJson(value);
    }
}

// Writes a new file "<base>.json" in folder, or "<base>_2.json", "<base>_3.json"
// ... when that name is taken: an earlier file is never replaced. `write`
// fills the open file and answers whether every byte went in; anything it
// raises removes the file and goes on. Returns the full path once the data
// is on disk.
QString writeNewFile(const QString& folder, const QString& base,
                     const std::function<bool(QFile&)>& write) {
    // The first try has no suffix and the second uses _2; the last is _9999, after which the loop
    // ends and the error below is raised.
    for (int n = 1; n < 10000; ++n) {
        const QString name =
            n == 1 ? base + QStringLiteral(".json") : base + QStringLiteral("_%1.json").arg(n);
        const QString path = QDir(folder).filePath(name);
        QFile file(path);
        // NewOnly fails when the name exists, atomically: two saves at once
        // cannot both take the same name.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // A failed open with something at the path counts as a taken name and moves on to the
            // next number. With nothing there the cause lies elsewhere, so it raises at once
            // instead of trying thousands of names.
            if (QFileInfo::exists(path))
                continue;
            throw AppError(QStringLiteral("Could not create %1: %2").arg(name, file.errorString()));
        }
        bool ok = false;
        try {
            // flush() hands QFile's own buffer to the system. It has to come before the sync call
            // below, which can force to disk just what the system has already received.
            ok = write(file) && file.flush();
        } catch (...) {
            file.close();
            file.remove();
            throw;
        }
#if defined(Q_OS_UNIX)
        ok = ok && ::fsync(file.handle()) == 0;
#elif defined(Q_OS_WIN)
        ok = ok && ::_commit(file.handle()) == 0;
#endif
        // Read before close(), which can clear the error text.
        const QString error = file.errorString();
        file.close();
        if (!ok) {
            file.remove();
            throw AppError(QStringLiteral("Could not write %1: %2").arg(name, error));
        }
        return path;
    }
    throw AppError(QStringLiteral("Could not create a file named %1").arg(base));
}

}  // namespace

SettingsFileService& SettingsFileService::instance() {
    static SettingsFileService service;
    return service;
}

namespace {

// The folder's path; AppFolders is read on the caller's thread only.
QString folderPath() {
    return AppFolders::documents() + u'/' + QLatin1String(SettingsFileService::kFolder);
}

// mkpath also succeeds when the folder is already there, so this can run ahead of each save and
// listing. It returns the reference it was given: a temporary argument has to be copied within the
// same expression, as dir() does.
const QString& ensureFolder(const QString& path) {
    if (!QDir().mkpath(path))
        throw AppError(QStringLiteral("Could not create the folder %1").arg(path));
    return path;
}

// Opens a saved file for reading, or raises the sentence a person reads.
void openSaved(QFile& in) {
    if (!in.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Could not read %1: %2")
                           .arg(SettingsFileService::fileName(in.fileName()), in.errorString()));
}

}  // namespace

QString SettingsFileService::dir() {
    return ensureFolder(folderPath());
}

QString SettingsFileService::timestamp(const QDateTime& when) {
    const QDateTime local = when.toLocalTime();
    return QString::number(local.date().year()) + local.toString(QStringLiteral("MMdd_HHmmss"));
}

QByteArray SettingsFileService::encode(const QJsonObject& object) {
    QByteArray out;
    writeValue(out, object, 0);
    return out;
}

QString SettingsFileService::fileName(const QString& file) {
    const QString path = QDir::fromNativeSeparators(file);
    // Text without any segment, such as "/" or an empty string, comes back as it was given.
    if (path.split(u'/', Qt::SkipEmptyParts).isEmpty())
        return file;
    // Without a slash lastIndexOf gives -1, so mid(0) returns the whole text; in "a/b.json" the
    // slash is at 1 and mid(2) gives "b.json".
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QCoro::Task<QString> SettingsFileService::save(QString prefix, QJsonObject content) {
    // The stamp is taken when the save is asked for, not when a pool thread
    // gets to it.
    const QString base = prefix + timestamp();
    const QString folder = folderPath();
    // The job captures copies, so it does not lean on this coroutine's frame while it runs on
    // another thread. The inner writer may take content by reference, because writeNewFile calls
    // it before returning.
    auto job = [folder, base, content] {
        return writeNewFile(ensureFolder(folder), base, [&content](QFile& file) {
            const QByteArray data = encode(content);
            // A short write, or -1 for an error, differs from the size and makes writeNewFile
            // remove the file and raise.
            return file.write(data) == data.size();
        });
    };
    QFuture<QString> done = inBackground(std::move(job));
    co_return co_await done;
}

QCoro::Task<QString> SettingsFileService::saveSettingsConfig(QJsonObject config) {
    return save(QLatin1String(kSettingsPrefix), std::move(config));
}

QCoro::Task<QString> SettingsFileService::saveBackup(QJsonObject backup) {
    return save(QLatin1String(kBackupPrefix), std::move(backup));
}

QCoro::Task<QString> SettingsFileService::saveBackupFrom(QString source, qint64 offset) {
    const QString base = QLatin1String(kBackupPrefix) + timestamp();
    const QString folder = folderPath();
    auto job = [folder, base, source, offset] {
        // The source is opened and positioned before writeNewFile is called, so a source that
        // cannot be read leaves no new file.
        QFile in(source);
        openSaved(in);
        if (!in.seek(offset))
            throw AppError(
                QStringLiteral("Could not read %1: %2").arg(fileName(source), in.errorString()));
        return writeNewFile(ensureFolder(folder), base, [&in](QFile& file) {
            JsonStream json(in);
            // Checked inside the writer, where the new file already exists; the exception passes
            // through writeNewFile, which removes the file before raising it again.
            if (json.peek() != '{')
                throw AppError(QStringLiteral("Received an unexpected response from the server."));
            // Carries the result of the latest write out of the callback, so that a short write
            // reaches writeNewFile as a failure.
            bool ok = true;
            json.copyIndented([&](QByteArrayView text) {
                ok = file.write(text.data(), text.size()) == text.size();
                return ok;
            });
            return ok;
        });
    };
    QFuture<QString> done = inBackground(std::move(job));
    co_return co_await done;
}

QCoro::Task<QStringList> SettingsFileService::list(QString prefix) {
    const QString folder = folderPath();
    auto job = [folder, prefix] {
        QStringList paths;
        const QFileInfoList entries =
            QDir(ensureFolder(folder))
                .entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::NoSort);
        for (const QFileInfo& entry : entries) {
            // The name, not the whole path: a folder above that happens to
            // hold the prefix must not make every file match.
            if (entry.fileName().contains(prefix))
                paths.append(entry.absoluteFilePath());
        }
        // All paths share one folder, so comparing them compares the names. The stamp has
        // fixed-width fields from year down to second, which makes descending text order put later
        // stamps first. Within one second "_2.json" comes before ".json", as an underscore sorts
        // above a dot.
        std::sort(paths.begin(), paths.end(), std::greater<QString>());
        return paths;
    };
    QFuture<QStringList> done = inBackground(std::move(job));
    co_return co_await done;
}

QCoro::Task<QStringList> SettingsFileService::listSettingsConfigs() {
    return list(QLatin1String(kSettingsPrefix));
}

QCoro::Task<QStringList> SettingsFileService::listBackups() {
    return list(QLatin1String(kBackupPrefix));
}

QCoro::Task<QJsonObject> SettingsFileService::readJson(QString file) {
    auto job = [file] {
        QFile in(file);
        openSaved(in);
        const QByteArray data = in.readAll();
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
        // Qt reads only lists and objects at the top; a lone scalar is valid
        // JSON of the wrong type, not a format failure.
        const bool scalar = error.error != QJsonParseError::NoError &&
                            QJsonDocument::fromJson('[' + data + ']').array().size() == 1;
        // Wrapping the text in brackets tells the cases apart: 5 fails alone but [5] holds one
        // element, so it is a type error, while "5,6" gives two elements and an empty file none,
        // so both are format errors.
        if (error.error != QJsonParseError::NoError && !scalar)
            throw JsonFormatError(
                QStringLiteral("%1 is not a valid JSON file.").arg(fileName(file)));
        if (scalar || !doc.isObject()) {
            throw JsonTypeError(
                QStringLiteral("%1 does not hold a JSON object.").arg(fileName(file)));
        }
        return doc.object();
    };
    QFuture<QJsonObject> done = inBackground(std::move(job));
    co_return co_await done;
}

QCoro::Task<qint64> SettingsFileService::checkJsonObject(QString file) {
    auto job = [file] {
        QFile in(file);
        openSaved(in);
        JsonStream json(in);
        // The first character is remembered but judged after the whole text has been walked, so
        // broken syntax wins over a wrong type: "[1," is a format error, "[1]" a type error.
        const char first = json.peek();
        try {
            json.skip();
            // skip() covers one value, so in "{} x" it is this check that notices the extra text.
            if (!json.atEnd())
                json.fail(QStringLiteral("Text follows the value"));
        } catch (const JsonStreamError&) {
            throw JsonFormatError(
                QStringLiteral("%1 is not a valid JSON file.").arg(fileName(file)));
        }
        if (first != '{') {
            throw JsonTypeError(
                QStringLiteral("%1 does not hold a JSON object.").arg(fileName(file)));
        }
        // restoreFromFile uses this size as the total for its sending progress.
        return in.size();
    };
    QFuture<qint64> done = inBackground(std::move(job));
    co_return co_await done;
}
