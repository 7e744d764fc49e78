/*
 * Shows the agreed rates as a column of cards below a search field, and adds, changes and deletes
 * them through the repository. load() makes the ListCore run the loader, which fetches the rates,
 * puts them into m_rows and rebuilds the cards. edit() and remove() leave m_rows alone: they write
 * to the repository and then load again. Cards refer to a rate by its index in m_rows, so they
 * must be rebuilt whenever that list is replaced. Both actions are coroutines that can outlast the
 * screen, so they check that it still exists after waiting.
 */
#include "features/parties/party_rates_screen.h"

#include "core/providers/customers_provider.h"
#include "core/providers/products_provider.h"
#include "core/repositories/business_plus_repository.h"
#include "core/utils/currency_utils.h"
#include "features/parties/party_rate_dialog.h"
#include "features/parties/party_stores.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/app_scaffold.h"
#include "ui_base/widgets/confirm_dialog.h"
#include "ui_base/widgets/empty_state.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/list_keys.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kNote = QStringLiteral(
    "Rates set here are filled in automatically when you bill that item to that customer. "
    "Without a party rate, wholesale customers get the item's wholesale price, others the sale "
    "price (or the rate they were last charged).");

}  // namespace

PartyRateCard::PartyRateCard(const PartyRate& row, QWidget* parent) : OutlineCard(parent) {
    setObjectName(QStringLiteral("partyRateCard"));
    // Lets the card take focus by Tab or click; without it keyPressEvent() would not get the keys
    // that edit or delete.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccent(AppTheme::tone(AppTheme::Tone::Muted));
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(14, 10, 8, 10);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = ui::plainLabel(row.productName, this);
    m_title->setObjectName(QStringLiteral("cardTitle"));
    AppTheme::setFontSize(m_title, 15, QFont::DemiBold);
    texts->addWidget(m_title);
    m_subtitle = ui::plainLabel(PartyRateDisplay::subtitle(row), this);
    m_subtitle->setObjectName(QStringLiteral("cardSubtitle"));
    AppTheme::setTextStyle(m_subtitle, AppTheme::TextStyle::BodySmall);
    AppTheme::setTextTone(m_subtitle, AppTheme::Tone::Muted);
    texts->addWidget(m_subtitle);
    // Long names wrap inside the card instead of widening the list.
    m_title->setWordWrap(true);
    m_subtitle->setWordWrap(true);
    // The stretch of 1 gives the spare width to the texts, which keeps the rate and the delete
    // button at the right edge.
    line->addLayout(texts, 1);
    m_rate = ui::plainLabel(CurrencyUtils::format(row.rate.toDouble()), this);
    m_rate->setObjectName(QStringLiteral("rateText"));
    AppTheme::setFontSize(m_rate, 15, QFont::Bold);
    line->addWidget(m_rate);
    m_delete = new QPushButton(this);
    m_delete->setObjectName(QStringLiteral("deleteButton"));
    m_delete->setToolTip(QStringLiteral("Delete"));
    m_delete->setIcon(glyphs::icon(Glyph::Trash, AppTheme::tone(AppTheme::Tone::Danger), 18));
    AppTheme::setButtonVariant(m_delete, AppTheme::ButtonVariant::Text);
    connect(m_delete, &QPushButton::clicked, this, &PartyRateCard::deleteRequested);
    line->addWidget(m_delete);
}

// Only a left release inside the card counts, so pressing, dragging off and letting go cancels the
// click. The delete button takes its own mouse events, so clicking it does not also open the
// editor.
void PartyRateCard::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit editRequested();
    QFrame::mouseReleaseEvent(event);
}

// Gives the keyboard the same two actions as the mouse. Handled keys return without the base call,
// which would ignore the event and let it travel on to the parent.
void PartyRateCard::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Space) {
        emit editRequested();
        return;
    }
    if (event->key() == Qt::Key_Delete) {
        emit deleteRequested();
        return;
    }
    QFrame::keyPressEvent(event);
}

// ---------------------------------------------------------------------------

PartyRatesScreen::PartyRatesScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PartyRatesScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    m_core = new ListCore;
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("partyRateList"));
    // The page follows the width of the viewport, and with the horizontal bar off there is no way
    // to scroll to anything wider.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listPage = new QWidget;
    auto* column = new QVBoxLayout(m_listPage);
    // Room at the bottom for the floating button.
    column->setContentsMargins(16, 12, 16, 88);
    column->setSpacing(10);
    auto* note = ui::plainLabel(kNote, m_listPage);
    note->setObjectName(QStringLiteral("ratesNote"));
    note->setWordWrap(true);
    AppTheme::setTextTone(note, AppTheme::Tone::Muted);
    column->addWidget(note);
    m_searchField = new QLineEdit(m_listPage);
    m_searchField->setObjectName(QStringLiteral("searchField"));
    m_searchField->setPlaceholderText(QStringLiteral("Search customer or item"));
    m_searchField->setClearButtonEnabled(true);
    m_searchField->addAction(
        glyphs::icon(Glyph::ListBullets, AppTheme::tone(AppTheme::Tone::Muted)),
        QLineEdit::LeadingPosition);
    column->addWidget(m_searchField);
    // The cards get a layout of their own, so rebuildCards() can append to it and still stay
    // between the search field and the stretch that pushes a short list to the top.
    m_cardColumn = new QVBoxLayout;
    m_cardColumn->setSpacing(10);
    column->addLayout(m_cardColumn);
    column->addStretch(1);
    scroll->setWidget(m_listPage);
    m_core->setContent(scroll);
    // The loader itself only fetches; the closure it returns changes the screen. Rows and cards
    // are replaced together there, which keeps the index held by each card valid.
    m_core->setLoader([this]() -> QCoro::Task<ListCore::Apply> {
        QList<PartyRate> rows = co_await BusinessPlusRepository::instance().getPartyRates();
        co_return [this, rows = std::move(rows)] {
            m_rows = rows;
            rebuildCards();
        };
    });

    m_add = new QPushButton(QStringLiteral("Add rate"));
    m_add->setObjectName(QStringLiteral("addButton"));
    ListKeys::markAdd(m_add);
    m_add->setIcon(glyphs::icon(Glyph::Plus, AppTheme::named(AppTheme::Named::OnBrand), 20));
    m_add->setIconSize(QSize(20, 20));
    AppTheme::setButtonVariant(m_add, AppTheme::ButtonVariant::Fab);
    // -1 matches no row, so edit() opens the dialog for a new rate.
    connect(m_add, &QPushButton::clicked, this, [this] { edit(-1); });
    outer->addWidget(new AppScaffold(QStringLiteral("Party-wise Item Rates"), m_core, {}, m_add));

    // Every change filters at once; the text survives reloads, so the field
    // and the filter always agree.
    connect(m_searchField, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_search = text;
        rebuildCards();
    });

    // m_rows is still empty here, so this creates the empty state and emptyState() is set before
    // the first load ends.
    rebuildCards();
    // The zero timer starts the loads once control is back in the event loop, after the
    // constructor has finished. With `this` as context it does not fire if the screen is destroyed
    // first. The loads are not awaited here, so the rates do not wait for customers or items.
    QTimer::singleShot(0, this, [this] {
        load();
        // The dialog offers the customers and items the stores hold when it opens.
        runShowingErrors(this, [] { return partyStore<CustomersProvider>().loadAll(); });
        runShowingErrors(this, [] { return partyStore<ProductsProvider>().loadAll(false); });
    });
}

QWidget* PartyRatesScreen::bodyWidget() const {
    return m_core->currentWidget();
}

PartyRatesScreen::View PartyRatesScreen::view() const {
    return m_core->view();
}

QString PartyRatesScreen::errorText() const {
    return m_core->errorText();
}

// Hands on the task of the ListCore, so edit() and remove() can wait until the reload is done.
QCoro::Task<> PartyRatesScreen::load() {
    return m_core->reload();
}

// Starts from nothing each time: deleting a widget also takes it out of the layout, and m_empty is
// cleared so that the next call does not delete it twice. The captured `i` is the position in
// m_rows, not among the visible cards. If a search matches only the last of three rates, the
// single card still calls edit(2).
void PartyRatesScreen::rebuildCards() {
    qDeleteAll(m_cards);
    m_cards.clear();
    delete m_empty;
    m_empty = nullptr;
    for (int i = 0; i < m_rows.size(); ++i) {
        if (!PartyRateDisplay::matches(m_rows.at(i), m_search))
            continue;
        auto* card = new PartyRateCard(m_rows.at(i), m_listPage);
        connect(card, &PartyRateCard::editRequested, this, [this, i] { edit(i); });
        connect(card, &PartyRateCard::deleteRequested, this, [this, i] { remove(i); });
        m_cardColumn->addWidget(card);
        m_cards << card;
    }
    if (m_cards.isEmpty()) {
        m_empty = new EmptyState(
            glyphs::icon(Glyph::Tag, AppTheme::tone(AppTheme::Tone::Brand), 40),
            QStringLiteral("No party rates yet"),
            QStringLiteral("Add an agreed rate for a customer and item"), {}, {}, m_listPage);
        m_empty->setObjectName(QStringLiteral("emptyState"));
        m_cardColumn->addWidget(m_empty);
    }
}

QCoro::Task<> PartyRatesScreen::edit(int index) {
    // The screen may be destroyed during any wait below, and `this` must not be used after that. A
    // null `self` ends the coroutine before it touches a member.
    QPointer<PartyRatesScreen> self(this);
    std::optional<PartyRate> row;
    // Copies the row now, because a load that ends while the dialog is open replaces m_rows and
    // could shift the index. An index out of range leaves `row` empty, which means a new rate.
    if (index >= 0 && index < m_rows.size())
        row = m_rows.at(index);
    try {
        const QList<Customer> customers = partyStore<CustomersProvider>().customers();
        const QList<Product> products = partyStore<ProductsProvider>().products();
        const std::optional<PartyRateChoice> choice =
            co_await showPartyRateDialog(this, customers, products, row);
        if (!self || !choice)
            co_return;
        // The row that was edited goes, so a changed customer or item never
        // leaves the old rate behind.
        const std::optional<qint64> replacing =
            row && row->id > 0 ? std::optional<qint64>(row->id) : std::nullopt;
        // A row with id 7 passes 7 as the one to replace. A new rate, or a row whose id is not
        // above 0, passes none.
        co_await BusinessPlusRepository::instance().savePartyRate(replacing, choice->customerId,
                                                                  choice->productId, choice->rate);
        if (!self)
            co_return;
        // Fetches the list again, so the cards show what the repository returns; the search text
        // still applies to them.
        co_await load();
    } catch (...) {
        if (self)
            showErrorSnackBar(this, std::current_exception());
    }
}

// An index out of range ends quietly here, while edit() takes it as a request for a new rate.
QCoro::Task<> PartyRatesScreen::remove(int index) {
    if (index < 0 || index >= m_rows.size())
        co_return;
    QPointer<PartyRatesScreen> self(this);
    // The copy ties the question and the deletion to the same rate, even if m_rows is replaced
    // while the user decides.
    const PartyRate row = m_rows.at(index);
    try {
        const QString title = QStringLiteral("Delete party rate");
        // Both names go into one arg() call, which fills the places in a single pass. With two
        // chained calls, a product name containing %2 would itself be filled in.
        const QString question =
            QStringLiteral("Delete the rate of %1 for %2?").arg(row.productName, row.customerName);
        const QString cancel = QStringLiteral("Cancel");
        const QString confirm = QStringLiteral("Delete");
        const bool yes = co_await askToConfirm(this, title, question, cancel, confirm, true);
        if (!self || !yes)
            co_return;
        co_await BusinessPlusRepository::instance().deletePartyRate(row.id);
        if (!self)
            co_return;
        co_await load();
    } catch (...) {
        // The exception may arrive after the screen is gone, and the message needs it as its
        // parent widget, so the error is then dropped.
        if (self)
            showErrorSnackBar(this, std::current_exception());
    }
}
