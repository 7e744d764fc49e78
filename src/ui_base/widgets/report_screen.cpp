/*
 * Builds the common page of a report: a row of controls, summary tiles, a table or other body,
 * notes and a button for more rows, all in one scroll area. ListCore runs the loads; each of its
 * state changes comes back through followCore(), which sets m_state and calls showState(). The
 * first showState() also builds the frame, through ensureAppBar(), so embedding, export, add
 * button and app-bar actions have to be set up before then. The enable methods create their widget
 * once and return the same one afterwards.
 */
#include "ui_base/widgets/report_screen.h"

#include "core/platform/clock.h"
#include "core/utils/date_utils.h"
#include "core/utils/error_utils.h"
#include "l10n/ui_text.h"
#include "ui_base/widgets/app_scaffold.h"
#include "ui_base/widgets/confirm_dialog.h"
#include "ui_base/widgets/error_view.h"
#include "ui_base/widgets/list_keys.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/page_focus.h"
#include "ui_base/widgets/scroll_keys.h"
#include "ui_base/widgets/spinner_ring.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QApplication>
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
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

namespace {

constexpr int kFabClearance = 88;  // the last row clears the floating button

}  // namespace

ReportScreen::ReportScreen(const QString& title, QWidget* parent)
    : QWidget(parent), m_title(title) {
    // Rows pass from the model through the filter proxy to the table, so a search hides rows
    // without changing the model.
    m_model = new TableModel({}, this);
    m_proxy = new RowFilterProxy(this);
    m_proxy->setSourceModel(m_model);

    // Has no parent yet: ensureAppBar() places it, once it is settled whether the screen is
    // embedded.
    m_core = new ListCore;
    m_core->setMoreFailureText(QStringLiteral("Failed to load more: "));
    connect(m_core, &ListCore::stateChanged, this, &ReportScreen::followCore);

    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("reportContent"));
    m_column = new QVBoxLayout(m_content);
    m_column->setContentsMargins(16, 12, 16, kFabClearance);
    m_column->setSpacing(12);
    m_controls = new QHBoxLayout;
    m_controls->setSpacing(8);
    m_column->addLayout(m_controls);
    m_tileRow = new QHBoxLayout;
    m_column->addLayout(m_tileRow);
    m_table = new ReportTable(m_proxy, m_content);
    m_table->setObjectName(QStringLiteral("reportTable"));
    // m_body is whatever widget holds the table's place in the column; enableSearch() and
    // setBody() find their position by it.
    m_body = m_table;
    m_column->addWidget(m_table, 1);
    m_notes = new QVBoxLayout;
    m_column->addLayout(m_notes);
    m_more = new QPushButton(QStringLiteral("Load more"), m_content);
    m_more->setObjectName(QStringLiteral("loadMoreButton"));
    AppTheme::setButtonVariant(m_more, AppTheme::ButtonVariant::Text);
    m_more->hide();
    connect(m_more, &QPushButton::clicked, this, [this] { loadMore(); });
    m_column->addWidget(m_more, 0, Qt::AlignHCenter);
    m_column->addWidget(m_core->moreRow());
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("reportBody"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidget(m_content);
    // The body is read by keys whatever its height: the arrows, the pages
    // and Home/End move the table's own rows first, then the page.
    ScrollKeys::install(m_scroll, [this] { return bodyBars(); });
    m_core->setContent(m_scroll);

    m_refresh = ui::refreshButton();
    connect(m_refresh, &QToolButton::clicked, this, [this] { reload(); });

    m_outer = new QVBoxLayout(this);
    m_outer->setContentsMargins(0, 0, 0, 0);
}

// Runs on every state change but builds only once: either the scaffold exists or the outer layout
// already holds the core.
void ReportScreen::ensureAppBar() {
    if (m_scaffold || m_outer->count() > 0)
        return;
    if (m_embedded) {
        // The embedded form has no app bar to show the button in, but the member stays valid
        // because the screen keeps it as a hidden child.
        m_refresh->setParent(this);
        m_refresh->hide();
        if (m_export) {
            // The stretch pushes the export button to the far end of the controls row.
            m_controls->addStretch(1);
            m_export->setParent(m_content);
            m_controls->addWidget(m_export);
        }
        m_outer->addWidget(m_core);
        return;
    }
    // The order in the app bar is export, the screen's own actions, then refresh.
    QList<QWidget*> actions;
    if (m_export)
        actions << m_export;
    actions << m_actions << m_refresh;
    m_scaffold = new AppScaffold(m_title, m_core, actions, m_add);
    m_outer->addWidget(m_scaffold);
}

void ReportScreen::setLoader(Loader loader) {
    m_core->setLoader(std::move(loader));
}

void ReportScreen::setMoreLoader(Loader loader, std::function<bool()> hasMore) {
    m_core->setMoreLoader(std::move(loader), std::move(hasMore));
}

void ReportScreen::setMoreFailureText(const QString& prefix) {
    m_core->setMoreFailureText(prefix);
}

void ReportScreen::setKeepsContentWhileLoading(bool keep) {
    m_core->setKeepsRowsWhileLoading(keep, false);
}

bool ReportScreen::isLoadingMore() const {
    return m_core->isLoadingMore();
}

QString ReportScreen::errorText() const {
    return m_core->errorText();
}

int ReportScreen::loads() const {
    return m_core->loads();
}

int ReportScreen::settledLoads() const {
    return m_core->settledLoads();
}

QWidget* ReportScreen::errorHolder() const {
    return m_core->errorView() ? m_core->errorView()->parentWidget() : nullptr;
}

void ReportScreen::setServerSearch(QLineEdit* field) {
    // The field stays in view, and typed in, while its rows load.
    m_core->setKeepsRowsWhileLoading(true, false);
    m_core->setSearchField(field);
    setFindTarget(field);
}

QString ReportScreen::searchText() const {
    return m_core->searchText();
}

SummaryTile* ReportScreen::addTile(const QString& label, AppTheme::Tone tone, QBoxLayout* into) {
    auto* tile = new SummaryTile(label, QString(), AppTheme::tone(tone));
    if (into)
        into->addWidget(tile);
    else
        m_tileRow->addWidget(tile, 1);  // tiles of a row share its width
    m_tiles << tile;
    return tile;
}

void ReportScreen::addControl(QWidget* control, int stretch) {
    control->setParent(m_content);
    m_controls->addWidget(control, stretch);
}

// The initial range and the target layout count only in the call that creates the button; later
// calls return it unchanged. It is inserted at 0, so it leads its row even when other controls
// were added before it.
DateRangeButton* ReportScreen::enablePeriod(const DateRange& initial, QBoxLayout* into) {
    if (!m_period) {
        m_period = new DateRangeButton(initial);
        m_period->setObjectName(QStringLiteral("periodButton"));
        m_period->setPresets(ReportPeriodPreset::all(Clock::today()));
        connect(m_period, &DateRangeButton::rangeChosen, this,
                [this](const DateRange& range) { setPeriod(range); });
        (into ? into : static_cast<QBoxLayout*>(m_controls))->insertWidget(0, m_period);
    }
    return m_period;
}

void ReportScreen::setFindTarget(QLineEdit* field, std::function<void()> reveal) {
    m_findTarget = field;
    m_revealFind = std::move(reveal);
    ListKeys::markFind(field);
    // A later call only replaces the target and the reveal function. The one shortcut reads both
    // members when it fires; a second shortcut on the same keys would make them ambiguous.
    if (m_find)
        return;
    m_find = new QShortcut(QKeySequence::Find, this);
    m_find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(m_find, &QShortcut::activated, this, [this] {
        // While the core shows something other than its list, such as an error, the keys do
        // nothing.
        if (!m_findTarget || m_core->view() != ListCore::View::List)
            return;
        // Runs before the focus is set, so a field it brings into view can take the keyboard.
        if (m_revealFind)
            m_revealFind();
        m_findTarget->setFocus(Qt::ShortcutFocusReason);
        m_findTarget->selectAll();
    });
}

// Filters the rows already loaded, unlike setServerSearch(), which gives the field to the core. A
// later call keeps the field and replaces the rule and the placeholder.
QLineEdit* ReportScreen::enableSearch(const QString& placeholder, SearchRule rule) {
    if (!m_search) {
        m_search = new QLineEdit(m_content);
        m_search->setObjectName(QStringLiteral("searchField"));
        m_search->setClearButtonEnabled(true);
        // The index of the body, so the field lands directly above it.
        const int at = m_column->indexOf(m_body);
        m_column->insertWidget(at, m_search);
        connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
            const QString needle = text.trimmed();
            // A field with only spaces counts as empty and removes the filter.
            if (needle.isEmpty()) {
                m_proxy->setPredicate({});
                return;
            }
            // Calls the rule through the member instead of copying it, so a rule set by a later
            // enableSearch() is used too.
            m_proxy->setPredicate([this, needle](int row) { return m_searchRule(row, needle); });
        });
        setFindTarget(m_search);
        ListKeys::downIntoRows(m_search, [this]() -> QWidget* { return m_table->view(); });
    }
    // Without a rule of its own, a screen matches the text in any case against its on-screen
    // columns. Other columns are skipped, so no row stays for a text the reader cannot see.
    m_searchRule = rule ? std::move(rule) : [this](int row, const QString& needle) {
        const int columns = m_model->columnCount();
        for (int c = 0; c < columns; ++c) {
            if (m_model->columns()[c].onScreen &&
                m_model->text(row, c).contains(needle, Qt::CaseInsensitive))
                return true;
        }
        return false;
    };
    bindUiTexts(m_search, [search = m_search, placeholder] {
        search->setPlaceholderText(translateUiText(placeholder));
    });
    return m_search;
}

ExportMenuButton* ReportScreen::enableExport(const QString& title) {
    // The default loader fetches nothing: it hands over the screen's own model, or null if that is
    // gone. The search filter sits in the proxy, so a typed search does not narrow this model.
    return enableExport(title,
                        [model = QPointer<const TableModel>(m_model)](QPointer<ExportProgress>)
                            -> QCoro::Task<QPointer<const TableModel>> { co_return model; });
}

ExportMenuButton* ReportScreen::enableExport(const QString& title,
                                             ExportMenuButton::Loader loader) {
    // The title and loader of the first call stay in force; later calls only return the button.
    if (!m_export) {
        m_export = new ExportMenuButton(title, std::move(loader));
        m_export->setObjectName(QStringLiteral("exportButton"));
        // A printed report says which period it covers.
        m_export->setSubtitle([this]() -> QString {
            // Read when the subtitle is asked for, so it follows a period chosen after the button
            // was made. A report without a period is dated today.
            if (m_period)
                return DateRangeButton::labelFor(m_period->range());
            return QStringLiteral("As on ") + showDate(isoDate(Clock::today()));
        });
    }
    return m_export;
}

QPushButton* ReportScreen::setAddAction(const QString& label, Glyph glyph,
                                        std::function<void()> onAdd) {
    if (!m_add) {
        m_add = new QPushButton(glyphs::icon(glyph, Qt::white, 18), label);
        m_add->setObjectName(QStringLiteral("addButton"));
        ListKeys::markAdd(m_add);
        AppTheme::setButtonVariant(m_add, AppTheme::ButtonVariant::Fab);
        // onAdd is called without a test, so it must not be empty.
        connect(m_add, &QPushButton::clicked, this, [onAdd = std::move(onAdd)] { onAdd(); });
    }
    return m_add;
}

// An embedded screen has no floating button to clear, so the bottom margin shrinks from 88 to 12.
void ReportScreen::setEmbedded() {
    m_embedded = true;
    m_column->setContentsMargins(16, 12, 16, 12);
}

void ReportScreen::addAppBarAction(QWidget* action) {
    m_actions << action;
}

void ReportScreen::setBody(QWidget* body) {
    // Taken before the old body leaves the column, since afterwards its index can no longer be
    // found.
    const int at = m_column->indexOf(m_body);
    if (m_body == m_table) {
        m_column->removeWidget(m_table);
        // The table is hidden, not deleted: the search, the scroll keys and placeTable() still use
        // it. Any other body is deleted when replaced.
        m_table->hide();
    } else if (m_body) {
        m_column->removeWidget(m_body);
        m_body->deleteLater();
    }
    m_body = body;
    m_column->insertWidget(at, body, 1);
}

// Puts the table inside a body of the screen's own making. Call it after setBody(), which hides
// the table as it takes it out of the column; show() undoes that.
void ReportScreen::placeTable(QBoxLayout* into, int stretch) {
    into->addWidget(m_table, stretch);
    m_table->show();
}

QWidget* ReportScreen::addNote(const QString& text, QBoxLayout* into) {
    auto* note = ui::plainLabel(text, m_content);
    note->setWordWrap(true);
    AppTheme::setFontSize(note, 12);
    muteText(note);
    (into ? into : static_cast<QBoxLayout*>(m_notes))->addWidget(note);
    return note;
}

void ReportScreen::muteText(QWidget* label) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, AppTheme::tone(AppTheme::Tone::Muted));
    label->setPalette(palette);
}

void ReportScreen::setEmptyText(const QString& english) {
    m_table->setEmptyText(english);
}

void ReportScreen::setContentMargins(int left, int top, int right, int bottom) {
    m_column->setContentsMargins(left, top, right, bottom);
}

void ReportScreen::setSpacing(int rows, int tiles, int controls) {
    m_column->setSpacing(rows);
    m_tileRow->setSpacing(tiles);
    m_controls->setSpacing(controls);
}

DateRange ReportScreen::period() const {
    return m_period ? m_period->range() : DateRange{};
}

// The range is set before the reload, so a loader that reads period() gets the new one. The button
// is created if the screen had none.
void ReportScreen::setPeriod(const DateRange& period) {
    enablePeriod(period)->setRange(period);
    reload();
}

void ReportScreen::followCore() {
    // A load under way counts as loading even while the last figures stay
    // in view.
    if (m_core->isLoading())
        m_state = State::Loading;
    else if (m_core->view() == ListCore::View::Error)
        m_state = State::Failed;
    else
        m_state = State::Loaded;
    showState();
    // The exchange runs only once the state is Loaded, so a first load that fails does not use up
    // the one focus on arrival.
    if (m_state == State::Loaded && !std::exchange(m_shownOnce, true))
        focusOnArrival();
}

void ReportScreen::focusOnArrival() {
    // The page opened while it loaded, its content hidden: the keyboard went
    // to the frame. Once the content shows, a control the screen marked
    // (the reports hub's first tile) takes it, else the body, so that the
    // arrows read the report at once; unless the user moved on.
    if (!isVisible() || QApplication::activeModalWidget())
        return;
    QWidget* focus = window()->focusWidget();
    // Leaves the focus alone when it lies outside this screen, already in the content, or on the
    // scroll area. What remains is no focus at all or one on the screen's frame, such as an
    // app-bar button.
    if (focus && (!isAncestorOf(focus) || m_content->isAncestorOf(focus) || focus == m_scroll))
        return;
    QWidget* target = PageFocus::markedInitialFocus(this);
    // An embedded screen takes the focus only for a marked control, never for its body, as it is
    // just a part of another page.
    if (!target && !m_embedded && m_scroll->isVisible())
        target = m_scroll;
    if (target)
        target->setFocus(Qt::OtherFocusReason);
}

// Collected anew at each key press, because setBody() may have hidden the table since the last
// one.
QList<QScrollBar*> ReportScreen::bodyBars() const {
    QList<QScrollBar*> bars;
    if (m_table->isVisible() && m_table->view())
        bars << m_table->view()->verticalScrollBar();
    bars << m_scroll->verticalScrollBar();
    return bars;
}

void ReportScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // After the navigator has given the page its first focus (the app
    // bar's first action): a report already loaded takes it on to its body.
    if (m_state == State::Loaded)
        QTimer::singleShot(0, this, [this] { focusOnArrival(); });
}

void ReportScreen::keyPressEvent(QKeyEvent* event) {
    // The pages and the ends from wherever the keyboard is on the report
    // (an app-bar action, the period button): a key none of them took.
    const int key = event->key();
    const bool page = key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_Home ||
                      key == Qt::Key_End;
    if (page && m_scroll->isVisible() && ScrollKeys::apply(event, bodyBars())) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ReportScreen::showState() {
    // First, so that the add button already sits in the scaffold when its visibility is set.
    ensureAppBar();
    // mayAdd() is asked again at each state change, so a changed answer takes effect with the next
    // load.
    if (m_add)
        m_add->setVisible(mayAdd());
    // Hidden while more rows are on their way, so the button cannot be clicked a second time.
    m_more->setVisible(m_state == State::Loaded && m_core->hasMore() && !m_core->isLoadingMore());
    emit stateChanged();
}

// Takes its arguments by value, since they must outlive the wait for the answer.
QCoro::Task<> ReportScreen::confirmRemoveAndReload(QString title, QString question,
                                                   std::function<QCoro::Task<>()> remove) {
    QPointer<ReportScreen> self(this);
    const bool yes = co_await askToConfirm(this, title, question, QStringLiteral("Cancel"),
                                           QStringLiteral("Delete"), true);
    // If the screen went away behind the question, or the answer was no, remove is never called.
    if (!self || !yes)
        co_return;
    auto removing = m_core->writeThenReload(this, std::move(remove));
    co_await std::move(removing);
}

// Passes on the core's own task, so a caller may await the end of the load or drop the task, as
// the refresh button does.
QCoro::Task<> ReportScreen::reload() {
    return m_core->reload();
}

QCoro::Task<> ReportScreen::loadMore() {
    return m_core->loadMore();
}
