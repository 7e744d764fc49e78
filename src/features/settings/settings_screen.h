#pragma once

#include "features/settings/general_settings_dialogs.h"
#include "ui_base/widgets/glyphs.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QPointer>
#include <QWidget>

class AppScaffold;
class AuthService;
class ChangePasswordDialog;
class ClickableCard;
class FeatureFlagsProvider;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class ThemeProvider;

// The settings hub ("/settings"): a header card for the current business
// and one scrolling list of the account, module, business, data, server and
// application settings. It keeps no state of its own: the list is built from
// the session, the theme and the general settings, and built again whenever
// the session, the theme or the language changes; the sync-status row alone
// follows the connectivity service.
//
// The list is worked by keyboard: Tab or Up/Down from row to row (the row
// with the focus kept in view), Enter or Space to open one, and Alt+1 to
// Alt+6 to the first row of each section.
class SettingsScreen : public QWidget {
    Q_OBJECT
public:
    // The 42 entries of the list, in order, by their number (1-based); an
    // entry hidden by the user's role is still counted.
    static constexpr int kEntries = 42;

    explicit SettingsScreen(QWidget* parent = nullptr);

    // The entry with that number: a section header (QLabel), a row
    // (ClickableCard), the module switches or the round-off switch row. Null
    // for a number out of range.
    QWidget* entry(int number) const;
    QString entryTitle(int number) const;
    QString entrySubtitle(int number) const;
    // The header card's lines: name, type, GSTIN (empty when not shown).
    QStringList headerLines() const;
    // Rows that react to Up and Down, in order (only those shown).
    QList<QWidget*> keyboardRows() const;

    // The sections Alt+1 … Alt+6 reach, in order: the key as the shortcut
    // help writes it ("Alt + 1") and the section's English title.
    struct SectionKey {
        const char* keys;
        const char* section;
        int entry;  // the section header's entry number
    };
    static const QList<SectionKey>& sectionKeys();
    // Puts the keyboard on the first control of section `index` (0-based),
    // in view; false when the section shows none to this user.
    bool focusSection(int index);
    QScrollArea* scrollArea() const { return m_scroll; }

    // --- the rows' handlers ---
    ChangePasswordDialog* showChangePasswordDialog();
    QCoro::Task<> showSwitchBusinessDialog();
    QCoro::Task<> showGeneralSettingsDialog(GeneralSettingsDialog::Kind kind);
    BranchesDialog* showBranchesDialog();
    QCoro::Task<> showServerUrlDialog();
    void showServerSetup();
    QCoro::Task<> chooseLanguage();
    QCoro::Task<> showScaleDialog();
    void showPasscodeDialog();
    QCoro::Task<> syncNow();
    QCoro::Task<> logout();

    // Saves the keys through the business settings and tells the outcome:
    // `successText` in green, or why it failed in red.
    QCoro::Task<> saveGeneralSettings(GeneralSettingsChange values, QString successText);

signals:
    // After each handler that talks to a server or waits for a dialog has
    // ended (tests wait on it).
    void handlerFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void refreshSyncRow();
    void open(const QString& route, const QVariant& argument = {});
    QCoro::Task<> saveFromDialog(QPointer<GeneralSettingsDialog> dialog);
    // The "Check for Updates" row: the update check over this screen.
    void checkForUpdates();
    void showInfo(QDialog* dialog);

    QWidget* headerCard();
    QLabel* sectionHeader(const QString& title);
    ClickableCard* tile(const QString& objectName, const QString& title, const QString& subtitle,
                        Glyph glyph, std::function<void()> onTap);
    QWidget* darkModeRow();
    QWidget* logoutRow();
    void add(int number, QWidget* entry, QVBoxLayout* column, bool gapBefore = false);

    QPointer<AuthService> m_auth;
    QPointer<ThemeProvider> m_theme;
    QPointer<FeatureFlagsProvider> m_flags;
    AppScaffold* m_scaffold = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;
    QList<QPointer<QWidget>> m_entries;
    QStringList m_header;
    ClickableCard* m_syncRow = nullptr;
    QLabel* m_syncSubtitle = nullptr;
    QLabel* m_syncIcon = nullptr;
};
