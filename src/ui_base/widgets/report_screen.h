#pragma once

// The screen every report and register copies. Start here when writing one:
//
//   class FooReportScreen : public ReportScreen {
//       FooReportScreen() : ReportScreen(QStringLiteral("Foo")) {
//           m_total = addTile(QStringLiteral("Total"), AppTheme::Tone::Success);
//           enablePeriod(thisMonth);           // presets + custom range
//           enableSearch(QStringLiteral("Search..."));
//           enableExport(QStringLiteral("Foo"));  // CSV / XLSX of model()
//           setLoader([this]() -> QCoro::Task<Apply> {
//               FooReport report = co_await FooRepository::instance().get(period());
//               co_return [this, report] { fooTable(*model(), report); ... };
//           });
//           reload();
//       }
//   };
//
// The rows live in model(), a TableModel filled by the report model's own
// table function (core/models), which the view, the CSV, the XLSX and the
// printed table all read. A screen whose body is more than one table (tabs,
// cards) passes its own body with setBody() and keeps the rest.

#include "core/models/row_filter_proxy.h"
#include "core/models/table_model.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/export_menu_button.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/list_core.h"
#include "ui_base/widgets/report_table.h"

#include <qcoro/qcorotask.h>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class AppScaffold;
class QBoxLayout;
class QHBoxLayout;
class QKeyEvent;
class QPushButton;
class QScrollArea;
class QScrollBar;
class QShortcut;
class QShowEvent;
class QToolButton;
class QVBoxLayout;

// Loading (a ring), a failure (its message and "Retry"), the report (the
// controls row, the tiles, the search field, the table or the screen's own
// body, notes, and "Load more" where the report pages, with a progress row
// while the next page loads), an app bar with the export menu and
// "Refresh", and an optional floating add button. The loads run through the
// list core: a reply that arrives after a newer load began (a period changed
// twice quickly) is dropped, so an older period's figures never replace a
// newer one's. Ctrl+F focuses the search field.
class ReportScreen : public QWidget {
    Q_OBJECT
public:
    enum class State { Loading, Failed, Loaded };
    // What a finished load hands back: the change it makes to the screen,
    // run only while that load is still the latest.
    using Apply = ListCore::Apply;
    using Loader = ListCore::Loader;
    using SearchRule = std::function<bool(int sourceRow, const QString& needle)>;

    explicit ReportScreen(const QString& title, QWidget* parent = nullptr);

    // --- built once, in the screen's constructor
    void setLoader(Loader loader);
    // "Load more" under the table while `hasMore` holds; its page is applied
    // unless a newer first load began meanwhile.
    void setMoreLoader(Loader loader, std::function<bool()> hasMore);
    // What the red message bar says before the reason a further page
    // failed ("Failed to load more: " unless set).
    void setMoreFailureText(const QString& prefix);
    // A summary tile on the tile row, or in `into` (a tab of the screen's
    // own body).
    SummaryTile* addTile(const QString& label, AppTheme::Tone tone, QBoxLayout* into = nullptr);
    // A widget on the controls row above the tiles (chips, selectors).
    void addControl(QWidget* control, int stretch = 0);
    // The period button with the presets and a custom range; a new period
    // reloads.
    DateRangeButton* enablePeriod(const DateRange& initial, QBoxLayout* into = nullptr);
    // A search field over the loaded rows; by default a row matches when any
    // shown cell holds the trimmed text in any case.
    QLineEdit* enableSearch(const QString& placeholder, SearchRule rule = {});
    // A search the server answers: typing in `field` (a control of the
    // screen's) reloads once the typing pauses, and Ctrl+F goes to it; the
    // loader reads searchText().
    void setServerSearch(QLineEdit* field);
    QString searchText() const;
    // The field Ctrl+F focuses (the search field enableSearch makes, or a
    // screen's own), with `reveal` run first when the field may be out of
    // view (on another tab).
    void setFindTarget(QLineEdit* field, std::function<void()> reveal = {});
    // The export menu: the CSV or XLSX of model() as it stands, or of what
    // `loader` answers.
    ExportMenuButton* enableExport(const QString& title);
    ExportMenuButton* enableExport(const QString& title, ExportMenuButton::Loader loader);
    // The floating add button, shown while `visible` says so.
    QPushButton* setAddAction(const QString& label, Glyph glyph, std::function<void()> onAdd);
    void addAppBarAction(QWidget* action);
    // A tab of a page that has its own app bar: no app bar here, and the
    // export menu at the right end of the controls row.
    void setEmbedded();
    // Replaces the table by the screen's own body. The table leaves the
    // page (hidden) unless the body takes it with placeTable().
    void setBody(QWidget* body);
    // Puts table() into a layout of the screen's own body, shown.
    void placeTable(QBoxLayout* into, int stretch = 0);
    // A note under the table or body, or in `into` (a layout of the
    // screen's own body), in the muted small text.
    QWidget* addNote(const QString& text, QBoxLayout* into = nullptr);
    void setEmptyText(const QString& english);
    // Grey text in the theme's muted tone.
    static void muteText(QWidget* label);
    // The margins of the loaded page (the default leaves room for the
    // floating button).
    void setContentMargins(int left, int top, int right, int bottom);
    // The room between the page's rows (controls, tiles, body, notes),
    // between tiles and between controls; 12, the layout's default and 8
    // unless set.
    void setSpacing(int rows, int tiles, int controls = 8);

    // Once something was shown, a reload keeps it in view until its reply
    // arrives (a list searched as the user types keeps its search field),
    // instead of the loading ring.
    void setKeepsContentWhileLoading(bool keep);

    // --- running
    QCoro::Task<> reload();
    QCoro::Task<> loadMore();
    void setPeriod(const DateRange& period);  // reloads
    // Asks `question` under `title` (answered "Delete"), runs `remove` and
    // loads again; a failure says why in the red message bar.
    QCoro::Task<> confirmRemoveAndReload(QString title, QString question,
                                         std::function<QCoro::Task<>()> remove);

    State state() const { return m_state; }
    // The screen's own name for each state.
    template <typename View>
    View stateAs(View loading, View failed, View loaded) const {
        return m_state == State::Loading ? loading : m_state == State::Failed ? failed : loaded;
    }
    bool isLoading() const { return m_state == State::Loading; }
    bool isLoadingMore() const;
    QString errorText() const;
    // How many loads have begun, and how many have had their reply (applied
    // or, when a newer one began, dropped); tests wait on them.
    int loads() const;
    int settledLoads() const;
    DateRange period() const;

    TableModel* model() const { return m_model; }
    RowFilterProxy* shownRows() const { return m_proxy; }
    ReportTable* table() const { return m_table; }
    QLineEdit* searchField() const { return m_search; }
    DateRangeButton* periodButton() const { return m_period; }
    ExportMenuButton* exportButton() const { return m_export; }
    QToolButton* refreshButton() const { return m_refresh; }
    QPushButton* addButton() const { return m_add; }
    ListCore* listCore() const { return m_core; }
    QWidget* errorHolder() const;
    QList<SummaryTile*> tiles() const { return m_tiles; }

signals:
    // After every change of state (a load began, failed or was applied).
    void stateChanged();

protected:
    // Whether the add button shows (a permission); asked on every change.
    virtual bool mayAdd() const { return true; }
    void showState();
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void ensureAppBar();
    void followCore();
    void focusOnArrival();
    // What the keys scroll: the table's rows while it shows, then the page.
    QList<QScrollBar*> bodyBars() const;

    ListCore* m_core = nullptr;
    State m_state = State::Loading;
    bool m_embedded = false;
    bool m_shownOnce = false;  // the first load has been shown

    TableModel* m_model = nullptr;
    RowFilterProxy* m_proxy = nullptr;
    SearchRule m_searchRule;
    QString m_title;
    AppScaffold* m_scaffold = nullptr;
    QList<QWidget*> m_actions;
    QVBoxLayout* m_outer = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_column = nullptr;
    QHBoxLayout* m_controls = nullptr;
    QHBoxLayout* m_tileRow = nullptr;
    QList<SummaryTile*> m_tiles;
    QLineEdit* m_search = nullptr;
    QPointer<QLineEdit> m_findTarget;
    std::function<void()> m_revealFind;
    QShortcut* m_find = nullptr;
    ReportTable* m_table = nullptr;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_notes = nullptr;
    QPushButton* m_more = nullptr;
    DateRangeButton* m_period = nullptr;
    ExportMenuButton* m_export = nullptr;
    QToolButton* m_refresh = nullptr;
    QPushButton* m_add = nullptr;
};
