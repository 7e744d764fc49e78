/*
 * Shows the server's recurring invoice templates as a paged, searchable list of cards and runs the
 * actions a card offers. The list core asks the repository for a page with the applied search, the
 * rows land in m_model, and makeCard turns a row into a card whose signals lead back to toggle,
 * generateNow or remove. These coroutines call the repository and then reload, so the cards show
 * what the server holds and not a local edit. The screen can be destroyed while a request or a
 * question is pending, so they hold a QPointer to it and check it after resuming, before using a
 * member.
 */
#include "features/recurring/recurring_invoices_screen.h"

#include "core/repositories/recurring_repository.h"
#include "core/utils/currency_utils.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/confirm_dialog.h"
#include "ui_base/widgets/empty_state.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/list_keys.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/pill.h"
#include "ui_base/widgets/toggle_switch.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using ui::plainLabel;

const QColor kGreen = AppTheme::tone(AppTheme::Tone::Success);
const QColor kMuted = AppTheme::tone(AppTheme::Tone::Muted);

// The colour comes in by value, so the caller's constant keeps its own alpha. Alpha runs from 0
// (invisible) to 1 (opaque); the empty page's icon uses 0.5.
QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(float(alpha));
    return c;
}

// The parent owns the label, so callers only have to place it in a layout.
QLabel* iconLabel(Glyph glyph, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(glyphs::pixmap(glyph, colour, 14));
    return label;
}

}  // namespace

// Builds the whole card from one row and keeps no copy of it, so a changed row needs a new card.
// The labels for the last date, a failure and a skipped run are made only when the row has such a
// text; otherwise their pointers stay null, and callers must check them.
RecurringCard::RecurringCard(const RecurringTemplate& row, QWidget* parent) : OutlineCard(parent) {
    setObjectName(QStringLiteral("recurringCard"));
    // One colour serves both the outline and the chip. The chip keeps it when the template is
    // paused; only the outline and the title's tone change.
    const QColor tone = RecurringDisplay::frequencyColor(row.frequency);
    // An active template is outlined in its frequency's colour, a paused one
    // in the theme's outline.
    if (row.active())
        setAccent(tone);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 10);
    column->setSpacing(6);

    auto* top = new QHBoxLayout;
    m_title = plainLabel(row.title, this);
    m_title->setObjectName(QStringLiteral("cardTitle"));
    AppTheme::setFontSize(m_title, 16, QFont::DemiBold);
    if (!row.active())
        AppTheme::setTextTone(m_title, AppTheme::Tone::Muted);
    top->addWidget(m_title, 1);
    m_chip = new Pill(RecurringDisplay::frequencyLabel(row.frequency), tone, this);
    m_chip->setObjectName(QStringLiteral("frequencyChip"));
    AppTheme::setFontSize(m_chip, 11, QFont::DemiBold);
    top->addWidget(m_chip);
    m_switch = new ToggleSwitch(this);
    m_switch->setObjectName(QStringLiteral("activeSwitch"));
    // The position is set before the signal is connected, so building a card cannot send a toggle
    // request.
    m_switch->setChecked(row.active());
    // The new position is not used: the reload shows what the server reports.
    connect(m_switch, &ToggleSwitch::clicked, this, &RecurringCard::toggleRequested);
    top->addWidget(m_switch);
    column->addLayout(top);

    auto* second = new QHBoxLayout;
    second->addWidget(iconLabel(Glyph::Person, kMuted, this));
    m_customer = plainLabel(row.customerName, this);
    AppTheme::setTextTone(m_customer, AppTheme::Tone::Muted);
    second->addWidget(m_customer, 1);
    // The amount becomes a double only for this text; nothing is calculated from it here.
    m_amount = plainLabel(CurrencyUtils::format(row.totalAmount.toDouble()), this);
    m_amount->setObjectName(QStringLiteral("amount"));
    AppTheme::setFontSize(m_amount, 15, QFont::DemiBold);
    second->addWidget(m_amount);
    column->addLayout(second);

    auto* third = new QHBoxLayout;
    third->addWidget(iconLabel(Glyph::Clock, kMuted, this));
    m_next = plainLabel(QStringLiteral("Next: ") + row.nextDate, this);
    AppTheme::setTextTone(m_next, AppTheme::Tone::Muted);
    third->addWidget(m_next);
    // Without a last date the gap and the icon are left out too, so the item count follows the
    // next date after the stretch alone.
    if (row.lastGenerated) {
        third->addSpacing(12);
        third->addWidget(iconLabel(Glyph::Sparkle, kGreen, this));
        m_last = plainLabel(QStringLiteral("Last: ") + *row.lastGenerated, this);
        AppTheme::setTextTone(m_last, AppTheme::Tone::Success);
        third->addWidget(m_last);
    }
    third->addStretch(1);
    m_items = plainLabel(RecurringDisplay::itemCountText(row.itemCount), this);
    AppTheme::setTextTone(m_items, AppTheme::Tone::Muted);
    third->addWidget(m_items);
    column->addLayout(third);

    // An empty text means there is nothing to report, and the card gets no line for it. The icon
    // is aligned to the top so that it stays beside the first line when a long message wraps. The
    // skipped line below is decided separately, so a card can show both.
    if (const QString failure = RecurringDisplay::failureText(row); !failure.isEmpty()) {
        const QColor danger = AppTheme::tone(AppTheme::Tone::Danger);
        auto* fourth = new QHBoxLayout;
        fourth->addWidget(iconLabel(Glyph::Warning, danger, this), 0, Qt::AlignTop);
        m_failure = plainLabel(failure, this);
        m_failure->setObjectName(QStringLiteral("failureLabel"));
        m_failure->setWordWrap(true);
        AppTheme::setTextTone(m_failure, AppTheme::Tone::Danger);
        fourth->addWidget(m_failure, 1);
        column->addLayout(fourth);
    }
    if (const QString skipped = RecurringDisplay::skippedText(row); !skipped.isEmpty()) {
        const QColor warning = AppTheme::tone(AppTheme::Tone::Warning);
        auto* skippedRow = new QHBoxLayout;
        skippedRow->addWidget(iconLabel(Glyph::Warning, warning, this), 0, Qt::AlignTop);
        m_skipped = plainLabel(skipped, this);
        m_skipped->setObjectName(QStringLiteral("skippedLabel"));
        m_skipped->setWordWrap(true);
        AppTheme::setTextTone(m_skipped, AppTheme::Tone::Warning);
        skippedRow->addWidget(m_skipped, 1);
        column->addLayout(skippedRow);
    }

    auto* actions = new QHBoxLayout;
    m_generate = new QPushButton(QStringLiteral("Generate Now"), this);
    m_generate->setObjectName(QStringLiteral("generateButton"));
    m_generate->setIcon(glyphs::icon(Glyph::ChevronRight, kGreen, 16));
    AppTheme::setButtonVariant(m_generate, AppTheme::ButtonVariant::Outlined);
    AppTheme::setButtonTone(m_generate, AppTheme::Tone::Success);
    // The card only reports the click. The question to the user and the request belong to the
    // screen, which also knows the row.
    connect(m_generate, &QPushButton::clicked, this, &RecurringCard::generateRequested);
    actions->addWidget(m_generate);
    actions->addStretch(1);
    m_delete = new QPushButton(this);
    m_delete->setObjectName(QStringLiteral("deleteButton"));
    m_delete->setToolTip(QStringLiteral("Delete"));
    m_delete->setIcon(glyphs::icon(Glyph::Close, AppTheme::tone(AppTheme::Tone::Danger), 18));
    AppTheme::setButtonVariant(m_delete, AppTheme::ButtonVariant::Text);
    connect(m_delete, &QPushButton::clicked, this, &RecurringCard::deleteRequested);
    actions->addWidget(m_delete);
    column->addLayout(actions);
}

// ---------------------------------------------------------------------------

RecurringInvoicesScreen::RecurringInvoicesScreen(QWidget* parent)
    : CardListScreen(QStringLiteral("Recurring Invoices"), QStringLiteral("recurringList"),
                     parent) {
    setObjectName(QStringLiteral("RecurringInvoicesScreen"));
    // The model answers only the display role, with the title. The cards don't go through roles:
    // makeCard reads the full row with at().
    m_model = new PagedListModel<RecurringTemplate>(
        [](const RecurringTemplate& row, int role) -> QVariant {
            return role == Qt::DisplayRole ? QVariant(row.title) : QVariant();
        },
        this);

    m_clear = new QPushButton;
    m_clear->setObjectName(QStringLiteral("clearSearch"));
    m_clear->setToolTip(QStringLiteral("Clear"));
    m_clear->setIcon(glyphs::icon(Glyph::Close, kMuted, 16));
    AppTheme::setButtonVariant(m_clear, AppTheme::ButtonVariant::Text);
    // Hidden at first, as no search has been applied yet; afterShow decides from then on.
    m_clear->setVisible(false);
    QLineEdit* search = addSearch(QStringLiteral("Search recurring invoices..."), m_clear);
    // The clear button empties the search and asks again at once.
    connect(m_clear, &QPushButton::clicked, this, [this, search] {
        // Signals are blocked so that clearing the text doesn't also set off listeners for text
        // changes. The refresh() that follows is then the one request for this click.
        search->blockSignals(true);
        search->clear();
        search->blockSignals(false);
        listCore()->refresh();
    });
    // The slot is filled in afterShow, since its text depends on whether a search is applied.
    m_empty = new EmptyStateSlot;
    setEmptyPage(m_empty);
    setCardMargins(QMargins(0, 4, 0, 16));

    auto* add = new QToolButton;
    add->setObjectName(QStringLiteral("addButton"));
    ListKeys::markAdd(add);
    add->setToolTip(QStringLiteral("New Recurring Invoice"));
    add->setIconSize(QSize(22, 22));
    connect(add, &QToolButton::clicked, this, [this] { openForm(); });
    AppTheme::bindColors(this, [add] {
        add->setIcon(glyphs::icon(Glyph::Plus, AppTheme::current().appBarForeground, 22));
    });
    addAppBarAction(add);

    // Rows held stay on screen while a reload runs and after it fails.
    listCore()->setKeepsRowsWhileLoading(true);
    listCore()->setMoreFailureText(QStringLiteral("Failed to load more recurring invoices: "));
    // The callback's second argument is ignored. The search is read from appliedSearch(), the same
    // value afterShow uses, so the rows requested and the empty text chosen go by one source.
    listCore()->setPages<RecurringTemplate>(m_model, [this](int page, QString) {
        return RecurringRepository::instance().list(page, listCore()->appliedSearch());
    });
    // Further pages while fewer rows are held than the server counts.
    listCore()->setHasMore([this] { return hasMore(); });
    cardsFollow(m_model, [this](int row) { return makeCard(row); });
    // Starting comes last, once the model, the page source, the empty page and the card factory
    // are set.
    start();
}

QWidget* RecurringInvoicesScreen::bodyWidget() const {
    return listCore()->currentWidget();
}

// The static_cast holds because makeCard is the factory given to cardsFollow and returns nothing
// but RecurringCard. A second kind of card in this list would break it.
QList<RecurringCard*> RecurringInvoicesScreen::cards() const {
    QList<RecurringCard*> out;
    for (QWidget* card : CardListScreen::cards()) out << static_cast<RecurringCard*>(card);
    return out;
}

// Goes by the search that was applied, not by what is being typed. The clear button is updated for
// every view, the empty page only when it is the one shown. With a search the page is a plain
// hint; without one it also offers a button that opens the form.
void RecurringInvoicesScreen::afterShow(View view) {
    const bool searching = !listCore()->appliedSearch().isEmpty();
    m_clear->setVisible(searching);
    if (view != View::Empty)
        return;
    const QIcon icon = glyphs::icon(Glyph::Repeat, withAlpha(kMuted, 0.5), 56);
    if (searching)
        m_empty->set(icon, QStringLiteral("No matching recurring invoices"),
                     QStringLiteral("Try a different customer or title."));
    else
        m_empty->set(icon, QStringLiteral("No recurring invoices yet"),
                     QStringLiteral("Set up automatic invoice templates for subscriptions\nor "
                                    "regular billing cycles."),
                     QStringLiteral("Create Recurring Invoice"), [this] { openForm(); });
}

// The row number is used only to build the card. Each click looks up the card's current position
// instead, because rows may have changed since: the third card gives 2, and a card no longer in
// the list gives -1, which the range check in the called method turns away. This needs the cards
// to stand in the same order as the model's rows. The returned tasks are dropped, so those methods
// catch their own exceptions.
QWidget* RecurringInvoicesScreen::makeCard(int row) {
    auto* card = new RecurringCard(m_model->at(row));
    connect(card, &RecurringCard::toggleRequested, this,
            [this, card] { toggle(int(CardListScreen::cards().indexOf(card))); });
    connect(card, &RecurringCard::generateRequested, this,
            [this, card] { generateNow(int(CardListScreen::cards().indexOf(card))); });
    connect(card, &RecurringCard::deleteRequested, this,
            [this, card] { remove(int(CardListScreen::cards().indexOf(card))); });
    return card;
}

QCoro::Task<> RecurringInvoicesScreen::toggle(int row) {
    if (row < 0 || row >= m_model->rowCount())
        co_return;
    QPointer<RecurringInvoicesScreen> self(this);
    // The id is copied before the first co_await, since the model may hold other rows by the time
    // the request returns.
    const auto id = m_model->at(row).id;
    try {
        co_await RecurringRepository::instance().toggle(id);
        if (self)
            co_await reload();
    } catch (...) {
        if (self)
            showErrorSnackBar(this, std::current_exception(), QStringLiteral("Error: "));
    }
}

QCoro::Task<> RecurringInvoicesScreen::generateNow(int row) {
    if (row < 0 || row >= m_model->rowCount())
        co_return;
    QPointer<RecurringInvoicesScreen> self(this);
    // A full copy, not a reference: the question can stay open while the list changes, and the
    // invoice must come from the template whose title was shown.
    const RecurringTemplate t = m_model->at(row);
    try {
        // Texts in named locals: g++ 12 mishandles temporaries inside co_await.
        const QString title = QStringLiteral("Generate Invoice Now");
        const QString text = QStringLiteral("Generate a sales invoice from \"") + t.title +
                             QStringLiteral("\" immediately?");
        const QString cancel = QStringLiteral("Cancel");
        const QString confirm = QStringLiteral("Generate");
        const bool yes = co_await askToConfirm(this, title, text, cancel, confirm);
        // Either the user declined or the screen was destroyed while the question was open; no
        // request is sent in both cases.
        if (!yes || !self)
            co_return;
        const QString number = co_await RecurringRepository::instance().generateNow(t.id);
        if (!self)
            co_return;
        // Shown before the reload is awaited, so the invoice number doesn't have to wait for the
        // list.
        MessageBar::show(this, QStringLiteral("Invoice ") + number + QStringLiteral(" generated!"),
                         QColor::fromRgba(MessageBar::kGreen));
        co_await reload();
    } catch (...) {
        if (self)
            showErrorSnackBar(this, std::current_exception(), QStringLiteral("Error: "));
    }
}

QCoro::Task<> RecurringInvoicesScreen::remove(int row) {
    if (row < 0 || row >= m_model->rowCount())
        co_return;
    QPointer<RecurringInvoicesScreen> self(this);
    // Copied for the same reason as in generateNow: the title in the question and the id in the
    // request must belong to one template.
    const RecurringTemplate t = m_model->at(row);
    try {
        const QString title = QStringLiteral("Delete Recurring Invoice");
        const QString text = QStringLiteral("Delete \"") + t.title +
                             QStringLiteral("\"? This won't affect already-generated invoices.");
        const QString cancel = QStringLiteral("Cancel");
        const QString confirm = QStringLiteral("Delete");
        const bool yes = co_await askToConfirm(this, title, text, cancel, confirm, true);
        if (!yes || !self)
            co_return;
        // The row isn't taken out of the model here; the card goes when the reload brings the list
        // without it.
        co_await RecurringRepository::instance().remove(t.id);
        if (self)
            co_await reload();
    } catch (...) {
        if (self)
            showErrorSnackBar(this, std::current_exception(), QStringLiteral("Error: "));
    }
}

// Does nothing when the screen has no Navigator above it. What push gives back is not read, so the
// list reloads whether or not a template was created.
QCoro::Task<> RecurringInvoicesScreen::openForm() {
    QPointer<RecurringInvoicesScreen> self(this);
    Navigator* nav = Navigator::of(this);
    if (!nav)
        co_return;
    const QString route = QStringLiteral("/recurring-invoices/add");
    const QVariant none;
    co_await nav->push(route, none);
    if (self)
        co_await reload();
}
