#pragma once

#include "core/models/paged_list_model.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/list_core.h"

#include <qcoro/qcorotask.h>
#include <QColor>
#include <QIcon>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStyledItemDelegate>
#include <QVariant>
#include <QWidget>
#include <functional>

class AppScaffold;
class EmptyState;
class ErrorView;
class QAbstractItemModel;
class QLabel;
class QLineEdit;
class QListView;
class QPainter;
class QPushButton;
class QTimer;
class QVBoxLayout;

// What one kind of document list says and shows: its texts, the object
// names tests and the keyboard reach it by, and which parts it has.
struct DocumentListKind {
    QString title;       // the app bar's
    QString listName;    // the list view's object name
    QString searchName;  // empty: no search field
    QString searchHint;
    bool searchAsksServer = false;  // else every keystroke filters the loaded rows
    QString emptyTitle;             // with no rows
    QString emptyMessage;
    QString emptyAction;  // the empty state's button and the add button's tip
    Glyph emptyGlyph = Glyph::Document;
    QColor emptyColour = QColor::fromRgba(AppTheme::kAccent);
    int emptyIconSize = 48;
    QString addName = QStringLiteral("addButton");
    QString addText;                   // empty: an icon-only add button with the tip
    QString refreshName;               // empty: no refresh action
    bool searchBesideButtons = false;  // a row of search and buttons (else the field alone)
    int listTopMargin = 0;
    bool uniformRows = true;  // every row as tall as the first
    // The add button shows only over a list that has rows.
    bool addOnlyOverRows = false;
    // Rows already shown stay while page 1 reloads (else the spinner shows).
    bool keepRowsWhileLoading = false;
    // App-bar actions placed before the refresh action (made once, when the
    // screen is built; the kind finds them by object name to wire them).
    std::function<QList<QWidget*>()> extraActions;
};

// A document list screen: the scaffold (title, refresh, add button), an
// optional search (debounced or instant) with a row of filters, and the
// rows over the list core (loading, error with Retry, empty, page by page as
// the user nears the end), opened by a click or Enter. Page 1 is loaded
// again when a pushed detail or entry form returns. What differs per kind is
// the DocumentListKind, the row painter, and where the rows come from:
// setPages() for a paged server list (listCore()->setLoader() where page 1
// brings more than rows), or listCore()->followStore() for a store it
// shares with other screens.
class DocumentListScreen : public QWidget {
    Q_OBJECT
public:
    using View = ListCore::View;
    static constexpr int kLoadMoreWithinPx = ListCore::kLoadMoreWithinPx;

    View view() const { return m_core->view(); }
    QLineEdit* searchField() const { return m_search; }
    QTimer* searchTimer() const { return m_core->searchTimer(); }
    QListView* listView() const { return m_list; }
    EmptyState* emptyState() const { return m_empty; }
    ErrorView* errorView() const { return m_core->errorView(); }
    QPushButton* addButton() const { return m_fab; }
    QWidget* loadingMore() const { return m_core->moreRow(); }
    bool isLoadingMore() const { return m_core->isLoadingMore(); }
    QString searchText() const;
    // Whether the rows shown are this computer's copy (the server did not
    // answer); a note says so above them.
    bool showsOfflineCopy() const { return m_core->showsOfflineCopy(); }
    QLabel* offlineNote() const;
    ListCore* listCore() const { return m_core; }

    // Page 1 with the current search, replacing the rows.
    QCoro::Task<> load();
    QCoro::Task<> loadMore();
    void openRow(int row);
    void addNew();

protected:
    DocumentListScreen(DocumentListKind kind, QWidget* parent);

    // The rows and how one is painted; called once by the kind's constructor.
    void setModel(QAbstractItemModel* model, QStyledItemDelegate* delegate);
    // Widgets placed beside the search field (a date filter) and under it (tabs).
    void addSearchButton(QWidget* button);
    void addFilterBar(QWidget* bar);
    // Rows from a paged server list: page 1 replaces them, further pages
    // append, a newer first load drops older replies.
    template <typename T>
    void setPages(PagedListModel<T>* model, ListCore::PageSource<T> source);

    // Pushes `route` and loads page 1 again when it returns.
    QCoro::Task<> pushAndReload(QString route, QVariant argument);
    // Shows the view the state calls for; call after any change of it.
    void showBody();

    // --- the kind's hooks ---
    // The rows shown (a filter of the loaded rows may hide some).
    virtual int rowCount() const;
    // Whether rows are held at all (a filter may hide them all).
    virtual bool holdsRows() const { return rowCount() > 0; }
    // Before the view is chosen: bring the rows up to date.
    virtual void beforeShow() {}
    // A click, Enter or the add button.
    virtual void open(int row) = 0;
    virtual void create() = 0;
    // After the view is chosen: the empty state's texts and the like.
    virtual void afterShow(View view);

    const DocumentListKind& kind() const { return m_kind; }
    AppScaffold* scaffold() const { return m_scaffold; }

private:
    DocumentListKind m_kind;
    ListCore* m_core = nullptr;
    AppScaffold* m_scaffold = nullptr;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_searchRow = nullptr;
    QLineEdit* m_search = nullptr;
    EmptyState* m_empty = nullptr;
    QListView* m_list = nullptr;
    QPushButton* m_fab = nullptr;
    QAbstractItemModel* m_model = nullptr;
};

template <typename T>
void DocumentListScreen::setPages(PagedListModel<T>* model, ListCore::PageSource<T> source) {
    m_core->setPages(model, std::move(source));
    m_core->setRowCount([this] { return rowCount(); });
}

// The card every document row is painted on, and the pieces rows share: a
// rounded card that tints under the mouse or selection and rings the focused
// row, a round badge with an icon, a status pill and elided texts. A kind's
// delegate paints its row from these.
class DocumentRowDelegate : public QStyledItemDelegate {
public:
    DocumentRowDelegate(int rowHeight, QMargins cardInset, QObject* parent);

    // No width of its own: a row spans the list, so it never scrolls sideways.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

protected:
    // The card's rectangle in a row.
    QRectF cardRect(const QRect& row) const;
    // Paints the row's content on its card (the painter saved and restored
    // around it, antialiased).
    virtual void paintRow(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index,
                          const QRectF& card) const = 0;
    virtual int rowHeight(const QModelIndex& index) const;

    // Where a row's leading badge sits on its card.
    static QRectF leadingBadge(const QRectF& card);
    // `text` against the right edge of `rect`, centred in its height, in
    // `font` and `colour`; answers the text's width.
    static int drawTrailing(QPainter* p, const QRectF& rect, const QString& text, const QFont& font,
                            const QColor& colour);
    // A round badge with `icon` on a wash of `colour`.
    static void paintIconBadge(QPainter* p, const QRectF& badge, const QIcon& icon,
                               const QColor& colour);
    // A rounded pill of `text` in `colour` on a wash of it.
    static void paintPill(QPainter* p, const QRectF& pill, const QString& text,
                          const QColor& colour, const QFont& font, qreal radius = 4);
    // `text` cut to `rect`'s width, in `font` and `colour`.
    static void drawElided(QPainter* p, const QRectF& rect, const QString& text, const QFont& font,
                           const QColor& colour,
                           Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);
    static QFont fontOf(const QStyleOptionViewItem& option, int pixelSize,
                        QFont::Weight weight = QFont::Normal);
    // The row's title (its display text, 14 px semi-bold) on the card's first
    // line and `subtitle` (12 px, muted) `subtitleTop` below the card's top,
    // both from `left` and cut to `width`.
    static void drawTitleAndSubtitle(QPainter* p, const QStyleOptionViewItem& option,
                                     const QModelIndex& index, const QRectF& card, qreal left,
                                     qreal width, const QString& subtitle, qreal subtitleTop);

private:
    int m_rowHeight;
    QMargins m_inset;
};
