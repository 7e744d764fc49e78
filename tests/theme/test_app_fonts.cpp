#include "core/utils/app_fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QtTest>

// Runs in a process of its own: the fonts are registered once per process.
class AppFontsTest : public QObject {
    Q_OBJECT
private slots:
    // Registered on a thread of their own, the bundled fonts are what text
    // resolves to once load() has returned.
    void backgroundRegistrationIsInPlaceAfterLoad() {
        AppFonts::loadInBackground();
        QVERIFY(AppFonts::load());
        // The four bundled files are registered, not only on their way.
        for (int id = 0; id < 4; ++id) QVERIFY(!QFontDatabase::applicationFontFamilies(id).isEmpty());
        const QFont font = AppFonts::uiFont(14, QFont::Bold);
        QCOMPARE(QFontInfo(font).family(), QStringLiteral("Noto Sans"));
        QVERIFY(QFontInfo(font).bold());
        AppFonts::finishBackgroundLoad();
        QVERIFY(AppFonts::load());
    }
};

QTEST_MAIN(AppFontsTest)
#include "test_app_fonts.moc"
