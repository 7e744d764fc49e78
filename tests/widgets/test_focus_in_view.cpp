// The focused field of a scrolling page is brought into view, whichever way
// the focus got there.

#include "ui_base/widgets/focus_in_view.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

namespace test_focus_in_view {

class FocusInViewTest : public QObject {
    Q_OBJECT

private slots:
    void theFocusedFieldIsScrolledIntoView() {
        FocusInView::install();
        QScrollArea area;
        area.setWidgetResizable(true);
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        QList<QLineEdit*> fields;
        for (int i = 0; i < 30; ++i) column->addWidget(fields.emplace_back(new QLineEdit));
        area.setWidget(page);
        area.resize(300, 200);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        area.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&area));

        for (QLineEdit* field : {fields.last(), fields.at(12), fields.first()}) {
            field->setFocus(Qt::OtherFocusReason);
            QVERIFY(QTest::qWaitFor([&] { return field->hasFocus(); }));
            const QRect shown(field->mapTo(area.viewport(), QPoint(0, 0)), field->size());
            QVERIFY2(area.viewport()->rect().contains(shown),
                     qPrintable(QStringLiteral("field at %1, scrolled to %2")
                                    .arg(shown.top())
                                    .arg(area.verticalScrollBar()->value())));
        }
    }
};

QTEST_MAIN(FocusInViewTest)

}  // namespace test_focus_in_view

#include "test_focus_in_view.moc"
