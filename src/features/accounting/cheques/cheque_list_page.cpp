/*
 * Lists one register's cheques as cards, with a due-today banner, a total, a status filter and a
 * search. The loader reads page 1 and showRows() rebuilds the view from the members; the
 * further-page loader adds rows at the end, and scrolled() decides when it runs. m_rows, m_cards
 * and the screen's table model describe the same cheques in the same order, so they must change
 * together. Clearing, bouncing and deleting all go through write(), which sends the change and
 * then reloads the list instead of editing the rows it holds.
 */
#include "features/accounting/cheques/cheque_list_page.h"

#include "core/platform/clock.h"
#include "core/repositories/cheques_repository.h"
#include "core/utils/currency_utils.h"
#include "features/accounting/cheques/add_cheque_screen.h"
#include "l10n/ui_text.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/confirm_dialog.h"
#include "ui_base/widgets/document_pickers.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/list_keys.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/outline_card.h"
#include "ui_base/widgets/spinner_ring.h"
#include "ui_base/widgets/tinted_tile.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kDateYearsAhead = 5;  // the pickers' last year, as the sales form's

// These are page indexes of m_listArea, so they must keep the order in which the constructor adds
// its pages.
enum ListPage { LoadingList, EmptyList, CardList };

Glyph directionGlyph(ChequeRegister kind) {
    return kind == ChequeRegister::Received ? Glyph::ArrowSouthWest : Glyph::ArrowNorthEast;
}

Glyph badgeGlyph(cheques::BadgeIcon icon) {
    switch (icon) {
        case cheques::BadgeIcon::Clock:
            return Glyph::Clock;
        case cheques::BadgeIcon::CheckCircle:
            return Glyph::Verified;
        case cheques::BadgeIcon::Cancel:
            return Glyph::CancelCircle;
        case cheques::BadgeIcon::Block:
            return Glyph::Block;
    }
    // Reached only by a value outside the four named ones.
    return Glyph::Clock;
}

// An icon and a text side by side, both in `tone`.
QWidget* iconText(Glyph glyph, const QString& text, AppTheme::Tone tone, int size, QWidget* parent,
                  const char* name) {
    // The icon is drawn 2 px larger than the text size, so a size of 12 gives a 14 px icon. `name`
    // goes to the label, not to the box, so a lookup by object name finds the text.
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto* icon = new QLabel(box);
    icon->setPixmap(glyphs::pixmap(glyph, AppTheme::tone(tone), size + 2));
    auto* label = ui::plainLabel(text, box);
    label->setObjectName(QLatin1String(name));
    AppTheme::setFontSize(label, size);
    AppTheme::setTextTone(label, tone);
    row->addWidget(icon);
    row->addWidget(label);
    return box;
}

}  // namespace

ChequeListPage::ChequeListPage(ChequeRegister kind, QWidget* parent)
    : ReportScreen(cheques::typeLabel(kind) + QStringLiteral(" Cheques"), parent), m_kind(kind) {
    // The two registers' pages get different object names, so they can be told apart when both
    // exist.
    setObjectName(kind == ChequeRegister::Received ? QStringLiteral("receivedCheques")
                                                   : QStringLiteral("issuedCheques"));
    setEmbedded();
    // A search typed keeps the page (and the field) in view while it reloads.
    setKeepsContentWhileLoading(true);
    const AppTheme::Tone accent = ui::toneOf(cheques::accent(kind));
    const QColor accentColour = AppTheme::tone(accent);

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    m_dueBanner = new QFrame(body);
    m_dueBanner->setObjectName(QStringLiteral("dueTodayBanner"));
    AppTheme::setTint(m_dueBanner, AppTheme::Tone::Warning, AppTheme::TintShape::Banner);
    auto* dueRow = new QHBoxLayout(m_dueBanner);
    dueRow->setContentsMargins(12, 8, 12, 8);
    auto* warn = new QLabel(m_dueBanner);
    warn->setPixmap(glyphs::pixmap(Glyph::Warning, AppTheme::tone(AppTheme::Tone::Warning), 20));
    m_dueText = ui::plainLabel(QString(), m_dueBanner);
    m_dueText->setObjectName(QStringLiteral("dueTodayText"));
    AppTheme::setTextTone(m_dueText, AppTheme::Tone::Warning);
    AppTheme::setFontSize(m_dueText, 13, QFont::DemiBold);
    dueRow->addWidget(warn);
    dueRow->addWidget(m_dueText, 1);
    // Hidden until showRows() has a text for it.
    m_dueBanner->hide();
    column->addWidget(m_dueBanner);

    m_summary = new QWidget(body);
    m_summary->setObjectName(QStringLiteral("summaryRow"));
    auto* summaryRow = new QHBoxLayout(m_summary);
    summaryRow->setContentsMargins(0, 0, 0, 0);
    auto* totalBox = new QFrame(m_summary);
    AppTheme::setTint(totalBox, accent, AppTheme::TintShape::Chip);
    auto* totalRow = new QHBoxLayout(totalBox);
    totalRow->setContentsMargins(12, 6, 12, 6);
    auto* direction = new QLabel(totalBox);
    direction->setPixmap(glyphs::pixmap(directionGlyph(kind), accentColour, 18));
    m_totalLabel = ui::plainLabel(QString(), totalBox);
    m_totalLabel->setObjectName(QStringLiteral("totalText"));
    AppTheme::setTextTone(m_totalLabel, accent);
    AppTheme::setFontSize(m_totalLabel, 14, QFont::Bold);
    totalRow->addWidget(direction);
    totalRow->addWidget(m_totalLabel);
    summaryRow->addWidget(totalBox);
    summaryRow->addStretch(1);
    m_statusBox = new QComboBox(m_summary);
    m_statusBox->setObjectName(QStringLiteral("statusFilter"));
    // The shown label is translated while the value sent to the server is kept as item data, so
    // filtering does not depend on the language.
    for (const auto& [label, value] : cheques::statusFilters())
        m_statusBox->addItem(translateUiText(label), value);
    summaryRow->addWidget(m_statusBox);
    column->addWidget(m_summary);
    // `activated` comes from the user's choice only. setStatusFilter() sets the index itself, and
    // with currentIndexChanged that would call it again and load twice.
    connect(m_statusBox, &QComboBox::activated, this,
            [this](int index) { setStatusFilter(m_statusBox->itemData(index).toString()); });

    m_search = new QLineEdit(body);
    m_search->setObjectName(QStringLiteral("chequeSearch"));
    m_search->setClearButtonEnabled(true);
    m_search->addAction(glyphs::icon(Glyph::Search, AppTheme::tone(AppTheme::Tone::Muted), 18),
                        QLineEdit::LeadingPosition);
    bindUiTexts(m_search, [search = m_search] {
        search->setPlaceholderText(
            translateUiText(QStringLiteral("Search by party or cheque no...")));
    });
    column->addWidget(m_search);
    // The search is not a filter over the rows already here: both loaders send the field's text
    // along with the request.
    setServerSearch(m_search);

    m_add = new QPushButton(cheques::addLabel(kind), body);
    m_add->setObjectName(QStringLiteral("addChequeButton"));
    ListKeys::markAdd(m_add);
    m_add->setMinimumHeight(40);
    m_add->setIcon(glyphs::icon(Glyph::Plus, AppTheme::named(AppTheme::Named::OnBrand), 18));
    AppTheme::setButtonVariant(m_add, AppTheme::ButtonVariant::Filled);
    AppTheme::setButtonTone(m_add, accent);
    // openForm() catches nothing itself, so it is run through the helper. The same goes for the
    // bounce and delete buttons on the cards.
    connect(m_add, &QPushButton::clicked, this,
            [this] { runShowingErrors(this, [this] { return openForm(); }); });
    column->addWidget(m_add);

    m_listArea = new QStackedWidget(body);
    // Added first, so it takes index 0, LoadingList.
    ui::addLoadingPage(m_listArea, accentColour);
    auto* empty = new QWidget(m_listArea);
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch(1);
    auto* emptyIcon = new QLabel(empty);
    emptyIcon->setPixmap(
        glyphs::pixmap(directionGlyph(kind), AppTheme::tone(AppTheme::Tone::Muted), 64));
    emptyColumn->addWidget(emptyIcon, 0, Qt::AlignHCenter);
    m_emptyText = ui::plainLabel(cheques::emptyText(kind), empty);
    m_emptyText->setObjectName(QStringLiteral("emptyText"));
    AppTheme::setTextTone(m_emptyText, AppTheme::Tone::Muted);
    emptyColumn->addWidget(m_emptyText, 0, Qt::AlignHCenter);
    emptyColumn->addStretch(1);
    m_listArea->addWidget(empty);
    m_scroll = new QScrollArea(m_listArea);
    m_scroll->setObjectName(QStringLiteral("chequeCards"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto* cardsHost = new QWidget;
    m_cardColumn = new QVBoxLayout(cardsHost);
    m_cardColumn->setContentsMargins(0, 0, 4, 8);
    m_cardColumn->setSpacing(8);
    // The spinner and the stretch are the column's fixed tail. Cards are inserted in front of
    // them, so the spinner sits under the last card and the stretch keeps a short list at the top.
    m_moreSpinner = new SpinnerRing(24, 2.5, accentColour, cardsHost);
    m_moreSpinner->setObjectName(QStringLiteral("loadingMore"));
    m_moreSpinner->setVisible(false);
    m_cardColumn->addWidget(m_moreSpinner, 0, Qt::AlignHCenter);
    m_cardColumn->addStretch(1);
    m_scroll->setWidget(cardsHost);
    m_listArea->addWidget(m_scroll);
    column->addWidget(m_listArea, 1);
    setBody(body);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &ChequeListPage::scrolled);
    // The range changes without any scrolling when cards are added or the window grows, and either
    // may bring the end of the list into view.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            &ChequeListPage::scrolled);
    connect(this, &ReportScreen::stateChanged, this, [this] {
        m_moreSpinner->setVisible(isLoadingMore());
        m_moreSpinner->setSpinning(isLoadingMore());
        // Only the way into the loading page is handled here; showRows() switches back to the
        // cards or the empty text.
        if (isLoading())
            m_listArea->setCurrentIndex(LoadingList);
    });

    setLoader([this]() -> QCoro::Task<Apply> {
        const ChequeRegister registerKind = m_kind;
        // The filter and the search are read as the request is made, so each reload asks for what
        // is chosen at that moment.
        const QString status = m_status;
        const QString query = m_search->text();
        auto reading = ChequesRepository::instance().page(registerKind, 1, status, query);
        ChequePage page = co_await std::move(reading);
        // The members change only when this function is run, so a reply that is not applied leaves
        // the rows and the page count as they were.
        co_return [this, page = std::move(page)] {
            m_rows = page.rows;
            // Further pages count from the first again, whatever was reached under the previous
            // filter.
            m_page = 1;
            m_hasMore = page.mayHaveMore;
            m_total = page.totalAmount;
            m_dueToday = page.dueToday;
            showRows();
        };
    });
    // A further page that fails is silent: the rows stay, and reaching the
    // end of the list again asks for it again.
    setMoreLoader(
        [this]() -> QCoro::Task<Apply> {
            const ChequeRegister registerKind = m_kind;
            const QString status = m_status;
            const QString query = m_search->text();
            // m_page moves on only when the reply is applied. If page 3 fails, m_page is still 2
            // and the next try asks for page 3 again, so no page is skipped.
            const int next = m_page + 1;
            try {
                auto reading =
                    ChequesRepository::instance().page(registerKind, next, status, query);
                ChequePage more = co_await std::move(reading);
                co_return [this, more = std::move(more)] {
                    // Taken before the rows are added, so cards are made for the new ones alone:
                    // with 50 held and 20 arriving, appendCards(50) makes cards 50 to 69.
                    const int first = int(m_rows.size());
                    m_rows.append(more.rows);
                    ++m_page;
                    m_hasMore = more.mayHaveMore;
                    // The table model takes the same rows, to stay in step with the cards.
                    model()->appendTableRows(cheques::chequeRows(more.rows));
                    appendCards(first);
                };
            } catch (...) {
                // A function that does nothing stands in for the page, so m_hasMore stays true and
                // the page can be asked for again.
                co_return Apply([] {});
            }
        },
        [this] { return m_hasMore; });
    // Sets up the table with no rows, before anything has been loaded.
    cheques::chequeTable(*model(), {});
}

// The first load waits for this call, so a page that is built but not yet opened sends no request.
// Later calls do nothing.
void ChequeListPage::start() {
    if (m_started)
        return;
    m_started = true;
    reload();
}

// The status must be stored before reload(), since the loader reads it from m_status. A value
// missing from the box leaves the box as it is but is still sent.
void ChequeListPage::setStatusFilter(const QString& status) {
    m_status = status;
    const int at = m_statusBox->findData(status);
    if (at >= 0 && at != m_statusBox->currentIndex())
        m_statusBox->setCurrentIndex(at);
    reload();
}

// Draws everything again from the members after page 1 was applied: banner, total, table model and
// cards. Further pages skip this and only add cards, so the banner and the total stay those of the
// first page.
void ChequeListPage::showRows() {
    const QString due = cheques::dueTodayText(m_dueToday);
    m_dueText->setText(due);
    // An empty text means there is nothing to announce, and the banner then takes no room.
    m_dueBanner->setVisible(!due.isEmpty());
    m_totalLabel->setText(QStringLiteral("Total: ") +
                          CurrencyUtils::formatNoDecimal(m_total.toDouble()));
    cheques::chequeTable(*model(), m_rows);
    for (QFrame* card : m_cards) {
        // deleteLater() acts only once control is back in the event loop. Hiding the card takes it
        // out of view at once, and the new cards are inserted from index 0, ahead of the old ones
        // still in the column.
        card->hide();
        card->deleteLater();
    }
    m_cards.clear();
    // A reloaded list starts at its top, wherever the old one was scrolled to.
    m_scroll->verticalScrollBar()->setValue(0);
    appendCards(0);
    m_listArea->setCurrentIndex(m_rows.isEmpty() ? EmptyList : CardList);
    // A page that does not fill the view asks for the next at once.
    QTimer::singleShot(0, this, [self = QPointer<ChequeListPage>(this)] {
        // This runs from the event loop after showRows() has returned, and the page may be gone by
        // then.
        if (self)
            self->scrolled();
    });
}

// Makes cards for the rows from `first` to the end. It needs one card for each row before `first`,
// because the number of cards is also the place of the next one: with 3 cards the spinner is at
// index 3, and a new card goes to 3 and pushes it to 4.
void ChequeListPage::appendCards(int first) {
    for (int i = first; i < m_rows.size(); ++i) {
        QFrame* card = makeCard(m_rows.at(i));
        // Before the spinner and the closing stretch.
        m_cardColumn->insertWidget(int(m_cards.size()), card);
        m_cards.append(card);
    }
}

// Builds the card of one row. Its buttons keep their own copies of the row, so a click does not
// depend on m_rows, which a reload replaces.
QFrame* ChequeListPage::makeCard(const ChequeRow& row) {
    const AppTheme::Tone accent = ui::toneOf(cheques::accent(m_kind));
    const cheques::StatusDisplay status = row.display();
    const AppTheme::Tone statusTone = ui::toneOf(status.tone);
    auto* card = new OutlineCard;
    card->setObjectName(QStringLiteral("chequeCard"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(14, 10, 10, 10);
    column->setSpacing(6);

    auto* top = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->setSpacing(2);
    auto* name = ui::plainLabel(row.partyName, card);
    name->setObjectName(QStringLiteral("partyName"));
    AppTheme::setFontSize(name, 15, QFont::Bold);
    auto* sub = ui::plainLabel(row.subtitle(), card);
    sub->setObjectName(QStringLiteral("chequeLine"));
    AppTheme::setFontSize(sub, 12);
    AppTheme::setTextTone(sub, AppTheme::Tone::Muted);
    left->addWidget(name);
    left->addWidget(sub);
    top->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    right->setSpacing(2);
    // Rounding to whole units is for display alone; the row keeps its exact amount.
    auto* amount = ui::plainLabel(CurrencyUtils::formatNoDecimal(row.amount.toDouble()), card);
    amount->setObjectName(QStringLiteral("amount"));
    amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    AppTheme::setFontSize(amount, 15, QFont::Bold);
    AppTheme::setTextTone(amount, accent);
    right->addWidget(amount, 0, Qt::AlignRight);
    right->addWidget(
        iconText(badgeGlyph(status.icon), status.badge, statusTone, 11, card, "statusBadge"), 0,
        Qt::AlignRight);
    top->addLayout(right);
    column->addLayout(top);

    auto* dates = new QHBoxLayout;
    dates->setSpacing(16);
    dates->addWidget(iconText(Glyph::Calendar,
                              QStringLiteral("Cheque Date: ") + cheques::shownDate(row.chequeDate),
                              AppTheme::Tone::Muted, 12, card, "chequeDate"));
    // A cheque without a clearance date shows the cheque date alone.
    if (!row.clearanceDate.isEmpty())
        dates->addWidget(iconText(
            Glyph::DoubleCheck, QStringLiteral("Cleared: ") + cheques::shownDate(row.clearanceDate),
            AppTheme::Tone::Success, 12, card, "clearedDate"));
    dates->addStretch(1);
    // The actions share the dates' line, so a card stays two lines high and
    // the laptop screen shows more of them.
    QHBoxLayout* actions = dates;
    // Clearing and bouncing are offered only while the status allows a change; the delete button
    // below is there for every cheque.
    if (status.canChange) {
        const auto outlined = [card](const QString& text, Glyph glyph, AppTheme::Tone tone,
                                     const char* objectName) {
            auto* b = new QPushButton(glyphs::icon(glyph, AppTheme::tone(tone), 16), text, card);
            b->setObjectName(QLatin1String(objectName));
            AppTheme::setButtonVariant(b, AppTheme::ButtonVariant::Outlined);
            AppTheme::setButtonTone(b, tone);
            b->setMinimumWidth(170);
            return b;
        };
        QPushButton* clear = outlined(QStringLiteral("Mark Cleared"), Glyph::Check,
                                      AppTheme::Tone::Success, "markClearedButton");
        QPushButton* bounce = outlined(QStringLiteral("Mark Bounced"), Glyph::CancelCircle,
                                       AppTheme::Tone::Danger, "markBouncedButton");
        // Needs no helper for errors, unlike the two buttons run through runShowingErrors():
        // markCleared() only opens a picker, and write() reports its own failures.
        connect(clear, &QPushButton::clicked, this, [this, row] { markCleared(row); });
        connect(bounce, &QPushButton::clicked, this,
                [this, row] { runShowingErrors(this, [this, row] { return markBounced(row); }); });
        actions->addWidget(clear);
        actions->addWidget(bounce);
    }
    auto* remove = new QToolButton(card);
    remove->setObjectName(QStringLiteral("deleteChequeButton"));
    remove->setToolTip(QStringLiteral("Delete"));
    remove->setAccessibleName(QStringLiteral("Delete"));
    remove->setAutoRaise(true);
    remove->setIcon(glyphs::icon(Glyph::Trash, AppTheme::tone(AppTheme::Tone::Muted), 20));
    connect(remove, &QToolButton::clicked, this,
            [this, row] { runShowingErrors(this, [this, row] { return deleteCheque(row); }); });
    actions->addWidget(remove);
    column->addLayout(dates);
    // Long notes wrap, so this line can make a card taller than the others.
    if (!row.notes.isEmpty()) {
        auto* notes = ui::plainLabel(row.notes, card);
        notes->setObjectName(QStringLiteral("notes"));
        notes->setWordWrap(true);
        AppTheme::setFontSize(notes, 12);
        AppTheme::setTextTone(notes, AppTheme::Tone::Muted);
        column->addWidget(notes);
    }
    return card;
}

// Called for each move of the scroll bar, each change of its range, and once after showRows(). It
// may run at any time, so it tests the whole state itself.
void ChequeListPage::scrolled() {
    const QScrollBar* bar = m_scroll->verticalScrollBar();
    // A list shorter than the view has maximum 0 and value 0. The distance to the end is then 0,
    // and the next page is asked for without any scrolling.
    if (state() != State::Loaded || m_rows.isEmpty() ||
        bar->maximum() - bar->value() > kLoadMoreWithinPx)
        return;
    // One movement can raise several signals; the first starts the load and the others stop here.
    if (!isLoadingMore() && m_hasMore)
        loadMore();
}

// Opens the form for this page's register and waits until it is closed. The list is reloaded only
// when the form gives back true, which it does after a save.
QCoro::Task<> ChequeListPage::openForm() {
    QPointer<ChequeListPage> self(this);
    Navigator* nav = Navigator::of(this);
    if (!nav)
        co_return;
    auto* form = new AddChequeScreen(m_kind);
    const QVariant result = co_await nav->pushPage(form);
    // The page may be gone after the wait, so `self` is tested before any member is used. A form
    // left without saving gives no true, and the list stays as it is.
    if (self && result.toBool())
        co_await reload();
}

// Sends one change of one cheque. The row is taken by value because the coroutine still needs it
// after its caller has returned. `cleared` is used for Write::Clear alone; the other two callers
// pass an empty date.
QCoro::Task<> ChequeListPage::write(Write what, ChequeRow row, QDate cleared) {
    QPointer<ChequeListPage> self(this);
    // The server is told which cheque to change by its id alone, so a row without one is turned
    // away before anything is sent.
    if (!row.id) {
        MessageBar::show(this, QStringLiteral("This cheque cannot be changed: it has no id."));
        co_return;
    }
    ChequesRepository& repo = ChequesRepository::instance();
    try {
        // Just one of the three requests is started, and the wait and the error handling below
        // serve them all.
        QCoro::Task<> sending = what == Write::Clear    ? repo.markCleared(*row.id, cleared)
                                : what == Write::Bounce ? repo.markBounced(*row.id)
                                                        : repo.remove(*row.id);
        co_await std::move(sending);
    } catch (...) {
        // The failure ends here and does not reach the caller. The list is not reloaded in that
        // case, so the cards stay as they were.
        if (self)
            showErrorSnackBar(this, std::current_exception());
        co_return;
    }
    // Not awaited: the list shows what the server now holds when it arrives.
    if (self)
        reload();
}

// Asks for the clearance date and sends the change from the picker's callbacks, so this returns
// before anything is written.
void ChequeListPage::markCleared(const ChequeRow& row) {
    QPointer<ChequeListPage> self(this);
    const QDate today = Clock::today();
    // The callbacks copy the row: the reference given here belongs to a card's button, and a
    // reload may delete that card while the picker is open.
    auto* picker = new DatePickerDialog(
        today, QDate(2020, 1, 1), QDate(today.year() + kDateYearsAhead, 1, 1),
        [self, row](QDate day) {
            // The task is not kept, since write() holds its own copy of the row and shows its own
            // errors.
            if (self)
                self->write(Write::Clear, row, day);
        },
        this);
    picker->setWindowTitle(QStringLiteral("Clearance Date"));
    // Dismissing the picker does not cancel the change: the cheque is
    // cleared today.
    connect(picker, &QDialog::rejected, this, [self, row] {
        // The day is read again here, so a picker left open past midnight clears the cheque on the
        // new day.
        if (self)
            self->write(Write::Clear, row, Clock::today());
    });
    picker->open();
}

// Not a coroutine itself: it hands on the task of write(). There is no question first, so the
// click sends the change at once.
QCoro::Task<> ChequeListPage::markBounced(ChequeRow row) {
    return write(Write::Bounce, std::move(row), QDate());
}

QCoro::Task<> ChequeListPage::deleteCheque(ChequeRow row) {
    QPointer<ChequeListPage> self(this);
    const QString title = QStringLiteral("Delete Cheque?");
    const QString text = QStringLiteral("This cannot be undone.");
    const QString cancel = QStringLiteral("Cancel");
    const QString confirm = QStringLiteral("Delete");
    auto asking = askToConfirm(this, title, text, cancel, confirm, true);
    const bool yes = co_await std::move(asking);
    // The page may be closed while the question is open, so a yes counts only if the page is still
    // there.
    if (!yes || !self)
        co_return;
    // A refusal by the server is shown by write(), so the wait below ends normally either way.
    auto task = write(Write::Delete, row, QDate());
    co_await std::move(task);
}
