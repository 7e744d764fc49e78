// The focused field of a scrolling page is brought into view, whichever way
// the focus got there.

#include "ui_base/widgets/focus_in_view.h"
#include "ui_base/widgets/message_bar.h"

#include "support/coro.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

namespace test_focus_in_view {

// A window that is one scrolling page of thirty fields, `height` tall.
struct ScrollingPage {
    explicit ScrollingPage(int height) {
        FocusInView::install();
        area.setWidgetResizable(true);
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        for (int i = 0; i < 30; ++i) column->addWidget(fields.emplace_back(new QLineEdit));
        area.setWidget(page);
        area.resize(300, height);
        area.show();
    }
    bool shown() {
        if (!QTest::qWaitForWindowExposed(&area))
            return false;
        area.activateWindow();
        return QTest::qWaitForWindowActive(&area);
    }

    QScrollArea area;
    QList<QLineEdit*> fields;
};

class FocusInViewTest : public QObject {
    Q_OBJECT

private slots:
    void theFocusedFieldIsScrolledIntoView() {
        ScrollingPage page(200);
        QVERIFY(page.shown());
        QScrollArea& area = page.area;
        const QList<QLineEdit*>& fields = page.fields;

        for (QLineEdit* field : {fields.last(), fields.at(12), fields.first()}) {
            field->setFocus(Qt::OtherFocusReason);
            QVERIFY(test::waitUntil({field}, [&] { return field->hasFocus(); }));
            const QRect shown(field->mapTo(area.viewport(), QPoint(0, 0)), field->size());
            QVERIFY2(area.viewport()->rect().contains(shown),
                     qPrintable(QStringLiteral("field at %1, scrolled to %2")
                                    .arg(shown.top())
                                    .arg(area.verticalScrollBar()->value())));
        }
    }

    // A message over the bottom of the window never hides the field being
    // typed in: not when it appears over it, nor when Tab moves under it.
    void aMessageBarLeavesTheFocusedFieldClear() {
        ScrollingPage page(240);
        QVERIFY(page.shown());
        QScrollArea& area = page.area;
        const QList<QLineEdit*>& fields = page.fields;

        // The lowest field wholly in view sits where the bar will be.
        QLineEdit* field = nullptr;
        for (QLineEdit* f : fields)
            if (area.viewport()->rect().contains(
                    QRect(f->mapTo(area.viewport(), QPoint(0, 0)), f->size())))
                field = f;
        QVERIFY(field);
        field->setFocus(Qt::OtherFocusReason);
        QVERIFY(test::waitUntil({field}, [&] { return field->hasFocus(); }));
        const auto clear = [&](QWidget* f) {
            QWidget* bar = MessageBar::current(&area);
            return bar &&
                   !QRect(f->mapTo(&area, QPoint(0, 0)), f->size()).intersects(bar->geometry());
        };
        MessageBar::show(&area, QStringLiteral("Saved"), QColor::fromRgba(MessageBar::kGreen));
        QVERIFY(clear(field));
        QTest::keyClick(field, Qt::Key_Tab);
        QWidget* next = QApplication::focusWidget();
        QVERIFY(next && next != field);
        QVERIFY(clear(next));
    }

    // A dialog's own message lies over none of its buttons and fields: above
    // the buttons where there is room, else at the top; with no button at
    // its foot the bar keeps its place.
    void aMessageBarLeavesADialogsButtonsClear_data() {
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("buttons");
        QTest::newRow("a short dialog") << 200 << true;
        QTest::newRow("a tall dialog") << 520 << true;
        QTest::newRow("no room above the buttons") << 150 << true;
        QTest::newRow("no buttons") << 200 << false;
    }
    void aMessageBarLeavesADialogsButtonsClear() {
        QFETCH(int, height);
        QFETCH(bool, buttons);
        QDialog dialog;
        auto* column = new QVBoxLayout(&dialog);
        column->addSpacing(40);  // the dialog's title
        auto* field = new QLineEdit;
        column->addWidget(field);
        column->addStretch(1);
        auto* row = new QHBoxLayout;
        QList<QPushButton*> all;
        if (buttons)
            for (const char* text : {"Cancel", "Save & New", "Save"})
                row->addWidget(all.emplace_back(new QPushButton(QString::fromUtf8(text))));
        column->addLayout(row);
        dialog.resize(420, height);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        MessageBar::show(&dialog, QStringLiteral("Fill all required fields"),
                         QColor::fromRgba(MessageBar::kPlain));
        QWidget* bar = MessageBar::current(&dialog);
        QVERIFY(bar && bar->isVisible());
        QVERIFY(dialog.rect().contains(bar->geometry()));
        for (QPushButton* b : all)
            QVERIFY2(!QRect(b->mapTo(&dialog, QPoint()), b->size()).intersects(bar->geometry()),
                     qPrintable(b->text()));
        if (buttons)
            QVERIFY(
                !QRect(field->mapTo(&dialog, QPoint()), field->size()).intersects(bar->geometry()));
        if (!buttons)  // where it always stood: 16 px above the foot
            QCOMPARE(bar->geometry().bottom(), dialog.height() - 16 - 1);
    }
};

QTEST_MAIN(FocusInViewTest)

}  // namespace test_focus_in_view

#include "test_focus_in_view.moc"
