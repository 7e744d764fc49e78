#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// What the update endpoint offers, as one check found it. Built only by
// UpdateService::checkForUpdate.
struct UpdateInfo {
    QString latestVersion;
    bool mandatory = false;
    QString changelog;
    QString downloadUrl;
    QString releasedAt;  // shown as sent
    bool updateAvailable = false;
    QString sha256;  // lower-case hexadecimal; empty when none was sent
};

// The application's own updates: asks the update endpoint whether a newer
// build exists, downloads the installer into a private temporary folder,
// verifies its SHA-256 and starts it. Static operations only.
//
// The endpoint is https (plain http only to this machine): over plain http a
// third party could change the download address and its digest together.
class UpdateService {
public:
    static constexpr int kCheckConnectMs = 10000;
    static constexpr int kCheckReceiveMs = 10000;
    static constexpr int kDownloadReceiveMs = 600000;
    static constexpr char kInstallerName[] = "Veltrona_ERP_Update.exe";
    static constexpr char kEndpointVariable[] = "VELTRONA_UPDATE_ENDPOINT";

    UpdateService() = delete;

    // The latest release, or nothing when no check result could be had (no
    // endpoint set or an untrusted one, no connection, a time-out, a status
    // other than 200, a reply that is not a JSON object with `success` true,
    // a key of the wrong JSON type) or when a newer build comes from an
    // untrusted download address. An up-to-date installation gets an answer
    // with updateAvailable false. Never throws.
    static QCoro::Task<std::optional<UpdateInfo>> checkForUpdate();

    // https, or plain http to "localhost" or "127.0.0.1".
    static bool trustedUrl(const QString& url);

    // Downloads `url` into a fresh private temporary folder (the folder of
    // an earlier download goes first) and answers the file's path; nothing on
    // any failure, with nothing left behind. Progress reports pass on as the
    // transport gives them (total 0 or less when the size is unknown).
    using Progress = std::function<void(qint64 received, qint64 total)>;
    static QCoro::Task<std::optional<QString>> downloadInstaller(QString url, Progress progress);

    // Whether the file's SHA-256 equals `expected`, a 64-digit hexadecimal
    // text in any letter case. Read off the UI thread; a missing or unreadable
    // file, or a digest of another length, answers false.
    static QCoro::Task<bool> verifySha256(QString path, QString expected);

    // Deletes a downloaded installer that will not be started, with its folder.
    static void discardInstaller(const QString& path);

    // Starts the installer detached with the single argument "/SILENT" and,
    // once it has started, ends the application with exit code 0. Answers
    // false, with the application still running, when it could not start.
    static bool launchInstaller(const QString& path);

    // The endpoint: the environment variable kEndpointVariable when set (a
    // test server), else the address built in (VELTRONA_UPDATE_ENDPOINT at
    // configure time). Empty: no check runs.
    static QString endpoint();
    // The installed build number as the build gives it (VELTRONA_BUILD_NUMBER).
    static QString installedBuild();
    // A whole number from the text, else 1.
    static qint64 buildNumberOf(const QString& text);

    // Tests: how an installer is started and the application ended.
    struct Launcher {
        std::function<bool(const QString& program, const QStringList& arguments)> start;
        std::function<void(int exitCode)> exit;
    };
    static void setLauncherForTesting(Launcher launcher);  // empty members: the real ones
    static void setInstalledBuildForTesting(std::optional<QString> build);
};
