#include "core/utils/app_fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QtTest>

// Runs in a process of its own: the fonts are registered once per process.
namespace test_app_fonts {

class AppFontsTest : public QObject {
    Q_OBJECT
private slots:
    // Registered on a thread of their own, the bundled fonts are what text
    // resolves to once load() has returned.
    void backgroundRegistrationIsInPlaceAfterLoad() {
        AppFonts::loadInBackground();
        QVERIFY(AppFonts::load());
        // The eight bundled files are registered, not only on their way.
        for (int id = 0; id < 8; ++id) QVERIFY(!QFontDatabase::applicationFontFamilies(id).isEmpty());
        const QFont font = AppFonts::uiFont(14, QFont::Bold);
        QCOMPARE(QFontInfo(font).family(), QStringLiteral("Noto Sans"));
        QVERIFY(QFontInfo(font).bold());
        // The monospace font is the bundled one, whatever the system has.
        const QFontInfo mono(AppFonts::monoFont(14, QFont::Bold));
        QCOMPARE(mono.family(), QStringLiteral("Veltrona Mono"));
        QVERIFY(mono.fixedPitch());
        QVERIFY(mono.bold());
        AppFonts::finishBackgroundLoad();
        QVERIFY(AppFonts::load());
    }
};

QTEST_MAIN(AppFontsTest)

}  // namespace test_app_fonts

#include "test_app_fonts.moc"
