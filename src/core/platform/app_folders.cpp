/*
 * Resolves the per-user folders and creates them on every request, with a test root taking
 * precedence over the platform's locations while one is set.
 */
#include "core/platform/app_folders.h"

#include <QDir>
#include <QStandardPaths>

namespace {
// Created on first use, so it is ready whatever the start-up order.
QString& testRoot() {
    static QString root;
    return root;
}

QString ensure(const QString& path) {
    QDir().mkpath(path);
    return path;
}

QString folder(QStandardPaths::StandardLocation loc, const char* testName) {
    if (!testRoot().isEmpty()) return ensure(testRoot() + QLatin1Char('/') + QLatin1String(testName));
    QString path = QStandardPaths::writableLocation(loc);
    // Without a writable location the home folder itself is used.
    if (path.isEmpty()) path = QDir::homePath();
    return ensure(path);
}
}  // namespace

QString AppFolders::applicationSupport() {
    return folder(QStandardPaths::AppDataLocation, "support");
}
QString AppFolders::documents() { return folder(QStandardPaths::DocumentsLocation, "documents"); }
QString AppFolders::downloads() { return folder(QStandardPaths::DownloadLocation, "downloads"); }
QString AppFolders::temporary() { return folder(QStandardPaths::TempLocation, "temp"); }

void AppFolders::setRootForTesting(const QString& root) { testRoot() = root; }
