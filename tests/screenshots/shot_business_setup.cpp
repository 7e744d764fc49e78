// Draws the business profile page in the light and the dark theme, as it
// opens and filled in (GSTIN note, logo, signature, a field message), plus
// the PIN page and the first-run wizard, and saves each as a PNG into the
// folder given on the command line.
//
//   QT_QPA_PLATFORM=offscreen ./shot_business_setup /tmp/shots

#include "ui_base/app_stores.h"
#include "ui_base/theme/app_theme.h"
#include "core/platform/app_folders.h"
#include "core/platform/file_dialogs.h"
#include "core/providers/theme_provider.h"
#include "core/services/auth_service.h"
#include "features/auth/passcode_screen.h"
#include "features/onboarding/onboarding_screen.h"
#include "features/setup/business_setup_screen.h"
#include "shot_support.h"
#include "support/program_pages.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <memory>

namespace {

// Keeps running the event loop until at least ms milliseconds have passed, in slices of up to 10
// ms. A single processEvents() call could return as soon as nothing is pending, before timers due
// a little later have fired.
void settle(int ms = 80) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Draws a stand-alone picture, writes it to dir and returns its path for the file picker to hand
// out. The signature flag chooses between a pen stroke and a blue tile with letters; the image
// format follows from the extension in name.
QString sampleImage(const QString& dir, const QString& name, QSize size, bool signature) {
    QImage image(size, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it has to be filled before drawing. Transparent
    // keeps the area around the stroke and the tile's rounded corners see-through.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (signature) {
        p.setPen(QPen(QColor(20, 40, 120), 6, Qt::SolidLine, Qt::RoundCap));
        QPainterPath path;
        // The curve is laid out for a 600 × 200 image, running from x = 20 to x = 560. Just the
        // starting height follows the size: 200 × 0.7 = 140.
        path.moveTo(20, size.height() * 0.7);
        path.cubicTo(120, 10, 160, 150, 260, 60);
        path.cubicTo(330, 10, 380, 140, 560, 50);
        p.drawPath(path);
    } else {
        p.setBrush(QColor(0xFF1A6EFF));
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(QPointF(0, 0), size), 60, 60);
        p.setPen(Qt::white);
        QFont f = p.font();
        // The letters scale with the image, 250 pixels for a height of 500, while the corner
        // radius stays at 60.
        f.setPixelSize(size.height() / 2);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, QStringLiteral("PT"));
    }
    // Ends painting before the image is saved, so the file gets the finished drawing and no
    // painter is still active on it.
    p.end();
    const QString path = QDir(dir).filePath(name);
    image.save(path);
    return path;
}

}  // namespace

static int shotPage(int argc, char** argv) {
    QApplication app(argc, argv);
    QDir out;
    if (const int failed = shots::prepare(argc, argv, "shot_business_setup", &out))
        return failed;
    QTemporaryDir folders;
    // Points the application's folders at a temporary directory before the stores and pages are
    // created. The directory is deleted with folders, which therefore has to live as long as they
    // do.
    AppFolders::setRootForTesting(folders.path());
    AppStores stores;
    stores.add(new AuthService);

    ThemeProvider provider;
    AppTheme::follow(provider);
    settle();

    const QString logo = sampleImage(folders.path(), QStringLiteral("logo.png"), {500, 500}, false);
    const QString signature =
        sampleImage(folders.path(), QStringLiteral("sig.png"), {600, 200}, true);
    auto dialogs = std::make_unique<MemoryFileDialogs>();
    // Keeps a reference before ownership moves to FileDialogs. Moving a unique_ptr leaves the
    // object where it is, so picker stays usable while these dialogs are installed.
    MemoryFileDialogs& picker = *dialogs;
    FileDialogs::install(std::move(dialogs));

    int failures = 0;
    // Counts failed saves without stopping, and the total sets the exit code.
    const auto save = [&](QWidget* page, const QString& name) {
        if (!shots::save(page, out, name))
            ++failures;
    };

    for (const char* theme : {"light", "dark"}) {
        const bool wantDark = QLatin1String(theme) == QLatin1String("dark");
        if (provider.isDark() != wantDark)
            provider.toggle();
        settle();

        // A new page is made for each theme, so text typed in the light round isn't carried over
        // in the widgets of the dark one.
        auto page = std::make_unique<BusinessSetupScreen>(true);
        page->resize(720, 1400);
        page->show();
        settle();
        save(page.get(), QStringLiteral("business_setup_%1.png").arg(QLatin1String(theme)));

        // Fields are found by object name and used straight away. findChild() returns null for an
        // unknown name, so renaming a field in the screen means changing it here as well.
        page->findChild<QLineEdit*>(QStringLiteral("nameField"))
            ->setText(QStringLiteral("Patil Traders & Sons"));
        page->findChild<QLineEdit*>(QStringLiteral("gstinField"))
            ->setText(QStringLiteral("27AAPFU0939F1ZV"));
        page->findChild<QLineEdit*>(QStringLiteral("phoneField"))
            ->setText(QStringLiteral("9822012345"));
        page->findChild<QLineEdit*>(QStringLiteral("emailField"))
            ->setText(QStringLiteral("accounts@patiltraders.in"));
        page->findChild<QPlainTextEdit*>(QStringLiteral("addressField"))
            ->setPlainText(QStringLiteral("Shop 4, Laxmi Road\nNear Mandai"));
        page->findChild<QLineEdit*>(QStringLiteral("cityField"))->setText(QStringLiteral("Pune"));
        page->findChild<QLineEdit*>(QStringLiteral("pincodeField"))
            ->setText(QStringLiteral("411002"));
        page->setCategory(QStringLiteral("Grocery & FMCG"));
        // The answer has to be queued before pickLogo() asks for a file; the signature below
        // follows the same order.
        picker.answerNext(logo);
        page->pickLogo();
        settle(300);
        picker.answerNext(signature);
        page->pickSignature();
        settle(300);
        save(page.get(), QStringLiteral("business_setup_%1_filled.png").arg(QLatin1String(theme)));

        // A name left empty and a mistyped GSTIN, after pressing Save.
        page->findChild<QLineEdit*>(QStringLiteral("nameField"))->clear();
        // Differs from the GSTIN above in its last character, the check character, so length and
        // layout still fit and just the checksum is wrong.
        page->findChild<QLineEdit*>(QStringLiteral("gstinField"))
            ->setText(QStringLiteral("27AAPFU0939F1ZA"));
        page->findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
        settle();
        save(page.get(), QStringLiteral("business_setup_%1_errors.png").arg(QLatin1String(theme)));
        // Removed after the last picture of this page, so the logo and signature are still set
        // when the errors are drawn.
        page->removeLogo();
        page->removeSignature();

        auto pin = std::make_unique<PasscodeScreen>();
        pin->resize(720, 900);
        pin->show();
        // Two digits leave the PIN partly entered, so the picture shows the page in the middle of
        // typing.
        pin->pressDigit(4);
        pin->pressDigit(2);
        settle();
        save(pin.get(), QStringLiteral("passcode_%1.png").arg(QLatin1String(theme)));

        auto wizard = std::make_unique<OnboardingScreen>();
        wizard->resize(720, 900);
        wizard->show();
        settle();
        save(wizard.get(), QStringLiteral("onboarding_%1_welcome.png").arg(QLatin1String(theme)));
        wizard->next();
        settle(500);
        save(wizard.get(), QStringLiteral("onboarding_%1_customer.png").arg(QLatin1String(theme)));
        // Two steps in a row: the one between the customer step and the last is passed without a
        // picture.
        wizard->next();
        wizard->next();
        settle(500);
        save(wizard.get(), QStringLiteral("onboarding_%1_done.png").arg(QLatin1String(theme)));
    }
    // folders deletes its directory when this function returns, so the static root must not go on
    // pointing there.
    AppFolders::setRootForTesting(QString());
    return failures == 0 ? 0 : 1;
}

VELTRONA_PROGRAM_PAGE(shotPage)
