#include "features/accounting/payments/payment_reminders_screen.h"

#include "core/models/payment_reminder.h"
#include "core/platform/url_launcher.h"
#include "core/repositories/sales_repository.h"
#include "core/utils/currency_utils.h"
#include "core/utils/error_utils.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/app_scaffold.h"
#include "ui_base/widgets/error_view.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/outline_card.h"
#include "ui_base/widgets/spinner_ring.h"
#include "ui_base/widgets/tinted_tile.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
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

AppTheme::Tone toneOf(StatusTone tone) {
    switch (tone) {
        case StatusTone::Success:
            return AppTheme::Tone::Success;
        case StatusTone::Warning:
            return AppTheme::Tone::Warning;
        case StatusTone::Danger:
            return AppTheme::Tone::Danger;
        case StatusTone::Muted:
            return AppTheme::Tone::Muted;
        case StatusTone::Brand:
            break;
    }
    return AppTheme::Tone::Brand;
}

QString dueDateText(const OverdueInvoice& row) {
    const QDate d = row.dueDate.isValid() ? row.dueDate : row.date;
    return d.isValid() ? d.toString(Qt::ISODate) : QString();
}

}  // namespace

PaymentRemindersScreen::PaymentRemindersScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PaymentRemindersScreen"));
    m_model = new PagedListModel<OverdueInvoice>(
        [](const OverdueInvoice& row, int role) -> QVariant {
            return role == Qt::DisplayRole ? QVariant(row.invoiceNumber) : QVariant();
        },
        this);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 0);
    column->setSpacing(10);

    auto* searchRow = new QHBoxLayout;
    m_search = new QLineEdit(content);
    m_search->setObjectName(QStringLiteral("searchField"));
    m_search->setPlaceholderText(QStringLiteral("Search overdue invoices..."));
    searchRow->addWidget(m_search, 1);
    m_clear = new QPushButton(content);
    m_clear->setObjectName(QStringLiteral("clearSearch"));
    m_clear->setToolTip(QStringLiteral("Clear"));
    m_clear->setIcon(glyphs::icon(Glyph::Close, AppTheme::tone(AppTheme::Tone::Muted), 16));
    AppTheme::setButtonVariant(m_clear, AppTheme::ButtonVariant::Text);
    m_clear->setVisible(false);
    connect(m_clear, &QPushButton::clicked, this, &PaymentRemindersScreen::clearSearch);
    searchRow->addWidget(m_clear);
    column->addLayout(searchRow);

    m_body = new QStackedWidget(content);
    column->addWidget(m_body, 1);

    ui::addLoadingPage(m_body, AppTheme::tone(AppTheme::Tone::Brand));

    m_errorHolder = new QWidget(m_body);
    new QVBoxLayout(m_errorHolder);
    m_body->addWidget(m_errorHolder);

    auto* empty = new QWidget(m_body);
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch(1);
    auto* check = new QLabel(empty);
    check->setPixmap(
        glyphs::pixmap(Glyph::CircleArrowDown, AppTheme::tone(AppTheme::Tone::Success), 56));
    emptyColumn->addWidget(check, 0, Qt::AlignHCenter);
    m_emptyTitle = plainLabel(QString(), empty, "emptyTitle");
    AppTheme::setFontSize(m_emptyTitle, 16, QFont::Bold);
    emptyColumn->addWidget(m_emptyTitle, 0, Qt::AlignHCenter);
    m_emptyLine = plainLabel(QString(), empty, "emptyLine");
    AppTheme::setTextTone(m_emptyLine, AppTheme::Tone::Muted);
    emptyColumn->addWidget(m_emptyLine, 0, Qt::AlignHCenter);
    emptyColumn->addStretch(1);
    m_body->addWidget(empty);

    auto* listPage = new QWidget(m_body);
    auto* listColumn = new QVBoxLayout(listPage);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(8);
    const QColor danger = AppTheme::tone(AppTheme::Tone::Danger);
    auto* banner = new QFrame(listPage);
    AppTheme::setTint(banner, AppTheme::Tone::Danger, AppTheme::TintShape::Banner);
    m_banner = banner;
    auto* bannerRow = new QHBoxLayout(banner);
    bannerRow->setContentsMargins(12, 8, 12, 8);
    auto* warning = new QLabel(banner);
    warning->setPixmap(glyphs::pixmap(Glyph::Warning, danger, 18));
    bannerRow->addWidget(warning);
    m_bannerText = plainLabel(QString(), banner, "bannerText");
    AppTheme::setTextTone(m_bannerText, AppTheme::Tone::Danger);
    bannerRow->addWidget(m_bannerText, 1);
    listColumn->addWidget(banner);
    m_scroll = new QScrollArea(listPage);
    m_scroll->setObjectName(QStringLiteral("reminderList"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto* cardsHost = new QWidget;
    m_cardColumn = new QVBoxLayout(cardsHost);
    m_cardColumn->setContentsMargins(0, 0, 0, 16);
    m_cardColumn->setSpacing(8);
    m_moreSpinner = new SpinnerRing(24, 2.5, AppTheme::tone(AppTheme::Tone::Brand), cardsHost);
    m_moreSpinner->setObjectName(QStringLiteral("loadingMore"));
    m_moreSpinner->setVisible(false);
    m_cardColumn->addWidget(m_moreSpinner, 0, Qt::AlignHCenter);
    m_cardColumn->addStretch(1);
    m_scroll->setWidget(cardsHost);
    listColumn->addWidget(m_scroll, 1);
    m_body->addWidget(listPage);

    auto* refresh = new QPushButton;
    refresh->setObjectName(QStringLiteral("refreshButton"));
    refresh->setToolTip(QStringLiteral("Refresh"));
    AppTheme::setButtonVariant(refresh, AppTheme::ButtonVariant::Text);
    refresh->setIconSize(QSize(20, 20));
    AppTheme::bindColors(refresh, [refresh] {
        refresh->setIcon(glyphs::icon(Glyph::Refresh, AppTheme::current().appBarForeground, 20));
    });
    connect(refresh, &QPushButton::clicked, this, [this] { load(true); });
    outer->addWidget(new AppScaffold(QStringLiteral("Payment Reminders"), content, {refresh}));

    auto* find = new QShortcut(QKeySequence::Find, this);
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, [this] {
        m_search->setFocus(Qt::ShortcutFocusReason);
        m_search->selectAll();
    });

    m_searchTimer = new QTimer(this);
    m_searchTimer->setSingleShot(true);
    m_searchTimer->setInterval(kSearchDelayMs);
    connect(m_searchTimer, &QTimer::timeout, this, [this] {
        m_query = m_search->text().trimmed();
        m_clear->setVisible(!m_query.isEmpty());
        load(true);
    });
    connect(m_search, &QLineEdit::textEdited, m_searchTimer,
            static_cast<void (QTimer::*)()>(&QTimer::start));
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &PaymentRemindersScreen::scrolled);
    connect(m_model, &QAbstractItemModel::modelReset, this, &PaymentRemindersScreen::rebuildCards);
    connect(m_model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int) { appendCards(first); });

    showBody();
    QTimer::singleShot(0, this, [this] { load(true); });
}

void PaymentRemindersScreen::showBody() {
    const bool empty = m_model->rowCount() == 0;
    View view = View::List;
    if (m_loading && empty)
        view = View::Loading;
    else if (!m_error.isEmpty() && empty)
        view = View::Error;
    else if (empty)
        view = View::Empty;

    if (view == View::Error) {
        qDeleteAll(m_errorHolder->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
        m_errorHolder->layout()->addWidget(new ErrorView(
            m_error, [this] { load(true); }, m_errorHolder));
    } else if (view == View::Empty) {
        const bool searching = !m_query.isEmpty();
        m_emptyTitle->setText(searching ? QStringLiteral("No matching overdue invoices")
                                        : QStringLiteral("No overdue invoices"));
        m_emptyLine->setText(searching
                                 ? QStringLiteral("Try a different customer or invoice number.")
                                 : QStringLiteral("All invoices are paid or within due date."));
    }
    m_bannerText->setText(QString::number(m_total) +
                          QStringLiteral(" overdue invoice(s) - tap to send WhatsApp reminder"));
    m_view = view;
    m_body->setCurrentIndex(int(view));
    m_moreSpinner->setVisible(m_loadingMore);
    m_moreSpinner->setSpinning(m_loadingMore);
}

void PaymentRemindersScreen::rebuildCards() {
    for (const Card& c : m_cards) delete c.card;
    m_cards.clear();
    appendCards(0);
}

void PaymentRemindersScreen::appendCards(int first) {
    for (int i = first; i < m_model->rowCount(); ++i) {
        const OverdueInvoice& row = m_model->at(i);
        const AppTheme::Tone tone = toneOf(PaymentReminder::badgeTone(row.daysOverdue));
        const QColor colour = AppTheme::tone(tone);
        Card c;
        c.card = new OutlineCard;
        c.card->setObjectName(QStringLiteral("reminderCard"));
        auto* layout = new QHBoxLayout(c.card);
        layout->setContentsMargins(12, 10, 12, 10);
        layout->setSpacing(12);

        auto* badge = new TintedTile(colour, 0.12, 8, c.card);
        badge->setObjectName(QStringLiteral("daysBadge"));
        badge->setFixedWidth(56);
        auto* badgeColumn = new QVBoxLayout(badge);
        badgeColumn->setContentsMargins(4, 6, 4, 6);
        badgeColumn->setSpacing(0);
        c.days = plainLabel(QString::number(row.daysOverdue), badge, "daysText");
        AppTheme::setFontSize(c.days, 18, QFont::Bold);
        AppTheme::setTextTone(c.days, tone);
        c.days->setAlignment(Qt::AlignCenter);
        auto* word = plainLabel(QStringLiteral("days"), badge);
        AppTheme::setFontSize(word, 11);
        AppTheme::setTextTone(word, tone);
        word->setAlignment(Qt::AlignCenter);
        badgeColumn->addWidget(c.days);
        badgeColumn->addWidget(word);
        layout->addWidget(badge);

        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        c.name = plainLabel(row.partyName, c.card, "partyName");
        AppTheme::setFontSize(c.name, 15, QFont::Bold);
        auto* sub = plainLabel(row.invoiceNumber + QStringLiteral(" • Due: ") + dueDateText(row),
                               c.card, "invoiceLine");
        AppTheme::setTextTone(sub, AppTheme::Tone::Muted);
        c.amount = plainLabel(CurrencyUtils::format(row.dueAmount.toDouble()), c.card, "dueAmount");
        AppTheme::setFontSize(c.amount, 14, QFont::Bold);
        AppTheme::setTextTone(c.amount, tone);
        texts->addWidget(c.name);
        texts->addWidget(sub);
        texts->addWidget(c.amount);
        layout->addLayout(texts, 1);

        c.remind = new QPushButton(QStringLiteral("Remind"), c.card);
        c.remind->setObjectName(QStringLiteral("remindButton"));
        c.remind->setIcon(glyphs::icon(Glyph::Chat, Qt::white, 16));
        AppTheme::setButtonVariant(c.remind, AppTheme::ButtonVariant::Filled);
        AppTheme::setButtonTone(c.remind, AppTheme::Tone::Success);
        // A phone without a single digit has nobody to send to.
        c.remind->setEnabled(!PaymentReminder::phone(row.partyPhone).isEmpty());
        const int index = i;
        connect(c.remind, &QPushButton::clicked, this, [this, index] { sendReminder(index); });
        layout->addWidget(c.remind, 0, Qt::AlignVCenter);

        m_cardColumn->insertWidget(int(m_cards.size()), c.card);
        m_cards.append(c);
    }
}

void PaymentRemindersScreen::clearSearch() {
    m_searchTimer->stop();
    m_search->clear();
    m_query.clear();
    m_clear->setVisible(false);
    load(true);
}

void PaymentRemindersScreen::scrolled() {
    const QScrollBar* bar = m_scroll->verticalScrollBar();
    if (bar->maximum() - bar->value() > kLoadMoreWithinPx)
        return;
    if (m_loading || m_loadingMore || !hasMore())
        return;
    load(false);
}

QCoro::Task<> PaymentRemindersScreen::load(bool reset) {
    QPointer<PaymentRemindersScreen> self(this);
    const int page = reset ? 1 : m_page + 1;
    if (reset) {
        ++m_generation;
        m_loading = true;
        m_loadingMore = false;
        m_error.clear();
    } else {
        m_loadingMore = true;
    }
    const int generation = m_generation;
    showBody();
    try {
        const QString query = m_query;
        PaginatedResult<OverdueInvoice> result =
            co_await SalesRepository::instance().getOverdueInvoicesPage(page, query);
        // A reply of an older list (a search or refresh since) is dropped.
        if (!self || generation != m_generation)
            co_return;
        m_page = result.page;
        m_total = result.total;
        m_loading = false;
        m_loadingMore = false;
        if (reset)
            m_model->setFirstPage(std::move(result));
        else
            m_model->appendPage(std::move(result));
        showBody();
    } catch (...) {
        if (!self || generation != m_generation)
            co_return;
        const QString text = friendlyError(std::current_exception());
        m_loading = false;
        m_loadingMore = false;
        if (reset)
            m_error = text;
        else
            MessageBar::show(this, QStringLiteral("Failed to load more reminders: ") + text);
        showBody();
    }
}

void PaymentRemindersScreen::sendReminder(int row) {
    if (row < 0 || row >= m_model->rowCount())
        return;
    const OverdueInvoice& invoice = m_model->at(row);
    const QUrl link = PaymentReminder::whatsappLink(invoice);
    UrlLauncher& launcher = UrlLauncher::instance();
    if (launcher.canOpen(link) && launcher.open(link))
        return;
    // No application takes the link: the reminder is shown to copy.
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("reminderDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Reminder Message"));
    auto* column = new QVBoxLayout(dialog);
    auto* heading = plainLabel(QStringLiteral("Reminder Message"), dialog);
    AppTheme::setFontSize(heading, 16, QFont::Bold);
    column->addWidget(heading);
    auto* text = plainLabel(PaymentReminder::shortMessage(invoice), dialog, "reminderText");
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    column->addWidget(text);
    auto* buttons = new QDialogButtonBox(dialog);
    buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    column->addWidget(buttons);
    dialog->open();
}
