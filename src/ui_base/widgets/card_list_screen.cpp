/*
 * Arranges a page of cards around a ListCore, which does the loading and holds the pages shown in
 * the body. The constructor builds the column and keeps it hidden; the subclass then adds its
 * search, headers and buttons, and start() puts everything into the app scaffold and begins the
 * first load. Model rows become cards through cardsFollow(). The list m_cards, kept in the order
 * of the layout, is what the row count, the filter and the keyboard moves all work from.
 */
#include "ui_base/widgets/card_list_screen.h"

#include "l10n/ui_text.h"
#include "ui_base/widgets/app_scaffold.h"
#include "ui_base/widgets/empty_note.h"
#include "ui_base/widgets/list_keys.h"
#include "ui_base/widgets/offline_copy_note.h"
#include "ui_base/widgets/outline_card.h"
#include "ui_base/widgets/tinted_tile.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QAbstractItemModel>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

// The keys of a card list: a move from the card with the keyboard, and
// Down from the filter into the first card shown.
class CardKeys : public QObject {
public:
    CardKeys(CardListScreen* screen) : QObject(screen), m_screen(screen) {}

protected:
    // Sees a key before the search field or card does. True swallows the key; false lets the
    // widget handle it as usual.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Arrow keys can carry the keypad flag on some platforms, so that one is let through.
        // Shift, Ctrl or Alt with a key is not a move.
        if (key->modifiers() & ~Qt::KeypadModifier)
            return false;
        if (watched == m_screen->m_search) {
            if (key->key() != Qt::Key_Down)
                return false;
            const QList<QWidget*> shown = m_screen->shownCards();
            if (shown.isEmpty())
                return false;
            shown.first()->setFocus(Qt::TabFocusReason);
            return true;
        }
        auto* card = qobject_cast<QWidget*>(watched);
        return card && m_screen->moveFrom(card, key->key());
    }

private:
    CardListScreen* m_screen;
};

// The content widget has no member of its own: the other methods reach it as
// m_core->parentWidget(), so the core has to stay its direct child.
CardListScreen::CardListScreen(const QString& title, const QString& listName, QWidget* parent)
    : QWidget(parent), m_title(title) {
    auto* content = new QWidget;
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(16, 12, 16, 0);
    m_column->setSpacing(10);
    m_core = new ListCore(content);
    // The note also marks a place: searches and headers are inserted just before it, and so stay
    // above the body.
    m_column->addWidget(m_core->offlineNote());
    m_column->addWidget(m_core, 1);

    auto* listPage = new QWidget;
    m_listColumn = new QVBoxLayout(listPage);
    m_listColumn->setContentsMargins(0, 0, 0, 0);
    m_listColumn->setSpacing(8);
    m_scroll = new QScrollArea(listPage);
    m_scroll->setObjectName(listName);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto* cardsHost = new QWidget;
    m_cardColumn = new QVBoxLayout(cardsHost);
    m_cardColumn->setContentsMargins(0, 0, 0, 16);
    m_cardColumn->setSpacing(8);
    m_cardColumn->addWidget(m_core->moreRow());
    m_cardColumn->addStretch(1);
    m_scroll->setWidget(cardsHost);
    m_listColumn->addWidget(m_scroll, 1);
    m_core->setContent(listPage);
    // Cards hidden by the filter are counted too, as hiding one does not take it out of m_cards.
    m_core->setRowCount([this] { return int(m_cards.size()); });
    m_core->pageOnScroll(m_scroll);
    connect(m_core, &ListCore::stateChanged, this, [this] { afterShow(view()); });

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Placed by start(), once the screen has said what its app bar holds.
    content->setParent(this);
    // Until start() it is a child in no layout, and would otherwise be drawn unplaced over the
    // screen.
    content->hide();
}

QCoro::Task<> CardListScreen::reload() {
    return m_core->reload();
}

QCoro::Task<> CardListScreen::loadMore() {
    return m_core->loadMore();
}

// The first call also hands the note to the core as its empty page, so this is for screens that do
// not set a page of their own.
EmptyNote* CardListScreen::emptyNote() const {
    if (!m_empty) {
        m_empty = new EmptyNote;
        m_core->setEmptyPage(m_empty);
    }
    return m_empty;
}

void CardListScreen::setEmptyPage(QWidget* page) {
    m_core->setEmptyPage(page);
}

QLineEdit* CardListScreen::addSearch(const QString& hint, QWidget* beside) {
    QWidget* content = m_core->parentWidget();
    m_search = new QLineEdit(content);
    m_search->setObjectName(QStringLiteral("searchField"));
    bindUiTexts(m_search, [this, hint] { m_search->setPlaceholderText(translateUiText(hint)); });
    auto* row = new QHBoxLayout;
    row->addWidget(m_search, 1);
    if (beside) {
        beside->setParent(content);
        row->addWidget(beside);
    }
    // Each insertion pushes the offline note down by one, so the parts stand in the order of the
    // calls: with the note at 0 a search goes to 0, and a header added next goes to 1.
    m_column->insertLayout(m_column->indexOf(m_core->offlineNote()), row);
    m_core->setSearchField(m_search);
    ListKeys::findGoesTo(this, m_search);
    return m_search;
}

void CardListScreen::addHeader(QWidget* header) {
    header->setParent(m_core->parentWidget());
    m_column->insertWidget(m_column->indexOf(m_core->offlineNote()), header);
}

void CardListScreen::addListHeader(QWidget* header) {
    m_listColumn->insertWidget(m_listColumn->indexOf(m_scroll), header);
}

// Actions are only collected here. start() hands them to the app bar, so they have to be added
// before it.
void CardListScreen::addAppBarAction(QWidget* action) {
    m_actions << action;
}

// The button has no parent until start() gives it to the scaffold. `onAdd` has to hold a function,
// as the click calls it without a test.
QPushButton* CardListScreen::setAddButton(const QString& tip, Glyph glyph, AppTheme::Tone tone,
                                          std::function<void()> onAdd) {
    m_fab = new QPushButton;
    m_fab->setObjectName(QStringLiteral("addButton"));
    ListKeys::markAdd(m_fab);
    m_fab->setToolTip(tip);
    m_fab->setAccessibleName(tip);
    m_fab->setIcon(glyphs::icon(glyph, AppTheme::named(AppTheme::Named::OnBrand), 22));
    m_fab->setIconSize(QSize(22, 22));
    AppTheme::setButtonVariant(m_fab, AppTheme::ButtonVariant::Fab);
    AppTheme::setButtonTone(m_fab, tone);
    connect(m_fab, &QPushButton::clicked, this, [onAdd = std::move(onAdd)] { onAdd(); });
    return m_fab;
}

void CardListScreen::setPageMargins(const QMargins& margins) {
    m_column->setContentsMargins(margins);
}

void CardListScreen::setCardMargins(const QMargins& margins) {
    m_cardColumn->setContentsMargins(margins);
}

void CardListScreen::pageUntilFilled() {
    m_core->pageOnScroll(m_scroll, true);
}

// Comes last in the subclass's constructor: the title, actions and add button are taken as they
// are at this moment, with Refresh placed after the screen's own actions.
void CardListScreen::start() {
    if (!m_core->emptyPage())
        emptyNote();
    QWidget* content = m_core->parentWidget();
    // An explicit hide() survives a move into another parent's layout, so the constructor's one is
    // undone before the content is handed over.
    content->show();
    QToolButton* refresh = ui::refreshButton();
    connect(refresh, &QToolButton::clicked, m_core, &ListCore::refresh);
    layout()->addWidget(new AppScaffold(m_title, content, m_actions << refresh, m_fab));
    m_core->refresh();
}

// Follows resets and insertions only, and makes no cards for rows the model already holds when
// this is called. New rows have to come at the end, because everything from the first new row to
// the last row of the model gets a card: with 20 rows held and 20 more added, add(20) makes cards
// for rows 20 to 39. An insertion in the middle would make second cards for the rows after it.
void CardListScreen::cardsFollow(QAbstractItemModel* rows,
                                 std::function<QWidget*(int row)> makeCard) {
    const auto add = [this, rows, makeCard](int first) {
        for (int row = first; row < rows->rowCount(); ++row) addCard(makeCard(row));
    };
    connect(rows, &QAbstractItemModel::modelReset, this, [this, add] {
        clearCards();
        add(0);
    });
    connect(rows, &QAbstractItemModel::rowsInserted, this,
            [add](const QModelIndex&, int first, int) { add(first); });
}

// Unlike addSearch(), this does not give the field to the core: the typed text only hides and
// shows cards already held.
QLineEdit* CardListScreen::addFilter(const QString& hint) {
    QWidget* content = m_core->parentWidget();
    m_search = new QLineEdit(content);
    m_search->setObjectName(QStringLiteral("searchField"));
    m_search->setClearButtonEnabled(true);
    bindUiTexts(m_search, [this, hint] { m_search->setPlaceholderText(translateUiText(hint)); });
    m_column->insertWidget(m_column->indexOf(m_core->offlineNote()), m_search);
    m_filters = true;
    connect(m_search, &QLineEdit::textChanged, this, [this] { applyFilter(); });
    ListKeys::findGoesTo(this, m_search);
    // Has to come before the next line, as it creates the filter object installed there.
    setCardsTakeKeys();
    m_search->installEventFilter(m_keysFilter);
    return m_search;
}

// Takes effect in addCard(), so cards added earlier do not get the keys. The one filter object
// serves all the cards and the search field.
void CardListScreen::setCardsTakeKeys() {
    m_cardKeys = true;
    if (!m_keysFilter)
        m_keysFilter = new CardKeys(this);
}

QList<QWidget*> CardListScreen::shownCards() const {
    QList<QWidget*> out;
    // isHidden() asks for the card's own state. isVisible() would be false for every card while
    // the screen itself is not on show.
    for (QWidget* card : m_cards)
        if (!card->isHidden())
            out << card;
    return out;
}

void CardListScreen::applyFilter() {
    if (!m_filters || !m_search)
        return;
    // Extra spaces are dropped, and with no words left every card is kept. Otherwise each word has
    // to occur somewhere in the card, in any order: "40 blue" keeps a card with the labels "Blue
    // paint" and "40 tins", but hides one that says only "Blue paint".
    const QStringList words = m_search->text().simplified().split(u' ', Qt::SkipEmptyParts);
    for (QWidget* card : m_cards) {
        QString texts;
        // The line break keeps labels apart, so "1234" does not match a label ending in 12
        // followed by one starting with 34.
        for (const QLabel* label : card->findChildren<QLabel*>()) texts += label->text() + u'\n';
        bool keep = true;
        for (const QString& word : words) keep = keep && texts.contains(word, Qt::CaseInsensitive);
        card->setHidden(!keep);
    }
}

bool CardListScreen::moveFrom(QWidget* from, int key) {
    const QList<QWidget*> shown = shownCards();
    const int at = int(shown.indexOf(from));
    if (at < 0 || shown.isEmpty())
        return false;
    // A page is as many cards as the view shows at once.
    const int perPage =
        std::max(1, m_scroll->viewport()->height() / std::max(1, from->height() + 8));
    // The 8 added to the card's height is the column's spacing: a view 600 high with cards of 64
    // gives 600 / 72 = 8 cards a page. Both limits of 1 matter: one prevents a division by zero,
    // the other makes a page move at least one card when the card is taller than the view.
    int to = at;
    switch (key) {
        case Qt::Key_Down:
            to = at + 1;
            break;
        case Qt::Key_Up:
            to = at - 1;
            break;
        case Qt::Key_PageDown:
            to = at + perPage;
            break;
        case Qt::Key_PageUp:
            to = at - perPage;
            break;
        case Qt::Key_Home:
            to = 0;
            break;
        case Qt::Key_End:
            to = int(shown.size()) - 1;
            break;
        default:
            return false;
    }
    // Up from the first card goes back to the filter.
    if (to < 0 && key == Qt::Key_Up && m_search) {
        // Page Up past the first card does not come here; it is clamped to the first card below.
        m_search->setFocus(Qt::TabFocusReason);
        return true;
    }
    // With 12 cards shown, Page Down from index 9 by 8 aims at 17 and lands on 11. Down on the
    // last card stays there and still counts as handled. The range is valid because `from` was
    // found among the shown cards.
    to = std::clamp(to, 0, int(shown.size()) - 1);
    // Nearing the end of what is loaded asks for the next page.
    if (to == int(shown.size()) - 1 && m_core->hasMore()) {
        // The task is not awaited: a QCoro task starts at once and runs on after its handle is
        // gone. The focus goes to the last card shown now, and the new cards can be reached by a
        // later key.
        QCoro::Task<> more = m_core->loadMore();
    }
    QWidget* card = shown.at(to);
    card->setFocus(key == Qt::Key_Up || key == Qt::Key_PageUp ? Qt::BacktabFocusReason
                                                              : Qt::TabFocusReason);
    m_scroll->ensureWidgetVisible(card, 0, 8);
    return true;
}

// Hiding frees the space at once, though the widgets stay in the layout until they are deleted.
// Emptying m_cards makes new cards start again at index 0, ahead of the old ones.
void CardListScreen::clearCards() {
    for (QWidget* card : m_cards) {
        // Later: the card may hold the sender of the signal being handled.
        card->hide();
        card->deleteLater();
    }
    m_cards.clear();
}

// The number of cards held is also the next free place: with three cards at 0 to 2 the progress
// row is at 3, and the fourth card takes that index and pushes it down.
void CardListScreen::addCard(QWidget* card) {
    // Before the progress row and the closing stretch.
    m_cardColumn->insertWidget(int(m_cards.size()), card);
    m_cards.append(card);
    if (m_cardKeys) {
        card->setFocusPolicy(Qt::StrongFocus);
        card->installEventFilter(m_keysFilter);
    }
    // A page can arrive while filter text stands, so the new card has to be tested as well.
    applyFilter();
}

void CardListScreen::afterShow(View) {}

// The lists may be short, as value() gives an empty string for a missing entry. `names` runs one
// ahead of `texts`: names 1 to 3 belong to texts 0 to 2. The card has no parent yet and is the
// caller's to place, with addCard() for example.
CardListScreen::IconRow CardListScreen::iconRow(Glyph glyph, const QColor& colour,
                                                const QStringList& texts,
                                                const QStringList& names) {
    IconRow row;
    auto* card = new OutlineCard;
    card->setObjectName(names.value(0));
    row.card = card;
    auto* layout = new QHBoxLayout(card);
    layout->setContentsMargins(12, 10, 14, 10);
    layout->setSpacing(12);
    auto* badge = new TintedTile(colour, 0.15, 18, card);
    badge->setFixedSize(36, 36);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(glyphs::pixmap(glyph, colour, 18));
    layout->addWidget(badge);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    row.title = ui::plainLabel(texts.value(0), card);
    row.title->setObjectName(names.value(1));
    row.subtitle = ui::plainLabel(texts.value(1), card);
    row.subtitle->setObjectName(names.value(2));
    AppTheme::setFontSize(row.subtitle, 12);
    AppTheme::setTextTone(row.subtitle, AppTheme::Tone::Muted);
    column->addWidget(row.title);
    column->addWidget(row.subtitle);
    // The stretch gives the titles all the spare width, which pushes the trailing text to the
    // right edge.
    layout->addLayout(column, 1);
    row.trailing = ui::plainLabel(texts.value(2), card);
    row.trailing->setObjectName(names.value(3));
    layout->addWidget(row.trailing, 0, Qt::AlignVCenter);
    return row;
}
