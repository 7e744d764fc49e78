#pragma once

#include "ui_base/widgets/badge_row_delegate.h"

#include <QColor>
#include <functional>

// Paints a party row of PartyListModel: a round badge with the initial, the
// name over the phone or e-mail, the balance over its side word, and a menu
// button at the end. A click on the menu button asks for the row menu.
class PartyRowDelegate : public BadgeRowDelegate {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 64;

    // `text` turns the English side word into the shown one.
    PartyRowDelegate(QColor badgeColour, std::function<QString(const QString&)> text,
                     QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QColor m_badge;
    std::function<QString(const QString&)> m_text;
};
