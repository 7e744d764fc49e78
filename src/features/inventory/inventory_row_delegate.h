#pragma once

#include "ui_base/widgets/badge_row_delegate.h"
#include "ui_base/widgets/glyphs.h"

// Paints a row of the inventory lists from the roles of inventory_rows: a
// round badge (its text, else `badgeIcon`, or a warning sign), the title over
// a subtitle and an optional third line, up to three right-aligned lines,
// and, when asked, a menu button at the end whose click asks for the menu.
class InventoryRowDelegate : public BadgeRowDelegate {
    Q_OBJECT
public:
    InventoryRowDelegate(Glyph badgeGlyph, bool withMenu, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    Glyph m_glyph;
};
