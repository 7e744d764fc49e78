#pragma once

#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/list_core.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QMargins>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class AppScaffold;
class QAbstractItemModel;
class EmptyNote;
class QLabel;
class QBoxLayout;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTimer;
class QVBoxLayout;

// The screen every list of cards copies. Start here when writing one:
//
//   class FooScreen : public CardListScreen {
//       FooScreen() : CardListScreen(QStringLiteral("Foo"), QStringLiteral("fooList")) {
//           addSearch(QStringLiteral("Search foo..."));
//           emptyNote()->setTexts(QStringLiteral("No foo yet"));
//           listCore()->setPages<Foo>(m_model, [](int page, QString query) { ... });
//           connect(m_model, &QAbstractItemModel::modelReset, ...);  // cards from rows
//           start();
//       }
//   };
//
// An app bar (the title, the screen's actions, "Refresh", an optional
// floating add button), an optional search the server answers and headers
// above the body, and the body's views from the list core: the loading ring,
// the failure with Retry, the empty note, and the cards in a scrolling
// column (under headers shown with them) that asks for the next page as the
// user nears its end, with a progress row under the cards meanwhile. Ctrl+F
// goes to the search.
class CardListScreen : public QWidget {
    Q_OBJECT
public:
    using View = ListCore::View;

    View view() const { return m_core->view(); }
    bool isLoading() const { return m_core->isLoading(); }
    bool isLoadingMore() const { return m_core->isLoadingMore(); }
    int loads() const { return m_core->loads(); }
    QLineEdit* searchField() const { return m_search; }
    QTimer* searchTimer() const { return m_core->searchTimer(); }
    QScrollArea* scrollArea() const { return m_scroll; }
    // The quiet empty view (made on first use), unless the screen set its
    // own page.
    EmptyNote* emptyNote() const;
    ListCore* listCore() const { return m_core; }
    QList<QWidget*> cards() const { return m_cards; }

    // Page 1 with the current search, replacing the rows.
    QCoro::Task<> reload();
    // The next page, unless one is loading or there is none.
    QCoro::Task<> loadMore();

protected:
    // `listName` names the scrolling column of cards.
    CardListScreen(const QString& title, const QString& listName, QWidget* parent = nullptr);

    // --- built once, in the screen's constructor, before start()
    // A search field over the body, with `beside` (a clear button) at its
    // right; typing asks the server once the typing pauses.
    QLineEdit* addSearch(const QString& hint, QWidget* beside = nullptr);
    // A search field over the body that filters the cards held as the user
    // types (a card stays when any of its texts holds the typed words), for
    // a list the server reads whole. Ctrl+F goes to it; Down moves from it
    // into the cards.
    QLineEdit* addFilter(const QString& hint);
    // Each card takes the keyboard: Up and Down move card by card, Page Up
    // and Page Down by a view's height, Home and End to the first and last;
    // the card with the keyboard is kept in view.
    void setCardsTakeKeys();
    // A widget over the body (a total), shown whatever the body shows.
    void addHeader(QWidget* header);
    // A widget over the cards, shown with them.
    void addListHeader(QWidget* header);
    void addAppBarAction(QWidget* action);
    // The floating add button with `glyph`, its tip `tip`, in `tone`.
    QPushButton* setAddButton(const QString& tip, Glyph glyph, AppTheme::Tone tone,
                              std::function<void()> onAdd);
    // The page's margins around the search, headers and body, and the
    // cards' margins in their column (the defaults leave room under the
    // last card).
    void setPageMargins(const QMargins& margins);
    void setCardMargins(const QMargins& margins);
    // The screen's own empty view instead of the empty note.
    void setEmptyPage(QWidget* page);
    // A scroll that leaves the cards without a scroll bar asks for the next
    // page too (the first page did not fill the view).
    void pageUntilFilled();
    // Builds the app bar and begins the first load.
    void start();

    // --- the cards
    // One card per row of `rows`, made by `makeCard`: all of them again when
    // the rows are replaced, the new ones when a page is added.
    void cardsFollow(QAbstractItemModel* rows, std::function<QWidget*(int row)> makeCard);
    void clearCards();
    void addCard(QWidget* card);

    // A card of a title over a grey subtitle beside a round badge holding
    // `glyph` in `colour`, with a trailing text at its right; `names` name
    // the card and its three texts. The screen sizes and tones the texts.
    struct IconRow {
        QWidget* card = nullptr;
        QLabel* title = nullptr;
        QLabel* subtitle = nullptr;
        QLabel* trailing = nullptr;
    };
    static IconRow iconRow(Glyph glyph, const QColor& colour, const QStringList& texts,
                           const QStringList& names);

    // After every change of the list's view or state: the empty texts, a
    // header's figures and the like.
    virtual void afterShow(View view);

private:
    ListCore* m_core = nullptr;
    QString m_title;
    QVBoxLayout* m_column = nullptr;
    QBoxLayout* m_listColumn = nullptr;
    QLineEdit* m_search = nullptr;
    mutable EmptyNote* m_empty = nullptr;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_cardColumn = nullptr;
    QList<QWidget*> m_actions;
    QPushButton* m_fab = nullptr;
    QList<QWidget*> m_cards;
    bool m_cardKeys = false;
    bool m_filters = false;  // the search filters the cards held
    QObject* m_keysFilter = nullptr;

    // The cards shown now (a filter hides some), in order.
    QList<QWidget*> shownCards() const;
    void applyFilter();
    // Moves the keyboard from `from` by `key`; false when the key is not a move.
    bool moveFrom(QWidget* from, int key);
    friend class CardKeys;
};
