// A report read by keys alone, whatever its height: from its body (where
// the keyboard lands once it has loaded) the arrows, the pages and
// Home/End scroll it, and the pages and the ends work from anywhere else on
// its page too; a table with rows of its own scrolls them before the page.

#include "ui_base/widgets/report_screen.h"

#include "support/coro.h"
#include "support/test_env.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

namespace test_report_keys {

namespace {

// A report of `rows` table rows, or with a body of its own `bodyHeight` tall.
class TallReport : public ReportScreen {
public:
    TallReport(int rows, int bodyHeight) : ReportScreen(QStringLiteral("Tall")) {
        enableExport(QStringLiteral("Tall"));
        if (bodyHeight > 0) {
            auto* body = new QWidget;
            body->setFixedHeight(bodyHeight);
            setBody(body);
        }
        setLoader([this, rows]() -> QCoro::Task<Apply> {
            co_return [this, rows] {
                model()->setColumns({TableColumn{QStringLiteral("Line")}});
                QList<QList<TableCell>> lines;
                for (int i = 0; i < rows; ++i) lines.append({QString::number(i)});
                model()->setRows(lines);
            };
        });
        reload();
    }
    QAbstractScrollArea* body() const {
        return findChild<QAbstractScrollArea*>(QStringLiteral("reportBody"));
    }
};

}  // namespace

class ReportKeysTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;

private slots:
    void initTestCase() { m_env = std::make_unique<test::TestEnv>(); }

    void keysScrollTheBody_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("bodyHeight");
        QTest::newRow("a body of its own, taller than the window") << 0 << 3000;
        QTest::newRow("a table of 400 rows") << 400 << 0;
    }
    void keysScrollTheBody() {
        QFETCH(int, rows);
        QFETCH(int, bodyHeight);
        TallReport report(rows, bodyHeight);
        report.resize(900, 500);
        report.show();
        QVERIFY(QTest::qWaitForWindowActive(&report));
        QVERIFY(test::waitUntil([&] { return report.state() == ReportScreen::State::Loaded; }));
        QAbstractScrollArea* body = report.body();
        QVERIFY(body);
        QVERIFY(test::waitUntil({body}, [&] { return body->hasFocus(); }));
        // What moves: the table's own rows while it has them, else the page.
        QScrollBar* bar =
            rows > 0 ? report.table()->view()->verticalScrollBar() : body->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        const auto pressed = [&](QWidget* on, Qt::Key key) {
            QTest::keyClick(on, key);
            return bar->value();
        };
        QVERIFY(pressed(body, Qt::Key_Down) > 0);
        const int line = bar->value();
        QVERIFY(pressed(body, Qt::Key_PageDown) > line);
        QCOMPARE(pressed(body, Qt::Key_End), bar->maximum());
        QVERIFY(pressed(body, Qt::Key_Up) < bar->maximum());
        QCOMPARE(pressed(body, Qt::Key_Home), 0);
        // From the app bar's export button: the pages and the ends.
        auto* exportButton = report.findChild<QWidget*>(QStringLiteral("exportButton"));
        QVERIFY(exportButton);
        exportButton->setFocus();
        QVERIFY(pressed(exportButton, Qt::Key_PageDown) > 0);
        QCOMPARE(pressed(exportButton, Qt::Key_End), bar->maximum());
        QCOMPARE(pressed(exportButton, Qt::Key_Home), 0);
        QVERIFY(exportButton->hasFocus());
    }
};

QTEST_MAIN(ReportKeysTest)

}  // namespace test_report_keys

#include "test_report_keys.moc"
