#pragma once

// What the screenshot programs share: the output folder from the command
// line, preferences kept away from the user's own, waiting for a screen to
// settle, a signed-in shop on a server of its own, and saving a grab.

#include "core/platform/preferences.h"
#include "core/providers/theme_provider.h"
#include "core/transport/api_service.h"
#include "core/services/auth_service.h"
#include "support/coro.h"
#include "support/test_env.h"
#include "support/test_server.h"
#include "ui_base/app_stores.h"
#include "ui_base/theme/app_theme.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSize>
#include <QString>
#include <QTextStream>
#include <QWidget>
#include <memory>

namespace shots {

// The screen of the small laptop the window must fit on: 1366 × 768.
inline const QSize kLaptop(1366, 768);

// Reads the output folder (the first argument) and creates it, and installs
// in-memory preferences so that nothing of the user's own is read or
// written. Answers 0, or the exit code after saying what went wrong.
inline int prepare(int argc, char** argv, const char* program, QDir* out) {
    if (argc < 2) {
        QTextStream(stderr) << "usage: " << program << " OUTPUT_FOLDER\n";
        return 2;
    }
    *out = QDir(QString::fromLocal8Bit(argv[1]));
    if (!out->mkpath(QStringLiteral("."))) {
        QTextStream(stderr) << "cannot create " << out->path() << "\n";
        return 1;
    }
    Preferences::install(std::make_unique<MemoryPreferences>());
    return 0;
}

// Lets queued work, layouts and paints run for `ms`.
inline void settle(int ms = 80) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Runs the event loop until `pred` holds, for at most 15 s.
template <typename Pred>
void waitFor(Pred pred) {
    QElapsedTimer t;
    t.start();
    while (!pred() && t.elapsed() < 15000) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// A business on a veltrona-server of its own, with in-memory preferences and
// secure store. The owner is registered at construction, so the program can
// seed the shop through the server with token(); signIn() then points the
// client at the server, makes the theme follow `theme` and signs in.
class Shop {
public:
    static inline const QString kPassword = QStringLiteral("secret pass 1");

    Shop(const QString& owner, const QString& email, const QString& business)
        : m_email(email), m_token(m_server.registerAndLogin(owner, email, kPassword, business)) {}

    test::TestServer& server() { return m_server; }
    const QString& token() const { return m_token; }
    ThemeProvider& theme() { return m_theme; }
    AppStores& stores() { return m_stores; }

    // False, after saying why, when the sign-in fails.
    bool signIn() {
        Preferences::instance().setString(QStringLiteral("api_base_url"), m_server.baseUrl());
        test::run(ApiService::instance().init());
        ApiService::instance().updateBaseUrl(m_server.baseUrl());
        AppTheme::follow(m_theme);
        settle();
        auto* auth = m_stores.add(new AuthService);
        if (const auto failure = test::run(auth->login(m_email, kPassword))) {
            QTextStream(stderr) << "sign-in failed: " << *failure << "\n";
            return false;
        }
        return true;
    }

private:
    test::TestEnv m_env;
    test::TestServer m_server;
    QString m_email;
    QString m_token;
    ThemeProvider m_theme;
    AppStores m_stores;
};

// Saves a picture of `page` as `name` in `out` and prints the file's path;
// false, with a message, when it could not be written.
inline bool save(QWidget* page, const QDir& out, const QString& name) {
    const QString file = out.filePath(name);
    if (!page->grab().save(file)) {
        QTextStream(stderr) << "cannot write " << file << "\n";
        return false;
    }
    QTextStream(stdout) << file << "\n";
    return true;
}

}  // namespace shots
