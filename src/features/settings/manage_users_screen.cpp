/*
 * Loads the users page by page into a model and shows each row as a card whose menu starts a role
 * change or a removal. The constructor sets up search, empty note, info band, page loader and card
 * maker, and only then starts the list. Adding, changing and removing are coroutines with one
 * pattern: copy what is needed, await the repository, check that the screen still exists, then
 * show a red or green message. The model is not edited here after a write; a successful one
 * refreshes the list, so the cards show what the repository returns.
 */
#include "features/settings/manage_users_screen.h"

#include "core/repositories/settings_repository.h"
#include "core/utils/error_utils.h"
#include "features/settings/add_user_dialog.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/confirm_dialog.h"
#include "ui_base/widgets/dialog_result.h"
#include "ui_base/widgets/empty_note.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/outline_card.h"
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
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The name is read as Latin-1, so it must be a plain literal. Object names matter here because
// widgets are looked up by them, as menuButton() does.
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

// Repeats the choice made in roleColour(), because setTextTone takes a tone where the tinted tiles
// take a QColor. Change both chains together: a role added to only one would get text in one
// colour on a tile in another.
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

// Uses the widget it is given without a check, so a coroutine must test its QPointer after each
// await before calling this or showGreen().
void showRed(QWidget* widget, const QString& text) {
    MessageBar::show(widget, text, QColor::fromRgba(MessageBar::kRed));
}

void showGreen(QWidget* widget, const QString& text) {
    MessageBar::show(widget, text, QColor::fromRgba(MessageBar::kGreen));
}

}  // namespace

ManageUsersScreen::ManageUsersScreen(QWidget* parent)
    : CardListScreen(QStringLiteral("Manage Users"), QStringLiteral("userList"), parent) {
    setObjectName(QStringLiteral("ManageUsersScreen"));
    // The model is made first because the page loader and the card maker below both use it. It is
    // a child of the screen and is deleted with it. Only the display role answers, with the name;
    // the cards read whole rows through at() instead.
    m_model = new PagedListModel<BusinessUser>(
        [](const BusinessUser& row, int role) -> QVariant {
            return role == Qt::DisplayRole ? QVariant(row.name) : QVariant();
        },
        this);

    QLineEdit* search = addSearch(QStringLiteral("Search users..."));
    m_clear = search->addAction(glyphs::icon(Glyph::Close, AppTheme::tone(AppTheme::Tone::Muted)),
                                QLineEdit::TrailingPosition);
    m_clear->setObjectName(QStringLiteral("clearSearch"));
    m_clear->setToolTip(QStringLiteral("Clear"));
    // Hidden from the start, since no search is applied yet; afterShow() decides from then on.
    m_clear->setVisible(false);
    connect(m_clear, &QAction::triggered, this, [this, search] {
        // Blocking signals keeps the clearing from reaching whatever listens to the field, so the
        // one reload is the explicit refresh below, without waiting for the search to react to
        // typing.
        search->blockSignals(true);
        search->clear();
        search->blockSignals(false);
        listCore()->refresh();
    });

    emptyNote()->setIcon(Glyph::People, AppTheme::tone(AppTheme::Tone::Muted), 64);
    // Leads to the same dialog as the floating button set further down. afterShow() hides this one
    // while a search is applied.
    emptyNote()->setButton(QStringLiteral("Add User"), Glyph::AddPerson, AppTheme::Tone::Brand,
                           [this] { openAddUser(); });

    auto* band = new QFrame;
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
    // Wrapping together with the stretch of 1 below lets the sentence use the width beside the
    // icon and grow downwards in a narrow window; the icon stays aligned with the first line.
    bandText->setWordWrap(true);
    AppTheme::setTextTone(bandText, AppTheme::Tone::Muted);
    bandRow->addWidget(bandText, 1);
    m_infoBand = band;
    addListHeader(band);
    setCardMargins(QMargins(0, 0, 0, 80));  // room under the floating button
    setAddButton(QStringLiteral("Add User"), Glyph::AddPerson, AppTheme::Tone::Brand,
                 [this] { openAddUser(); });

    // The search is sent trimmed; rows shown stay while page 1 reloads.
    listCore()->setKeepsRowsWhileLoading(true);
    listCore()->setMoreFailureText(QStringLiteral("Failed to load more users: "));
    // The second argument is ignored. The request takes appliedSearch(), the same value
    // afterShow() tests, so the rows fetched and the wording of the empty note belong to the same
    // search.
    listCore()->setPages<BusinessUser>(m_model, [this](int page, QString) {
        return SettingsRepository::instance().listUsers(page, listCore()->appliedSearch());
    });
    cardsFollow(m_model, [this](int row) { return makeCard(m_model->at(row)); });
    // Must stay last: the loader, the card maker and the options above have to be in place before
    // the list begins to work.
    start();
}

QLabel* ManageUsersScreen::emptyText() const {
    return emptyNote()->text();
}

QPushButton* ManageUsersScreen::emptyButton() const {
    return emptyNote()->button();
}

// Relies on the cards standing in the order of the model's rows. The result is null for a row out
// of range and also for a card without a menu, because makeCard() adds the button only when
// hasMenu() is true; callers must test it.
QToolButton* ManageUsersScreen::menuButton(int row) const {
    if (row < 0 || row >= cards().size())
        return nullptr;
    return cards()[row]->findChild<QToolButton*>(QStringLiteral("userMenuButton"));
}

// Fits the clear action and the empty note to the applied search. With "abc" applied and no rows,
// the note reads "No matching users" and has no button; with no search and no rows it reads "No
// users yet" and offers "Add User".
void ManageUsersScreen::afterShow(View view) {
    const bool searching = !listCore()->appliedSearch().isEmpty();
    // Set before the early return, because the clear action is needed above a filled list as much
    // as above an empty one.
    m_clear->setVisible(searching);
    if (view != View::Empty)
        return;
    emptyNote()->setTexts(searching ? QStringLiteral("No matching users")
                                    : QStringLiteral("No users yet"));
    emptyButton()->setVisible(!searching);
}

// Finds where a user stands now, by a scan of the rows loaded so far. It gives -1 when the user is
// not among them, for example after a refresh that no longer returned that id.
int ManageUsersScreen::rowOf(const QString& id) const {
    for (int i = 0; i < m_model->rowCount(); ++i)
        if (m_model->at(i).id == id)
            return i;
    return -1;
}

// Builds one card from a user as it is at this moment; nothing in the card follows later changes,
// so a new role shows only when the card is made again. The card has no parent yet and is handed
// to the caller.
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
    // The initial comes from a name somebody typed, so the label must show it as it is and not
    // read it as markup.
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
    // The stretch gives the texts all the spare width, which keeps the role box and the menu
    // button at the right edge in every card.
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

    // Without a menu no button is made at all, and the role box becomes the last item of the row.
    if (user.hasMenu()) {
        auto* more = new QToolButton(card);
        more->setObjectName(QStringLiteral("userMenuButton"));
        more->setText(QStringLiteral("⋮"));
        more->setToolTip(QStringLiteral("Actions for %1").arg(user.name));
        more->setAutoRaise(true);
        // As a child of the button the menu is deleted along with the card, so rebuilding the list
        // leaves no menus behind.
        auto* menu = new QMenu(more);
        menu->setObjectName(QStringLiteral("userMenu"));
        // The actions keep the id and not the row number, since rows can move between the making
        // of the card and the click.
        const QString id = user.id;
        for (const QString& role : user.otherRoles()) {
            QAction* set =
                menu->addAction(QStringLiteral("Set as ") + BusinessUser::roleName(role));
            // The row is looked up at the click. If the card was made for row 3 and the user now
            // stands at row 1, changeRole() gets 1; if the user is gone, rowOf() gives -1 and
            // nothing happens.
            connect(set, &QAction::triggered, this, [this, id, role] {
                if (const int row = rowOf(id); row >= 0)
                    changeRole(row, role);
            });
        }
        menu->addSeparator();
        QAction* remove =
            menu->addAction(glyphs::icon(Glyph::Trash, AppTheme::tone(AppTheme::Tone::Danger), 18),
                            QStringLiteral("Remove User"));
        remove->setObjectName(QStringLiteral("removeAction"));
        // Same lookup by id as for the roles, so the question names the user of this card even if
        // the rows have moved.
        connect(remove, &QAction::triggered, this, [this, id] {
            if (const int row = rowOf(id); row >= 0)
                removeUser(row);
        });
        // Opened by hand rather than as the button's menu, which would draw
        // an arrow beside the dots.
        connect(more, &QToolButton::clicked, menu,
                [more, menu] { menu->popup(more->mapToGlobal(QPoint(0, more->height()))); });
        layout->addWidget(more, 0, Qt::AlignVCenter);
    }
    return card;
}

// Asks for the new user's details and sends the invitation. The dialog is a child of the screen
// and dies with it, so after the wait the screen is tested before the dialog is touched.
QCoro::Task<> ManageUsersScreen::openAddUser() {
    QPointer<ManageUsersScreen> self(this);
    auto* dialog = new AddUserDialog(this);
    const int result = co_await awaitDialog(dialog);
    if (!self)
        co_return;
    // The entries are copied out before the dialog is scheduled for deletion, because the request
    // below waits in the event loop, where that deletion takes place.
    const QString name = dialog->name();
    const QString email = dialog->email();
    const QString password = dialog->password();
    const QString role = dialog->role();
    dialog->deleteLater();
    if (result != QDialog::Accepted)
        co_return;
    try {
        // The task is kept in a local and awaited in the next statement, so the temporaries of the
        // call are gone before the coroutine suspends. The other writes here do the same.
        auto writing = SettingsRepository::instance().inviteUser(name, email, password, role);
        const UserWriteResult reply = co_await std::move(writing);
        if (!self)
            co_return;
        // A request can fail in two ways: a reply that was not accepted brings its own message,
        // shown unchanged, while an exception ends in the catch below and gets a prefix saying
        // what failed.
        if (!reply.accepted) {
            showRed(this, reply.message);
            co_return;
        }
        showGreen(this, QStringLiteral("User added successfully"));
        listCore()->refresh();
    } catch (...) {
        if (self)
            showRed(this, QStringLiteral("Failed to add user: ") +
                              friendlyError(std::current_exception()));
    }
}

// Takes the role by value, because the coroutine goes on after its caller has returned and a
// reference could then be dangling. A row out of range is ignored without a message.
QCoro::Task<> ManageUsersScreen::changeRole(int row, QString role) {
    if (row < 0 || row >= m_model->rowCount())
        co_return;
    QPointer<ManageUsersScreen> self(this);
    // Copied before the first await: the list may reload meanwhile, and the row number could then
    // mean another user.
    const QString id = m_model->at(row).id;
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
        listCore()->refresh();
    } catch (...) {
        if (self)
            showRed(this, QStringLiteral("Failed to update role: ") +
                              friendlyError(std::current_exception()));
    }
}

// Unlike a role change, this waits twice, for the answer and for the server, and the screen is
// tested after each wait.
QCoro::Task<> ManageUsersScreen::removeUser(int row) {
    if (row < 0 || row >= m_model->rowCount())
        co_return;
    QPointer<ManageUsersScreen> self(this);
    // The whole user is copied, so the name in the question and the id in the request belong to
    // the same person even if the list changes while the question is open.
    const BusinessUser user = m_model->at(row);
    auto asking = askToConfirm(this, QStringLiteral("Remove User"),
                               QStringLiteral("Remove %1 from this company?").arg(user.name),
                               QStringLiteral("Cancel"), QStringLiteral("Remove"), true);
    const bool confirmed = co_await std::move(asking);
    // Closing the screen while the question is open counts as a refusal: nothing is sent.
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
        listCore()->refresh();
    } catch (...) {
        if (self)
            showRed(this, QStringLiteral("Failed to remove user: ") +
                              friendlyError(std::current_exception()));
    }
}
