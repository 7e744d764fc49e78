/*
 * Paints the common parts of a list row and turns a click on the row's end into a request for its
 * menu. The painting helpers are static and keep no state: a subclass calls them while it paints,
 * and the rectangles they return tell it where to draw next. They leave the painter with the pen,
 * brush or font they set, so later drawing has to choose its own. Painting the dots in the
 * rectangle from menuRect() keeps them where the click is tested.
 */
#include "ui_base/widgets/badge_row_delegate.h"

#include "ui_base/theme/app_theme.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QPainter>

BadgeRowDelegate::BadgeRowDelegate(bool withMenu, QObject* parent)
    : QStyledItemDelegate(parent), m_withMenu(withMenu) {}

// right() is the last pixel inside the row, so a 400 wide row at x 0 has its button from 399 - 40
// - 4 = 355 to 394.
QRect BadgeRowDelegate::menuRect(const QRect& rowRect) {
    return QRect(rowRect.right() - kMenuWidth - 4, rowRect.top(), kMenuWidth, rowRect.height());
}

QRect BadgeRowDelegate::paintRowAndDisc(QPainter* painter, const QStyleOptionViewItem& option,
                                        const QColor& tone) {
    const AppTheme& theme = AppTheme::current();
    const QRect r = option.rect;
    if (option.state & (QStyle::State_Selected | QStyle::State_MouseOver)) {
        QColor hover = theme.primary;
        // A row both selected and under the pointer takes the stronger, selected tint.
        hover.setAlphaF(option.state & QStyle::State_Selected ? 0.12 : 0.06);
        painter->fillRect(r, hover);
    }
    painter->setPen(theme.divider);
    // The line starts 16 px past the badge: 16 before it, 40 across it and 16 after make 72.
    painter->drawLine(r.bottomLeft() + QPoint(72, 0), r.bottomRight());

    const QRect badge(r.left() + 16, r.center().y() - 20, 40, 40);
    QColor disc = tone;
    disc.setAlphaF(0.15);
    painter->setPen(Qt::NoPen);
    painter->setBrush(disc);
    painter->drawEllipse(badge);
    return badge;
}

QRect BadgeRowDelegate::paintTitles(QPainter* painter, const QStyleOptionViewItem& option, int left,
                                    int top, int width, const QString& title,
                                    const QString& subtitle) {
    QFont nameFont = option.font;
    nameFont.setPixelSize(15);
    nameFont.setWeight(QFont::DemiBold);
    painter->setFont(nameFont);
    painter->setPen(AppTheme::current().onSurface);
    const QRect nameRect(left, top, width, 22);
    painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(nameFont).elidedText(title, Qt::ElideRight, width));
    QFont subFont = option.font;
    subFont.setPixelSize(13);
    painter->setFont(subFont);
    painter->setPen(AppTheme::tone(AppTheme::Tone::Muted));
    // bottom() is the last pixel row of the title: with `top` 10 the title covers 10 to 31 and the
    // subtitle 33 to 50.
    const QRect subRect(left, nameRect.bottom() + 2, width, 18);
    painter->drawText(subRect, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(subFont).elidedText(subtitle, Qt::ElideRight, width));
    return subRect;
}

void BadgeRowDelegate::paintMenuDots(QPainter* painter, const QRect& menu) {
    painter->setPen(Qt::NoPen);
    painter->setBrush(AppTheme::current().onSurface);
    for (int i = -1; i <= 1; ++i)
        painter->drawEllipse(QPointF(menu.center().x(), menu.center().y() + i * 6), 2.0, 2.0);
}

bool BadgeRowDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                   const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (m_withMenu && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && menuRect(option.rect).contains(mouse->pos())) {
            // The position counts from the viewport, as option.rect does. Mapping it through the
            // view itself would be off by the view's frame or headers.
            const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
            const QPoint global = view ? view->viewport()->mapToGlobal(mouse->pos())
                                       : mouse->globalPosition().toPoint();
            emit menuRequested(index, global);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
