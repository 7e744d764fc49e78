#pragma once

#include <QStyledItemDelegate>

class QPainter;

// The rows of the card lists (parties, products, categories, stock): a round
// badge at the left, a title over a subtitle, figures at the right and,
// where the list has one, a menu button at the end whose click asks for the
// row's menu. A list's own delegate paints what lies between.
class BadgeRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kMenuWidth = 40;

    // Where the menu button of a row drawn in `rowRect` sits.
    static QRect menuRect(const QRect& rowRect);

signals:
    void menuRequested(const QModelIndex& index, const QPoint& globalPos);

protected:
    BadgeRowDelegate(bool withMenu, QObject* parent);

    // The hover or selection tint and the divider under the text; the
    // badge's rectangle, its disc filled in `tone` at 15 %.
    static QRect paintRowAndDisc(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QColor& tone);
    // The title (15 px, semi-bold) at `top` over the subtitle (13 px, muted),
    // both cut to `width`; answers the subtitle's rectangle.
    static QRect paintTitles(QPainter* painter, const QStyleOptionViewItem& option, int left,
                             int top, int width, const QString& title, const QString& subtitle);
    // The menu button's three dots in `menu`.
    static void paintMenuDots(QPainter* painter, const QRect& menu);

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    bool m_withMenu;
};
