// Draws the update dialog in its states (an update offered, a mandatory one,
// a download under way, a failed download) over a 1366 × 768 window, as the
// shop owner sees it, and saves each as a PNG into the folder given on the
// command line.
//
//   QT_QPA_PLATFORM=offscreen ./shot_update /tmp/shots

#include "core/utils/app_fonts.h"
#include "shot_support.h"
#include "support/program_pages.h"
#include "ui_base/widgets/update_dialog.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The window behind, dimmed as under a modal dialog, with the dialog in its middle.
QPixmap overWindow(QWidget* window, QWidget* dialog) {
    QPixmap picture = window->grab();
    QPainter painter(&picture);
    painter.fillRect(picture.rect(), QColor(0, 0, 0, 90));
    const QPixmap front = dialog->grab();
    const QSize size = front.deviceIndependentSize().toSize();
    painter.drawPixmap(QRect(QPoint((shots::kLaptop.width() - size.width()) / 2,
                                    (shots::kLaptop.height() - size.height()) / 2),
                             size),
                       front);
    return picture;
}

}  // namespace

static int shotPage(int argc, char** argv) {
    QApplication app(argc, argv);
    QDir out;
    if (const int failed = shots::prepare(argc, argv, "shot_update", &out))
        return failed;
    AppFonts::load();
    ThemeProvider provider;
    AppTheme::follow(provider);
    shots::settle();

    QWidget window;
    window.resize(shots::kLaptop);
    auto* column = new QVBoxLayout(&window);
    auto* home = new QLabel(QStringLiteral("Veltrona ERP"), &window);
    home->setAlignment(Qt::AlignCenter);
    column->addWidget(home);
    window.show();
    shots::settle();

    UpdateInfo info;
    info.latestVersion = QStringLiteral("1.2.0");
    info.releasedAt = QStringLiteral("2026-12-01");
    info.changelog = QStringLiteral(
        "• GST tools: GSTR-2B matching and the annual summary\n"
        "• Faster sales and purchase registers\n"
        "• Party ledger with statement of account\n"
        "• Fixes in thermal printing");
    info.downloadUrl = QStringLiteral("https://updates.example.in/Veltrona_ERP_Update.exe");
    info.updateAvailable = true;
    info.sha256 = QString(64, u'a');

    int failures = 0;
    const auto shoot = [&](const UpdateInfo& offer, const QString& name, bool downloading,
                           double progress, const QString& error) {
        UpdateDialog dialog(offer, &window);
        dialog.showStateForTesting(downloading, progress, error);
        dialog.show();
        shots::settle(150);
        const QString file = out.filePath(name);
        if (!overWindow(&window, &dialog).save(file)) {
            ++failures;
            return;
        }
        QTextStream(stdout) << file << "\n";
    };
    shoot(info, QStringLiteral("update_available.png"), false, 0, {});
    UpdateInfo mandatory = info;
    mandatory.mandatory = true;
    shoot(mandatory, QStringLiteral("update_mandatory.png"), false, 0, {});
    shoot(info, QStringLiteral("update_downloading.png"), true, 0.5, {});
    shoot(info, QStringLiteral("update_connecting.png"), true, 0, {});
    shoot(info, QStringLiteral("update_error.png"), false, 0,
          QStringLiteral("The downloaded update is damaged. Please try again."));
    return failures == 0 ? 0 : 1;
}

VELTRONA_PROGRAM_PAGE(shotPage)
