#include "features/parties/party_row_delegate.h"

#include "core/models/party_list_model.h"
#include "ui_base/widgets/ui_helpers.h"
#include "ui_base/theme/app_theme.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

PartyRowDelegate::PartyRowDelegate(QColor badgeColour, std::function<QString(const QString&)> text,
                                   QObject* parent)
    : QStyledItemDelegate(parent), m_badge(badgeColour), m_text(std::move(text)) {}

QRect PartyRowDelegate::menuRect(const QRect& rowRect) {
    return QRect(rowRect.right() - kMenuWidth - 4, rowRect.top(), kMenuWidth, rowRect.height());
}

// No width of its own: a row spans the list whatever its width, so the list
// never scrolls sideways.
QSize PartyRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return QSize(1, kRowHeight);
}

void PartyRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    const AppTheme& theme = AppTheme::current();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect;
    if (option.state & (QStyle::State_Selected | QStyle::State_MouseOver)) {
        QColor hover = theme.primary;
        hover.setAlphaF(option.state & QStyle::State_Selected ? 0.12 : 0.06);
        painter->fillRect(r, hover);
    }
    painter->setPen(theme.divider);
    painter->drawLine(r.bottomLeft() + QPoint(72, 0), r.bottomRight());

    // Badge.
    const QRect badge(r.left() + 16, r.center().y() - 20, 40, 40);
    QColor disc = m_badge;
    disc.setAlphaF(0.15);
    painter->setPen(Qt::NoPen);
    painter->setBrush(disc);
    painter->drawEllipse(badge);
    QFont bold = option.font;
    bold.setBold(true);
    bold.setPixelSize(16);
    painter->setFont(bold);
    painter->setPen(m_badge);
    painter->drawText(badge, Qt::AlignCenter, index.data(PartyListModel::InitialRole).toString());

    // Balance and its side, right-aligned before the menu button.
    const QRect menu = menuRect(r);
    const int amountWidth = 120;
    const QRect amountRect(menu.left() - amountWidth - 4, r.top() + 12, amountWidth, 22);
    const QRect labelRect(amountRect.left(), amountRect.bottom() + 2, amountWidth, 16);
    QFont amountFont = option.font;
    amountFont.setBold(true);
    amountFont.setPixelSize(15);
    painter->setFont(amountFont);
    painter->setPen(ui::toneColor(StatusTone(index.data(PartyListModel::ToneRole).toInt())));
    painter->drawText(amountRect, Qt::AlignRight | Qt::AlignVCenter,
                      index.data(PartyListModel::AmountRole).toString());
    QFont small = option.font;
    small.setPixelSize(11);
    painter->setFont(small);
    painter->setPen(AppTheme::tone(AppTheme::Tone::Muted));
    painter->drawText(labelRect, Qt::AlignRight | Qt::AlignVCenter,
                      m_text(index.data(PartyListModel::BalanceLabelRole).toString()));

    // Name over subtitle.
    const int textLeft = badge.right() + 16;
    const int textWidth = amountRect.left() - 8 - textLeft;
    QFont nameFont = option.font;
    nameFont.setPixelSize(15);
    nameFont.setWeight(QFont::DemiBold);
    painter->setFont(nameFont);
    painter->setPen(theme.onSurface);
    const QRect nameRect(textLeft, r.top() + 12, textWidth, 22);
    painter->drawText(
        nameRect, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(nameFont).elidedText(index.data().toString(), Qt::ElideRight, textWidth));
    QFont subFont = option.font;
    subFont.setPixelSize(13);
    painter->setFont(subFont);
    painter->setPen(AppTheme::tone(AppTheme::Tone::Muted));
    const QRect subRect(textLeft, nameRect.bottom() + 2, textWidth, 18);
    painter->drawText(
        subRect, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(subFont).elidedText(index.data(PartyListModel::SubtitleRole).toString(),
                                         Qt::ElideRight, textWidth));

    // Menu button: three dots.
    painter->setPen(Qt::NoPen);
    painter->setBrush(theme.onSurface);
    for (int i = -1; i <= 1; ++i)
        painter->drawEllipse(QPointF(menu.center().x(), menu.center().y() + i * 6), 2.0, 2.0);
    painter->restore();
}

bool PartyRowDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                   const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && menuRect(option.rect).contains(mouse->pos())) {
            const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
            const QPoint global = view ? view->viewport()->mapToGlobal(mouse->pos())
                                       : mouse->globalPosition().toPoint();
            emit menuRequested(index, global);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
