/*
 * Draws one list row from the model's roles: the badge first, then the right-hand figures, then
 * the titles in the width left between them. The order matters, as each step takes its position
 * from the rectangles of the one before. tall() is asked by both sizeHint() and paint(), which
 * keeps the row height and the text positions in step. The base class draws the row ground, the
 * disc, the titles and the menu dots.
 */
#include "features/inventory/inventory_row_delegate.h"

#include "core/models/inventory_display.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QPainter>

namespace {

QColor toneOf(const QModelIndex& index, int role) {
    // A role without data reads as 0, so such a row gets the tone whose value is 0.
    return ui::toneColor(StatusTone(index.data(role).toInt()));
}

bool tall(const QModelIndex& index) {
    // Either a detail or a third figure is enough: both are drawn below the two lines that a
    // normal row has room for.
    return !index.data(inventory_rows::DetailRole).toString().isEmpty() ||
           !index.data(inventory_rows::TrailingThirdRole).toString().isEmpty();
}

}  // namespace

InventoryRowDelegate::InventoryRowDelegate(Glyph badgeGlyph, bool withMenu, QObject* parent)
    : BadgeRowDelegate(withMenu, parent), m_glyph(badgeGlyph) {}

// No width of its own: a row spans the list whatever its width, so the list
// never scrolls sideways.
QSize InventoryRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    // In a tall row the figures start at 10: the first takes 10 to 31, the second 33 to 50 and the
    // third 53 to 70, which fits in 80. In a normal row they start at 12 and the second ends at
    // 52, within 64.
    return QSize(1, tall(index) ? 80 : 64);
}

void InventoryRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    using namespace inventory_rows;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect;
    const QColor badgeTone = toneOf(index, BadgeToneRole);
    const QRect badge = paintRowAndDisc(painter, option, badgeTone);
    const QString badgeText = index.data(BadgeRole).toString();
    if (!badgeText.isEmpty()) {
        QFont bold = option.font;
        bold.setBold(true);
        bold.setPixelSize(16);
        painter->setFont(bold);
        painter->setPen(badgeTone);
        painter->drawText(badge, Qt::AlignCenter, badgeText);
    } else {
        const Glyph glyph = index.data(WarningBadgeRole).toBool() ? Glyph::Warning : m_glyph;
        // Cutting 10 px from each side turns a 40 px disc into the 20 px the glyph is drawn at.
        painter->drawPixmap(badge.adjusted(10, 10, -10, -10), glyphs::pixmap(glyph, badgeTone, 20));
    }

    // Right-hand figures.
    const QRect menu = m_withMenu ? menuRect(r) : QRect(r.right() - 8, r.top(), 8, r.height());
    const int figureWidth = 150;
    const int top = r.top() + (tall(index) ? 10 : 12);
    const QRect trailing(menu.left() - figureWidth - 4, top, figureWidth, 22);
    QFont figureFont = option.font;
    figureFont.setBold(true);
    figureFont.setPixelSize(15);
    painter->setFont(figureFont);
    painter->setPen(toneOf(index, TrailingToneRole));
    painter->drawText(trailing, Qt::AlignRight | Qt::AlignVCenter,
                      index.data(TrailingRole).toString());
    QFont small = option.font;
    small.setPixelSize(12);
    const QString sub = index.data(TrailingSubRole).toString();
    if (!sub.isEmpty()) {
        QRect subRect(trailing.left(), trailing.bottom() + 2, figureWidth, 18);
        painter->setFont(small);
        const QColor subTone = toneOf(index, TrailingSubToneRole);
        painter->setPen(subTone);
        painter->drawText(subRect, Qt::AlignRight | Qt::AlignVCenter, sub);
        if (index.data(TrailingWarningRole).toBool()) {
            const int w = QFontMetrics(small).horizontalAdvance(sub);
            // The text is right-aligned, so it starts about `w` px before the right edge. With the
            // edge at 386 and a 60 px text, the 12 px sign starts at 310 and leaves a small gap.
            const QRect icon(subRect.right() - w - 16, subRect.center().y() - 6, 12, 12);
            painter->drawPixmap(icon, glyphs::pixmap(Glyph::Warning, subTone, 12));
        }
    }
    const QString third = index.data(TrailingThirdRole).toString();
    if (!third.isEmpty()) {
        // Set again because the second line may have been skipped, which leaves the bold figure
        // font on the painter.
        painter->setFont(small);
        painter->setPen(AppTheme::tone(AppTheme::Tone::Muted));
        painter->drawText(QRect(trailing.left(), trailing.bottom() + 22, figureWidth, 18),
                          Qt::AlignRight | Qt::AlignVCenter, third);
    }

    // Title, subtitle and the optional third line.
    const int textLeft = badge.right() + 16;
    // The text stops 8 px before the figure column, whether or not the figures fill it.
    const int textWidth = trailing.left() - 8 - textLeft;
    const QRect subRect = paintTitles(painter, option, textLeft, top, textWidth,
                                      index.data().toString(), index.data(SubtitleRole).toString());
    const QString detail = index.data(DetailRole).toString();
    if (!detail.isEmpty()) {
        painter->setFont(small);
        painter->setPen(toneOf(index, DetailToneRole));
        // Measured with the same font it is drawn in, so the shortened text fits the width and
        // stays clear of the figures.
        painter->drawText(QRect(textLeft, subRect.bottom() + 2, textWidth, 16),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(small).elidedText(detail, Qt::ElideRight, textWidth));
    }

    if (m_withMenu)
        paintMenuDots(painter, menu);
    // Pairs with save() above: the view goes on using this painter for other rows, so an early
    // return between the two would leak the font and pen.
    painter->restore();
}
