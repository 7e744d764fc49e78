// Draws the sign-in page in English and in Hindi, at a real window size, as
// it opens and after pressing "Sign In" with nothing typed, plus the
// registration and password-reset pages, and saves each as a PNG into the
// folder given on the command line.
//
//   QT_QPA_PLATFORM=offscreen ./shot_sign_in /tmp/shots

#include "ui_base/theme/app_theme.h"
#include "core/providers/theme_provider.h"
#include "core/utils/app_fonts.h"
#include "features/auth/auth_widgets.h"
#include "features/auth/forgot_password_screen.h"
#include "features/auth/login_screen.h"
#include "features/auth/register_screen.h"
#include "shot_support.h"
#include "support/program_pages.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <memory>

namespace {

void settle(int ms = 80) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

}  // namespace

static int shotPage(int argc, char** argv) {
    QApplication app(argc, argv);
    QDir out;
    if (const int failed = shots::prepare(argc, argv, "shot_sign_in", &out))
        return failed;
    AppFonts::load();

    ThemeProvider provider;
    AppTheme::follow(provider);
    settle();

    int failures = 0;
    const auto save = [&](QWidget* page, const QString& name) {
        if (!shots::save(page, out, name))
            ++failures;
    };
    const QSize window = shots::kLaptop;

    for (const char* lang : {"en", "hi"}) {
        provider.setLocale(QString::fromLatin1(lang));
        const QString suffix = QString::fromLatin1(lang);

        auto login = std::make_unique<LoginScreen>();
        login->resize(window);
        login->show();
        settle();
        save(login.get(), QStringLiteral("sign_in_%1.png").arg(suffix));
        // Pressing "Sign In" with nothing typed shows the messages under the inputs.
        login->findChild<BusyButton*>(QStringLiteral("signInButton"))->click();
        settle();
        save(login.get(), QStringLiteral("sign_in_%1_errors.png").arg(suffix));

        auto registration = std::make_unique<RegisterScreen>();
        registration->resize(window);
        registration->show();
        settle();
        save(registration.get(), QStringLiteral("register_%1.png").arg(suffix));

        auto reset = std::make_unique<ForgotPasswordScreen>();
        reset->resize(window);
        reset->show();
        settle();
        save(reset.get(), QStringLiteral("forgot_password_%1.png").arg(suffix));
    }
    return failures == 0 ? 0 : 1;
}

VELTRONA_PROGRAM_PAGE(shotPage)
