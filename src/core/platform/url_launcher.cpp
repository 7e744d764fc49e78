/*
 * Hands links to the desktop through one process-wide launcher and can tell beforehand whether a
 * link has a handler. The system launcher answers that from the scheme alone where it can, and on
 * Linux looks other schemes up in the desktop's handler lists. The opening is separate: open()
 * does not consult canOpen().
 */
#include "core/platform/url_launcher.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {

std::unique_ptr<UrlLauncher>& installed() {
    static std::unique_ptr<UrlLauncher> launcher;
    return launcher;
}

// Whether a freedesktop handler list names an application for `mime`.
bool listNames(const QString& path, const QByteArray& mime) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    // For the scheme `foo`, the line `x-scheme-handler/foo=a.desktop` matches; with nothing after
    // the `=` it does not.
    const QByteArray key = mime + '=';
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.startsWith(key) && line.size() > key.size())
            return true;
    }
    return false;
}

}  // namespace

UrlLauncher& UrlLauncher::instance() {
    // Filling the empty slot here is what makes installing none bring the system launcher back.
    // install() destroys the launcher it replaces, so a reference returned earlier must not be
    // used afterwards.
    if (!installed())
        installed() = std::make_unique<SystemUrlLauncher>();
    return *installed();
}

void UrlLauncher::install(std::unique_ptr<UrlLauncher> launcher) {
    installed() = std::move(launcher);
}

bool SystemUrlLauncher::canOpen(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (scheme.isEmpty())
        return false;
    static const QStringList common{QStringLiteral("http"), QStringLiteral("https"),
                                    QStringLiteral("mailto"), QStringLiteral("tel"),
                                    QStringLiteral("file")};
    if (common.contains(scheme))
        return true;
#if defined(Q_OS_LINUX)
    const QByteArray mime = "x-scheme-handler/" + scheme.toLatin1();
    QStringList dirs = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    dirs += QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    for (const QString& dir : dirs) {
        if (listNames(QDir(dir).filePath(QStringLiteral("mimeapps.list")), mime) ||
            listNames(QDir(dir).filePath(QStringLiteral("mimeinfo.cache")), mime))
            return true;
    }
    return false;
#else
    return true;
#endif
}

bool SystemUrlLauncher::open(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}
