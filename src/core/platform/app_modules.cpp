/*
 * Finds module libraries by name, loads them and asks them for interfaces. entry looks in the
 * table of opened modules first; on a miss it awaits open on a pool thread and stores the function
 * it returns. That function then maps an interface id to a pointer. The table and the test paths
 * have no lock, so the pool thread must not touch them.
 */
#include "core/platform/app_modules.h"

#include "core/utils/app_error.h"
#include "core/utils/in_background.h"

#include <qcoro/qcorofuture.h>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLibrary>
#include <QPointer>

namespace {

using Entry = void* (*)(const char*);

QStringList& testPaths() {
    static QStringList paths;
    return paths;
}

// Opened modules by name; used from the UI thread only. Never unloaded: the
// objects they hand out live as long as the process.
QHash<QString, Entry>& opened() {
    static QHash<QString, Entry> entries;
    return entries;
}

// Finds and opens the module's file; runs on a pool thread.
Entry open(const QString& name, const QStringList& paths) {
    QString file;
    // The first folder holding the file wins, so the order of the paths sets the priority.
    for (const QString& dir : paths) {
        const QString candidate = QDir(dir).filePath(AppModules::fileName(name));
        if (QFileInfo::exists(candidate)) {
            file = candidate;
            break;
        }
    }
    if (file.isEmpty()) {
        throw AppError(
            QStringLiteral("The %1 module of Veltrona ERP is not installed (%2 was "
                           "not found in %3). Reinstall Veltrona ERP.")
                .arg(name, AppModules::fileName(name), paths.join(QStringLiteral(", "))));
    }
    // Destroying a QLibrary does not unload the file, so the returned address outlives this local.
    QLibrary library(file);
    if (!library.load()) {
        throw AppError(QStringLiteral("The %1 module of Veltrona ERP could not be loaded: %2")
                           .arg(name, library.errorString()));
    }
    const auto entry = reinterpret_cast<Entry>(library.resolve("veltrona_module_entry"));
    if (!entry) {
        throw AppError(QStringLiteral("%1 is not a module of Veltrona ERP: it has no module entry.")
                           .arg(file));
    }
    return entry;
}

}  // namespace

QCoro::Task<void*> AppModules::entry(QString name, QByteArray interfaceId) {
    Entry entry = opened().value(name);
    if (!entry) {
        // Read before leaving the UI thread, because the test paths are unguarded.
        const QStringList paths = searchPaths();
        // A named local: g++ 12 destroys a lambda written inside co_await twice.
        const auto opening = [name, paths] {
            return open(name, paths);
        };
        entry = co_await inBackground(opening);
        // Two calls for one name may both load while waiting; the later insert stores the same
        // address again.
        opened().insert(name, entry);
    }
    // The id is a by-value parameter, so its bytes are still valid after the wait.
    void* found = entry(interfaceId.constData());
    if (!found) {
        throw AppError(QStringLiteral("The %1 module of Veltrona ERP does not provide %2; it may "
                                      "be from another version. Reinstall Veltrona ERP.")
                           .arg(name, QString::fromLatin1(interfaceId)));
    }
    co_return found;
}

QString AppModules::fileName(const QString& name) {
    return QStringLiteral(VELTRONA_MODULE_PREFIX "veltrona_%1" VELTRONA_MODULE_SUFFIX).arg(name);
}

QStringList AppModules::searchPaths() {
    if (!testPaths().isEmpty())
        return testPaths();
    const QDir bin(QCoreApplication::applicationDirPath());
    return {QDir::cleanPath(bin.filePath(QStringLiteral(VELTRONA_MODULE_DIR_FROM_EXE))),
            QDir::cleanPath(bin.filePath(QStringLiteral("../lib/veltrona-erp")))};
}

void AppModules::setSearchPathsForTesting(const QStringList& paths) {
    testPaths() = paths;
}
