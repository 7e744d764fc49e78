/*
 * Drives a document entry form whose fields, limits and save behaviour follow a kind descriptor.
 * User edits go into the controller's document first, and the widgets are then redrawn from it:
 * syncFields for the header, rebuildLines for the line editors, flushFigures for amounts and
 * totals. The builders run before those refreshes; several widgets are optional, so the refreshes
 * test for them. While m_syncing is set, the handlers that test it take a widget change as a
 * refresh, not as user input. Saving runs in the controller, which calls back for messages and
 * dialogs and returns the step that decides the navigation. Work that waits, such as pickers and
 * confirmations, holds a QPointer to the screen and tests it before going on.
 */
#include "ui_base/widgets/document_entry_screen.h"

#include "core/models/invoice_entry_display.h"
#include "core/platform/clock.h"
#include "core/providers/customers_provider.h"
#include "core/providers/products_provider.h"
#include "core/services/auth_service.h"
#include "core/services/business_settings_service.h"
#include "core/utils/currency_utils.h"
#include "core/utils/dropdown_utils.h"
#include "core/utils/place_of_supply.h"
#include "l10n/ui_text.h"
#include "ui_base/app_stores.h"
#include "ui_base/routes/leave_guard.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/widgets/button_text.h"
#include "ui_base/widgets/confirm_dialog.h"
#include "ui_base/widgets/document_pickers.h"
#include "ui_base/widgets/error_view.h"
#include "ui_base/widgets/field_mark.h"
#include "ui_base/widgets/form_keys.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/gst_type_tile.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/page_focus.h"
#include "ui_base/widgets/round_off_row.h"
#include "ui_base/widgets/save_and_new.h"
#include "ui_base/widgets/spinner_ring.h"
#include "ui_base/widgets/ui_helpers.h"

#include <qcoro/qcorosignal.h>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

namespace {

// A message with one button; ends when the dialog closes in any way.
QCoro::Task<> inform(QWidget* parent, QString title, QString text, QString button) {
    // WA_DeleteOnClose destroys the dialog when it closes, so it is held through a QPointer rather
    // than a raw pointer.
    QPointer<QDialog> dialog = new QDialog(parent ? parent->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    dialog->setMinimumWidth(360);
    auto* v = new QVBoxLayout(dialog);
    QLabel* heading = ui::plainLabel(title, dialog);
    AppTheme::setTextStyle(heading, AppTheme::TextStyle::DialogTitle);
    v->addWidget(heading);
    QLabel* body = ui::plainLabel(text, dialog);
    body->setWordWrap(true);
    v->addWidget(body);
    auto* ok = new QPushButton(button, dialog);
    v->addWidget(ok, 0, Qt::AlignRight);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    dialog->open();
    // open() returns at once and a click needs the event loop, so the wait is in place before
    // finished can be emitted.
    auto finished = qCoro(dialog.data(), &QDialog::finished);
    co_await std::move(finished);
}

}  // namespace

// The zero-interval, single-shot timer gathers the figure updates asked for during one pass of the
// event loop into a single flushFigures once control returns to the loop.
DocumentEntryScreen::DocumentEntryScreen(DocumentEntryKind kind, QWidget* parent)
    : QWidget(parent), m_kind(std::move(kind)) {
    m_figuresTimer = new QTimer(this);
    m_figuresTimer->setSingleShot(true);
    m_figuresTimer->setInterval(0);
    connect(m_figuresTimer, &QTimer::timeout, this, &DocumentEntryScreen::flushFigures);
}

// Fills in just the dependencies the caller left unset, so stores or callbacks that were passed in
// keep priority over the session's own. With no current AppStores, the stores stay null and the
// callbacks answer with no value.
void DocumentEntryScreen::fillFromSession(DocumentEntryController::Deps& deps) {
    AppStores* all = AppStores::current();
    if (!deps.customers && all)
        deps.customers = all->find<CustomersProvider>();
    if (!deps.products && all)
        deps.products = all->find<ProductsProvider>();
    // The callbacks below keep this guarded pointer and ask the service at each call. They
    // therefore give the role and business of that moment, and nullopt once the service is gone.
    QPointer<AuthService> auth(all ? all->find<AuthService>() : nullptr);
    if (!deps.role)
        deps.role = [auth]() -> std::optional<QString> {
            return auth ? auth->role() : std::nullopt;
        };
    if (!deps.business)
        deps.business = [auth]() -> std::optional<QJsonObject> {
            return auth ? auth->business() : std::nullopt;
        };
}

// Needs no screen instance: the message goes on the main navigator's page stack, or on the active
// window if there is none. With neither, the text is dropped.
void DocumentEntryScreen::tellOnShownPage(const QString& text) {
    QWidget* top = nullptr;
    if (Navigator* nav = Navigator::main())
        top = nav->stack();
    if (!top)
        top = QApplication::activeWindow();
    if (top)
        MessageBar::show(top, text);
}

// Takes the callable rather than a started task, because a coroutine lambda's captures live in the
// closure object and not in the coroutine frame.
void DocumentEntryScreen::runDetached(std::function<QCoro::Task<>()> work) {
    runShowingErrors(this, std::move(work));
}

// The conversion to double is for display; the amounts themselves stay in Money.
QString DocumentEntryScreen::money0(Money m) {
    return CurrencyUtils::formatNoDecimal(m.toDouble());
}

QString DocumentEntryScreen::money2(Money m) {
    return CurrencyUtils::format(m.toDouble());
}

// Gives null for an index outside the list. The pointer leads into the document's list, so it must
// not be kept across an added or removed line.
DocumentLine* DocumentEntryScreen::lineAt(int line) {
    QList<DocumentLine>& items = m_controller->document().items;
    return line >= 0 && line < items.size() ? &items[line] : nullptr;
}

// ---------------------------------------------------------------- builders

QLabel* DocumentEntryScreen::heading(const QString& text, QWidget* parent) const {
    QLabel* l = ui::plainLabel(text, parent);
    AppTheme::setFontSize(l, m_kind.headingPx, QFont::Bold);
    if (m_kind.headingSpacing > 0) {
        // Starts from the font as setFontSize left it, so the spacing is added to that size and
        // weight instead of replacing them.
        QFont f = l->font();
        f.setLetterSpacing(QFont::AbsoluteSpacing, m_kind.headingSpacing);
        l->setFont(f);
    }
    AppTheme::setTextTone(l, AppTheme::Tone::Muted);
    return l;
}

QWidget* DocumentEntryScreen::labelled(const QString& label, QWidget* field, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    v->addWidget(ui::caption(label, box));
    // The field moves under the box, which from then on owns it and deletes it along with the
    // caption.
    field->setParent(box);
    v->addWidget(field);
    return box;
}

// In a layout, an explicit minimum width overrides the widget's minimum size hint, so a long name
// or caption no longer keeps the form from shrinking.
void DocumentEntryScreen::mayNarrow(QWidget* w, int least) {
    w->setMinimumWidth(least);
}

// The button gets no text or icon here; syncFields sets both from the document's customer, so it
// must run before the selector is shown.
QPushButton* DocumentEntryScreen::buildCustomerSelector(QWidget* parent) {
    m_customerButton = new QPushButton(parent);
    m_customerButton->setObjectName(QStringLiteral("customerSelector"));
    m_customerButton->setMinimumHeight(48);
    mayNarrow(m_customerButton, 120);
    AppTheme::setButtonLook(m_customerButton, AppTheme::ButtonLook::Selector);
    connect(m_customerButton, &QPushButton::clicked, this, [this] { showCustomerPicker(); });
    return m_customerButton;
}

QComboBox* DocumentEntryScreen::buildPartyDropDown(QWidget* parent, const QString& placeholder) {
    m_partyBox = new QComboBox(parent);
    m_partyBox->setPlaceholderText(placeholder);
    // By keys or by code alike; a refill of the rows is no choice.
    connect(m_partyBox, &QComboBox::currentIndexChanged, this, [this](int i) {
        // The index is -1 while the box is empty or has no choice. The range check keeps a box
        // index from reading past m_partyBoxRows when the two differ in length.
        if (m_syncing || i < 0 || i >= m_partyBoxRows.size())
            return;
        // A copy, since the coroutine below uses it later, when a refill may have replaced the
        // rows.
        const Customer chosen = m_partyBoxRows.at(i);
        const std::optional<Customer>& now = m_controller->document().customer;
        // Picking the party already on the document does nothing, so selectCustomer is not run
        // again for it.
        if (now && now->id == chosen.id)
            return;
        QPointer<DocumentEntryScreen> self(this);
        runDetached([self, chosen]() -> QCoro::Task<> {
            if (self)
                co_await self->m_controller->selectCustomer(chosen);
        });
    });
    return m_partyBox;
}

// Callers set m_syncing first: refilling the box moves its current index, which the handler would
// otherwise take for a choice. Without a party, nullopt is passed, so no row is asked for.
void DocumentEntryScreen::syncPartyBox() {
    if (!m_partyBox)
        return;
    const std::optional<Customer>& chosen = m_controller->document().customer;
    showParties(m_partyBox, m_partyBoxRows, m_controller->partyRows(),
                chosen ? std::optional<int>(chosen->id) : std::nullopt);
}

// Both callbacks run later: get when the tile is clicked, to open the calendar at the current
// value or today, and set when a day is picked.
QPushButton* DocumentEntryScreen::buildDateTile(std::function<std::optional<QDate>()> get,
                                                std::function<void(QDate)> set) {
    auto* tile = new QPushButton;
    tile->setMinimumHeight(48);
    mayNarrow(tile, 96);
    AppTheme::setButtonLook(tile, AppTheme::ButtonLook::Tile);
    tile->setIcon(glyphs::icon(Glyph::Clock, AppTheme::tone(AppTheme::Tone::Brand), 18));
    QPointer<DocumentEntryScreen> self(this);
    connect(tile, &QPushButton::clicked, this, [this, get, set, self] {
        // Worked out at each click, so a limit that depends on the day stays current. Kinds
        // without a limit end at 1 January 2030.
        const QDate last = m_kind.lastDay ? m_kind.lastDay() : QDate(2030, 1, 1);
        auto* dialog = new DatePickerDialog(
            get().value_or(Clock::today()), m_kind.firstDay, last,
            [self, set](QDate picked) {
                // Tested before set is called, because a setter may itself hold a plain pointer to
                // this screen, as the one in addDatesRow does.
                if (!self)
                    return;
                set(picked);
                self->syncFields();
                self->refreshFigures();
            },
            this);
        dialog->open();
    });
    // The first tile built becomes the document's date tile, the one syncFields captions. Later
    // tiles are known only to the caller, who has to caption them.
    if (!m_dateTile) {
        m_dateTile = tile;
        tile->setObjectName(QStringLiteral("documentDate"));
    }
    return tile;
}

// The document's own date tile is built first on purpose, as buildDateTile keeps the first one as
// m_dateTile. The second tile is returned so the caller can write its text.
QPushButton* DocumentEntryScreen::addDatesRow(QVBoxLayout* v,
                                              std::function<std::optional<QDate>()> getSecond,
                                              std::function<void(QDate)> setSecond) {
    auto* dates = new QHBoxLayout;
    QPushButton* date =
        buildDateTile([this] { return std::optional<QDate>(m_controller->document().date.date()); },
                      [this](QDate d) {
                          QDateTime& dt = m_controller->document().date;
                          // Only the day changes and the time of day is kept: 3 May 14:20 with 7
                          // May picked becomes 7 May 14:20.
                          dt = QDateTime(d, dt.time());
                      });
    QPushButton* second = buildDateTile(std::move(getSecond), std::move(setSecond));
    dates->addWidget(date, 1);
    dates->addWidget(second, 1);
    v->addLayout(dates);
    return second;
}

// Both the manual choice and the return to automatic go through the document, then refresh the
// fields for the tile's state and the figures for the tax.
GstTypeTile* DocumentEntryScreen::buildGstTile(QWidget* parent) {
    m_gstTile = new GstTypeTile(
        {},
        [this](bool inter) {
            // The server's refusal, said before the save rather than after.
            if (const auto refused =
                    m_controller->document().chooseGstType(inter, m_controller->business())) {
                // A returned text means the choice was refused; it is shown and the handler leaves
                // before any refresh.
                MessageBar::show(this, *refused, QColor::fromRgba(MessageBar::kAmber));
                return;
            }
            syncFields();
            refreshFigures();
        },
        [this] {
            m_controller->document().useAutoGstType(m_controller->business());
            syncFields();
            refreshFigures();
        },
        parent);
    return m_gstTile;
}

// The grid knows lines only by index and asks for each card or row through these callbacks, so a
// later reset needs just the new line count and columns. It must exist before rebuildLines runs.
DocItemsSection* DocumentEntryScreen::buildGrid(QWidget* parent) {
    m_grid = new DocItemsSection(parent);
    m_grid->setContent(
        int(m_controller->document().items.size()), [this](int i) { return cardFor(i); },
        [this](int i) { return rowFor(i); }, [this] { addItem(); }, gridColumns());
    return m_grid;
}

// Must come before the rows, the round-off row and the divider, which are added to the
// m_totalsLayout set here.
QFrame* DocumentEntryScreen::buildTotalsCard(QWidget* parent, const QString& name) {
    QFrame* totals = ui::card(parent);
    totals->setObjectName(name);
    m_totalsLayout = new QVBoxLayout(totals);
    m_totalsLayout->setContentsMargins(16, 16, 16, 16);
    return totals;
}

// Adds a row with an empty value; setTotalRow fills it later. A grand row is 16 px bold whatever
// px says, and without a tone the labels keep their default colour.
void DocumentEntryScreen::addTotalRow(const QString& label, std::optional<AppTheme::Tone> tone,
                                      bool grand, double px) {
    QWidget* card = m_totalsLayout->parentWidget();
    auto* w = new QWidget(card);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    QLabel* l = ui::plainLabel(label, w);
    QLabel* val = ui::plainLabel(QString(), w);
    val->setObjectName(QStringLiteral("totalValue"));
    for (QLabel* x : {l, val}) {
        AppTheme::setFontSize(x, grand ? 16 : px, grand ? QFont::Bold : QFont::Normal);
        if (tone)
            AppTheme::setTextTone(x, *tone);
    }
    h->addWidget(l, 1);
    h->addWidget(val);
    m_totalsLayout->addWidget(w);
    // The label given here stays the row's key even if the text on screen is changed later, so
    // setTotalRow and totalsText must use this first wording.
    m_totalRows.insert({label, {l, val}});
}

// The 0 is a starting figure; flushFigures puts in the real one. Switching it changes the document
// first, then the figures are worked out again from there.
void DocumentEntryScreen::addRoundOffRow() {
    m_roundOffRow = new RoundOffRow(
        m_controller->document().roundOff, 0,
        [this](bool on) {
            m_controller->document().roundOff = on;
            refreshFigures();
        },
        m_totalsLayout->parentWidget());
    m_totalsLayout->addWidget(m_roundOffRow);
}

void DocumentEntryScreen::addTotalsDivider() {
    auto* line = new QFrame(m_totalsLayout->parentWidget());
    line->setFrameShape(QFrame::HLine);
    AppTheme::setSurfaceRole(line, AppTheme::SurfaceRole::Divider);
    m_totalsLayout->addWidget(line);
}

QPlainTextEdit* DocumentEntryScreen::buildNotes(QWidget* parent) {
    m_notes = new QPlainTextEdit(parent);
    m_notes->setObjectName(QStringLiteral("notes"));
    m_notes->setPlaceholderText(QStringLiteral("Notes (optional)"));
    m_notes->setFixedHeight(64);
    // Tab moves to the next field instead of typing a tab character, so keyboard users can leave
    // the notes.
    m_notes->setTabChangesFocus(true);
    // textChanged fires for setPlainText too, so the flag keeps syncFields from writing its own
    // text back into the document.
    connect(m_notes, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_syncing)
            m_controller->document().notesText = m_notes->toPlainText();
    });
    return m_notes;
}

// A key that was never added is ignored, so a caller may name a row that this form does not have.
void DocumentEntryScreen::setTotalRow(const QString& key, const QString& value, bool shown) {
    const auto it = m_totalRows.find(key);
    if (it == m_totalRows.end())
        return;
    it->second.second->setText(value);
    // The label's parent is the row's wrapper, so hiding it takes label and value away together
    // and leaves no gap between them.
    it->second.first->parentWidget()->setVisible(shown);
}

QLabel* DocumentEntryScreen::totalRowLabel(const QString& key) const {
    const auto it = m_totalRows.find(key);
    return it == m_totalRows.end() ? nullptr : it->second.first;
}

QLabel* DocumentEntryScreen::totalRowValue(const QString& key) const {
    const auto it = m_totalRows.find(key);
    return it == m_totalRows.end() ? nullptr : it->second.second;
}

// Searches by the caption now on screen, which can differ from the key once a label was changed
// through totalRowLabel. Gives an empty string if nothing matches.
QString DocumentEntryScreen::totalRowByText(const QString& label) const {
    for (const auto& [key, row] : m_totalRows)
        if (row.first->text() == label)
            return row.second->text();
    return {};
}

// Looks up by key, unlike totalRowByText, and gives an empty string for a missing or hidden row.
QString DocumentEntryScreen::totalsText(const QString& label) const {
    const auto it = m_totalRows.find(label);
    // isHidden is true only for a widget that was hidden explicitly, so this also works before the
    // screen itself is shown, when isVisible would be false.
    if (it == m_totalRows.end() || it->second.first->parentWidget()->isHidden())
        return {};
    return it->second.second->text();
}

// ---------------------------------------------------------------- lines

QWidget* DocumentEntryScreen::partyField() const {
    // The selector button wins over the drop-down. The result is null if neither was built, so
    // callers must test it.
    return m_customerButton ? static_cast<QWidget*>(m_customerButton) : m_partyBox;
}

// Brings the screen in line with the party and product stores: open pickers first, then the error
// view, the drop-downs and lines, and last the page to show. It can run repeatedly, so each part
// has to cope with nothing having changed.
void DocumentEntryScreen::onStoresChanged() {
    const ListStore* c = m_controller->partyStore();
    const ProductsProvider* p = m_controller->products();
    // A picker opened before its list arrived (or while it reloads) shows
    // what came: typing then Enter picks from the real list.
    if (m_customerPicker)
        m_customerPicker->setCustomers(m_controller->partyRows());
    if (m_productPicker && p)
        m_productPicker->setProducts(p->products());
    // A missing store counts as empty. The kind's loading rule decides what the two views together
    // mean for the page shown.
    const DocumentFormState form = DocumentFormState::of(
        m_kind.loadingRule, DocumentFormState::viewOf(c, !c || m_controller->partyRows().isEmpty()),
        DocumentFormState::viewOf(p, !p || p->products().isEmpty()));
    // The error view is replaced only when its message differs, so repeated notices of the same
    // failure leave the retry button, and the focus on it, in place.
    if (form.body == BodyState::Failed &&
        (!m_errorView || m_errorView->messageLabel()->text() != form.error)) {
        delete m_errorView;
        QPointer<DocumentEntryScreen> self(this);
        m_errorView = new ErrorView(
            form.error,
            [self] {
                if (self)
                    self->runDetached([self]() -> QCoro::Task<> {
                        if (self)
                            co_await self->m_controller->loadDependencies();
                    });
            },
            m_errorHolder);
        m_errorHolder->layout()->addWidget(m_errorView);
    }
    // The drop-downs list what the stores hold now.
    const bool syncing = std::exchange(m_syncing, true);
    syncPartyBox();
    // Put back to its earlier value rather than cleared, so a call made during another sync does
    // not end that sync early.
    m_syncing = syncing;
    // Product drop-downs sit inside the line widgets, so new products reach them only through a
    // rebuild.
    if (lineLook().productDropDown)
        rebuildLines();
    // The page index is compared as well, so an equal m_state alone does not keep the right page
    // from being shown.
    if (form.body == m_state && m_body->currentIndex() == int(form.body))
        return;
    m_state = form.body;
    m_body->setCurrentIndex(int(form.body));
    updateSaveControls();
    // The form appears once its parties and items are loaded: the keyboard,
    // left on the frame while it loaded, starts on the party, as it does
    // when the form is there at once.
    QWidget* party = partyField();
    QWidget* focus = window()->focusWidget();
    const QWidget* modal = QApplication::activeModalWidget();
    // Focus moves only if the form is visible, no other modal window is open, and the keyboard is
    // either nowhere or on this screen outside the form. A field already in use, or a widget
    // elsewhere in the window, keeps it.
    if (form.body == BodyState::Form && party && isVisible() && (!modal || modal == window()) &&
        (!focus || !m_formScroll->isAncestorOf(focus)) && (!focus || isAncestorOf(focus)))
        party->setFocus(Qt::OtherFocusReason);
}

// Copies the document's header into the widgets and leaves line editors and amounts alone. The
// flag stays up through syncKindFields, so its writes are covered too. It is cleared at the end,
// not restored, so this must not run inside another sync that still relies on it.
void DocumentEntryScreen::syncFields() {
    m_syncing = true;
    const DocumentEntry& e = m_controller->document();
    // The application's frame keeps its own title, in the active language.
    if (!m_kind.inAppFrame)
        m_title->setText(titleText());
    m_save.saveAndNewButton()->setVisible(!m_kind.inAppFrame && !e.isEdit());

    const bool hasCustomer = e.customer.has_value();
    if (m_customerButton) {
        m_customerButton->setText(
            buttonText(hasCustomer ? e.customer->name : m_kind.partyPlaceholder));
        m_customerButton->setIcon(glyphs::icon(
            hasCustomer ? Glyph::Person : Glyph::AddPerson,
            AppTheme::tone(hasCustomer ? AppTheme::Tone::Brand : AppTheme::Tone::Muted), 20));
        AppTheme::setButtonOn(m_customerButton, hasCustomer);
    }
    syncPartyBox();
    if (m_dateTile)
        m_dateTile->setText(dateLabel() + QLatin1Char('\n') +
                            invoice_display::dateTileText(e.date.date()));

    if (m_gstTile) {
        GstTypeTile::Values gst;
        gst.isInterState = e.isInterState;
        gst.manual = e.interStateManual;
        gst.partySelected = hasCustomer;
        // The route reads the customer's fields, so it is worked out only when there is one;
        // otherwise the tile gets partySelected as false and an untouched route.
        if (hasCustomer)
            gst.route = PlaceOfSupply::route(m_controller->business(), e.customer->gstin,
                                             e.customer->state, e.customer->pincode);
        m_gstTile->setValues(gst);
    }

    // setPlainText moves the cursor to the start and clears the undo history, so it is called only
    // when the text really differs.
    if (m_notes && m_notes->toPlainText() != e.notesText)
        m_notes->setPlainText(e.notesText);
    syncKindFields();
    m_syncing = false;
    updateSaveControls();
}

// Replaces the line widgets with fresh ones built from the document. Pointers to old line editors
// are not valid afterwards; fetch them again through lineEditor.
void DocumentEntryScreen::rebuildLines() {
    // Keep the keyboard where it was across the rebuild.
    QWidget* focus = QApplication::focusWidget();
    int focusLine = -1;
    QString focusName;
    int cursor = -1;
    // The focused widget will not survive the reset, so it is remembered by line number, object
    // name and cursor position, which its replacement shares.
    if (focus && m_grid->isAncestorOf(focus)) {
        focusLine = focus->property("line").toInt();
        focusName = focus->objectName();
        if (auto* edit = qobject_cast<QLineEdit*>(focus))
            cursor = edit->cursorPosition();
    }
    m_rebuilding = true;
    m_grid->reset(int(m_controller->document().items.size()), gridColumns());
    m_rebuilding = false;
    if (focusLine >= 0 && focusLine < m_lineWidgets.size()) {
        for (const auto& w : m_lineWidgets[focusLine]) {
            if (w && w->objectName() == focusName) {
                w->setFocus();
                // Only line edits have a saved cursor; for other widgets it is still -1 and just
                // the focus comes back.
                if (auto* edit = qobject_cast<QLineEdit*>(w.data()); edit && cursor >= 0)
                    edit->setCursorPosition(cursor);
            }
        }
    }
    // The new widgets carry no amounts yet, so the figures are filled in at once instead of
    // through the timer.
    refreshFigures();
    fixTabOrder();
}

void DocumentEntryScreen::fixTabOrder() {
    // Rebuilt lines are new widgets, which Qt would otherwise visit last.
    QList<QWidget*> order = PageFocus::readingOrder(m_formScroll->widget());
    if (!m_kind.inAppFrame)
        order << m_save.saveAndNewButton() << m_save.saveButton();
    // setTabOrder links one pair at a time, so the pairs must go front to back: for A, B, C it
    // links A to B, then B to C.
    for (int i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);

    // Enter walks the fields in the same order. It never saves: the last
    // field keeps Enter (a new line in the notes) and the save keys save.
    QList<QWidget*> fields;
    for (QWidget* w : std::as_const(order))
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
            qobject_cast<QPlainTextEdit*>(w))
            fields << w;
    // The old chain refers to the widgets of the previous build; it is removed first so Enter is
    // not handled by two chains.
    delete m_enterChain;
    m_enterChain = FormKeys::chain(fields, {});
}

// Redraws the figures of all lines and the totals right away; use scheduleFigures for a change to
// a single line while typing.
void DocumentEntryScreen::refreshFigures() {
    m_allLinesDirty = true;
    flushFigures();
}

void DocumentEntryScreen::scheduleFigures(int line) {
    if (line >= 0)
        m_dirtyLines.insert(line);
    if (!m_figuresTimer->isActive())
        m_figuresTimer->start();
}

// Runs from the timer or directly from refreshFigures. Stopping the timer first lets a direct call
// absorb a flush that was still waiting.
void DocumentEntryScreen::flushFigures() {
    m_figuresTimer->stop();
    const DocumentEntry& e = m_controller->document();
    const auto refreshLine = [&](int i) {
        // A marked line may have been removed before the flush, and the widgets may lag behind the
        // document, so the index is checked against both lists.
        if (i < 0 || i >= e.items.size() || i >= m_lineWidgets.size())
            return;
        const DocumentLine& l = e.items[i];
        m_grid->setAmount(i, l.total().toDouble());
        if (auto* note = qobject_cast<QLabel*>(m_lineWidgets[i].value(QStringLiteral("note"))))
            note->setText(invoice_display::priceSourceNote(l));
        if (auto* totals =
                qobject_cast<QLabel*>(m_lineWidgets[i].value(QStringLiteral("cardTotals")))) {
            // A kind with nothing to say of a line hides the line's figures.
            const QString text = cardTotalsText(l);
            totals->setText(text);
            totals->setVisible(!text.isEmpty());
        }
    };
    if (m_allLinesDirty) {
        for (int i = 0; i < e.items.size(); ++i) refreshLine(i);
    } else {
        for (int i : std::as_const(m_dirtyLines)) refreshLine(i);
    }
    // The marks are cleared before the totals are drawn and redrawn is emitted, so lines marked by
    // code running there are kept for the next flush.
    m_allLinesDirty = false;
    m_dirtyLines.clear();

    // The totals come from the document and not from the amounts on screen, so they are right even
    // when only some lines were redrawn.
    const InvoiceTotals t = e.totals();
    if (m_roundOffRow)
        m_roundOffRow->setValues(e.roundOff, t.roundOff.toDouble());
    refreshTotals(t);
    emit redrawn();
}

// Without the gst look the text is just the total. With it, taxable value and GST come first, and
// a discount precedes them only when above zero. The parts use the format without decimals, the
// total uses the fuller one.
QString DocumentEntryScreen::cardTotalsText(const DocumentLine& l) const {
    const bool full = lineLook().gst;
    QString text;
    if (full && l.discount() > 0)
        text += QStringLiteral("Disc: -") + money0(l.discountAmount()) + "  ";
    if (full)
        text += QStringLiteral("Taxable: ") + money0(l.taxable()) + QStringLiteral("  GST: ") +
                money0(l.gstAmount()) + "  ";
    text += QStringLiteral("Total: ") + money2(l.total());
    return text;
}

void DocumentEntryScreen::updateSaveControls() {
    // The refreshes can come before the save button has been built; there is nothing to update
    // then.
    if (!m_save.saveButton())
        return;
    const bool saving = m_controller->isSaving();
    // Saving is possible only on the form page and with no save running, so a list that is loading
    // or has failed blocks it too.
    const bool enabled = !saving && m_state == BodyState::Form;
    if (m_saveAction) {
        m_saveAction->setEnabled(enabled);
        m_saveAction->setText(saving ? QStringLiteral("…") : QStringLiteral("SAVE"));
    }
    m_save.setState(enabled, saving, saveButtonText(),
                    !m_kind.inAppFrame && !m_controller->document().isEdit());
    // Disabling the body disables the widgets inside it, so the document cannot be edited from
    // there while it is being saved.
    if (m_kind.lockWhileSaving) {
        m_body->setEnabled(!saving);
        if (m_cancel)
            m_cancel->setEnabled(!saving);
    }
    if (m_saveRing) {
        // The ring takes the place of the caption. This must follow setState, which is handed the
        // caption and would otherwise bring it back.
        if (saving)
            m_save.saveButton()->setText(QString());
        m_saveRing->setVisible(saving);
        m_saveRing->setSpinning(saving);
    }
}

// ---------------------------------------------------------------- actions

void DocumentEntryScreen::addItem() {
    DocumentEntry& e = m_controller->document();
    e.items.append(e.newLine());
    rebuildLines();
    const int last = int(m_controller->document().items.size()) - 1;
    // Looked up after the rebuild, because the new line's editor does not exist before it. The
    // keyboard then starts on the item of the added line.
    if (QWidget* picker = lineEditor(last, QStringLiteral("item")))
        picker->setFocus();
}

// Changes the quantity by delta without rebuilding the lines, so the focus stays put. If the line
// is gone, or stepping the text gives no result, nothing changes.
void DocumentEntryScreen::stepQuantity(int line, int delta) {
    DocumentLine* l = lineAt(line);
    if (!l)
        return;
    const std::optional<QString> next = invoice_display::stepQuantity(l->qtyText, delta);
    if (!next)
        return;
    // The new text is stored before onQtyChanged runs, as that call works from the document. The
    // price is read back after it, since a new quantity can bring a new price.
    l->qtyText = *next;
    m_controller->document().onQtyChanged(line);
    if (auto* qty = qobject_cast<QLineEdit*>(lineEditor(line, QStringLiteral("qty"))))
        qty->setText(*next);
    if (auto* price = qobject_cast<QLineEdit*>(lineEditor(line, QStringLiteral("price"))))
        price->setText(l->priceText);
    scheduleFigures(line);
}

// Rebuilds the lines rather than just the figures, so the editors are made again from the changed
// line.
void DocumentEntryScreen::toggleAltUnit(int line) {
    m_controller->document().toggleAltUnit(line);
    rebuildLines();
}

QCoro::Task<> DocumentEntryScreen::removeItem(int line) {
    QPointer<DocumentEntryScreen> self(this);
    DocumentEntry& e = m_controller->document();
    // A document keeps at least one line, so the last one is not removed and no question is asked.
    if (e.items.size() <= 1)
        co_return;
    if (m_kind.confirmLineRemoval) {
        // The wording is taken from the line before the wait, while the index surely still means
        // the line the user chose.
        const QString question = e.removeItemQuestion(line);
        const bool yes =
            co_await askToConfirm(this, QStringLiteral("Remove Item?"), question,
                                  QStringLiteral("Cancel"), QStringLiteral("Remove"), true);
        // The screen may have been closed while the question was open, so a yes counts only if it
        // still exists.
        if (!yes || !self)
            co_return;
    }
    // The document is fetched again after the wait, and the lines are rebuilt only if it reports
    // that a line was removed.
    if (m_controller->document().removeItem(line))
        rebuildLines();
}

// The dialog offers two ways on: choosing a listed party, or going to the add-party page and
// coming back here afterwards.
void DocumentEntryScreen::showCustomerPicker() {
    QPointer<DocumentEntryScreen> self(this);
    auto* dialog = new CustomerPickerDialog(
        m_controller->partyRows(),
        [self](Customer c) {
            if (!self)
                return;
            // The screen is tested again inside the coroutine, which has its own copy of the
            // guarded pointer and does not rely on the test made outside.
            self->runDetached([self, c]() -> QCoro::Task<> {
                if (self)
                    co_await self->m_controller->selectCustomer(c);
            });
        },
        [self] {
            if (!self)
                return;
            self->runDetached([self]() -> QCoro::Task<> {
                Navigator* nav = self ? Navigator::of(self) : nullptr;
                if (!nav)
                    co_return;
                // Resumes once the pushed page is done, by which time this screen may be gone;
                // hence the test that follows.
                co_await nav->push(self->m_kind.addPartyRoute);
                if (!self)
                    co_return;
                if (self->m_kind.reopenCustomerPicker) {
                    self->showCustomerPicker();
                } else {
                    // The new party is listed, not chosen; the picker stays closed.
                    co_await self->m_controller->loadParties();
                }
            });
        },
        this, m_kind.partyPicker);
    // Remembered so that onStoresChanged can pass parties that arrive later to the dialog while it
    // is open.
    m_customerPicker = dialog;
    dialog->open();
}

// The line index is captured when the picker opens and used when it answers; pickProduct checks it
// again, as the line may be gone by then.
void DocumentEntryScreen::showProductPicker(int line) {
    QPointer<DocumentEntryScreen> self(this);
    ProductsProvider* store = m_controller->products();
    const QList<Product> products = store ? store->products() : QList<Product>();
    std::function<void()> onScan;
    // Without barcode scanning the callback stays empty, and the dialog's scan button is hidden
    // further down to match.
    if (m_kind.scanBarcodes)
        onScan = [self, line] {
            if (self)
                self->scanProductBarcode(line);
        };
    auto* dialog = new ProductPickerDialog(
        products,
        [self, line](Product p) {
            if (self)
                self->pickProduct(line, p);
        },
        onScan,
        [self, line] {
            if (!self)
                return;
            self->runDetached([self, line]() -> QCoro::Task<> {
                Navigator* nav = self ? Navigator::of(self) : nullptr;
                if (!nav)
                    co_return;
                co_await nav->push(QStringLiteral("/products/add"));
                // The reload has to finish before the picker opens again, since the picker takes
                // its list from the store at that moment.
                if (self && self->m_kind.reloadProductsAfterAdd)
                    if (ProductsProvider* products = self->m_controller->products())
                        co_await products->loadAll();
                if (self)
                    self->showProductPicker(line);
            });
        },
        this);
    if (m_kind.purchasePrices)
        dialog->showPurchasePrices();
    // Without a barcode search the form picks by name only.
    if (!m_kind.scanBarcodes)
        dialog->scanButton()->hide();
    m_productPicker = dialog;
    dialog->open();
}

// Writes the product into the line, rebuilds so the editors show it, and only then moves the
// keyboard to the new quantity field. An index with no line is ignored.
void DocumentEntryScreen::pickProduct(int line, const Product& product) {
    if (!lineAt(line))
        return;
    m_controller->document().applyProduct(line, product);
    rebuildLines();
    if (QWidget* qty = lineEditor(line, QStringLiteral("qty")))
        qty->setFocus();
}

// The lookup is left to the controller. A cancelled or empty scan is silent, and the message
// appears only when applyBarcode reports that nothing was found.
void DocumentEntryScreen::scanProductBarcode(int line) {
    QPointer<DocumentEntryScreen> self(this);
    auto* dialog = new BarcodeDialog(
        [self, line](QString text) {
            if (!self || text.isEmpty())
                return;
            if (self->m_controller->applyBarcode(line, text))
                return;
            MessageBar::show(self, QStringLiteral("No product found for barcode: ") + text,
                             QColor::fromRgba(MessageBar::kPlain));
        },
        this);
    dialog->open();
}

// ---------------------------------------------------------------- save

DocumentSaveUi DocumentEntryScreen::saveUi() {
    QPointer<DocumentEntryScreen> self(this);
    DocumentSaveUi ui;
    ui.message = [self](const QString& text, EntryMessageTone tone) {
        if (!self)
            return;
        const QRgb colour = tone == EntryMessageTone::Success  ? MessageBar::kGreen
                            : tone == EntryMessageTone::Danger ? MessageBar::kRed
                                                               : MessageBar::kPlain;
        MessageBar::show(self, text, QColor::fromRgba(colour));
    };
    // Leads the user to the field that failed the check. Line failures carry the line index, which
    // is turned into a widget only now, so a rebuild since the save began does no harm.
    ui.pointAt = [self](const SaveCheckFailure& failure) {
        if (!self)
            return;
        using Kind = SaveCheckFailure::Kind;
        QWidget* field = nullptr;
        switch (failure.kind) {
            case Kind::NoCustomer:
                field = self->partyField();
                break;
            case Kind::LineWithoutProduct:
                field = self->lineEditor(failure.line, QStringLiteral("item"));
                break;
            case Kind::BadQuantity:
                field = self->lineEditor(failure.line, QStringLiteral("qty"));
                break;
            case Kind::BadPrice:
                field = self->lineEditor(failure.line, QStringLiteral("price"));
                break;
            case Kind::Serials:
                field = self->lineSerialButton(failure.line);
                break;
            case Kind::Stock:
                break;
        }
        // The field can be null here: a stock failure names none, and a form may lack the widget
        // in question.
        FieldMark::point(field, failure.text);
    };
    ui.stockDialog = [self](QString title, QString text) -> QCoro::Task<> {
        if (!self)
            co_return;
        co_await inform(self, title, text, QStringLiteral("OK"));
    };
    // True means the user chose to save despite the limit. A screen that is gone answers false, so
    // no consent is assumed.
    ui.creditLimitDialog = [self](QString message, bool offer) -> QCoro::Task<bool> {
        if (!self)
            co_return false;
        // With no offer to go on, the dialog has a single button and the answer is false however
        // it closes.
        if (!offer) {
            co_await inform(self, QStringLiteral("Credit limit exceeded"), message,
                            QStringLiteral("Cancel"));
            co_return false;
        }
        co_return co_await askToConfirm(self, QStringLiteral("Credit limit exceeded"), message,
                                        QStringLiteral("Cancel"), QStringLiteral("Save anyway"));
    };
    return ui;
}

// Entry point for the save controls. A second click or key press during a save, or one made while
// the form is not shown, is ignored.
void DocumentEntryScreen::startSave(bool andNew) {
    if (m_controller->isSaving() || m_state != BodyState::Form)
        return;
    runDetached([this, andNew]() -> QCoro::Task<> {
        // save() does the signalling and navigation itself, so the result is not needed here.
        const DocumentSaveResult result = co_await save(andNew);
        Q_UNUSED(result);
    });
}

// Runs the controller's save, then acts on the result: a sheet reports to its opener, while a page
// navigates by itself. The result is also returned for callers that wait for it.
QCoro::Task<DocumentSaveResult> DocumentEntryScreen::save(bool andNew) {
    QPointer<DocumentEntryScreen> self(this);
    // Kept as a local so the callbacks live in the coroutine frame for as long as the controller's
    // save may call them.
    const DocumentSaveUi ui = saveUi();
    const DocumentSaveResult result = co_await m_controller->save(ui, andNew);
    // If the screen closed during the save, the result is still returned, but nothing is signalled
    // and no page changes.
    if (!self)
        co_return result;
    emit saveFinished(result);
    if (m_kind.sheet) {
        // The sheet's opener starts the next document, if any.
        if (result.next != DocumentSaveResult::Next::Stay) {
            // Set before the signal, so whoever handles sheetDone can already tell whether another
            // document is wanted. A result of Stay leaves the sheet open and emits nothing.
            m_savedAndNew = result.next == DocumentSaveResult::Next::NewForm;
            emit sheetDone(true);
        }
        co_return result;
    }
    Navigator* nav = Navigator::of(this);
    switch (result.next) {
        case DocumentSaveResult::Next::Stay:
            break;
        case DocumentSaveResult::Next::OpenDetail:
            if (nav) {
                // The task is not awaited: QCoro starts it at once, and save returns without
                // waiting for the value it yields.
                const QCoro::Task<QVariant> replaced =
                    nav->pushReplacement(result.detailRoute, result.detailArgument);
            }
            break;
        case DocumentSaveResult::Next::Close:
            if (nav)
                nav->pop(true);
            break;
        case DocumentSaveResult::Next::NewForm:
            // The next form starts from the values in carry; without them no new form is started
            // from here.
            if (result.carry)
                completeSaveAndNew(this, result.savedAndNewLabel, *result.carry);
            break;
    }
    co_return result;
}
