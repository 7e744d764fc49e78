#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <functional>
#include <optional>

// The rules a business-server base URL must meet, the connection test run
// against it, and how a tested address is put to use.
//
// Plain http is allowed only towards the user's own machine or a private
// network, so passwords and tokens never cross the internet unencrypted.
class ServerUrlUtils {
public:
    // Trimmed, without one trailing "/" (only one).
    static QString normalize(const QString& text);
    // A message when the URL is not acceptable, nothing when it is.
    static std::optional<QString> validate(const QString& text);
    // True when plain http may be used towards `host`: localhost, the IPv4
    // and IPv6 loopback, ".local" names and private IPv4 ranges. An address
    // whose four parts are not all 0..255 is no address at all, so not private.
    static bool isLocalOrPrivateHost(const QString& host);

    // The outcome of the connection test: passed, or the text to show.
    struct TestResult {
        bool passed = false;
        QString errorText;
    };
    // GET <url>/auth.php?action=test with a client of its own (no token, no
    // hooks), 10 s to connect and 10 s to receive. Never throws.
    static QCoro::Task<TestResult> testConnection(QString normalizedUrl,
                                                  int connectTimeoutMs = 10000,
                                                  int receiveTimeoutMs = 10000);

    // Runs before a tested address that differs from the saved one is put to
    // use. The session store installs one that signs the user out, so the old
    // server's token is never sent to the new host. A hook that throws keeps
    // the old address.
    using ServerChangeHook = std::function<QCoro::Task<>()>;
    static void setServerChangeHook(ServerChangeHook hook);

    // Saves `url` as the base URL and switches the running REST client to it,
    // after the server-change hook when the address differs from the saved one.
    static QCoro::Task<> applyBaseUrl(QString url);
};
