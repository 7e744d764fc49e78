/*
 * Paints a party row from the model's roles, placing the parts from both ends. The badge sits on
 * the left, the menu button and a fixed amount column on the right, and the name and subtitle get
 * the width between them. The base class draws the row with its disc, the titles and the menu
 * dots, while the offsets here are laid out for rows of kRowHeight.
 */
#include "features/parties/party_row_delegate.h"

#include "core/models/party_list_model.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QPainter>

PartyRowDelegate::PartyRowDelegate(QColor badgeColour, std::function<QString(const QString&)> text,
                                   QObject* parent)
    : BadgeRowDelegate(true, parent), m_badge(badgeColour), m_text(std::move(text)) {}

// No width of its own: a row spans the list whatever its width, so the list
// never scrolls sideways.
QSize PartyRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return QSize(1, kRowHeight);
}

void PartyRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    // Paired with restore() at the end, so the fonts, pens and antialiasing set here do not leak
    // into whatever the view paints next.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect;
    // Goes first so that the texts land on top of the row, and returns the rectangle that places
    // the initial and, later, the titles.
    const QRect badge = paintRowAndDisc(painter, option, m_badge);
    QFont bold = option.font;
    bold.setBold(true);
    bold.setPixelSize(16);
    painter->setFont(bold);
    painter->setPen(m_badge);
    painter->drawText(badge, Qt::AlignCenter, index.data(PartyListModel::InitialRole).toString());

    // Balance and its side, right-aligned before the menu button.
    const QRect menu = menuRect(r);
    // In a row with top 0 the amount covers 12 to 33, as QRect::bottom() is top + height - 1. The
    // label then starts at 35 and ends at 50, inside the 64 pixels.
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
    // The model holds the English side word; m_text turns it into the shown one at each paint.
    painter->drawText(labelRect, Qt::AlignRight | Qt::AlignVCenter,
                      m_text(index.data(PartyListModel::BalanceLabelRole).toString()));

    // Name over subtitle.
    const int textLeft = badge.right() + 16;
    // The titles stop 8 pixels before the amount column. With a badge ending at 56 and amounts
    // starting at 300, the text starts at 72 and is 220 wide.
    paintTitles(painter, option, textLeft, r.top() + 12, amountRect.left() - 8 - textLeft,
                index.data().toString(), index.data(PartyListModel::SubtitleRole).toString());
    paintMenuDots(painter, menu);
    painter->restore();
}
