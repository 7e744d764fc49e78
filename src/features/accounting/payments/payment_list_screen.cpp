#include "features/accounting/payments/payment_list_screen.h"

#include "core/repositories/accounting_repository.h"
#include "core/utils/currency_utils.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/app_scaffold.h"
#include "ui_base/widgets/error_view.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/outline_card.h"
#include "ui_base/widgets/reload_on_return.h"
#include "ui_base/widgets/spinner_ring.h"
#include "ui_base/widgets/tinted_tile.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QLabel* plainLabel(const QString& text, QWidget* parent, const char* name = nullptr) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    if (name)
        label->setObjectName(QLatin1String(name));
    return label;
}

QString formRoute(bool receipt) {
    return receipt ? QStringLiteral("/payment-in/add") : QStringLiteral("/payment-out/add");
}

}  // namespace

PaymentListScreen::PaymentListScreen(bool receipt, QWidget* parent)
    : QWidget(parent), m_receipt(receipt), m_paging(this, [this] { showBody(); }) {
    ReloadOnReturn::install(this, [this] { runShowingErrors(this, [this] { return load(); }); });
    const AppTheme::Tone accent = receipt ? AppTheme::Tone::Success : AppTheme::Tone::Danger;
    const QColor accentColour = AppTheme::tone(accent);
    const Glyph rowGlyph = receipt ? Glyph::CircleArrowDown : Glyph::CircleArrowUp;
    m_model = new PagedListModel<PaymentRecord>(
        [](const PaymentRecord& row, int role) -> QVariant {
            return role == Qt::DisplayRole ? QVariant(row.partyName) : QVariant();
        },
        this);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 0);
    column->setSpacing(10);

    // The banner: the total of every matching payment.
    auto* banner = new QFrame(content);
    AppTheme::setTint(banner, accent, AppTheme::TintShape::Banner);
    banner->setObjectName(QStringLiteral("totalBanner"));
    m_banner = banner;
    auto* bannerRow = new QHBoxLayout(banner);
    bannerRow->setContentsMargins(16, 12, 16, 12);
    auto* bannerLabel = plainLabel(
        receipt ? QStringLiteral("Total Received") : QStringLiteral("Total Paid Out"), banner);
    AppTheme::setTextTone(bannerLabel, AppTheme::Tone::Muted);
    m_bannerTotal = plainLabel(CurrencyUtils::format(0), banner, "bannerTotal");
    AppTheme::setFontSize(m_bannerTotal, 18, QFont::Bold);
    AppTheme::setTextTone(m_bannerTotal, accent);
    bannerRow->addWidget(bannerLabel, 1);
    bannerRow->addWidget(m_bannerTotal);
    column->addWidget(banner);

    m_search = new QLineEdit(content);
    m_search->setObjectName(QStringLiteral("searchField"));
    m_search->setPlaceholderText(QStringLiteral("Search by party name..."));
    m_search->setClearButtonEnabled(true);
    column->addWidget(m_search);

    m_body = new QStackedWidget(content);
    column->addWidget(m_body, 1);

    ui::addLoadingPage(m_body, accentColour);

    m_errorHolder = new QWidget(m_body);
    new QVBoxLayout(m_errorHolder);
    m_body->addWidget(m_errorHolder);

    auto* empty = new QWidget(m_body);
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch(1);
    auto* emptyIcon = new QLabel(empty);
    emptyIcon->setPixmap(glyphs::pixmap(rowGlyph, AppTheme::tone(AppTheme::Tone::Muted), 64));
    emptyColumn->addWidget(emptyIcon, 0, Qt::AlignHCenter);
    m_emptyText = plainLabel(QString(), empty, "emptyText");
    AppTheme::setTextTone(m_emptyText, AppTheme::Tone::Muted);
    emptyColumn->addWidget(m_emptyText, 0, Qt::AlignHCenter);
    m_emptyButton = new QPushButton(
        receipt ? QStringLiteral("Record Payment In") : QStringLiteral("Record Payment Out"),
        empty);
    m_emptyButton->setObjectName(QStringLiteral("emptyButton"));
    m_emptyButton->setIcon(
        glyphs::icon(Glyph::Plus, AppTheme::named(AppTheme::Named::OnBrand), 18));
    AppTheme::setButtonVariant(m_emptyButton, AppTheme::ButtonVariant::Filled);
    AppTheme::setButtonTone(m_emptyButton, accent);
    connect(m_emptyButton, &QPushButton::clicked, this, [this] { openForm(); });
    emptyColumn->addWidget(m_emptyButton, 0, Qt::AlignHCenter);
    emptyColumn->addStretch(1);
    m_body->addWidget(empty);

    m_scroll = new QScrollArea(m_body);
    m_scroll->setObjectName(QStringLiteral("paymentList"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto* cardsHost = new QWidget;
    m_cardColumn = new QVBoxLayout(cardsHost);
    m_cardColumn->setContentsMargins(0, 4, 0, 16);
    m_cardColumn->setSpacing(8);
    m_moreSpinner = new SpinnerRing(24, 2.5, accentColour, cardsHost);
    m_moreSpinner->setObjectName(QStringLiteral("loadingMore"));
    m_moreSpinner->setVisible(false);
    m_cardColumn->addWidget(m_moreSpinner, 0, Qt::AlignHCenter);
    m_cardColumn->addStretch(1);
    m_scroll->setWidget(cardsHost);
    m_body->addWidget(m_scroll);

    auto* refresh = new QPushButton;
    refresh->setObjectName(QStringLiteral("refreshButton"));
    refresh->setToolTip(QStringLiteral("Refresh"));
    AppTheme::setButtonVariant(refresh, AppTheme::ButtonVariant::Text);
    refresh->setIconSize(QSize(20, 20));
    AppTheme::bindColors(refresh, [refresh] {
        refresh->setIcon(glyphs::icon(Glyph::Refresh, AppTheme::current().appBarForeground, 20));
    });
    connect(refresh, &QPushButton::clicked, this, [this] { load(); });

    auto* fab = new QPushButton;
    fab->setObjectName(QStringLiteral("addButton"));
    fab->setToolTip(receipt ? QStringLiteral("Record Payment In")
                            : QStringLiteral("Record Payment Out"));
    fab->setIcon(glyphs::icon(Glyph::Plus, AppTheme::named(AppTheme::Named::OnBrand), 22));
    fab->setIconSize(QSize(22, 22));
    AppTheme::setButtonVariant(fab, AppTheme::ButtonVariant::Fab);
    AppTheme::setButtonTone(fab, accent);
    connect(fab, &QPushButton::clicked, this, [this] { openForm(); });

    outer->addWidget(
        new AppScaffold(receipt ? QStringLiteral("Payment In") : QStringLiteral("Payment Out"),
                        content, {refresh}, fab));

    // Ctrl+F reaches the search from anywhere on the screen.
    auto* find = new QShortcut(QKeySequence::Find, this);
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, [this] {
        m_search->setFocus(Qt::ShortcutFocusReason);
        m_search->selectAll();
    });

    m_searchTimer = new QTimer(this);
    m_searchTimer->setSingleShot(true);
    m_searchTimer->setInterval(kSearchDelayMs);
    connect(m_searchTimer, &QTimer::timeout, this, [this] { load(); });
    connect(m_search, &QLineEdit::textChanged, m_searchTimer,
            static_cast<void (QTimer::*)()>(&QTimer::start));
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &PaymentListScreen::scrolled);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            &PaymentListScreen::scrolled);
    connect(m_model, &QAbstractItemModel::modelReset, this, &PaymentListScreen::rebuildCards);
    connect(m_model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int) { appendCards(first); });

    showBody();
    QTimer::singleShot(0, this, [this] { load(); });
}

void PaymentListScreen::showBody() {
    if (!m_paging.loading() && !m_paging.error().isEmpty()) {
        m_view = View::Error;
        qDeleteAll(m_errorHolder->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
        m_errorHolder->layout()->addWidget(new ErrorView(
            m_paging.error(), [this] { load(); }, m_errorHolder));
    } else if (m_paging.loading()) {
        m_view = View::Loading;
    } else if (m_model->rowCount() == 0) {
        m_view = View::Empty;
        // Any text at all in the search, spaces too, reads as a search.
        const bool searching = !m_search->text().isEmpty();
        m_emptyText->setText(searching   ? QStringLiteral("No results")
                             : m_receipt ? QStringLiteral("No payments received yet")
                                         : QStringLiteral("No payments made yet"));
        m_emptyButton->setVisible(!searching);
    } else {
        m_view = View::List;
    }
    m_banner->setVisible(m_view != View::Loading && m_view != View::Error);
    m_bannerTotal->setText(CurrencyUtils::format(m_total.toDouble()));
    m_body->setCurrentIndex(int(m_view));
    m_moreSpinner->setVisible(m_paging.loadingMore());
    m_moreSpinner->setSpinning(m_paging.loadingMore());
}

void PaymentListScreen::rebuildCards() {
    qDeleteAll(m_cards);
    m_cards.clear();
    appendCards(0);
}

void PaymentListScreen::appendCards(int first) {
    const AppTheme::Tone accent = m_receipt ? AppTheme::Tone::Success : AppTheme::Tone::Danger;
    const QColor accentColour = AppTheme::tone(accent);
    const Glyph glyph = m_receipt ? Glyph::CircleArrowDown : Glyph::CircleArrowUp;
    for (int i = first; i < m_model->rowCount(); ++i) {
        const PaymentRecord& row = m_model->at(i);
        auto* card = new OutlineCard;
        card->setObjectName(QStringLiteral("paymentCard"));
        auto* layout = new QHBoxLayout(card);
        layout->setContentsMargins(12, 10, 14, 10);
        layout->setSpacing(12);
        auto* badge = new TintedTile(accentColour, 0.15, 18, card);
        badge->setFixedSize(36, 36);
        badge->setAlignment(Qt::AlignCenter);
        badge->setPixmap(glyphs::pixmap(glyph, accentColour, 18));
        layout->addWidget(badge);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* name = plainLabel(row.partyName, card, "partyName");
        AppTheme::setFontSize(name, 15, QFont::DemiBold);
        auto* sub = plainLabel(row.subtitle(), card, "subtitle");
        AppTheme::setFontSize(sub, 12);
        AppTheme::setTextTone(sub, AppTheme::Tone::Muted);
        texts->addWidget(name);
        texts->addWidget(sub);
        layout->addLayout(texts, 1);
        auto* amount =
            plainLabel(CurrencyUtils::formatNoDecimal(row.amount.toDouble()), card, "amount");
        AppTheme::setFontSize(amount, 15, QFont::Bold);
        AppTheme::setTextTone(amount, accent);
        layout->addWidget(amount);
        // Before the spinner and the closing stretch.
        m_cardColumn->insertWidget(int(m_cards.size()), card);
        m_cards.append(card);
    }
}

void PaymentListScreen::scrolled() {
    const QScrollBar* bar = m_scroll->verticalScrollBar();
    if (m_view != View::List || bar->maximum() - bar->value() > kLoadMoreWithinPx)
        return;
    if (!m_paging.busy() && m_model->hasMore())
        loadMore();
}

QCoro::Task<> PaymentListScreen::load() {
    m_searchTimer->stop();
    const QString direction = m_receipt ? QStringLiteral("receipt") : QStringLiteral("payment");
    const QString query = m_search->text();
    QPointer<PaymentListScreen> self(this);
    // Named first: g++ 12 mishandles lambdas written inside co_await.
    const auto fetch = [direction, query] {
        return AccountingRepository::instance().payments(direction, 1, query);
    };
    const auto apply = [this](PaymentPage page) {
        m_total = page.totalAmount;
        m_model->setFirstPage(std::move(page.rows));
    };
    co_await m_paging.first(fetch, apply);
    // A page that does not fill the view asks for the next at once.
    if (self)
        scrolled();
}

QCoro::Task<> PaymentListScreen::loadMore() {
    const QString direction = m_receipt ? QStringLiteral("receipt") : QStringLiteral("payment");
    const QString query = m_search->text();
    const int page = m_model->nextPage();
    const bool hasMore = m_model->hasMore();
    const auto fetch = [direction, query, page] {
        return AccountingRepository::instance().payments(direction, page, query);
    };
    const auto apply = [this](PaymentPage more) {
        m_model->appendPage(std::move(more.rows));
    };
    co_await m_paging.more(hasMore, fetch, apply);
}

QCoro::Task<> PaymentListScreen::openForm() {
    QPointer<PaymentListScreen> self(this);
    Navigator* nav = Navigator::of(this);
    if (!nav)
        co_return;
    const QString route = formRoute(m_receipt);
    const QVariant none;
    const QVariant result = co_await nav->push(route, none);
    if (self && result.toBool())
        co_await load();
}
