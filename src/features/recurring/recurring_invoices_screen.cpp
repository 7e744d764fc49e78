#include "features/recurring/recurring_invoices_screen.h"

#include "core/repositories/recurring_repository.h"
#include "core/utils/currency_utils.h"
#include "core/utils/error_utils.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/app_scaffold.h"
#include "ui_base/widgets/confirm_dialog.h"
#include "ui_base/widgets/empty_state.h"
#include "ui_base/widgets/error_view.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/pill.h"
#include "ui_base/widgets/spinner_ring.h"
#include "ui_base/widgets/toggle_switch.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QColor kGreen = AppTheme::tone(AppTheme::Tone::Success);
const QColor kMuted = AppTheme::tone(AppTheme::Tone::Muted);

QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(float(alpha));
    return c;
}

QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* iconLabel(Glyph glyph, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(glyphs::pixmap(glyph, colour, 14));
    return label;
}

// Gone at once, so the holder never shows an old view beside the new one.
void clearHolder(QWidget* holder) {
    qDeleteAll(holder->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

}  // namespace

RecurringCard::RecurringCard(const RecurringTemplate& row, QWidget* parent) : OutlineCard(parent) {
    setObjectName(QStringLiteral("recurringCard"));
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

RecurringInvoicesScreen::RecurringInvoicesScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("RecurringInvoicesScreen"));
    m_model = new PagedListModel<RecurringTemplate>(
        [](const RecurringTemplate& row, int role) -> QVariant {
            return role == Qt::DisplayRole ? QVariant(row.title) : QVariant();
        },
        this);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(16, 12, 16, 8);
    m_search = new QLineEdit(content);
    m_search->setObjectName(QStringLiteral("searchField"));
    m_search->setPlaceholderText(QStringLiteral("Search recurring invoices..."));
    searchRow->addWidget(m_search, 1);
    m_clear = new QPushButton(content);
    m_clear->setObjectName(QStringLiteral("clearSearch"));
    m_clear->setToolTip(QStringLiteral("Clear"));
    m_clear->setIcon(glyphs::icon(Glyph::Close, kMuted, 16));
    AppTheme::setButtonVariant(m_clear, AppTheme::ButtonVariant::Text);
    m_clear->setVisible(false);
    connect(m_clear, &QPushButton::clicked, this, &RecurringInvoicesScreen::clearSearch);
    searchRow->addWidget(m_clear);
    column->addLayout(searchRow);

    m_body = new QStackedWidget(content);
    column->addWidget(m_body, 1);

    ui::addLoadingPage(m_body, AppTheme::tone(AppTheme::Tone::Brand));

    m_errorHolder = new QWidget(m_body);
    new QVBoxLayout(m_errorHolder);
    m_body->addWidget(m_errorHolder);
    m_emptyHolder = new QWidget(m_body);
    new QVBoxLayout(m_emptyHolder);
    m_body->addWidget(m_emptyHolder);

    m_scroll = new QScrollArea(m_body);
    m_scroll->setObjectName(QStringLiteral("recurringList"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto* cardsHost = new QWidget;
    m_cardColumn = new QVBoxLayout(cardsHost);
    m_cardColumn->setContentsMargins(16, 4, 16, 16);
    m_cardColumn->setSpacing(10);
    m_moreSpinner = new SpinnerRing(24, 2.5, AppTheme::tone(AppTheme::Tone::Brand), cardsHost);
    m_moreSpinner->setObjectName(QStringLiteral("loadingMore"));
    m_moreSpinner->setVisible(false);
    m_cardColumn->addWidget(m_moreSpinner, 0, Qt::AlignHCenter);
    m_cardColumn->addStretch(1);
    m_scroll->setWidget(cardsHost);
    m_body->addWidget(m_scroll);

    auto* add = new QToolButton;
    add->setObjectName(QStringLiteral("addButton"));
    add->setToolTip(QStringLiteral("New Recurring Invoice"));
    add->setIconSize(QSize(22, 22));
    connect(add, &QToolButton::clicked, this, [this] { openForm(); });
    AppTheme::bindColors(this, [add] {
        add->setIcon(glyphs::icon(Glyph::Plus, AppTheme::current().appBarForeground, 22));
    });
    outer->addWidget(new AppScaffold(QStringLiteral("Recurring Invoices"), content, {add}));

    m_searchTimer = new QTimer(this);
    m_searchTimer->setSingleShot(true);
    m_searchTimer->setInterval(kSearchDelayMs);
    connect(m_searchTimer, &QTimer::timeout, this, [this] {
        m_query = m_search->text().trimmed();
        m_clear->setVisible(!m_query.isEmpty());
        load(true);
    });
    connect(m_search, &QLineEdit::textEdited, this, &RecurringInvoicesScreen::searchEdited);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &RecurringInvoicesScreen::scrolled);
    connect(m_model, &QAbstractItemModel::modelReset, this, &RecurringInvoicesScreen::rebuildCards);
    connect(m_model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int) { appendCards(first); });

    showBody();
    QTimer::singleShot(0, this, [this] { load(true); });
}

QWidget* RecurringInvoicesScreen::bodyWidget() const {
    return m_body->currentWidget();
}

void RecurringInvoicesScreen::showBody() {
    const bool empty = m_model->rowCount() == 0;
    View view = View::List;
    if (m_loading && empty)
        view = View::Loading;
    else if (!m_error.isEmpty() && empty)
        view = View::Error;
    else if (empty)
        view = View::Empty;

    if (view == View::Error) {
        clearHolder(m_errorHolder);
        m_errorHolder->layout()->addWidget(new ErrorView(
            m_error, [this] { load(true); }, m_errorHolder));
    } else if (view == View::Empty) {
        clearHolder(m_emptyHolder);
        const QIcon icon = glyphs::icon(Glyph::Repeat, withAlpha(kMuted, 0.5), 56);
        auto* state = m_query.isEmpty()
                          ? new EmptyState(
                                icon, QStringLiteral("No recurring invoices yet"),
                                QStringLiteral("Set up automatic invoice templates for "
                                               "subscriptions\nor regular billing cycles."),
                                QStringLiteral("Create Recurring Invoice"), [this] { openForm(); },
                                m_emptyHolder)
                          : new EmptyState(icon, QStringLiteral("No matching recurring invoices"),
                                           QStringLiteral("Try a different customer or title."), {},
                                           {}, m_emptyHolder);
        m_emptyHolder->layout()->addWidget(state);
    }
    m_view = view;
    m_body->setCurrentIndex(int(view));
    m_moreSpinner->setVisible(m_loadingMore);
    m_moreSpinner->setSpinning(m_loadingMore);
}

void RecurringInvoicesScreen::rebuildCards() {
    qDeleteAll(m_cards);
    m_cards.clear();
    appendCards(0);
}

void RecurringInvoicesScreen::appendCards(int first) {
    for (int row = first; row < m_model->rowCount(); ++row) {
        auto* card = new RecurringCard(m_model->at(row));
        // Before the spinner and the closing stretch.
        m_cardColumn->insertWidget(int(m_cards.size()), card);
        m_cards.append(card);
        connect(card, &RecurringCard::toggleRequested, this,
                [this, card] { toggle(int(m_cards.indexOf(card))); });
        connect(card, &RecurringCard::generateRequested, this,
                [this, card] { generateNow(int(m_cards.indexOf(card))); });
        connect(card, &RecurringCard::deleteRequested, this,
                [this, card] { remove(int(m_cards.indexOf(card))); });
    }
}

void RecurringInvoicesScreen::searchEdited() {
    m_searchTimer->start();
}

void RecurringInvoicesScreen::clearSearch() {
    m_searchTimer->stop();
    m_search->clear();
    m_query.clear();
    m_clear->setVisible(false);
    load(true);
}

void RecurringInvoicesScreen::scrolled() {
    const QScrollBar* bar = m_scroll->verticalScrollBar();
    if (bar->maximum() - bar->value() > kLoadMoreWithinPx)
        return;
    if (m_loading || m_loadingMore || !hasMore())
        return;
    loadMore();
}

QCoro::Task<> RecurringInvoicesScreen::loadMore() {
    if (m_loading || m_loadingMore || !hasMore())
        co_return;
    ++m_page;
    co_await load(false);
}

QCoro::Task<> RecurringInvoicesScreen::load(bool reset) {
    QPointer<RecurringInvoicesScreen> self(this);
    const int page = reset ? 1 : m_page;
    if (reset) {
        ++m_generation;
        m_loading = true;
        m_error.clear();
    } else {
        m_loadingMore = true;
    }
    const int generation = m_generation;
    showBody();
    try {
        const QString query = m_query;
        PaginatedResult<RecurringTemplate> result =
            co_await RecurringRepository::instance().list(page, query);
        if (!self || generation != m_generation)
            co_return;
        m_page = result.page;
        m_total = result.total;
        if (reset) {
            m_loading = false;
            m_loadingMore = false;
            m_model->setFirstPage(std::move(result));
        } else {
            m_loadingMore = false;
            m_model->appendPage(std::move(result));
        }
        showBody();
    } catch (...) {
        if (!self || generation != m_generation)
            co_return;
        const QString text = friendlyError(std::current_exception());
        m_loading = false;
        m_loadingMore = false;
        if (reset) {
            m_error = text;
        } else {
            // The failed page is asked again by the next scroll, none skipped.
            m_page = qMax(1, page - 1);
            MessageBar::show(this,
                             QStringLiteral("Failed to load more recurring invoices: ") + text);
        }
        showBody();
    }
}

QCoro::Task<> RecurringInvoicesScreen::toggle(int row) {
    if (row < 0 || row >= m_model->rowCount())
        co_return;
    QPointer<RecurringInvoicesScreen> self(this);
    const auto id = m_model->at(row).id;
    try {
        co_await RecurringRepository::instance().toggle(id);
        if (self)
            co_await load(true);
    } catch (...) {
        if (self)
            showErrorSnackBar(this, std::current_exception(), QStringLiteral("Error: "));
    }
}

QCoro::Task<> RecurringInvoicesScreen::generateNow(int row) {
    if (row < 0 || row >= m_model->rowCount())
        co_return;
    QPointer<RecurringInvoicesScreen> self(this);
    const RecurringTemplate t = m_model->at(row);
    try {
        // Texts in named locals: g++ 12 mishandles temporaries inside co_await.
        const QString title = QStringLiteral("Generate Invoice Now");
        const QString text = QStringLiteral("Generate a sales invoice from \"") + t.title +
                             QStringLiteral("\" immediately?");
        const QString cancel = QStringLiteral("Cancel");
        const QString confirm = QStringLiteral("Generate");
        const bool yes = co_await askToConfirm(this, title, text, cancel, confirm);
        if (!yes || !self)
            co_return;
        const QString number = co_await RecurringRepository::instance().generateNow(t.id);
        if (!self)
            co_return;
        MessageBar::show(this, QStringLiteral("Invoice ") + number + QStringLiteral(" generated!"),
                         QColor::fromRgba(MessageBar::kGreen));
        co_await load(true);
    } catch (...) {
        if (self)
            showErrorSnackBar(this, std::current_exception(), QStringLiteral("Error: "));
    }
}

QCoro::Task<> RecurringInvoicesScreen::remove(int row) {
    if (row < 0 || row >= m_model->rowCount())
        co_return;
    QPointer<RecurringInvoicesScreen> self(this);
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
        co_await RecurringRepository::instance().remove(t.id);
        if (self)
            co_await load(true);
    } catch (...) {
        if (self)
            showErrorSnackBar(this, std::current_exception(), QStringLiteral("Error: "));
    }
}

QCoro::Task<> RecurringInvoicesScreen::openForm() {
    QPointer<RecurringInvoicesScreen> self(this);
    Navigator* nav = Navigator::of(this);
    if (!nav)
        co_return;
    const QString route = QStringLiteral("/recurring-invoices/add");
    const QVariant none;
    co_await nav->push(route, none);
    if (self)
        co_await load(true);
}
