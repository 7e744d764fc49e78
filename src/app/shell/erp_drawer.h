#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

#include "ui_base/shell_hooks.h"
#include "ui_base/widgets/glyphs.h"

class AuthService;
class FeatureFlagsProvider;
class Navigator;
class QScrollArea;
class QVBoxLayout;

// The side menu: the current business, the screens of every area by route in
// five collapsible sections, settings and logout. During the first 7 days
// after installation it shows a short beginner menu (the starter view) until
// the user picks "Show all".
//
// `permanent` menus are the side bar of a wide page (240 px); the others are
// a page's slide-in menu, which asks its host to close it (closeRequested)
// before it acts. Sections remember being collapsed in the preferences
// ("drawer_collapsed_" + key); without a stored value they start collapsed in
// the slide-in menu and expanded in the side bar. Entries of optional modules
// follow FeatureFlagsProvider; an entry shows when the role may open its
// route (AppRoutes::canOpen). The menu rebuilds when the session, the
// module switches, the theme or the language change.
class ErpDrawer : public SideMenu {
    Q_OBJECT
public:
    struct Entry {
        QString section;  // "SALES"; empty for the starter view's entries
        QString label;    // English, shown translated
        QString route;
        Glyph icon;
        std::function<bool(const FeatureFlagsProvider*)> shown;  // module switch; null: always
    };

    explicit ErpDrawer(bool permanent, QWidget* parent = nullptr);

    bool isPermanent() const { return m_permanent; }
    bool isStarter() const { return m_starter; }
    bool isCollapsed(const QString& sectionKey) const;

    // "SALES", "PURCHASE", "INVENTORY", "PARTIES", "ACCOUNTING".
    static const QStringList& sectionKeys();
    static QList<Entry> menuEntries();
    static QList<Entry> starterEntries();

    // Whole days (24 h periods, rounded down) from local midnight of an
    // ISO date ("2025-03-01") to `now`.
    static qint64 daysSince(const QString& isoDate, const QDateTime& now);

    // The routes and section keys the menu shows now, top to bottom.
    QStringList shownRoutes() const;
    QStringList shownSections() const;

    void toggle(const QString& sectionKey);
    void toggleStarterView();

    void takeFocus() override;

private:
    void loadCollapseState();
    void rebuild();
    QWidget* buildHeader(QWidget* parent);
    QWidget* buildEntry(const Entry& entry, QWidget* parent);
    QWidget* buildSectionHeader(const QString& key, QWidget* parent);
    QWidget* buildStarterBanner(QWidget* parent);
    QWidget* buildLogout(QWidget* parent);
    void openEntry(const QString& route);
    void startLogout();

    bool m_permanent;
    bool m_starter = false;
    QHash<QString, bool> m_collapsed;
    QPointer<AuthService> m_auth;
    QPointer<FeatureFlagsProvider> m_flags;
    QScrollArea* m_scroll = nullptr;
    QPointer<QWidget> m_content;
};
