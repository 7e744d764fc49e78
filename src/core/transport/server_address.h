#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <functional>

// A business-server address tried and put to use: the connection test run
// against it, and the switch of the running REST client to it. The rules an
// address must meet are ServerUrlUtils' (core/utils/server_url_utils.h).
class ServerAddress {
public:
    // The outcome of the connection test: passed, or the text to show.
    struct TestResult {
        bool passed = false;
        QString errorText;
        // How it failed, for callers with texts of their own: a reply with a
        // status outside 200-299, no reply at all (time-out, refused, unknown
        // host), or anything else; `reason` is the server's message or the
        // plain sentence, without errorText's lead-in.
        enum class Failure { None, Status, NoReply, Other };
        Failure failure = Failure::None;
        QString reason;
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
