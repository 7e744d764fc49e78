#include "features/settings/manage_users_screen.h"

#include "core/repositories/settings_repository.h"
#include "core/utils/error_utils.h"
#include "features/settings/add_user_dialog.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/app_scaffold.h"
#include "ui_base/widgets/confirm_dialog.h"
#include "ui_base/widgets/dialog_result.h"
#include "ui_base/widgets/error_view.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/outline_card.h"
#include "ui_base/widgets/spinner_ring.h"
#include "ui_base/widgets/tinted_tile.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QLabel* textLabel(const QString& text, QWidget* parent, const char* name) {
    auto* label = ui::plainLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

// The owner blue, the accountant teal, the manager amber; staff and any
// role this screen does not know are grey.
QColor roleColour(const QString& role) {
    if (role == QLatin1String("owner"))
        return AppTheme::tone(AppTheme::Tone::Brand);
    if (role == QLatin1String("accountant"))
        return AppTheme::named(AppTheme::Named::Teal);
    if (role == QLatin1String("manager"))
        return AppTheme::tone(AppTheme::Tone::Warning);
    return AppTheme::tone(AppTheme::Tone::Muted);
}

void setRoleTone(QWidget* widget, const QString& role) {
    if (role == QLatin1String("accountant"))
        AppTheme::setTextTone(widget, AppTheme::Named::Teal);
    else if (role == QLatin1String("owner"))
        AppTheme::setTextTone(widget, AppTheme::Tone::Brand);
    else if (role == QLatin1String("manager"))
        AppTheme::setTextTone(widget, AppTheme::Tone::Warning);
    else
        AppTheme::setTextTone(widget, AppTheme::Tone::Muted);
}

void showRed(QWidget* widget, const QString& text) {
    MessageBar::show(widget, text, QColor::fromRgba(MessageBar::kRed));
}

void showGreen(QWidget* widget, const QString& text) {
    MessageBar::show(widget, text, QColor::fromRgba(MessageBar::kGreen));
}

}  // namespace

ManageUsersScreen::ManageUsersScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ManageUsersScreen"));
    const QColor brand = AppTheme::tone(AppTheme::Tone::Brand);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 0);
    column->setSpacing(10);

    m_search = new QLineEdit(content);
    m_search->setObjectName(QStringLiteral("searchField"));
    m_search->setPlaceholderText(QStringLiteral("Search users..."));
    m_clear = m_search->addAction(glyphs::icon(Glyph::Close, AppTheme::tone(AppTheme::Tone::Muted)),
                                  QLineEdit::TrailingPosition);
    m_clear->setObjectName(QStringLiteral("clearSearch"));
    m_clear->setToolTip(QStringLiteral("Clear"));
    m_clear->setVisible(false);
    connect(m_clear, &QAction::triggered, this, [this] {
        m_search->blockSignals(true);
        m_search->clear();
        m_search->blockSignals(false);
        searchNow();
    });
    column->addWidget(m_search);

    m_body = new QStackedWidget(content);
    column->addWidget(m_body, 1);
    ui::addLoadingPage(m_body, brand);

    m_errorHolder = new QWidget(m_body);
    new QVBoxLayout(m_errorHolder);
    m_body->addWidget(m_errorHolder);

    auto* empty = new QWidget(m_body);
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch(1);
    auto* emptyIcon = new QLabel(empty);
    emptyIcon->setPixmap(glyphs::pixmap(Glyph::People, AppTheme::tone(AppTheme::Tone::Muted), 64));
    emptyColumn->addWidget(emptyIcon, 0, Qt::AlignHCenter);
    m_emptyText = textLabel(QString(), empty, "emptyText");
    AppTheme::setTextTone(m_emptyText, AppTheme::Tone::Muted);
    emptyColumn->addWidget(m_emptyText, 0, Qt::AlignHCenter);
    m_emptyButton = new QPushButton(QStringLiteral("Add User"), empty);
    m_emptyButton->setObjectName(QStringLiteral("emptyButton"));
    m_emptyButton->setIcon(
        glyphs::icon(Glyph::AddPerson, AppTheme::named(AppTheme::Named::OnBrand), 18));
    AppTheme::setButtonVariant(m_emptyButton, AppTheme::ButtonVariant::Filled);
    connect(m_emptyButton, &QPushButton::clicked, this, [this] { openAddUser(); });
    emptyColumn->addWidget(m_emptyButton, 0, Qt::AlignHCenter);
    emptyColumn->addStretch(1);
    m_body->addWidget(empty);

    auto* listPage = new QWidget(m_body);
    auto* listColumn = new QVBoxLayout(listPage);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(8);
    auto* band = new QFrame(listPage);
    band->setObjectName(QStringLiteral("infoBand"));
    AppTheme::setTint(band, AppTheme::Tone::Muted, AppTheme::TintShape::Banner);
    auto* bandRow = new QHBoxLayout(band);
    bandRow->setContentsMargins(12, 10, 12, 10);
    bandRow->setSpacing(10);
    auto* bandIcon = new QLabel(band);
    bandIcon->setPixmap(
        glyphs::pixmap(Glyph::ErrorOutline, AppTheme::tone(AppTheme::Tone::Muted), 18));
    bandRow->addWidget(bandIcon, 0, Qt::AlignTop);
    auto* bandText = textLabel(QStringLiteral("Staff users can log in with their own email and "
                                              "password and access this company's data."),
                               band, "infoText");
    bandText->setWordWrap(true);
    AppTheme::setTextTone(bandText, AppTheme::Tone::Muted);
    bandRow->addWidget(bandText, 1);
    m_infoBand = band;
    listColumn->addWidget(band);

    m_scroll = new QScrollArea(listPage);
    m_scroll->setObjectName(QStringLiteral("userList"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto* cardsHost = new QWidget;
    m_cardColumn = new QVBoxLayout(cardsHost);
    m_cardColumn->setContentsMargins(0, 0, 0, 80);  // room under the floating button
    m_cardColumn->setSpacing(8);
    m_moreSpinner = new SpinnerRing(24, 2.5, brand, cardsHost);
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
    connect(refresh, &QPushButton::clicked, this, [this] { load(); });

    auto* fab = new QPushButton;
    fab->setObjectName(QStringLiteral("addButton"));
    fab->setToolTip(QStringLiteral("Add User"));
    fab->setIcon(glyphs::icon(Glyph::AddPerson, AppTheme::named(AppTheme::Named::OnBrand), 22));
    fab->setIconSize(QSize(22, 22));
    AppTheme::setButtonVariant(fab, AppTheme::ButtonVariant::Fab);
    connect(fab, &QPushButton::clicked, this, [this] { openAddUser(); });

    outer->addWidget(new AppScaffold(QStringLiteral("Manage Users"), content, {refresh}, fab));

    auto* find = new QShortcut(QKeySequence::Find, this);
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, [this] {
        m_search->setFocus(Qt::ShortcutFocusReason);
        m_search->selectAll();
    });

    m_searchTimer = new QTimer(this);
    m_searchTimer->setSingleShot(true);
    m_searchTimer->setInterval(kSearchDelayMs);
    connect(m_searchTimer, &QTimer::timeout, this, &ManageUsersScreen::searchNow);
    connect(m_search, &QLineEdit::textChanged, m_searchTimer,
            static_cast<void (QTimer::*)()>(&QTimer::start));
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &ManageUsersScreen::scrolled);

    showBody();
    load();
}

QToolButton* ManageUsersScreen::menuButton(int row) const {
    if (row < 0 || row >= m_cards.size())
        return nullptr;
    return m_cards[row]->findChild<QToolButton*>(QStringLiteral("userMenuButton"));
}

void ManageUsersScreen::searchNow() {
    m_searchTimer->stop();
    m_query = m_search->text().trimmed();
    m_clear->setVisible(!m_query.isEmpty());
    load();
}

void ManageUsersScreen::showBody() {
    const bool hasRows = !m_users.isEmpty();
    if (!hasRows && m_loading) {
        m_view = View::Loading;
    } else if (!hasRows && !m_error.isEmpty()) {
        m_view = View::Error;
        qDeleteAll(m_errorHolder->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
        m_errorHolder->layout()->addWidget(new ErrorView(
            m_error, [this] { load(); }, m_errorHolder));
    } else if (!hasRows) {
        m_view = View::Empty;
        const bool searching = !m_query.isEmpty();
        m_emptyText->setText(searching ? QStringLiteral("No matching users")
                                       : QStringLiteral("No users yet"));
        m_emptyButton->setVisible(!searching);
    } else {
        m_view = View::List;
    }
    m_body->setCurrentIndex(int(m_view));
    m_moreSpinner->setVisible(m_loadingMore);
    m_moreSpinner->setSpinning(m_loadingMore);
}

void ManageUsersScreen::rebuildCards() {
    for (QWidget* card : m_cards) {
        card->hide();
        card->deleteLater();
    }
    m_cards.clear();
    for (const BusinessUser& user : m_users) {
        QWidget* card = makeCard(user);
        m_cardColumn->insertWidget(int(m_cards.size()), card);
        m_cards.append(card);
    }
}

QWidget* ManageUsersScreen::makeCard(const BusinessUser& user) {
    const QColor colour = roleColour(user.role);
    auto* card = new OutlineCard;
    card->setObjectName(QStringLiteral("userCard"));
    auto* layout = new QHBoxLayout(card);
    layout->setContentsMargins(12, 10, 8, 10);
    layout->setSpacing(12);
    auto* badge = new TintedTile(colour, 0.15, 20, card);
    badge->setObjectName(QStringLiteral("userBadge"));
    badge->setFixedSize(40, 40);
    badge->setAlignment(Qt::AlignCenter);
    badge->setTextFormat(Qt::PlainText);
    badge->setText(user.initial());
    AppTheme::setFontSize(badge, 16, QFont::Bold);
    setRoleTone(badge, user.role);
    layout->addWidget(badge);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = textLabel(user.name, card, "userName");
    AppTheme::setFontSize(name, 15, QFont::DemiBold);
    auto* email = textLabel(user.email, card, "userEmail");
    AppTheme::setFontSize(email, 12);
    AppTheme::setTextTone(email, AppTheme::Tone::Muted);
    texts->addWidget(name);
    texts->addWidget(email);
    layout->addLayout(texts, 1);

    auto* roleBox = new TintedTile(colour, 0.15, 6, card);
    roleBox->setObjectName(QStringLiteral("roleBox"));
    roleBox->setTextFormat(Qt::PlainText);
    roleBox->setText(user.roleLabel());
    roleBox->setAlignment(Qt::AlignCenter);
    roleBox->setContentsMargins(8, 3, 8, 3);
    AppTheme::setFontSize(roleBox, 11, QFont::Bold);
    setRoleTone(roleBox, user.role);
    layout->addWidget(roleBox, 0, Qt::AlignVCenter);

    if (user.hasMenu()) {
        auto* more = new QToolButton(card);
        more->setObjectName(QStringLiteral("userMenuButton"));
        more->setText(QStringLiteral("⋮"));
        more->setToolTip(QStringLiteral("Actions for %1").arg(user.name));
        more->setAutoRaise(true);
        auto* menu = new QMenu(more);
        menu->setObjectName(QStringLiteral("userMenu"));
        const QString id = user.id;
        for (const QString& role : user.otherRoles()) {
            QAction* set =
                menu->addAction(QStringLiteral("Set as ") + BusinessUser::roleName(role));
            connect(set, &QAction::triggered, this, [this, id, role] {
                for (int i = 0; i < m_users.size(); ++i) {
                    if (m_users[i].id == id) {
                        changeRole(i, role);
                        return;
                    }
                }
            });
        }
        menu->addSeparator();
        QAction* remove =
            menu->addAction(glyphs::icon(Glyph::Trash, AppTheme::tone(AppTheme::Tone::Danger), 18),
                            QStringLiteral("Remove User"));
        remove->setObjectName(QStringLiteral("removeAction"));
        connect(remove, &QAction::triggered, this, [this, id] {
            for (int i = 0; i < m_users.size(); ++i) {
                if (m_users[i].id == id) {
                    removeUser(i);
                    return;
                }
            }
        });
        // Opened by hand rather than as the button's menu, which would draw
        // an arrow beside the dots.
        connect(more, &QToolButton::clicked, menu,
                [more, menu] { menu->popup(more->mapToGlobal(QPoint(0, more->height()))); });
        layout->addWidget(more, 0, Qt::AlignVCenter);
    }
    return card;
}

void ManageUsersScreen::scrolled() {
    const QScrollBar* bar = m_scroll->verticalScrollBar();
    if (m_view != View::List || bar->maximum() - bar->value() > kLoadMoreWithinPx)
        return;
    if (!m_loading && !m_loadingMore && m_users.size() < m_total)
        load(false);
}

QCoro::Task<> ManageUsersScreen::load(bool reset) {
    QPointer<ManageUsersScreen> self(this);
    // A new first page makes every reply still on its way stale.
    const int generation = reset ? ++m_generation : m_generation;
    const int page = reset ? 1 : m_page + 1;
    const QString query = m_query;
    if (reset) {
        m_loading = true;
        m_loadingMore = false;
        m_error.clear();
    } else {
        m_loadingMore = true;
    }
    showBody();
    try {
        auto fetching = SettingsRepository::instance().listUsers(page, query);
        PaginatedResult<BusinessUser> result = co_await std::move(fetching);
        if (!self || generation != m_generation)
            co_return;
        m_page = result.page;
        m_total = result.total;
        if (reset)
            m_users = std::move(result.data);
        else
            m_users.append(result.data);
        m_loading = false;
        m_loadingMore = false;
        rebuildCards();
        showBody();
    } catch (...) {
        if (!self || generation != m_generation)
            co_return;
        m_loading = false;
        m_loadingMore = false;
        const QString failure = friendlyError(std::current_exception());
        if (reset)
            m_error = failure;
        else
            showRed(this, QStringLiteral("Failed to load more users: ") + failure);
        showBody();
    }
}

QCoro::Task<> ManageUsersScreen::openAddUser() {
    QPointer<ManageUsersScreen> self(this);
    auto* dialog = new AddUserDialog(this);
    const int result = co_await awaitDialog(dialog);
    if (!self)
        co_return;
    const QString name = dialog->name();
    const QString email = dialog->email();
    const QString password = dialog->password();
    const QString role = dialog->role();
    dialog->deleteLater();
    if (result != QDialog::Accepted)
        co_return;
    try {
        auto writing = SettingsRepository::instance().inviteUser(name, email, password, role);
        const UserWriteResult reply = co_await std::move(writing);
        if (!self)
            co_return;
        if (!reply.accepted) {
            showRed(this, reply.message);
            co_return;
        }
        showGreen(this, QStringLiteral("User added successfully"));
        load();
    } catch (...) {
        if (self)
            showRed(this, QStringLiteral("Failed to add user: ") +
                              friendlyError(std::current_exception()));
    }
}

QCoro::Task<> ManageUsersScreen::changeRole(int row, QString role) {
    if (row < 0 || row >= m_users.size())
        co_return;
    QPointer<ManageUsersScreen> self(this);
    const QString id = m_users[row].id;
    try {
        auto writing = SettingsRepository::instance().updateUserRole(id, role);
        const UserWriteResult reply = co_await std::move(writing);
        if (!self)
            co_return;
        if (!reply.accepted) {
            showRed(this, reply.message);
            co_return;
        }
        showGreen(this, QStringLiteral("Role updated"));
        load();
    } catch (...) {
        if (self)
            showRed(this, QStringLiteral("Failed to update role: ") +
                              friendlyError(std::current_exception()));
    }
}

QCoro::Task<> ManageUsersScreen::removeUser(int row) {
    if (row < 0 || row >= m_users.size())
        co_return;
    QPointer<ManageUsersScreen> self(this);
    const BusinessUser user = m_users[row];
    auto asking = askToConfirm(this, QStringLiteral("Remove User"),
                               QStringLiteral("Remove %1 from this company?").arg(user.name),
                               QStringLiteral("Cancel"), QStringLiteral("Remove"), true);
    const bool confirmed = co_await std::move(asking);
    if (!self || !confirmed)
        co_return;
    try {
        auto writing = SettingsRepository::instance().removeUser(user.id);
        const UserWriteResult reply = co_await std::move(writing);
        if (!self)
            co_return;
        if (!reply.accepted) {
            showRed(this, reply.message);
            co_return;
        }
        showGreen(this, QStringLiteral("User removed"));
        load();
    } catch (...) {
        if (self)
            showRed(this, QStringLiteral("Failed to remove user: ") +
                              friendlyError(std::current_exception()));
    }
}
