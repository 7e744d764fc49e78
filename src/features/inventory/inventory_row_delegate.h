#pragma once

#include "ui_base/widgets/glyphs.h"

#include <QIcon>
#include <QStyledItemDelegate>

// Paints a row of the inventory lists from the roles of inventory_rows: a
// round badge (its text, else `badgeIcon`, or a warning sign), the title over
// a subtitle and an optional third line, up to three right-aligned lines,
// and, when asked, a menu button at the end whose click asks for the menu.
class InventoryRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kMenuWidth = 40;

    InventoryRowDelegate(Glyph badgeGlyph, bool withMenu, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    static QRect menuRect(const QRect& rowRect);

signals:
    void menuRequested(const QModelIndex& index, const QPoint& globalPos);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    Glyph m_glyph;
    bool m_withMenu;
};
