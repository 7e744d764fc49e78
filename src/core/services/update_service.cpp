/*
 * Asks an HTTP endpoint whether a newer build exists, downloads its installer into a fresh
 * temporary folder, compares the file's SHA-256 digest and starts it before ending the
 * application. The steps are separate calls: launchInstaller computes no digest, so verifySha256
 * has to run between download and launch. Failures come back as nullopt or false. The folder of
 * the last download is process-wide state, shared by downloadInstaller and discardInstaller.
 */
#include "core/services/update_service.h"

#include "core/platform/app_folders.h"
#include "core/transport/file_download.h"
#include "core/transport/http_transport.h"
#include "core/utils/in_background.h"

#include <qcoro/qcorofuture.h>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>
#include <cmath>

#ifndef VELTRONA_UPDATE_ENDPOINT
#define VELTRONA_UPDATE_ENDPOINT ""
#endif
#ifndef VELTRONA_BUILD_NUMBER
#define VELTRONA_BUILD_NUMBER "1"
#endif

namespace {

// Used both to create download folders and to recognise them before deletion, so the two must keep
// agreeing.
const QString kFolderPrefix = QStringLiteral("veltrona-update-");

UpdateService::Launcher& launcher() {
    static UpdateService::Launcher l;
    return l;
}

std::optional<QString>& installedOverride() {
    static std::optional<QString> build;
    return build;
}

// The folder of the last download, removed when the next one starts.
QString& lastFolder() {
    static QString folder;
    return folder;
}

// Deletion is recursive, so the name check keeps a path from elsewhere from taking its whole
// parent folder with it.
void removeFolder(const QString& folder) {
    if (!folder.isEmpty() && QFileInfo(folder).fileName().startsWith(kFolderPrefix))
        QDir(folder).removeRecursively();
}

// The reply's value of `key` when present with the JSON type `type`; a key
// sent with another type fails the whole check.
struct Reader {
    // Held by reference: the object must outlive the Reader.
    const QJsonObject& reply;
    // Never reset, so several keys can be read in a row and tested once at the end.
    bool failed = false;

    // Both an absent and a mistyped key give nullopt, but only the latter sets `failed`. A
    // build_number of "42" in quotes, or a JSON null, therefore fails the reply, while leaving the
    // key out does not.
    std::optional<QJsonValue> take(const char* key, QJsonValue::Type type) {
        const QString name = QLatin1String(key);
        if (!reply.contains(name))
            return std::nullopt;
        const QJsonValue value = reply.value(name);
        if (value.type() != type) {
            failed = true;
            return std::nullopt;
        }
        return value;
    }
    QString text(const char* key) {
        const auto v = take(key, QJsonValue::String);
        return v ? v->toString() : QString();
    }
};

// The build number the reply offers, cut to a whole number; 1 when missing.
qint64 wholeBuild(double value) {
    constexpr double kLimit = 9007199254740992.0;  // 2^53: every whole double below is exact
    // Clamping comes first because converting a double outside the qint64 range is undefined. The
    // fraction is dropped towards zero: 42.9 gives 42.
    return qint64(std::trunc(std::clamp(value, -kLimit, kLimit)));
}

}  // namespace

QString UpdateService::endpoint() {
    if (qEnvironmentVariableIsSet(kEndpointVariable))
        return qEnvironmentVariable(kEndpointVariable).trimmed();
    return QStringLiteral(VELTRONA_UPDATE_ENDPOINT).trimmed();
}

QString UpdateService::installedBuild() {
    return installedOverride().value_or(QStringLiteral(VELTRONA_BUILD_NUMBER));
}

// The whole trimmed text must be a number: " 42 " gives 42, while "1.2" or a value too large for
// qint64 gives 1.
qint64 UpdateService::buildNumberOf(const QString& text) {
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    return ok ? n : 1;
}

bool UpdateService::trustedUrl(const QString& url) {
    const QUrl parsed(url, QUrl::StrictMode);
    if (url.isEmpty() || !parsed.isValid() || parsed.host().isEmpty())
        return false;
    const QString scheme = parsed.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    const QString host = parsed.host();
    return scheme == QLatin1String("http") &&
           (host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1"));
}

QCoro::Task<std::optional<UpdateInfo>> UpdateService::checkForUpdate() {
    try {
        const QString address = endpoint();
        if (address.isEmpty() || !trustedUrl(address))
            co_return std::nullopt;
        const qint64 installed = buildNumberOf(installedBuild());

        QUrl url(address);
        QUrlQuery query(url);
        // An address that already carries a platform item would otherwise send two; its other
        // query items are kept.
        query.removeAllQueryItems(QStringLiteral("platform"));
        query.addQueryItem(QStringLiteral("platform"), QStringLiteral("windows"));
        url.setQuery(query);
        HttpRequest request;
        request.url = url;
        request.connectMs = kCheckConnectMs;
        request.receiveMs = kCheckReceiveMs;
        // A redirect is an answer other than 200, not an address to follow.
        request.followRedirects = false;
        QCoro::Task<api_reply::HttpResult> answer = HttpTransport::perform(std::move(request));
        const api_reply::HttpResult result = co_await std::move(answer);
        // A reply that never got an HTTP status, such as a time-out, also differs from 200 and
        // ends here.
        if (result.status != 200)
            co_return std::nullopt;

        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(result.body, &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject())
            co_return std::nullopt;
        const QJsonObject reply = doc.object();
        Reader r{reply};
        const auto success = r.take("success", QJsonValue::Bool);
        if (!success || !success->toBool())
            co_return std::nullopt;
        const auto build = r.take("build_number", QJsonValue::Double);
        const auto mandatory = r.take("mandatory", QJsonValue::Bool);

        UpdateInfo info;
        info.latestVersion = r.text("latest_version");
        info.mandatory = mandatory && mandatory->toBool();
        info.changelog = r.text("changelog");
        info.downloadUrl = r.text("download_url");
        info.releasedAt = r.text("released_at");
        info.sha256 = r.text("sha256").toLower();
        // Covers every key read above, so one mistyped optional field discards the whole reply.
        if (r.failed)
            co_return std::nullopt;
        // Strictly newer only: with 41 installed, an offer of 41.9 is cut to 41 and is no update,
        // while 42 is.
        info.updateAvailable = installed < (build ? wholeBuild(build->toDouble()) : 1);
        // An update from an untrusted place counts as no answer at all.
        if (info.updateAvailable && !trustedUrl(info.downloadUrl))
            co_return std::nullopt;
        // An up-to-date result is returned too, with updateAvailable false; its downloadUrl has
        // then not been checked.
        co_return info;
    } catch (...) {
        // The network module could not be opened: no check result.
        co_return std::nullopt;
    }
}

// Starting a download deletes the folder of the previous one, so two must not overlap and an
// earlier path is no longer usable.
QCoro::Task<std::optional<QString>> UpdateService::downloadInstaller(QString url,
                                                                     Progress progress) {
    removeFolder(lastFolder());
    lastFolder().clear();
    const QString base = AppFolders::temporary();
    QDir().mkpath(base);
    // Made for this download alone and readable by this user only, so no one
    // else can put a file of the installer's name in its place.
    QTemporaryDir folder(QDir(base).filePath(kFolderPrefix + QStringLiteral("XXXXXX")));
    // A failed mkpath above also surfaces here, since the folder cannot then be created.
    if (!folder.isValid())
        co_return std::nullopt;
    // Otherwise the folder would vanish with this coroutine's locals, before the caller could use
    // the returned path.
    folder.setAutoRemove(false);
    lastFolder() = folder.path();
    const QString path = folder.filePath(QString::fromLatin1(kInstallerName));

    DownloadRequest request;
    request.url = QUrl(url);
    request.path = path;
    request.receiveMs = kDownloadReceiveMs;
    request.progress = std::move(progress);
    bool done = false;
    try {
        QCoro::Task<bool> downloading = FileDownload::perform(std::move(request));
        done = co_await std::move(downloading);
    } catch (...) {
        done = false;
    }
    if (!done) {
        // Removes whatever part was written, along with the folder, and forgets it.
        discardInstaller(path);
        co_return std::nullopt;
    }
    co_return path;
}

// An expected digest that is not 64 hex digits fails before the file is read; upper case is
// accepted.
QCoro::Task<bool> UpdateService::verifySha256(QString path, QString expected) {
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    const QString wanted = expected.trimmed().toLower();
    if (!hex.match(wanted).hasMatch())
        co_return false;
    // Runs in the background with its own copy of the path. An empty result means the file could
    // not be read in full.
    const auto digestOf = [path]() -> QString {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QCryptographicHash hash(QCryptographicHash::Sha256);
        if (!hash.addData(&file) || !file.atEnd())
            return {};
        return QString::fromLatin1(hash.result().toHex());
    };
    QString actual;
    try {
        actual = co_await inBackground(digestOf);
    } catch (...) {
        co_return false;
    }
    co_return !actual.isEmpty() && actual == wanted;
}

// Outside a download folder only the file itself is deleted.
void UpdateService::discardInstaller(const QString& path) {
    if (path.isEmpty())
        return;
    QFile::remove(path);
    const QString folder = QFileInfo(path).absolutePath();
    removeFolder(folder);
    if (lastFolder() == folder)
        lastFolder().clear();
}

bool UpdateService::launchInstaller(const QString& path) {
    const QStringList arguments{QStringLiteral("/SILENT")};
    const Launcher& l = launcher();
    // Each hook is optional by itself: without `start` a real detached process is launched, and
    // without `exit` the real application quits.
    const bool started =
        l.start ? l.start(path, arguments) : QProcess::startDetached(path, arguments);
    // The application keeps running when the installer did not start.
    if (!started)
        return false;
    if (l.exit)
        l.exit(0);
    else
        QCoreApplication::exit(0);
    return true;
}

void UpdateService::setLauncherForTesting(Launcher l) {
    launcher() = std::move(l);
}

// Passing nullopt brings back the build number compiled in.
void UpdateService::setInstalledBuildForTesting(std::optional<QString> build) {
    installedOverride() = std::move(build);
}
