#pragma once

#include <QColor>
#include <QStyledItemDelegate>
#include <functional>

// Paints a party row of PartyListModel: a round badge with the initial, the
// name over the phone or e-mail, the balance over its side word, and a menu
// button at the end. A click on the menu button asks for the row menu.
class PartyRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 64;
    static constexpr int kMenuWidth = 40;

    // `text` turns the English side word into the shown one.
    PartyRowDelegate(QColor badgeColour, std::function<QString(const QString&)> text,
                     QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Where the menu button of a row drawn in `rowRect` sits.
    static QRect menuRect(const QRect& rowRect);

signals:
    void menuRequested(const QModelIndex& index, const QPoint& globalPos);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    QColor m_badge;
    std::function<QString(const QString&)> m_text;
};
