// Draws the server setup page at first run, in English and in Hindi, once as
// it opens and once after a failed connection test, and saves each as a PNG
// into the folder given on the command line.
//
//   QT_QPA_PLATFORM=offscreen ./shot_server_setup /tmp/shots

#include "ui_base/theme/app_theme.h"
#include "core/providers/theme_provider.h"
#include "core/utils/app_fonts.h"
#include "features/setup/server_setup_screen.h"
#include "shot_support.h"
#include "support/program_pages.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

namespace {

void settle(int ms = 50) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

}  // namespace

static int shotPage(int argc, char** argv) {
    QApplication app(argc, argv);
    QDir out;
    if (const int failed = shots::prepare(argc, argv, "shot_server_setup", &out))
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

    for (const char* lang : {"en", "hi"}) {
        provider.setLocale(QString::fromLatin1(lang));
        auto page = std::make_unique<ServerSetupScreen>(false);
        page->resize(1200, 800);  // the main window's size
        page->show();
        settle();
        save(page.get(), QStringLiteral("server_setup_%1.png").arg(QLatin1String(lang)));

        // A refused test shows its message in the red box.
        page->findChild<QLineEdit*>(QStringLiteral("urlField"))
            ->setText(QStringLiteral("http://127.0.0.1:1/erp/api"));
        page->findChild<QPushButton*>(QStringLiteral("connectButton"))->click();
        QElapsedTimer t;
        t.start();
        while (page->isTesting() && t.elapsed() < 15000)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        settle();
        save(page.get(), QStringLiteral("server_setup_%1_error.png").arg(QLatin1String(lang)));
    }
    return failures == 0 ? 0 : 1;
}

VELTRONA_PROGRAM_PAGE(shotPage)
