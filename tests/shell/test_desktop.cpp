// Desktop conventions: where the window opens, the wheel over value controls,
// and a failed page reloading itself when the connection comes back.

#include "app/shell/window_placement.h"
#include "core/platform/connectivity.h"
#include "core/transport/connectivity_service.h"
#include "support/coro.h"
#include "support/test_env.h"
#include "ui_base/widgets/error_view.h"
#include "ui_base/widgets/wheel_guard.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest>

namespace test_desktop {

// Exercises window placement, the wheel guard and the self-reloading error view with real widgets,
// sending them events directly. Placement is checked first as a pure calculation over a table of
// rectangles, then as a save and restore round trip through two widgets. The wheel tests depend on
// the guard installed once before the first test. The reload test drives a fake network source and
// waits for the connectivity service to follow it.
class DesktopTest : public QObject {
    Q_OBJECT

    static void wheelOver(QWidget* w, int steps) {
        // The position is given both in the widget's own coordinates and in global ones, and the
        // two must name the same point. An angle of 120 is one notch in Qt, and the minus sign
        // makes positive steps roll down, so steps = 1 sends -120.
        const QPointF local(w->width() / 2.0, w->height() / 2.0);
        QWheelEvent wheel(local, w->mapToGlobal(local), QPoint(), QPoint(0, -120 * steps),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // sendEvent delivers before it returns, so callers can check the result on their next
        // line, and event filters see the event as they would a real one.
        QApplication::sendEvent(w, &wheel);
    }

private slots:
    void initTestCase() { WheelGuard::install(); }

    void windowOpensWithinTheScreen_data() {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("saved");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QRect>("expected");
        const QRect laptop(0, 0, 1366, 728);  // 1366 × 768 less a panel
        const QMargins none;
        // Centring gives the numbers: (1366 - 1200) / 2 = 83 across, while the preferred height of
        // 800 is cut to the 728 available, which leaves the top at 0.
        QTest::newRow("first start on a laptop: shrunk to fit, centred")
            << laptop << QRect() << none << QRect(83, 0, 1200, 728);
        QTest::newRow("first start on a large screen: preferred size, centred")
            << QRect(0, 0, 1920, 1040) << QRect() << none << QRect(360, 120, 1200, 800);
        QTest::newRow("saved place on the screen is kept")
            << laptop << QRect(10, 20, 900, 600) << none << QRect(10, 20, 900, 600);
        QTest::newRow("saved place off the screen (monitor gone) is not")
            << laptop << QRect(2000, 100, 900, 600) << none << QRect(83, 0, 1200, 728);
        QTest::newRow("saved size larger than the screen is not")
            << laptop << QRect(0, 0, 1600, 900) << none << QRect(83, 0, 1200, 728);
        // A window manager's frame: a 22-pixel title bar and 1-pixel borders.
        const QMargins frame(1, 22, 1, 1);
        // The frame takes 22 + 1 pixels of height, so 728 - 23 = 705 remain for the content, which
        // starts at 22. Across, 1366 - 2 = 1364 remain, and 1 + (1364 - 1200) / 2 = 83.
        QTest::newRow("framed on a laptop: the title bar stays on the screen")
            << laptop << QRect() << frame << QRect(83, 22, 1200, 705);
        // The stored rectangle is the content without its frame: a top of 0 puts the title bar at
        // -22, whereas the 30 of the next row puts it at 8.
        QTest::newRow("framed: a saved place whose title bar is off the top is not kept")
            << laptop << QRect(10, 0, 900, 600) << frame << QRect(83, 22, 1200, 705);
        QTest::newRow("framed: a saved place within the screen is kept")
            << laptop << QRect(10, 30, 900, 600) << frame << QRect(10, 30, 900, 600);
    }

    void windowOpensWithinTheScreen() {
        QFETCH(QRect, available);
        QFETCH(QRect, saved);
        QFETCH(QMargins, frame);
        QFETCH(QRect, expected);
        // A default QRect is invalid, so the table uses it to say that nothing was saved.
        const std::optional<QRect> stored =
            saved.isValid() ? std::optional<QRect>(saved) : std::nullopt;
        QCOMPARE(window_placement::initialGeometry(available, stored, frame), expected);
    }

    void windowComesBackAsItWasClosed() {
        test::TestEnv env;
        QWidget first;
        window_placement::restore(&first);
        first.setGeometry(40, 50, 700, 500);
        window_placement::save(&first);

        QWidget second;
        window_placement::restore(&second);
        // The test screen may be too small for the saved rectangle. Then the exact place cannot be
        // asked for, only that the window lies within the screen.
        if (second.screen()->availableGeometry().contains(QRect(40, 50, 700, 500)))
            QCOMPARE(second.geometry(), QRect(40, 50, 700, 500));
        else
            QVERIFY(second.screen()->availableGeometry().contains(second.geometry()));
    }

    // The wheel scrolls the page over an unfocused drop-down, spin box or
    // date, and changes the value only of the focused one.
    void wheelScrollsThePageOverUnfocusedControls() {
        QScrollArea area;
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        auto* search = new QLineEdit;  // where the focus is while the user scrolls
        column->addWidget(search);
        column->addSpacing(400);
        auto* combo = new QComboBox;
        combo->addItems({QStringLiteral("Retail"), QStringLiteral("Wholesale")});
        auto* date = new QDateEdit(QDate(2026, 4, 1));
        column->addWidget(combo);
        column->addWidget(date);
        column->addSpacing(1200);
        // The layout is filled before the page is handed over, because the scroll area sizes a
        // page it does not resize by its size hint. The area also takes ownership, so the page and
        // its controls go with it.
        area.setWidget(page);
        area.resize(300, 300);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        // The drop-down lies more than 400 pixels down; scrolling to 300 brings it into the
        // 300-pixel view and leaves room to scroll further.
        area.verticalScrollBar()->setValue(300);
        area.activateWindow();
        search->setFocus();
        QVERIFY(QTest::qWaitForWindowActive(&area));

        QVERIFY(!combo->hasFocus());
        // StrongFocus leaves out focus by wheel. With WheelFocus the first notch could focus the
        // control, and the next would change its value.
        QCOMPARE(combo->focusPolicy(), Qt::StrongFocus);
        wheelOver(combo, 1);
        QCOMPARE(combo->currentText(), QStringLiteral("Retail"));
        wheelOver(date, 1);
        QCOMPARE(date->date(), QDate(2026, 4, 1));
        QVERIFY(area.verticalScrollBar()->value() > 300);

        combo->setFocus();
        QVERIFY(combo->hasFocus());
        wheelOver(combo, 1);
        QCOMPARE(combo->currentText(), QStringLiteral("Wholesale"));
    }

    void failedPageReloadsWhenTheConnectionReturns() {
        test::TestEnv env;
        auto fake = std::make_unique<FakeConnectivity>();
        // install() takes ownership, so a plain pointer is kept to switch the network later.
        FakeConnectivity* net = fake.get();
        Connectivity::install(std::move(fake));
        test::run(ConnectivityService::instance().init());
        QVERIFY(ConnectivityService::instance().isOnline());

        int reloads = 0;
        // Both views raise the same counter, so its total tells whether one or both of them
        // reloaded.
        ErrorView unreachable(QStringLiteral("Cannot connect to server."), [&] { ++reloads; });
        ErrorView refused(QStringLiteral("Invoice not found"), [&] { ++reloads; });
        net->setKinds({});
        QVERIFY(test::waitUntil([] { return !ConnectivityService::instance().isOnline(); }));
        QCOMPARE(reloads, 0);
        net->setKinds({QStringLiteral("wifi")});
        QVERIFY(test::waitUntil([] { return ConnectivityService::instance().isOnline(); }));
        QCOMPARE(reloads, 1);  // only the page that could not connect
        net->setKinds({});
        net->setKinds({QStringLiteral("wifi")});
        QVERIFY(test::waitUntil([] { return ConnectivityService::instance().isOnline(); }));
        QCOMPARE(reloads, 1);  // once per view: the reload makes a new one
    }
};

QTEST_MAIN(DesktopTest)

}  // namespace test_desktop

#include "test_desktop.moc"
