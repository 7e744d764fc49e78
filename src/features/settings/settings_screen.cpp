/*
 * Builds the settings hub as one scrolling column of numbered entries and runs the action behind
 * each row. rebuild() makes the whole column from the current account, theme and general settings,
 * and runs again when AuthService or ThemeProvider reports a change; a connectivity change only
 * repaints the sync row. The entry numbers tie the parts together: rebuild() files widgets in
 * m_entries, and sectionKeys() and focusSection() find the sections through them. Actions that
 * wait for a dialog or the server are coroutines started through startTask() and left to run. They
 * watch the screen or their dialog through a QPointer, since either may be gone when the wait
 * ends.
 */
#include "features/settings/settings_screen.h"

#include "core/config/app_config.h"
#include "core/models/settings_hub.h"
#include "core/providers/feature_flags_provider.h"
#include "core/providers/theme_provider.h"
#include "core/services/auth_service.h"
#include "core/services/business_settings_service.h"
#include "core/transport/connectivity_service.h"
#include "core/utils/error_utils.h"
#include "core/utils/rbac.h"
#include "features/settings/account_dialogs.h"
#include "features/settings/app_preference_dialogs.h"
#include "features/settings/close_year_tile.h"
#include "features/settings/feature_toggles_section.h"
#include "features/settings/passcode_dialog.h"
#include "features/settings/round_off_setting_tile.h"
#include "features/settings/settings_files_flow.h"
#include "features/settings/update_check_flow.h"
#include "features/setup/server_setup_screen.h"
#include "l10n/app_localizations.h"
#include "l10n/ui_text.h"
#include "ui_base/app_stores.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/shell_hooks.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/app_scaffold.h"
#include "ui_base/widgets/clickable_card.h"
#include "ui_base/widgets/confirm_dialog.h"
#include "ui_base/widgets/dialog_result.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/page_focus.h"
#include "ui_base/widgets/permission_guard.h"
#include "ui_base/widgets/toggle_switch.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>
#include <limits>

using settings_hub::HubText;
using Kind = GeneralSettingsDialog::Kind;
using Tone = AppTheme::Tone;

namespace {

// Upper limit for the width of the list in pixels; a wider window leaves the rest empty instead of
// stretching the rows.
constexpr int kColumnWidth = 760;

QString t(const QString& text) {
    return translateUiText(text);
}

// Without a ThemeProvider the language comes from the loaded localizations, so the hub texts still
// have a code to go by.
QString languageCode(const ThemeProvider* theme) {
    return theme ? theme->languageCode() : AppLocalizations::of().localeName();
}

// The text is shown literally: a business name holding "<b>" appears with its brackets instead of
// being read as rich text. The object name matters as well, since entryTitle(), entrySubtitle()
// and refreshSyncRow() depend on labels found by name.
QLabel* plain(const QString& text, QWidget* parent, double size, QFont::Weight weight,
              const char* name) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    AppTheme::setFontSize(label, size, weight);
    return label;
}

// A QCoro task starts running when it is called, and dropping its handle does not stop it. The
// handler therefore goes on after this returns, with nobody awaiting it, and has to check for
// itself that the screen still exists.
void startTask(QCoro::Task<> task) {
    Q_UNUSED(task);
}

}  // namespace

SettingsScreen::SettingsScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("SettingsScreen"));
    // With no current AppStores the lookups are skipped, which is why later code tests m_auth and
    // m_theme before calling them.
    if (AppStores* all = AppStores::current()) {
        m_auth = all->find<AuthService>();
        m_theme = all->find<ThemeProvider>();
        m_flags = all->find<FeatureFlagsProvider>();
    }
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("settingsScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scaffold = new AppScaffold(QString(), m_scroll);
    outer->addWidget(m_scaffold);

    // Names, texts and tinted pixmaps are fixed when a row is made, so an account or theme change
    // needs a new list rather than an update in place.
    if (m_auth)
        connect(m_auth, &AuthService::changed, this, &SettingsScreen::rebuild);
    if (m_theme)
        connect(m_theme, &ThemeProvider::changed, this, &SettingsScreen::rebuild);
    // Only the sync row depends on the connection, so the list is kept, and with it the scroll
    // position and the focus.
    connect(&ConnectivityService::instance(), &ConnectivityService::changed, this,
            &SettingsScreen::refreshSyncRow);
    bindUiTexts(this, [this] { rebuild(); });
    // A long list: each section is one key away.
    for (int i = 0; i < sectionKeys().size(); ++i) {
        // The key is counted up from 1: i = 0 gives Alt+1 and i = 5 gives Alt+6. The order of
        // sectionKeys() therefore decides the real shortcut, and its "Alt + n" texts must be kept
        // in step by hand.
        auto* key = new QShortcut(QKeySequence(Qt::ALT | Qt::Key(Qt::Key_1 + i)), this);
        // The shortcut answers only while the focus is on this screen or a widget inside it, so it
        // does not fire from elsewhere in the window.
        key->setContext(Qt::WidgetWithChildrenShortcut);
        connect(key, &QShortcut::activated, this, [this, i] { focusSection(i); });
    }
}

// The last value of each row is the entry number under which rebuild() files that section's
// header. Renumbering entries there means changing it here too. The rows must stay in the order of
// the list from top to bottom, because focusSection() takes the next row's header as the end of a
// section.
const QList<SettingsScreen::SectionKey>& SettingsScreen::sectionKeys() {
    static const QList<SectionKey> keys{
        {"Alt + 1", "Account", 1},  {"Alt + 2", "Features (Show/Hide in Menu)", 4},
        {"Alt + 3", "Business", 6}, {"Alt + 4", "Data", 15},
        {"Alt + 5", "Server", 20},  {"Alt + 6", "App", 22},
    };
    return keys;
}

// Focuses the first usable row of a section, found by its place on the page and not by its entry
// number. For index 2 the header is entry 6 and the limit is entry 15, so the first focusable row
// between the two, normally the business profile, gets the focus. Returns false for a bad index,
// before the list is built, or when the section has no row to focus.
bool SettingsScreen::focusSection(int index) {
    if (index < 0 || index >= sectionKeys().size() || !m_content)
        return false;
    QWidget* header = entry(sectionKeys().at(index).entry);
    if (!header)
        return false;
    // Positions are taken relative to m_content, so they do not change with how far the list is
    // scrolled.
    const int top = header->mapTo(m_content, QPoint()).y();
    // The section ends where the next one starts.
    int bottom = std::numeric_limits<int>::max();
    if (index + 1 < sectionKeys().size())
        if (QWidget* next = entry(sectionKeys().at(index + 1).entry))
            bottom = next->mapTo(m_content, QPoint()).y();
    for (QWidget* row : PageFocus::readingOrder(m_content)) {
        const int y = row->mapTo(m_content, QPoint()).y();
        // Rows outside the section are passed over, and so are rows that are disabled or not
        // shown, for example inside a block that is hidden as a whole.
        if (y <= top || y >= bottom || !row->isVisibleTo(m_content) || !row->isEnabled())
            continue;
        // The header is brought into view first and the row last, so if both cannot fit, the
        // focused row is the one that stays visible.
        m_scroll->ensureWidgetVisible(header, 0, 8);
        row->setFocus(Qt::ShortcutFocusReason);
        m_scroll->ensureWidgetVisible(row, 0, 40);
        return true;
    }
    return false;
}

// Opens a page and does not wait for its answer: the task handle is dropped at the end of the
// block. Where no Navigator is found for this screen, nothing happens.
void SettingsScreen::open(const QString& route, const QVariant& argument) {
    if (Navigator* nav = Navigator::of(this)) {
        const QCoro::Task<QVariant> opened = nav->push(route, argument);
    }
}

// The list is built anew: the old one goes on the next turn of the event
// loop, since the row whose tap caused the change may still be running.
void SettingsScreen::rebuild() {
    // The focus is remembered by object name, because the focused widget itself is about to be
    // replaced. Names such as "row:currency" do not depend on the language, so the same row is
    // found again after a language change.
    QString focused;
    if (QWidget* f = QApplication::focusWidget(); f && m_content && m_content->isAncestorOf(f))
        focused = f->objectName();
    const int scrolled = m_scroll->verticalScrollBar()->value();
    // takeWidget() hands the old list back to this code, which must then delete it. Left in place,
    // it would be deleted at once by setWidget() below, possibly from within its own tap handler.
    if (QWidget* old = m_scroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    // Entry numbers start at 1, so the list has one slot more than there are entries and slot 0
    // stays empty. A fresh list also drops the pointers into the old widgets.
    m_entries = QList<QPointer<QWidget>>(kEntries + 1);
    // These pointed into the old list. While m_syncRow is null, refreshSyncRow() returns without
    // touching anything.
    m_syncRow = nullptr;
    m_syncSubtitle = nullptr;
    m_syncIcon = nullptr;

    const QString code = languageCode(m_theme);
    m_scaffold->titleLabel()->setText(settings_hub::hubText(HubText::Title, code));

    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("settingsList"));
    auto* centre = new QHBoxLayout(m_content);
    centre->setContentsMargins(16, 16, 16, 24);
    auto* holder = new QWidget(m_content);
    holder->setMaximumWidth(kColumnWidth);
    centre->addWidget(holder);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    const BusinessSettingsService& bss = BusinessSettingsService::instance();
    const GeneralSettings settings = bss.general();

    column->addWidget(headerCard());
    add(1, sectionHeader(QStringLiteral("Account")), column);
    // The account row has an empty action: it only shows who is signed in, but as a card it can
    // still be reached with the arrow keys like its neighbours.
    add(2,
        tile(QStringLiteral("account"),
             settings_hub::userName(m_auth ? m_auth->userName() : QString()),
             m_auth ? m_auth->userEmail() : QString(), Glyph::Person, [] {}),
        column);
    add(3,
        tile(QStringLiteral("changePassword"), t(QStringLiteral("Change Password")), QString(),
             Glyph::Hash, [this] { showChangePasswordDialog(); }),
        column);
    add(4, sectionHeader(QStringLiteral("Features (Show/Hide in Menu)")), column, true);
    add(5, new FeatureTogglesSection(m_flags), column);
    add(6, sectionHeader(QStringLiteral("Business")), column, true);
    add(7,
        tile(QStringLiteral("businessProfile"), t(QStringLiteral("Business Profile")),
             t(QStringLiteral("Name, GSTIN, address")), Glyph::Storefront,
             [this] { open(QStringLiteral("/business-setup")); }),
        column);
    add(8,
        tile(QStringLiteral("switchBusiness"), t(QStringLiteral("Switch Business")),
             t(QStringLiteral("Switch between multiple businesses")), Glyph::Swap,
             [this] { startTask(showSwitchBusinessDialog()); }),
        column);
    add(9,
        tile(QStringLiteral("addBusiness"), t(QStringLiteral("Add New Business")),
             t(QStringLiteral("Create another business profile")), Glyph::AddCircleOutline,
             [this] { open(QStringLiteral("/business-setup"), QStringLiteral("new_business")); }),
        column);
    add(10,
        tile(QStringLiteral("invoiceSettings"),
             settings_hub::hubText(HubText::InvoiceSettings, code),
             t(QStringLiteral("Prefix, payment terms, bank details")), Glyph::Receipt,
             [this] { open(QStringLiteral("/settings/invoice")); }),
        column);
    add(11,
        tile(QStringLiteral("taxRates"), t(QStringLiteral("Tax Rates")),
             t(QStringLiteral("Manage GST slabs used in product and invoice forms")), Glyph::Tag,
             [this] { startTask(showGeneralSettingsDialog(Kind::TaxRates)); }),
        column);
    add(12, new RoundOffSettingTile, column);
    add(13, new CloseYearTile(m_auth), column);
    ClickableCard* users =
        tile(QStringLiteral("manageUsers"), settings_hub::hubText(HubText::ManageUsers, code),
             t(QStringLiteral("Add staff, set roles")), Glyph::People,
             [this] { open(QStringLiteral("/settings/users")); });
    // The guard goes into the column, but the card inside it is what gets filed as entry 14, so
    // this bypasses add(). entryTitle() and entrySubtitle() then read the row in the same way as
    // any other.
    column->addWidget(new PermissionGuard(m_auth, Permission::manageUsers, users, holder));
    m_entries[14] = users;

    add(15, sectionHeader(QStringLiteral("Data")), column, true);
    // The four data rows sit in one block so that a single guard, for the backupData permission,
    // covers them together.
    auto* dataBlock = new QWidget;
    auto* dataRows = new QVBoxLayout(dataBlock);
    dataRows->setContentsMargins(0, 0, 0, 0);
    dataRows->setSpacing(6);
    const struct {
        int number;
        const char* name;
        const char* title;
        const char* subtitle;
        Glyph glyph;
    } data[] = {
        {16, "backupData", "Backup Data", "Create and save a local backup file", Glyph::Upload},
        {17, "restoreData", "Restore Data", "Restore from a saved backup file", Glyph::Inbox},
        {18, "exportSettings", "Export Settings", "Save app configuration to a JSON file",
         Glyph::Document},
        {19, "importSettings", "Import Settings",
         "Restore configuration from a saved settings file", Glyph::Document},
    };
    // The titles and subtitles in the table are untranslated keys that pass through t() here. The
    // name becomes part of the object name and stays as it is in every language.
    for (const auto& d : data) {
        const int number = d.number;
        ClickableCard* row =
            tile(QLatin1String(d.name), t(QString::fromUtf8(d.title)),
                 t(QString::fromUtf8(d.subtitle)), d.glyph, [this, number] {
                     // The file flows may outlast this screen, so they get a QPointer that turns
                     // null when the screen is destroyed, not a bare pointer.
                     const QPointer<QWidget> hub(this);
                     // The entry number picks the flow: 16 backs up, 17 restores, 18 exports, and
                     // whatever is left, here 19, imports. A new table row needs its own case, or
                     // it would run the import.
                     startTask(number == 16   ? settings_files::backupData(hub)
                               : number == 17 ? settings_files::restoreData(hub)
                               : number == 18 ? settings_files::exportSettings(hub)
                                              : settings_files::importSettings(hub));
                 });
        dataRows->addWidget(row);
        m_entries[d.number] = row;
    }
    column->addWidget(new PermissionGuard(m_auth, Permission::backupData, dataBlock, holder));

    add(20, sectionHeader(QStringLiteral("Server")), column, true);
    add(21,
        tile(QStringLiteral("serverSetup"), t(QStringLiteral("Server URL")),
             t(QStringLiteral("Change backend server address")), Glyph::Layers,
             [this] { showServerSetup(); }),
        column);
    add(22, sectionHeader(QStringLiteral("App")), column, true);
    add(23,
        tile(QStringLiteral("shortcuts"), t(QStringLiteral("Keyboard Shortcuts")),
             t(QStringLiteral("View all keyboard shortcuts  •  F1")), Glyph::Keyboard,
             [this] { shell_hooks::openShortcutsDialog(this); }),
        column);
    add(24,
        tile(QStringLiteral("passcode"), t(QStringLiteral("App Passcode")),
             t(QStringLiteral("Set a PIN to lock the app")), Glyph::Hash,
             [this] { showPasscodeDialog(); }),
        column);
    const double scale = m_theme ? m_theme->scale() : 1.0;
    add(25,
        tile(QStringLiteral("displayScale"), t(QStringLiteral("Display Scale")),
             settings_hub::scaleSubtitle(scale), Glyph::Eye,
             [this] { startTask(showScaleDialog()); }),
        column);
    add(26,
        tile(QStringLiteral("notifications"), t(QStringLiteral("Notifications")),
             t(QStringLiteral("Low stock and payment due alert preferences")), Glyph::Warning,
             [this] { startTask(showGeneralSettingsDialog(Kind::Notifications)); }),
        column);
    add(27,
        tile(QStringLiteral("currency"), t(QStringLiteral("Currency")),
             settings_hub::currencySubtitle(settings, bss.currencyCode(), bss.currencySymbol()),
             Glyph::Wallet, [this] { startTask(showGeneralSettingsDialog(Kind::Currency)); }),
        column);
    add(28,
        tile(QStringLiteral("financialYear"), t(QStringLiteral("Financial Year")),
             settings_hub::financialYearSubtitle(settings), Glyph::Clock,
             [this] { startTask(showGeneralSettingsDialog(Kind::FinancialYear)); }),
        column);
    add(29,
        tile(QStringLiteral("branches"), t(QStringLiteral("Branches")),
             t(QStringLiteral("Add and manage business branches")), Glyph::Warehouse,
             [this] { showBranchesDialog(); }),
        column);
    add(30,
        tile(QStringLiteral("paymentModes"), t(QStringLiteral("Payment Modes")),
             settings_hub::paymentModesSubtitle(settings), Glyph::Bank,
             [this] { startTask(showGeneralSettingsDialog(Kind::PaymentModes)); }),
        column);
    add(31,
        tile(QStringLiteral("integrations"), t(QStringLiteral("Integrations")),
             t(QStringLiteral("WhatsApp Business and Tally sync settings")), Glyph::Merge,
             [this] { open(QStringLiteral("/tally")); }),
        column);
    add(32,
        tile(QStringLiteral("auditLog"), t(QStringLiteral("Audit Log")),
             t(QStringLiteral("Recent actions in this business")), Glyph::ListBullets,
             [this] { open(QStringLiteral("/settings/audit-log")); }),
        column);
    add(33,
        tile(QStringLiteral("deletedTransactions"), t(QStringLiteral("Deleted Transactions")),
             t(QStringLiteral("View and restore recently deleted invoices")), Glyph::Trash,
             [this] { open(QStringLiteral("/settings/deleted-transactions")); }),
        column);
    add(34, darkModeRow(), column);
    add(35,
        tile(QStringLiteral("language"), settings_hub::hubText(HubText::Language, code),
             settings_hub::localeName(code), Glyph::Chat, [this] { startTask(chooseLanguage()); }),
        column);
    // The single space only holds the place of the subtitle; refreshSyncRow() puts in the real
    // text once the row is filed below.
    m_syncRow = tile(QStringLiteral("syncStatus"), settings_hub::hubText(HubText::SyncStatus, code),
                     QStringLiteral(" "), Glyph::Sync, [this] { startTask(syncNow()); });
    // Both labels are found by the names tile() gives them. refreshSyncRow() uses them without a
    // null check, so those names must not change on one side only.
    m_syncSubtitle = m_syncRow->findChild<QLabel*>(QStringLiteral("subtitle"));
    m_syncIcon = m_syncRow->findChild<QLabel*>(QStringLiteral("icon"));
    add(36, m_syncRow, column);
    refreshSyncRow();
    add(37,
        tile(QStringLiteral("serverUrl"), t(QStringLiteral("Server URL")),
             t(QStringLiteral("API backend address")), Glyph::Layers,
             [this] { startTask(showServerUrlDialog()); }),
        column);
    add(38,
        tile(QStringLiteral("checkUpdates"), t(QStringLiteral("Check for Updates")),
             t(QStringLiteral("Current version 1.1.0")), Glyph::Refresh,
             [this] { checkForUpdates(); }),
        column);
    add(39,
        tile(QStringLiteral("about"), t(QStringLiteral("About Veltrona ERP")),
             t(QStringLiteral("Version 1.1.0")), Glyph::Verified,
             [this] { showInfo(info_dialogs::about(this)); }),
        column);
    add(40,
        tile(QStringLiteral("desktopModule"), t(QStringLiteral("Desktop Module")),
             t(QStringLiteral("Local data + sync when online")), Glyph::Dashboard,
             [this] { showInfo(info_dialogs::desktopModule(this)); }),
        column);
    add(41,
        tile(QStringLiteral("help"), t(QStringLiteral("Help & Support")), QString(), Glyph::Chat,
             [this] { showInfo(info_dialogs::help(this)); }),
        column);
    column->addSpacing(16);
    add(42, logoutRow(), column);
    column->addSpacing(16);
    column->addStretch();

    // The rows are new after each rebuild, so the filter has to be installed each time; without it
    // the arrow keys would not move between them and focusing a row would not scroll to it. The
    // order in which keyboardRows() returns them plays no part here.
    for (QWidget* row : keyboardRows()) row->installEventFilter(this);
    // The scroll area takes ownership of the new list here. The old position can only be put back
    // afterwards, since the bar's range follows the widget it scrolls, and a value beyond that
    // range is clamped.
    m_scroll->setWidget(m_content);
    m_scroll->verticalScrollBar()->setValue(scrolled);
    // The focus comes after the scroll position, because focusing a row makes eventFilter() scroll
    // it into view. If the remembered widget no longer exists, the focus is left alone.
    if (!focused.isEmpty()) {
        if (auto* again = m_content->findChild<QWidget*>(focused))
            again->setFocus();
    }
}

// Puts an entry at the end of the column and files it under its number. The number is not checked:
// it must lie between 1 and kEntries, and m_entries must already have been sized by rebuild(). The
// layout gives the entry its parent, so callers may pass widgets made without one.
void SettingsScreen::add(int number, QWidget* entry, QVBoxLayout* column, bool gapBefore) {
    if (gapBefore)
        column->addSpacing(10);
    column->addWidget(entry);
    m_entries[number] = entry;
}

// The card above the numbered entries. It has no entry number; its texts are kept in m_header so
// that headerLines() can give them back without searching the widgets.
QWidget* SettingsScreen::headerCard() {
    const std::optional<BusinessProfile> business =
        m_auth ? m_auth->businessProfile() : std::nullopt;
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("headerCard"));
    AppTheme::setSurfaceRole(card, AppTheme::SurfaceRole::Card);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(16, 14, 12, 14);
    row->setSpacing(14);
    auto* badge = new QLabel(card);
    badge->setPixmap(glyphs::appBadge().pixmap(48, 48));
    row->addWidget(badge, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    // There are always three lines here. An empty GSTIN line stays in m_header as an empty string,
    // but no label is made for it, so the card has no blank row.
    m_header = {settings_hub::businessName(business), settings_hub::businessType(business),
                settings_hub::gstinLine(business)};
    texts->addWidget(plain(m_header[0], card, 17, QFont::Bold, "businessName"));
    QLabel* type = plain(m_header[1], card, 13, QFont::Normal, "businessType");
    AppTheme::setTextTone(type, Tone::Muted);
    texts->addWidget(type);
    if (!m_header[2].isEmpty()) {
        QLabel* gstin = plain(m_header[2], card, 13, QFont::Normal, "businessGstin");
        AppTheme::setTextTone(gstin, Tone::Muted);
        texts->addWidget(gstin);
    }
    row->addLayout(texts, 1);
    auto* edit = new QToolButton(card);
    edit->setObjectName(QStringLiteral("editBusiness"));
    edit->setIcon(glyphs::icon(Glyph::Pencil, AppTheme::tone(Tone::Brand), 20));
    edit->setToolTip(t(QStringLiteral("Business Profile")));
    edit->setAccessibleName(t(QStringLiteral("Business Profile")));
    edit->setAutoRaise(true);
    connect(edit, &QToolButton::clicked, this, [this] { open(QStringLiteral("/business-setup")); });
    row->addWidget(edit, 0, Qt::AlignTop);
    return card;
}

QLabel* SettingsScreen::sectionHeader(const QString& title) {
    QLabel* label = plain(t(title), nullptr, 12, QFont::Bold, "sectionHeader");
    // Replaces the name plain() has just set. It is built from the untranslated title, as in
    // "section:Data", so it is the same in every language.
    label->setObjectName(QStringLiteral("section:") + title);
    QFont f = label->font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
    label->setFont(f);
    AppTheme::setTextTone(label, Tone::Muted);
    label->setContentsMargins(4, 8, 0, 2);
    return label;
}

// Builds the common row: icon, title over subtitle, arrow. Other methods rely on this shape.
// "title", "subtitle" and "icon" are looked up by name, darkModeRow() expects the arrow to be the
// last item of the layout, and keyboardRows() accepts a card only if its focus policy is
// StrongFocus.
ClickableCard* SettingsScreen::tile(const QString& objectName, const QString& title,
                                    const QString& subtitle, Glyph glyph,
                                    std::function<void()> onTap) {
    auto* card = new ClickableCard(std::move(onTap));
    card->setObjectName(QStringLiteral("row:") + objectName);
    card->setAccessibleName(title);
    card->setFocusPolicy(Qt::StrongFocus);
    card->setCursor(Qt::PointingHandCursor);
    AppTheme::setSurfaceRole(card, AppTheme::SurfaceRole::Card);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(14, 9, 12, 9);
    row->setSpacing(12);
    auto* icon = new QLabel(card);
    icon->setObjectName(QStringLiteral("icon"));
    icon->setPixmap(glyphs::pixmap(glyph, AppTheme::tone(Tone::Brand), 22));
    row->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(plain(title, card, 14, QFont::DemiBold, "title"));
    QLabel* sub = plain(subtitle, card, 12, QFont::Normal, "subtitle");
    AppTheme::setTextTone(sub, Tone::Muted);
    // An empty subtitle takes no room, as in the password row, but the label still exists, so
    // entrySubtitle() finds it and returns an empty string.
    sub->setVisible(!subtitle.isEmpty());
    texts->addWidget(sub);
    row->addLayout(texts, 1);
    auto* arrow = new QLabel(card);
    arrow->setPixmap(glyphs::pixmap(Glyph::ChevronRight, AppTheme::tone(Tone::Muted), 16));
    row->addWidget(arrow);
    return card;
}

// An ordinary tile turned into a switch: the icon becomes a sun or moon character and the arrow
// gives way to a toggle. The state is read from the theme when the row is built, and a tap only
// asks the theme to change.
QWidget* SettingsScreen::darkModeRow() {
    const bool dark = m_theme && m_theme->isDark();
    const QString code = languageCode(m_theme);
    auto* toggle = new ToggleSwitch;
    // The toggle takes no keyboard focus, so the row remains a single stop and the card itself
    // handles the keys.
    toggle->setFocusPolicy(Qt::NoFocus);
    toggle->setChecked(dark);
    ClickableCard* card = tile(
        QStringLiteral("darkMode"), settings_hub::hubText(HubText::DarkMode, code),
        t(dark ? QStringLiteral("Switch to light theme") : QStringLiteral("Switch to dark theme")),
        Glyph::Eye, [this] {
            if (m_theme)
                m_theme->toggle();
        });
    QLabel* icon = card->findChild<QLabel*>(QStringLiteral("icon"));
    // Setting a text on a QLabel removes its pixmap. The fixed width of 22 matches the icon size
    // used in tile(), which keeps this title in line with the others.
    icon->setText(dark ? QStringLiteral("☾") : QStringLiteral("☀"));
    icon->setFixedWidth(22);
    icon->setAlignment(Qt::AlignCenter);
    AppTheme::setFontSize(icon, 20);
    AppTheme::setTextTone(icon, Tone::Brand);
    // The arrow is the last item tile() adds. Deleting its widget also removes the item from the
    // layout, so the toggle added next takes its place, and the item pointer must not be used
    // after the delete.
    QLayoutItem* arrow = card->layout()->itemAt(card->layout()->count() - 1);
    delete arrow->widget();
    toggle->setParent(card);
    card->layout()->addWidget(toggle);
    // A click on the toggle itself does the same as a tap on the rest of the card.
    connect(toggle, &ToggleSwitch::clicked, this, [this] {
        if (m_theme)
            m_theme->toggle();
    });
    return card;
}

// Built by hand because it has no subtitle and no arrow. It keeps the "row:" name, the "title"
// label and the StrongFocus policy, so entryTitle(), the restored focus and the arrow keys work as
// for the other rows.
QWidget* SettingsScreen::logoutRow() {
    auto* card = new ClickableCard([this] { startTask(logout()); });
    card->setObjectName(QStringLiteral("row:logout"));
    card->setAccessibleName(t(QStringLiteral("Logout")));
    card->setFocusPolicy(Qt::StrongFocus);
    card->setCursor(Qt::PointingHandCursor);
    AppTheme::setTint(card, Tone::Danger, AppTheme::TintShape::Notice);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(14, 11, 12, 11);
    row->setSpacing(12);
    auto* icon = new QLabel(card);
    icon->setPixmap(glyphs::pixmap(Glyph::Logout, AppTheme::tone(Tone::Danger), 22));
    row->addWidget(icon);
    QLabel* title = plain(t(QStringLiteral("Logout")), card, 14, QFont::DemiBold, "title");
    AppTheme::setTextTone(title, Tone::Danger);
    row->addWidget(title, 1);
    return card;
}

// Numbers outside 1 to kEntries give null, and so does a valid number before the list is built or
// after its widget has been destroyed.
QWidget* SettingsScreen::entry(int number) const {
    if (number < 1 || number > kEntries)
        return nullptr;
    return m_entries.value(number);
}

// A section header is itself the label, so its text is taken directly; for other entries the child
// named "title" is read. An entry with no such child, or no entry at all, gives an empty string.
QString SettingsScreen::entryTitle(int number) const {
    QWidget* e = entry(number);
    if (auto* label = qobject_cast<QLabel*>(e))
        return label->text();
    auto* title = e ? e->findChild<QLabel*>(QStringLiteral("title")) : nullptr;
    return title ? title->text() : QString();
}

QString SettingsScreen::entrySubtitle(int number) const {
    QWidget* e = entry(number);
    auto* sub = e ? e->findChild<QLabel*>(QStringLiteral("subtitle")) : nullptr;
    return sub ? sub->text() : QString();
}

QStringList SettingsScreen::headerLines() const {
    return m_header;
}

// The focusable cards from top to bottom, including any that sit inside the larger sections.
// isHidden() looks only at the card's own state: a card within a hidden block is still returned,
// which is why eventFilter() and not this method checks isVisibleTo().
QList<QWidget*> SettingsScreen::keyboardRows() const {
    QList<QWidget*> rows;
    if (!m_content)
        return rows;
    for (QWidget* w : m_content->findChildren<QWidget*>()) {
        if (w->focusPolicy() == Qt::StrongFocus && qobject_cast<ClickableCard*>(w) &&
            !w->isHidden())
            rows << w;
    }
    // findChildren answers in creation order per parent; sort by place.
    std::sort(rows.begin(), rows.end(), [this](QWidget* a, QWidget* b) {
        // Compared within m_content, since cards in nested blocks have different parents and their
        // own y values would not be comparable.
        return a->mapTo(m_content, QPoint()).y() < b->mapTo(m_content, QPoint()).y();
    });
    return rows;
}

// Moves the focus between rows with Up and Down and keeps the focused row in view. It sees only
// events of the rows on which rebuild() installed it.
bool SettingsScreen::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            // Worked out anew at each key press, so rows shown or hidden since the last one are
            // taken into account.
            const QList<QWidget*> rows = keyboardRows();
            QList<QWidget*> shown;
            for (QWidget* r : rows)
                if (r->isVisibleTo(m_content))
                    shown << r;
            const qsizetype at = shown.indexOf(static_cast<QWidget*>(watched));
            const qsizetype next = at + (key == Qt::Key_Down ? 1 : -1);
            // There is no wrapping round: with 30 rows shown, Down on the last gives next = 30,
            // which is not below the size, so the focus stays. A row missing from the list gives
            // at = -1, and the first test keeps Down from jumping to row 0.
            if (at >= 0 && next >= 0 && next < shown.size()) {
                shown.at(next)->setFocus(Qt::TabFocusReason);
                m_scroll->ensureWidgetVisible(shown.at(next), 0, 40);
            }
            // The key is used up even at either end of the list, so the scroll area does not
            // scroll away from the focused row.
            return true;
        }
    } else if (event->type() == QEvent::FocusIn) {
        // Covers focus that arrives by other means, such as Tab or a shortcut. The event is not
        // used up, so the row still handles it itself.
        if (auto* w = qobject_cast<QWidget*>(watched))
            m_scroll->ensureWidgetVisible(w, 0, 40);
    }
    return QWidget::eventFilter(watched, event);
}

// Brings the sync row up to date without a rebuild. It runs at the end of the row's construction
// and on each connectivity change, and does nothing while there is no row.
void SettingsScreen::refreshSyncRow() {
    if (!m_syncRow)
        return;
    const ConnectivityService& c = ConnectivityService::instance();
    const bool online = c.isOnline();
    const int pending = c.pendingCount();
    m_syncSubtitle->setText(settings_hub::syncSubtitle(online, pending, languageCode(m_theme)));
    m_syncSubtitle->show();
    m_syncIcon->setPixmap(
        glyphs::pixmap(online ? Glyph::Sync : Glyph::WifiOff, AppTheme::tone(Tone::Brand), 22));
    const bool tappable = settings_hub::syncTappable(online, pending);
    // The card accepts taps at any time; this property is what syncNow() checks before doing
    // anything. The cursor follows it, so the row looks inactive when a tap would have no effect.
    m_syncRow->setProperty("tappable", tappable);
    m_syncRow->setCursor(tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

QCoro::Task<> SettingsScreen::syncNow() {
    if (!m_syncRow || !m_syncRow->property("tappable").toBool())
        co_return;
    // The screen may be destroyed while the coroutine is suspended. The local QPointer lives on in
    // the coroutine and shows this, so `this` may be used after a co_await only once self has been
    // tested. The other handlers below follow the same pattern.
    QPointer<SettingsScreen> self(this);
    int sent = 0;
    try {
        sent = co_await ConnectivityService::instance().syncNow();
    } catch (...) {
        if (self)
            showErrorSnackBar(this, std::current_exception());
        co_return;
    }
    if (!self)
        co_return;
    MessageBar::show(this, settings_hub::syncedText(sent, languageCode(m_theme)),
                     QColor::fromRgba(MessageBar::kGreen));
    emit handlerFinished();
}

// Opens the dialog and returns at once. The dialog deletes itself when closed, so the returned
// pointer is good only until then.
ChangePasswordDialog* SettingsScreen::showChangePasswordDialog() {
    auto* dialog = new ChangePasswordDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

// Fetches the businesses, lets the user pick one, switches to it and then starts over at the
// dashboard. Without an AuthService it ends silently; a failed fetch, an empty list and a refused
// switch each show a message and leave the user on this screen.
QCoro::Task<> SettingsScreen::showSwitchBusinessDialog() {
    QPointer<SettingsScreen> self(this);
    QPointer<AuthService> auth = m_auth;
    if (!auth)
        co_return;
    QList<BusinessProfile> companies;
    try {
        auto request = auth->listBusinesses();
        companies = co_await std::move(request);
    } catch (...) {
        if (self) {
            showErrorSnackBar(this, std::current_exception());
            emit handlerFinished();
        }
        co_return;
    }
    if (!self || !auth)
        co_return;
    const std::optional<BusinessProfile> business = auth->businessProfile();
    // Falls back to 0 when there is no current business or it has no id yet.
    const qint64 current = business ? business->id.value_or(0) : 0;
    if (companies.isEmpty()) {
        MessageBar::show(this,
                         QStringLiteral("No other businesses found. Create one via \"Add New "
                                        "Business\"."),
                         QColor::fromRgba(MessageBar::kPlain));
        emit handlerFinished();
        co_return;
    }
    // The dialog is a child of this screen and is destroyed with it. The QPointer then turns null,
    // the choice reads as none, and deleting the null pointer does nothing.
    QPointer<SwitchBusinessDialog> dialog(new SwitchBusinessDialog(companies, current, this));
    co_await awaitDialog(dialog);
    const std::optional<SwitchBusinessDialog::Choice> chosen =
        dialog ? dialog->chosen() : std::nullopt;
    // This dialog is not deleted on close, because its choice has to be read after it ends; the
    // choice is copied first and the dialog freed here.
    delete dialog.data();
    if (!self || !auth || !chosen)
        co_return;
    // The result is an error text; none means the switch succeeded.
    const std::optional<QString> error = co_await auth->switchCompany(chosen->id);
    if (!self)
        co_return;
    if (error) {
        MessageBar::show(this, *error, QColor::fromRgba(MessageBar::kRed));
        emit handlerFinished();
        co_return;
    }
    MessageBar::show(this, QStringLiteral("Switched to ") + chosen->name,
                     QColor::fromRgba(MessageBar::kGreen));
    emit handlerFinished();
    // The move to the dashboard comes last, so that nothing here uses the screen after the root
    // route has been replaced.
    if (Navigator* nav = Navigator::of(this))
        nav->setRootRoute(QStringLiteral("/dashboard"));
}

// Loads the settings before making the dialog, so the dialog starts from the loaded values. It
// stays open during a save: its request runs saveFromDialog(), and the accept() there ends the
// wait below.
QCoro::Task<> SettingsScreen::showGeneralSettingsDialog(GeneralSettingsDialog::Kind kind) {
    QPointer<SettingsScreen> self(this);
    BusinessSettingsService& bss = BusinessSettingsService::instance();
    const GeneralSettings loaded = co_await bss.loadGeneral();
    if (!self)
        co_return;
    QPointer<GeneralSettingsDialog> dialog(
        new GeneralSettingsDialog(kind, loaded, bss.gstRates(), bss.currencyCode(),
                                  bss.currencySymbol(), bss.currencyLocale(), this));
    connect(dialog, &GeneralSettingsDialog::saveRequested, this,
            [this, dialog] { startTask(saveFromDialog(dialog)); });
    co_await awaitDialog(dialog);
    delete dialog.data();
}

QCoro::Task<> SettingsScreen::saveFromDialog(QPointer<GeneralSettingsDialog> dialog) {
    if (!dialog)
        co_return;
    // The values and the success text are copied out before the wait, as the dialog may be gone by
    // the time the save ends.
    const GeneralSettingsChange values = dialog->values();
    const QString success = dialog->successText();
    dialog->setSaving(true);
    co_await saveGeneralSettings(values, success);
    // saveGeneralSettings() reports a failure in a message bar and does not throw, so the dialog
    // closes after a failed save just as after a good one.
    if (dialog)
        dialog->accept();
}

// Both parameters are taken by value: the coroutine owns its copies, and they stay valid across
// the wait even if the caller's objects do not.
QCoro::Task<> SettingsScreen::saveGeneralSettings(GeneralSettingsChange values,
                                                  QString successText) {
    QPointer<SettingsScreen> self(this);
    QString failure;
    try {
        auto save = BusinessSettingsService::instance().saveGeneral(values);
        co_await std::move(save);
    } catch (...) {
        // Only the text is kept here, and the message is shown after the check on self. An empty
        // text stands for success below.
        failure = friendlyError(std::current_exception());
    }
    if (!self)
        co_return;
    if (failure.isEmpty())
        MessageBar::show(this, successText, QColor::fromRgba(MessageBar::kGreen));
    else
        MessageBar::show(this, failure, QColor::fromRgba(MessageBar::kRed));
    emit handlerFinished();
}

BranchesDialog* SettingsScreen::showBranchesDialog() {
    auto* dialog = new BranchesDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

QCoro::Task<> SettingsScreen::showServerUrlDialog() {
    QPointer<SettingsScreen> self(this);
    const QString saved = co_await AppConfig::getBaseUrl();
    if (!self)
        co_return;
    auto* dialog = new ServerUrlDialog(saved, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    // Sent as soon as the dialog is open, not when it is closed.
    emit handlerFinished();
}

void SettingsScreen::showServerSetup() {
    if (Navigator* nav = Navigator::of(this)) {
        const QCoro::Task<QVariant> opened =
            nav->pushPage(new ServerSetupScreen(true), {QStringLiteral("/server-setup"), {}});
    }
}

// Applies the chosen language to the theme, then saves it on this computer, then on the server,
// and returns to the dashboard. An empty choice means the dialog was cancelled, and nothing
// changes.
QCoro::Task<> SettingsScreen::chooseLanguage() {
    QPointer<SettingsScreen> self(this);
    QPointer<LanguageDialog> dialog(new LanguageDialog(languageCode(m_theme), this));
    co_await awaitDialog(dialog);
    const QString code = dialog ? dialog->chosen() : QString();
    delete dialog.data();
    if (!self || code.isEmpty())
        co_return;
    if (m_theme)
        m_theme->setLocale(code);
    GeneralSettingsChange values;
    // Only the language is set in this change; the same change goes to both the local and the
    // server save.
    values.languageCode = code;
    BusinessSettingsService& bss = BusinessSettingsService::instance();
    try {
        auto local = bss.saveGeneralLocal(values);
        // A failed local save is ignored, so the server is still tried.
        co_await std::move(local);
    } catch (...) {
    }
    // The language stands on this computer whether or not the server took it.
    try {
        auto remote = bss.saveGeneral(values);
        co_await std::move(remote);
    } catch (...) {
    }
    if (!self)
        co_return;
    emit handlerFinished();
    if (Navigator* nav = Navigator::of(this))
        nav->setRootRoute(QStringLiteral("/dashboard"));
}

QCoro::Task<> SettingsScreen::showScaleDialog() {
    QPointer<SettingsScreen> self(this);
    QPointer<ScaleDialog> dialog(new ScaleDialog(m_theme ? m_theme->scale() : 1.0, this));
    const int result = co_await awaitDialog(dialog);
    const double value = dialog ? dialog->value() : 1.0;
    delete dialog.data();
    // The scale changes only when the dialog was accepted. The fallback of 1.0 above is merely a
    // placeholder for a dialog that has vanished and is not applied after a cancel.
    if (self && result == QDialog::Accepted && m_theme)
        m_theme->setScale(value);
}

void SettingsScreen::showPasscodeDialog() {
    auto* dialog = new PasscodeSettingsDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

// Takes over a finished dialog: once opened, it deletes itself when it is closed.
void SettingsScreen::showInfo(QDialog* dialog) {
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void SettingsScreen::checkForUpdates() {
    runCheckForUpdates(this);
}

// Asks first, then waits for AuthService to finish logging out before going to the login page. If
// the screen is destroyed during that wait, the logout itself still goes on but no navigation
// follows from here.
QCoro::Task<> SettingsScreen::logout() {
    QPointer<SettingsScreen> self(this);
    const auto title = t(QStringLiteral("Logout"));
    const auto question = t(QStringLiteral("Are you sure you want to logout?"));
    const auto cancel = t(QStringLiteral("Cancel"));
    const auto confirm = t(QStringLiteral("Logout"));
    const bool yes = co_await askToConfirm(this, title, question, cancel, confirm, true);
    // Declining also sends handlerFinished(), provided the screen still exists to send it.
    if (!self || !yes) {
        if (self)
            emit handlerFinished();
        co_return;
    }
    QPointer<AuthService> auth = m_auth;
    if (auth)
        co_await auth->logout();
    if (!self)
        co_return;
    emit handlerFinished();
    if (Navigator* nav = Navigator::of(this))
        nav->setRootRoute(QStringLiteral("/login"));
}
