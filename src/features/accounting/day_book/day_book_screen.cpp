/*
 * Shows one day's money movements as a paged table under three tiles, with m_day as the day every
 * request is made for. Either picker button ends in setDay, which stores the day and reloads. The
 * first loader fetches page 1 and the second the page after the last one applied; each hands back
 * a closure that ends in applyPage, where rows, counters and tiles change together. The export
 * stands apart from this paging and reads the whole day into a model of its own.
 */
#include "features/accounting/day_book/day_book_screen.h"

#include "core/platform/clock.h"
#include "core/repositories/accounting_repository.h"
#include "core/utils/currency_utils.h"
#include "ui_base/widgets/dialog_result.h"
#include "ui_base/widgets/document_pickers.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>
#include <optional>

DayBookScreen::DayBookScreen(QWidget* parent)
    : ReportScreen(QStringLiteral("Day Book"), parent), m_day(Clock::today()) {
    setObjectName(QStringLiteral("DayBookScreen"));
    setContentMargins(16, 12, 16, 12);
    setSpacing(10, 10);
    setKeepsContentWhileLoading(true);
    setEmptyText(QStringLiteral("No transactions on this date"));
    setMoreFailureText(QStringLiteral("Failed to load more day-book entries: "));
    table()->setObjectName(QStringLiteral("dayTable"));

    auto* dateIcon = new QLabel;
    AppTheme::bindColors(dateIcon, [dateIcon] {
        dateIcon->setPixmap(
            glyphs::pixmap(Glyph::Clock, AppTheme::tone(AppTheme::Tone::Muted), 18));
    });
    addControl(dateIcon);
    m_dateLabel = new QLabel;
    m_dateLabel->setObjectName(QStringLiteral("dayLabel"));
    m_dateLabel->setTextFormat(Qt::PlainText);
    QFont bold = m_dateLabel->font();
    bold.setBold(true);
    m_dateLabel->setFont(bold);
    addControl(m_dateLabel, 1);
    m_change = ui::linkButton(QStringLiteral("Change Date"), nullptr);
    m_change->setObjectName(QStringLiteral("changeDate"));
    connect(m_change, &QPushButton::clicked, this,
            [this] { runShowingErrors(this, [this] { return pickDate(); }); });
    addControl(m_change);

    // The day's money in and out of both books, the bank's with the cash's.
    addTile(QStringLiteral("Cash & Bank In"), AppTheme::Tone::Success);
    addTile(QStringLiteral("Cash & Bank Out"), AppTheme::Tone::Danger);
    addTile(QStringLiteral("Net"), AppTheme::Tone::Success);
    for (SummaryTile* t : tiles()) t->setValue(CurrencyUtils::format(0));

    QTableView* view = table()->view();
    listCore()->pageOnScroll(view);

    // Kept apart from the table's model, so an export can hold the whole day while the table still
    // shows just the pages loaded so far.
    m_exportModel = new TableModel({}, this);
    enableExport(
        QStringLiteral("Day Book"),
        [this](QPointer<ExportProgress> progress) -> QCoro::Task<QPointer<const TableModel>> {
            // The screen may be destroyed while the day is being read, so the guard is tested
            // after the wait and before m_exportModel is touched.
            QPointer<DayBookScreen> self(this);
            auto task = AccountingRepository::instance().wholeDayBook(m_day, progress);
            QList<BookRow> rows = co_await std::move(task);
            if (!self)
                co_return QPointer<const TableModel>();
            BookDisplay::fillDay(*m_exportModel, rows);
            co_return QPointer<const TableModel>(m_exportModel);
        });

    m_calendar = new QToolButton;
    m_calendar->setObjectName(QStringLiteral("calendarButton"));
    m_calendar->setToolTip(QStringLiteral("Change Date"));
    m_calendar->setAccessibleName(QStringLiteral("Change Date"));
    m_calendar->setIconSize(QSize(20, 20));
    AppTheme::bindColors(m_calendar, [b = m_calendar] {
        b->setIcon(glyphs::icon(Glyph::Clock, AppTheme::current().appBarForeground, 20));
    });
    connect(m_calendar, &QToolButton::clicked, this,
            [this] { runShowingErrors(this, [this] { return pickDate(); }); });
    addAppBarAction(m_calendar);

    setLoader([this]() -> QCoro::Task<Apply> {
        // Copied once, so the label and the request name the same day.
        const QDate day = m_day;
        m_dateLabel->setText(BookDisplay::shortDate(day));
        auto task = AccountingRepository::instance().dayBook(day, 1);
        BookPage page = co_await std::move(task);
        // The page is returned as a closure rather than applied here, so a reply can be dropped
        // without having touched the rows or tiles.
        co_return [this, page = std::move(page)]() mutable {
            applyPage(std::move(page), true);
        };
    });
    setMoreLoader(
        [this]() -> QCoro::Task<Apply> {
            // With m_page at 1 this asks for page 2. m_page moves on in applyPage, so a failed
            // request leaves it as it was and the next try asks for the same page.
            auto task = AccountingRepository::instance().dayBook(m_day, m_page + 1);
            BookPage page = co_await std::move(task);
            co_return [this, page = std::move(page)]() mutable {
                applyPage(std::move(page), false);
            };
        },
        [this] { return hasMore(); });
    // Comes last, since it needs the loader set above.
    reload();
}

void DayBookScreen::setDay(QDate day) {
    m_day = day;
    reload();
}

// Replaces the rows when `reset` is true and adds to them otherwise. m_rows and the table's model
// must change together, because hasMore() counts m_rows to decide whether the table has more to
// show.
void DayBookScreen::applyPage(BookPage page, bool reset) {
    m_page = page.page;
    m_total = page.total;
    // Built before the reset branch moves page.rows away.
    QList<TableRow> rows = BookDisplay::dayRows(page.rows);
    if (reset) {
        m_rows = std::move(page.rows);
        model()->setTable(BookDisplay::dayColumns(), std::move(rows));
    } else {
        m_rows += page.rows;
        model()->appendTableRows(std::move(rows));
    }
    const BookSummary& s = page.summary;
    // The indexes follow the order of the addTile calls in the constructor: in, out, net.
    const QList<SummaryTile*> shown = tiles();
    shown[0]->setValue(CurrencyUtils::format(s.totalIn.toDouble()));
    shown[1]->setValue(CurrencyUtils::format(s.totalOut.toDouble()));
    shown[2]->setValue(CurrencyUtils::format(BookDisplay::net(s).toDouble()));
    shown[2]->setColour(AppTheme::tone(BookDisplay::netIsGain(s) ? AppTheme::Tone::Success
                                                                 : AppTheme::Tone::Danger));
}

QCoro::Task<> DayBookScreen::pickDate() {
    QPointer<DayBookScreen> self(this);
    // Shared with the picker's callback, so the callback owns what it writes to. It stays empty if
    // no day is picked, and then the day is left alone.
    auto picked = std::make_shared<std::optional<QDate>>();
    // No fixed last year: the picker reaches as far ahead as the periods do.
    auto* dialog = new DatePickerDialog(
        m_day, QDate(2020, 1, 1), DateRangeButton::latestDate(),
        [picked](QDate day) { *picked = day; }, this);
    QPointer<DatePickerDialog> guard(dialog);
    auto shown = awaitDialog(dialog);
    co_await std::move(shown);
    // The dialog is a child of the screen, so destroying the screen during the wait destroys both;
    // each has its own guard.
    if (guard)
        guard->deleteLater();
    if (self && *picked)
        setDay(**picked);
}
