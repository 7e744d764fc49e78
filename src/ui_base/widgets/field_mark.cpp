/*
 * Lays a child widget over a form field to draw its error frame. No table of marks is kept: the
 * mark is found again by its object name among the field's children. point() replaces an earlier
 * mark, scrolls the nearest scroll area and then focuses the field; from there the mark runs
 * itself through an event filter on the field until a key or mouse press ends it.
 */
#include "ui_base/widgets/field_mark.h"

#include "ui_base/theme/app_theme.h"

#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

namespace {

const QString kMarkName = QStringLiteral("fieldErrorMark");

// Drawn over the field without taking its mouse; goes when the user turns
// to the field, and follows its size.
class Mark : public QWidget {
public:
    Mark(QWidget* field, const QString& text) : QWidget(field) {
        setObjectName(kMarkName);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setToolTip(text);
        // The mark lets the mouse through, so hovering reaches the field, which needs the text
        // too.
        field->setToolTip(text);
        setGeometry(field->rect());
        field->installEventFilter(this);
        show();
        raise();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        QWidget* field = parentWidget();
        if (watched == field) {
            switch (event->type()) {
                case QEvent::Resize:
                    setGeometry(field->rect());
                    break;
                case QEvent::KeyPress:
                case QEvent::MouseButtonPress:
                    field->setToolTip(QString());
                    field->removeEventFilter(this);
                    // Gone at once for whoever looks; freed when the event is done.
                    setObjectName(QString());
                    hide();
                    deleteLater();
                    break;
                default:
                    break;
            }
        }
        // The press is passed on, so the first key typed still reaches the field.
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent*) override {
        const QColor red = AppTheme::tone(AppTheme::Tone::Danger);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(red, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
        // The "!" badge at the right edge, where it does not cover the text.
        const int d = qMin(16, height() - 6);
        // A field 30 high gets a badge of 16 and one 20 high a badge of 14; at 12 the size would
        // be 6, so only the frame is drawn.
        if (d < 8)
            return;
        const QRectF badge(width() - d - 4, (height() - d) / 2.0, d, d);
        p.setPen(Qt::NoPen);
        p.setBrush(red);
        p.drawEllipse(badge);
        p.setPen(Qt::white);
        QFont f = font();
        f.setBold(true);
        f.setPixelSize(qMax(8, d - 4));
        p.setFont(f);
        p.drawText(badge, Qt::AlignCenter, QStringLiteral("!"));
    }
};

}  // namespace

namespace FieldMark {

void point(QWidget* field, const QString& text) {
    if (!field)
        return;
    delete of(field);
    new Mark(field, text);
    for (QWidget* w = field->parentWidget(); w; w = w->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(w)) {
            scroll->ensureWidgetVisible(field, 24, 48);
            break;
        }
    }
    // Taking the focus does not end the mark, since its filter waits for a press.
    field->setFocus(Qt::OtherFocusReason);
}

QWidget* of(const QWidget* field) {
    // Direct children only, so a container does not answer for a mark on a field inside it.
    return field ? field->findChild<QWidget*>(kMarkName, Qt::FindDirectChildrenOnly) : nullptr;
}

}  // namespace FieldMark
