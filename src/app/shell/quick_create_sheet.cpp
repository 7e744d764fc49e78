/*
 * Builds a popup of creation tiles along the bottom of a window and sends the chosen one to a
 * navigator. showQuickCreateSheet finds the navigator and role, and the constructor turns the
 * items that role may open into tiles whose callbacks lead to open(). layoutFor works out columns,
 * tile heights and sheet height together; it runs during construction, before placement and on
 * each resize, and its sums must match the widgets the constructor adds. Keys a tile does not use
 * climb to the sheet, where neighbour() picks the next tile.
 */
#include "app/shell/quick_create_sheet.h"

#include "app/routes/app_routes.h"
#include "app/shell/erp_drawer.h"
#include "core/services/auth_service.h"
#include "ui_base/app_stores.h"
#include "ui_base/theme/app_theme.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Holds the one factory shared by all sheets. As a function-local static it is built on first use,
// whatever the order of static initialisation.
QuickCreateSheet::PaymentPageFactory& paymentFactory() {
    static QuickCreateSheet::PaymentPageFactory factory;
    return factory;
}

constexpr int kPadding = 16;
constexpr int kGap = 8;

// The sheet stays dark in both themes: its texts and marks are the dark
// theme's text colour, faded where they only hint.
QColor sheetInk(double alpha = 1.0) {
    QColor c = AppTheme::darkTheme().onSurface;
    c.setAlphaF(float(alpha));
    return c;
}

// One tile: a tinted rounded box with the icon, and the label under it.
class Tile : public QWidget {
public:
    Tile(const QuickCreateSheet::Item& item, std::function<void()> onTap, QWidget* parent)
        : QWidget(parent), m_item(item), m_onTap(std::move(onTap)) {
        setObjectName(QStringLiteral("quickTile"));
        setProperty("label", item.label);
        setAccessibleName(item.label);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::StrongFocus);
        if (!item.shortcutHint.isEmpty())
            setToolTip(item.shortcutHint);
    }
    bool hasHeightForWidth() const override { return true; }
    // Slightly wider than tall: 96 wide gives 96 / 1.05 = 91.4, so 91. layoutFor repeats the
    // ratio; change both together.
    int heightForWidth(int w) const override { return qRound(w / 1.05); }
    QSize sizeHint() const override { return {96, heightForWidth(96)}; }
    QSize minimumSizeHint() const override { return {60, 57}; }

protected:
    // Box and label are centred as one block that reserves two text lines even for a short label,
    // so the icons of a row stay level.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || hasFocus()) {
            p.setPen(Qt::NoPen);
            p.setBrush(sheetInk(0.07));
            p.drawRoundedRect(rect(), 12, 12);
        }
        QFont font = this->font();
        font.setPixelSize(qMax(1, qRound(12 * AppTheme::scale())));
        font.setWeight(QFont::Medium);
        const QFontMetrics fm(font);
        const int box = 24 + 2 * 10;
        const int textHeight = 2 * fm.lineSpacing();
        // With a height of 91 and a line spacing of 15 this is (91 - 44 - 6 - 30) / 2 = 5. A tile
        // too short for the block starts it at 0 instead of cutting the icon's top.
        const int top = qMax(0, (height() - box - 6 - textHeight) / 2);
        const QRectF boxRect((width() - box) / 2.0, top, box, box);
        QColor tint = m_item.colour;
        tint.setAlphaF(0.14);
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawRoundedRect(boxRect, 12, 12);
        p.drawPixmap(QPointF(boxRect.x() + 10, boxRect.y() + 10),
                     glyphs::pixmap(m_item.icon, m_item.colour, 24));

        // At most two lines, the second cut with an ellipsis.
        p.setFont(font);
        p.setPen(sheetInk());
        const int textWidth = width() - 4;
        const QStringList words = m_item.label.split(QLatin1Char(' '));
        QString first, rest;
        // The first word goes on the first line even when too wide, to be elided below. Once a
        // word has moved to the second line the later ones follow it, so a short word cannot jump
        // back and change the order.
        for (const QString& w : words) {
            const QString tryFirst = first.isEmpty() ? w : first + QLatin1Char(' ') + w;
            if (rest.isEmpty() && (first.isEmpty() || fm.horizontalAdvance(tryFirst) <= textWidth))
                first = tryFirst;
            else
                rest += (rest.isEmpty() ? QString() : QStringLiteral(" ")) + w;
        }
        first = fm.elidedText(first, Qt::ElideRight, textWidth);
        const int y = top + box + 6;
        p.drawText(QRect(2, y, textWidth, fm.lineSpacing()), Qt::AlignHCenter | Qt::AlignTop,
                   first);
        if (!rest.isEmpty())
            p.drawText(QRect(2, y + fm.lineSpacing(), textWidth, fm.lineSpacing()),
                       Qt::AlignHCenter | Qt::AlignTop,
                       fm.elidedText(rest, Qt::ElideRight, textWidth));
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
            m_onTap)
            m_onTap();
    }
    // Enter and Space open the tile; the arrows are the sheet's.
    void keyPressEvent(QKeyEvent* event) override {
        const int key = event->key();
        if (m_onTap && !event->isAutoRepeat() &&
            (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
            m_onTap();
            return;
        }
        // Ignoring the event passes it up to the parent, so QuickCreateSheet::keyPressEvent gets
        // the arrows and Escape.
        event->ignore();
    }
    void focusInEvent(QFocusEvent* event) override {
        QWidget::focusInEvent(event);
        update();
    }
    void focusOutEvent(QFocusEvent* event) override {
        QWidget::focusOutEvent(event);
        update();
    }

private:
    QuickCreateSheet::Item m_item;
    std::function<void()> m_onTap;
};

// The little bar at the top that marks the sheet as one that can be pulled away.
class DragHandle : public QWidget {
public:
    // The height of 22 is counted again in layoutFor; the bar, 4 high and drawn at 9, leaves 9
    // above and below.
    explicit DragHandle(QWidget* parent) : QWidget(parent) { setFixedHeight(22); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(sheetInk(0.27));
        p.drawRoundedRect(QRectF((width() - 32) / 2.0, 9, 32, 4), 2, 2);
    }
};

}  // namespace

QList<QuickCreateSheet::Item> QuickCreateSheet::items() {
    using Named = AppTheme::Named;
    using Tone = AppTheme::Tone;
    const QVariant open = QStringLiteral("open_create_form");
    // open() recognises a payment by its flag, not its route. The role check in itemsFor runs on
    // this bare route; open() adds "/add" only when it pushes it.
    Item payIn{QStringLiteral("Payment In"),
               Glyph::Wallet,
               AppTheme::tone(Tone::Success),
               {},
               QStringLiteral("/payment-in"),
               {},
               true,
               false};
    Item payOut{QStringLiteral("Payment Out"),
                Glyph::Money,
                AppTheme::named(Named::Purple),
                {},
                QStringLiteral("/payment-out"),
                {},
                false,
                true};
    return {
        {QStringLiteral("Sales Invoice"),
         Glyph::Receipt,
         AppTheme::tone(Tone::Brand),
         QStringLiteral("Ctrl+N"),
         QStringLiteral("/invoices/add"),
         {}},
        {QStringLiteral("Purchase Bill"),
         Glyph::Cart,
         AppTheme::tone(Tone::Warning),
         QStringLiteral("Ctrl+B"),
         QStringLiteral("/purchase-invoices/add"),
         {}},
        {QStringLiteral("Quotation"),
         Glyph::Document,
         AppTheme::named(Named::Cyan),
         QStringLiteral("Ctrl+Shift+Q"),
         QStringLiteral("/quotations/add"),
         {}},
        {QStringLiteral("Proforma"),
         Glyph::Document,
         AppTheme::named(Named::Violet),
         QStringLiteral("Ctrl+Shift+F"),
         QStringLiteral("/proforma-invoices/add"),
         {}},
        {QStringLiteral("Sales Order"),
         Glyph::ListBullets,
         AppTheme::named(Named::Forest),
         QStringLiteral("Ctrl+Shift+O"),
         QStringLiteral("/sales-orders/add"),
         {}},
        {QStringLiteral("Purchase Order"),
         Glyph::Inbox,
         AppTheme::named(Named::Umber),
         {},
         QStringLiteral("/purchase-orders"),
         open},
        payIn,
        payOut,
        {QStringLiteral("Expense"),
         Glyph::Wallet,
         AppTheme::tone(Tone::Danger),
         QStringLiteral("Ctrl+Shift+E"),
         QStringLiteral("/expenses/add"),
         {}},
        {QStringLiteral("Credit Note"),
         Glyph::Receipt,
         AppTheme::named(Named::Rose),
         {},
         QStringLiteral("/credit-notes"),
         open},
        {QStringLiteral("Debit Note"),
         Glyph::Receipt,
         AppTheme::named(Named::Slate),
         {},
         QStringLiteral("/debit-notes"),
         open},
        {QStringLiteral("Delivery Challan"),
         Glyph::Truck,
         AppTheme::named(Named::DeepBrand),
         {},
         QStringLiteral("/delivery-challans"),
         open},
        {QStringLiteral("Item"),
         Glyph::Box,
         AppTheme::named(Named::Sky),
         QStringLiteral("Ctrl+Shift+P"),
         QStringLiteral("/products/add"),
         {}},
        {QStringLiteral("Customer"),
         Glyph::Person,
         AppTheme::named(Named::Teal),
         QStringLiteral("Ctrl+Shift+C"),
         QStringLiteral("/customers/add"),
         {}},
        {QStringLiteral("Vendor"),
         Glyph::People,
         AppTheme::named(Named::Brown),
         QStringLiteral("Ctrl+Shift+V"),
         QStringLiteral("/vendors/add"),
         {}},
    };
}

QList<QuickCreateSheet::Item> QuickCreateSheet::itemsFor(const std::optional<QString>& role) {
    QList<Item> allowed;
    for (const Item& item : items())
        if (AppRoutes::canOpen(item.route, role))
            allowed << item;
    return allowed;
}

// Both limits are exclusive: 700 gives 4 columns, 701 gives 5. layoutFor takes off the side
// padding first, so a sheet must be 733 wide to get 5.
int QuickCreateSheet::columnsFor(int width) {
    if (width > 700)
        return 5;
    if (width > 420)
        return 4;
    return 3;
}

// An empty function sends the payment tiles back to their routes. A sheet already open follows the
// change, since open() looks the factory up at the tap.
void QuickCreateSheet::setPaymentPageFactory(PaymentPageFactory factory) {
    paymentFactory() = std::move(factory);
}

// The title, grid and tiles must exist before the closing layoutFor call, which measures the title
// and puts the tiles into the still empty grid.
QuickCreateSheet::QuickCreateSheet(Navigator* navigator, const std::optional<QString>& role,
                                   QWidget* anchorWindow)
    : QFrame(anchorWindow, Qt::Popup | Qt::FramelessWindowHint),
      m_navigator(navigator),
      m_items(itemsFor(role)) {
    setObjectName(QStringLiteral("QuickCreateSheet"));
    setAttribute(Qt::WA_DeleteOnClose);
    AppTheme::setSurfaceRole(this, AppTheme::SurfaceRole::DarkSheet);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, 0, kPadding, kPadding);
    column->setSpacing(0);
    column->addWidget(new DragHandle(this));
    m_title = new QLabel(QStringLiteral("Create New"), this);
    m_title->setObjectName(QStringLiteral("sheetTitle"));
    AppTheme::setFontSize(m_title, 16, QFont::Bold);
    column->addWidget(m_title);
    column->addSpacing(12);
    m_grid = new QGridLayout;
    m_grid->setHorizontalSpacing(kGap);
    m_grid->setVerticalSpacing(kGap);
    column->addLayout(m_grid);
    for (const Item& item : m_items)
        m_tiles << new Tile(
            item, [this, item] { open(item); }, this);
    layoutFor(anchorWindow ? anchorWindow->width() : 600);
}

// Derives the tiles from the width, then shortens them if maxHeight demands it. At 1200 wide, 15
// tiles make 5 columns of (1200 - 32 - 32) / 5 = 227 and 3 rows 216 high. With a title 20 high the
// chrome is 86, so a maxHeight of 700 lowers the rows to (700 - 86) / 3 = 204.
int QuickCreateSheet::layoutFor(int width, int maxHeight) {
    const int columns = columnsFor(width - 2 * kPadding);
    // The grid is refilled only when the column count changes or it does not yet hold the tiles;
    // other resizes just set heights.
    if (columns != m_columns || m_grid->count() != m_tiles.size()) {
        m_columns = columns;
        for (QWidget* tile : m_tiles) m_grid->removeWidget(tile);
        for (int i = 0; i < m_tiles.size(); ++i)
            m_grid->addWidget(m_tiles[i], i / columns, i % columns);
        // 5 is the largest answer of columnsFor. Unused columns go back to stretch 0, or they
        // would still claim width after a change from 5 to 3.
        for (int c = 0; c < 5; ++c) m_grid->setColumnStretch(c, c < columns ? 1 : 0);
    }
    // Tiles keep their 1.05 ratio: the rows take the height they need.
    const int tileWidth = (width - 2 * kPadding - (m_columns - 1) * kGap) / qMax(1, m_columns);
    const int rows = (int(m_tiles.size()) + m_columns - 1) / m_columns;
    // Everything but the tiles: handle, title, spacing, gaps between rows and bottom padding. Keep
    // it in step with the constructor's layout.
    const int chrome = 22 + m_title->sizeHint().height() + 12 + qMax(0, rows - 1) * kGap + kPadding;
    int tileHeight = qRound(tileWidth / 1.05);
    if (maxHeight > 0 && rows > 0) {
        // Never shorter than the icon and two lines of label need.
        constexpr int kShortestTile = 88;
        // The lower bound wins over maxHeight, so the height returned can exceed it;
        // showQuickCreateSheet caps the sheet at the window's height.
        tileHeight = qMax(kShortestTile, qMin(tileHeight, (maxHeight - chrome) / rows));
    }
    for (QWidget* tile : m_tiles) tile->setFixedHeight(tileHeight);
    return chrome + rows * tileHeight;
}

// With 13 tiles in 5 columns, Down from 9 aims at 14, past the end, and goes to 4; Up from 4 also
// aims at 14, which the short last row lacks, and lands on 9. Right from 12 reaches 0. An index
// out of range is clamped, and an empty grid answers -1.
int QuickCreateSheet::neighbour(int index, int count, int columns, int key) {
    if (count <= 0 || columns <= 0)
        return -1;
    index = std::clamp(index, 0, count - 1);
    const int rows = (count + columns - 1) / columns;
    const int row = index / columns;
    const int column = index % columns;
    switch (key) {
        case Qt::Key_Right:
            return (index + 1) % count;
        case Qt::Key_Left:
            return (index + count - 1) % count;
        case Qt::Key_Down: {
            // Below, or round to the top of the same column.
            const int below = index + columns;
            return below < count ? below : column;
        }
        case Qt::Key_Up: {
            if (row > 0)
                return index - columns;
            // Round to the bottom of the same column; the last row may be short.
            const int bottom = (rows - 1) * columns + column;
            return bottom < count ? bottom : bottom - columns;
        }
        default:
            return -1;
    }
}

// With no tile focused, movement counts from the first, so Right lands on the second. An answer of
// -1, which an empty sheet also gives, leaves the key to QFrame, whose inherited handling closes a
// popup on Escape.
void QuickCreateSheet::keyPressEvent(QKeyEvent* event) {
    const int at = int(m_tiles.indexOf(focusWidget()));
    const int to = neighbour(at < 0 ? 0 : at, int(m_tiles.size()), m_columns, event->key());
    if (to < 0) {
        QFrame::keyPressEvent(event);
        return;
    }
    m_tiles[to]->setFocus(Qt::TabFocusReason);
}

void QuickCreateSheet::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    // The keyboard starts at the first tile: arrows move, Enter opens.
    if (!m_tiles.isEmpty() && !m_tiles.contains(focusWidget()))
        m_tiles.first()->setFocus(Qt::OtherFocusReason);
}

// The sheet's own height is the limit here. A height that came from layoutFor gives the same tiles
// again; a capped one shrinks them.
void QuickCreateSheet::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    layoutFor(width(), height());
}

// The navigator is copied out first because close() starts the sheet's deletion and runs the
// listeners of closed(); should one of them destroy the navigator, the QPointer turns null. Qt
// deletes a WA_DeleteOnClose widget later, from the event loop, so item, held by the tapped tile's
// callback, lasts through this call.
void QuickCreateSheet::open(const Item& item) {
    QPointer<Navigator> nav = m_navigator;
    close();
    if (!nav)
        return;
    if ((item.paymentIn || item.paymentOut) && paymentFactory()) {
        // The factory gets true for Payment In and false for Payment Out. A null page opens
        // nothing and does not fall back to the route.
        if (QWidget* page = paymentFactory()(item.paymentIn))
            nav->pushPage(page, RouteSettings{});
        return;
    }
    // The payment tiles open the payment form itself, under the route Save &
    // New reopens.
    if (item.paymentIn || item.paymentOut) {
        nav->push(item.route + QStringLiteral("/add"), item.argument);
        return;
    }
    nav->push(item.route, item.argument);
}

// close() sends a close event and then hides the sheet, so both handlers run: the first emits
// closed() and the flag silences the second. hideEvent covers a sheet hidden without being closed.
void QuickCreateSheet::closeEvent(QCloseEvent* event) {
    QFrame::closeEvent(event);
    if (!m_closedSent) {
        m_closedSent = true;
        emit closed();
    }
}

void QuickCreateSheet::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    if (!m_closedSent) {
        m_closedSent = true;
        emit closed();
    }
}

// Without a context the application's navigator serves and the sheet is shown without being
// placed. The role stays unset when there are no stores or no AuthService.
QuickCreateSheet* showQuickCreateSheet(QWidget* context) {
    Navigator* nav = context ? Navigator::of(context) : nullptr;
    if (!nav)
        nav = AppRoutes::navigator();
    std::optional<QString> role;
    if (AppStores* all = AppStores::current())
        if (AuthService* auth = all->find<AuthService>())
            role = auth->role();
    QWidget* window = context ? context->window() : nullptr;
    auto* sheet = new QuickCreateSheet(nav, role, window);
    if (window) {
        const int width = window->width();
        const int height = qMin(sheet->layoutFor(width, window->height()), window->height());
        // A popup is a top-level window, so it is placed in global coordinates, bottom edge on the
        // window's: in a window 700 high, a sheet of 500 starts at 200.
        sheet->setGeometry(
            QRect(window->mapToGlobal(QPoint(0, window->height() - height)), QSize(width, height)));
    }
    sheet->show();
    return sheet;
}
