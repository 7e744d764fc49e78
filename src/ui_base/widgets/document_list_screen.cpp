/*
 * Builds a list page around one ListCore and paints its rows as rounded cards. The constructor
 * stacks the optional search field, the offline note and the core in one column, then gives the
 * core its empty page, list view and row-count callbacks, so the core decides which body shows. A
 * click or Enter on a row goes through openRow, and both add buttons go through addNew. Rows
 * appear only after setModel supplies a model and a delegate. The delegate draws the card
 * background and its hover and focus states, then leaves the content to paintRow, which has the
 * drawing helpers at the end to build on.
 */
#include "ui_base/widgets/document_list_screen.h"

#include "l10n/ui_text.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/widgets/app_scaffold.h"
#include "ui_base/widgets/empty_state.h"
#include "ui_base/widgets/error_view.h"
#include "ui_base/widgets/list_keys.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/offline_copy_note.h"
#include "ui_base/widgets/spinner_ring.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// Only wires the page: it starts no load and sets no model, so rowCount answers 0 until setModel
// is called. The core is created before the search field because a server-side search is attached
// to it straight away.
DocumentListScreen::DocumentListScreen(DocumentListKind kind, QWidget* parent)
    : QWidget(parent), m_kind(std::move(kind)) {
    auto* content = new QWidget;
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(0, m_kind.searchBesideButtons ? 8 : 0, 0, 0);
    m_column->setSpacing(m_kind.searchBesideButtons ? 6 : 0);
    m_core = new ListCore(content);
    m_core->setKeepsRowsWhileLoading(m_kind.keepRowsWhileLoading);

    // An empty searchName gives a page without search. Later code therefore checks m_search and
    // m_searchRow before using them.
    if (!m_kind.searchName.isEmpty()) {
        m_search = new QLineEdit(content);
        m_search->setObjectName(m_kind.searchName);
        m_search->setPlaceholderText(translateUiText(m_kind.searchHint));
        m_search->setClearButtonEnabled(true);
        m_search->addAction(glyphs::icon(Glyph::ListBullets, AppTheme::tone(AppTheme::Tone::Muted)),
                            QLineEdit::LeadingPosition);
        m_searchRow = new QWidget(content);
        // The two layouts are sibling types, so each branch is cast to their common base to give
        // the conditional a single type. Beside buttons, the row runs horizontally; otherwise
        // anything added later goes under the field.
        QBoxLayout* row = m_kind.searchBesideButtons
                              ? static_cast<QBoxLayout*>(new QHBoxLayout(m_searchRow))
                              : static_cast<QBoxLayout*>(new QVBoxLayout(m_searchRow));
        row->setContentsMargins(m_kind.searchBesideButtons ? QMargins(12, 0, 12, 0)
                                                           : QMargins(16, 16, 16, 16));
        row->addWidget(m_search, 1);
        m_column->addWidget(m_searchRow);
        // A server search hands the field to the core. Otherwise each change of text only has the
        // core show its state again, through showBody.
        if (m_kind.searchAsksServer)
            m_core->setSearchField(m_search);
        else
            connect(m_search, &QLineEdit::textChanged, this, [this] { showBody(); });
    }

    m_column->addWidget(m_core->offlineNote());

    m_empty = new EmptyState(
        glyphs::icon(m_kind.emptyGlyph, m_kind.emptyColour, m_kind.emptyIconSize),
        m_kind.emptyTitle, m_kind.emptyMessage, m_kind.emptyAction, [this] { addNew(); });
    m_core->setEmptyPage(m_empty);
    // Ctrl+N presses the empty state's button while the list has no rows.
    if (m_empty->actionButton())
        ListKeys::markAdd(m_empty->actionButton());
    auto* listPage = new QWidget;
    auto* listV = new QVBoxLayout(listPage);
    listV->setContentsMargins(0, m_kind.listTopMargin, 0, 0);
    listV->setSpacing(0);
    m_list = new QListView(listPage);
    m_list->setObjectName(m_kind.listName);
    m_list->setFrameShape(QFrame::NoFrame);
    // With uniform sizes the view measures one row and uses that size for all, so a kind whose
    // rows differ in height must leave uniformRows off.
    m_list->setUniformItemSizes(m_kind.uniformRows);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setMouseTracking(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // The delegate paints nothing outside the card, so an unfilled viewport lets the page
    // background show in the gaps between cards.
    m_list->viewport()->setAutoFillBackground(false);
    connect(m_list, &QListView::clicked, this,
            [this](const QModelIndex& index) { openRow(index.row()); });
    m_core->pageOnScroll(m_list);
    ListKeys::enterOpens(m_list, [this](int row) { openRow(row); });
    if (m_search) {
        ListKeys::findGoesTo(this, m_search);
        ListKeys::downIntoRows(m_search, [this] { return m_list; });
    }
    listV->addWidget(m_list, 1);
    listV->addWidget(m_core->moreRow());
    m_core->setContent(listPage);
    m_core->setRowCount([this] { return rowCount(); });
    m_core->setHoldsRows([this] { return holdsRows(); });
    m_column->addWidget(m_core, 1);
    connect(m_core, &ListCore::aboutToShow, this, [this] { beforeShow(); });
    connect(m_core, &ListCore::stateChanged, this, [this] {
        // The add button is created further down, so the core must not report a state change
        // before the constructor has reached that point.
        if (m_kind.addOnlyOverRows)
            m_fab->setVisible(view() == View::List);
        afterShow(view());
    });

    // The kind's own actions come first and Refresh last. Refresh is made without a parent and
    // handed to the scaffold with the rest of the list.
    QList<QWidget*> actions;
    if (m_kind.extraActions)
        actions << m_kind.extraActions();
    if (!m_kind.refreshName.isEmpty()) {
        auto* refresh = new QToolButton;
        refresh->setObjectName(m_kind.refreshName);
        refresh->setToolTip(QStringLiteral("Refresh"));
        refresh->setAccessibleName(refresh->toolTip());
        refresh->setIcon(glyphs::icon(Glyph::Refresh, AppTheme::current().appBarForeground, 22));
        refresh->setAutoRaise(true);
        connect(refresh, &QToolButton::clicked, m_core, &ListCore::refresh);
        actions << refresh;
    }

    // Without a caption the button shows only a plus, so its tooltip and accessible name borrow
    // the empty state's action text.
    if (m_kind.addText.isEmpty()) {
        m_fab = new QPushButton;
        m_fab->setIcon(glyphs::icon(Glyph::Plus, Qt::white, 22));
        m_fab->setIconSize(QSize(22, 22));
        m_fab->setToolTip(m_kind.emptyAction);
        m_fab->setAccessibleName(m_kind.emptyAction);
    } else {
        m_fab = new QPushButton(glyphs::icon(Glyph::Plus, Qt::white, 20),
                                translateUiText(m_kind.addText));
    }
    m_fab->setObjectName(m_kind.addName);
    ListKeys::markAdd(m_fab);
    AppTheme::setButtonVariant(m_fab, AppTheme::ButtonVariant::Fab);
    connect(m_fab, &QPushButton::clicked, this, [this] { addNew(); });

    m_scaffold = new AppScaffold(m_kind.title, content, actions, m_fab);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scaffold);
}

// A view does not take ownership of its model or delegate. The delegate is parented to the list
// here and dies with it, while the model's lifetime stays with the caller.
void DocumentListScreen::setModel(QAbstractItemModel* model, QStyledItemDelegate* delegate) {
    m_model = model;
    m_list->setModel(model);
    delegate->setParent(m_list);
    m_list->setItemDelegate(delegate);
}

// Without a search row this does nothing: the button is neither shown nor given a parent, and
// stays the caller's to manage.
void DocumentListScreen::addSearchButton(QWidget* button) {
    if (m_searchRow)
        m_searchRow->layout()->addWidget(button);
}

// The core's position is looked up on each call, so bars stack above the list in the order they
// are added. With a search row, the core sits at index 2; the first bar takes 2 and pushes the
// core to 3, where the second bar then goes.
void DocumentListScreen::addFilterBar(QWidget* bar) {
    m_column->insertWidget(m_column->indexOf(m_core), bar);
}

QString DocumentListScreen::searchText() const {
    return m_search ? m_search->text() : QString();
}

int DocumentListScreen::rowCount() const {
    return m_model ? m_model->rowCount() : 0;
}

QCoro::Task<> DocumentListScreen::load() {
    return m_core->reload();
}

QCoro::Task<> DocumentListScreen::loadMore() {
    return m_core->loadMore();
}

void DocumentListScreen::showBody() {
    m_core->showState();
}

QLabel* DocumentListScreen::offlineNote() const {
    return m_core->offlineNote();
}

// Rewords the empty page for server searches. The texts and the button are set both ways each
// time, so clearing the search brings back the kind's own wording and its add button. Kinds that
// search locally keep the texts given at construction.
void DocumentListScreen::afterShow(View view) {
    if (view != View::Empty || !m_kind.searchAsksServer)
        return;
    // Any typed text, blanks too, is a search that found nothing.
    const bool searched = !searchText().isEmpty();
    m_empty->titleLabel()->setText(
        translateUiText(searched ? QStringLiteral("No results found") : m_kind.emptyTitle));
    m_empty->subtitleLabel()->setText(translateUiText(
        searched ? QStringLiteral("Try a different search term.") : m_kind.emptyMessage));
    if (m_empty->actionButton())
        m_empty->actionButton()->setVisible(!searched);
}

// Reloads once the pushed page is done, whatever its result. The screen may be destroyed during
// the wait, so the guarded pointer is tested before any member is touched. Route and argument are
// taken by value so that they outlive the caller's own while the coroutine is suspended. Without a
// navigator nothing is pushed or reloaded.
QCoro::Task<> DocumentListScreen::pushAndReload(QString route, QVariant argument) {
    QPointer<DocumentListScreen> self(this);
    Navigator* nav = Navigator::of(this);
    if (!nav)
        co_return;
    co_await nav->push(route, argument);
    if (self)
        co_await load();
}

// Rows outside the model are ignored, including the -1 of an invalid index. With 3 rows, only 0 to
// 2 are opened.
void DocumentListScreen::openRow(int row) {
    if (row < 0 || row >= rowCount())
        return;
    open(row);
}

void DocumentListScreen::addNew() {
    create();
}

// ---- rows ---------------------------------------------------------------------------

DocumentRowDelegate::DocumentRowDelegate(int rowHeight, QMargins cardInset, QObject* parent)
    : QStyledItemDelegate(parent), m_rowHeight(rowHeight), m_inset(cardInset) {}

// Only the height counts: a vertical list stretches its rows to the viewport, and a width of 1
// never calls for sideways scrolling.
QSize DocumentRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    return {1, rowHeight(index)};
}

int DocumentRowDelegate::rowHeight(const QModelIndex&) const {
    return m_rowHeight;
}

// A 400 by 80 row at the origin with insets of 16 at the sides and 4 above and below gives a 368
// by 72 card at (16, 4).
QRectF DocumentRowDelegate::cardRect(const QRect& row) const {
    return QRectF(row).adjusted(m_inset.left(), m_inset.top(), -m_inset.right(), -m_inset.bottom());
}

// Draws background, focus ring and content in that order, so the content lies on top. The save and
// restore pair keeps painter changes made by paintRow from leaking into the next row.
void DocumentRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    const AppTheme& theme = AppTheme::current();
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRectF card = cardRect(option.rect);
    QPainterPath path;
    path.addRoundedRect(card, 10, 10);
    QColor bg = theme.card;
    // Hover and selection share one tint, the primary colour at alpha 24 of 255 (about 9%), so the
    // two look the same.
    if (option.state & (QStyle::State_MouseOver | QStyle::State_Selected))
        bg = AppTheme::over(
            QColor(theme.primary.red(), theme.primary.green(), theme.primary.blue(), 24), bg);
    p->fillPath(path, bg);
    // The 2-pixel pen is centred on the card's edge, so half of the ring falls outside the card,
    // in the inset.
    if (option.state & QStyle::State_HasFocus) {
        p->setPen(QPen(theme.focusRing, 2));
        p->drawPath(path);
    }
    paintRow(p, option, index, card);
    p->restore();
}

// The icon is inset by 10 on each side, so the 40-pixel badge from leadingBadge leaves it 20 by
// 20. The painter keeps the changed pen and brush afterwards.
void DocumentRowDelegate::paintIconBadge(QPainter* p, const QRectF& badge, const QIcon& icon,
                                         const QColor& colour) {
    p->setPen(Qt::NoPen);
    p->setBrush(QColor(colour.red(), colour.green(), colour.blue(), 38));
    p->drawEllipse(badge);
    icon.paint(p, badge.adjusted(10, 10, -10, -10).toRect());
}

// The text is not shortened, so the caller must size the pill to fit it.
void DocumentRowDelegate::paintPill(QPainter* p, const QRectF& pill, const QString& text,
                                    const QColor& colour, const QFont& font, qreal radius) {
    QPainterPath path;
    path.addRoundedRect(pill, radius, radius);
    p->fillPath(path, QColor(colour.red(), colour.green(), colour.blue(), 38));
    p->setFont(font);
    p->setPen(colour);
    p->drawText(pill, Qt::AlignCenter, text);
}

// The width is rounded down before eliding, so 120.7 leaves room for 120 pixels of text.
void DocumentRowDelegate::drawElided(QPainter* p, const QRectF& rect, const QString& text,
                                     const QFont& font, const QColor& colour, Qt::Alignment align) {
    p->setFont(font);
    p->setPen(colour);
    p->drawText(rect, align,
                QFontMetrics(font).elidedText(text, Qt::ElideRight, int(rect.width())));
}

// The title fills 10 to 32 below the card's top, so a subtitleTop under 32 makes the two boxes
// overlap.
void DocumentRowDelegate::drawTitleAndSubtitle(QPainter* p, const QStyleOptionViewItem& option,
                                               const QModelIndex& index, const QRectF& card,
                                               qreal left, qreal width, const QString& subtitle,
                                               qreal subtitleTop) {
    drawElided(p, QRectF(left, card.top() + 10, width, 22), index.data(Qt::DisplayRole).toString(),
               fontOf(option, 14, QFont::DemiBold), AppTheme::current().onSurface);
    drawElided(p, QRectF(left, card.top() + subtitleTop, width, 18), subtitle, fontOf(option, 12),
               AppTheme::tone(AppTheme::Tone::Muted));
}

// The badge ends 52 from the card's left edge, so text beside it has to start beyond that.
QRectF DocumentRowDelegate::leadingBadge(const QRectF& card) {
    return QRectF(card.left() + 12, card.center().y() - 20, 40, 40);
}

// Answers the width of the text, not of the rectangle, so a caller can keep neighbouring text
// clear of it. Nothing is elided here.
int DocumentRowDelegate::drawTrailing(QPainter* p, const QRectF& rect, const QString& text,
                                      const QFont& font, const QColor& colour) {
    p->setFont(font);
    p->setPen(colour);
    p->drawText(rect, Qt::AlignRight | Qt::AlignVCenter, text);
    return QFontMetrics(font).horizontalAdvance(text);
}

// Normal means "keep the option's weight": a font that is already bold stays bold.
QFont DocumentRowDelegate::fontOf(const QStyleOptionViewItem& option, int pixelSize,
                                  QFont::Weight weight) {
    QFont f = option.font;
    f.setPixelSize(pixelSize);
    if (weight != QFont::Normal)
        f.setWeight(weight);
    return f;
}
