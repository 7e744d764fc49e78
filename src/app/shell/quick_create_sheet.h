#pragma once

#include <QColor>
#include <QFrame>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

#include "ui_base/widgets/glyphs.h"

class Navigator;
class QGridLayout;
class QLabel;

// The "Create New" sheet: one tile per kind of document or master record the
// user can start from anywhere. It rises from the bottom of the window over
// the page; a tap on a tile closes it and opens the matching empty form on the
// navigator that was current when it opened. Escape or a click outside
// closes it. From the keyboard: the first tile has the focus when it opens,
// the arrow keys move between tiles (round at the edges) and Enter or Space
// opens the one chosen.
//
// Tiles follow the side menu's role rules (a role that cannot see payments in
// the menu gets no payment tiles); module switches do not hide tiles.
class QuickCreateSheet : public QFrame {
    Q_OBJECT
public:
    struct Item {
        QString label;
        Glyph icon;
        QColor colour;
        QString shortcutHint;  // tooltip; empty for none
        QString route;         // pushed with `argument`
        QVariant argument;
        bool paymentIn = false;   // the payment entry page, in
        bool paymentOut = false;  // the payment entry page, out
    };

    // The fifteen tiles in their fixed order, built anew on each call.
    static QList<Item> items();
    // The tiles a role may use (the menu's rules).
    static QList<Item> itemsFor(const std::optional<QString>& role);
    // Columns of the grid for the width available to it: 5 above 700, 4 above
    // 420, else 3.
    static int columnsFor(int width);
    // The tile an arrow key moves to from `index` in a grid of `count` tiles
    // `columns` wide: left and right run through the tiles in order and round
    // at the ends; up and down stay in the column and round to its other
    // end. -1 for another key.
    static int neighbour(int index, int count, int columns, int key);

    // The payment entry page (in or out) for the two payment tiles, when one
    // is set; otherwise those tiles open the payment form's route (the list's
    // route followed by "/add").
    using PaymentPageFactory = std::function<QWidget*(bool paymentIn)>;
    static void setPaymentPageFactory(PaymentPageFactory factory);

    QuickCreateSheet(Navigator* navigator, const std::optional<QString>& role,
                     QWidget* anchorWindow);

    int columns() const { return m_columns; }
    // Arranges the tiles for a sheet `width` wide; answers the height it needs.
    // With `maxHeight`, the tiles give up their square shape before the last
    // row would fall below the window (a wide, short laptop screen).
    int layoutFor(int width, int maxHeight = 0);
    // The tile buttons, in order.
    QList<QWidget*> tiles() const { return m_tiles; }

signals:
    void closed();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void open(const Item& item);

    QPointer<Navigator> m_navigator;
    QList<Item> m_items;
    QList<QWidget*> m_tiles;
    QGridLayout* m_grid = nullptr;
    QLabel* m_title = nullptr;
    int m_columns = 0;
    bool m_closedSent = false;
};

// Opens the sheet over `context`'s window and returns at once (callers do not
// wait for it); the sheet deletes itself when it closes.
QuickCreateSheet* showQuickCreateSheet(QWidget* context);
