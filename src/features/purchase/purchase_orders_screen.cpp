/*
 * Shows purchase orders in a filterable list and runs the sheets opened from it. The filter
 * members are the single source of truth: a setter changes them, syncFilters copies them to the
 * widgets, and load() then makes the loader read them for page 1, while later pages read them
 * through the closure given to setPages. Orders reach the screen through present(), which turns
 * one into role values that OrderRowDelegate paints. The form, detail and reports coroutines
 * suspend while their sheet is open, so they hold the screen and sheet in QPointers and test these
 * after waiting.
 */
#include "features/purchase/purchase_orders_screen.h"

#include "core/models/purchase_order_display.h"
#include "core/platform/clock.h"
#include "core/repositories/inventory_repository.h"
#include "core/repositories/parties_repository.h"
#include "core/repositories/purchase_repository.h"
#include "core/utils/currency_utils.h"
#include "core/utils/date_utils.h"
#include "core/utils/error_utils.h"
#include "features/purchase/purchase_order_detail.h"
#include "features/purchase/purchase_order_form.h"
#include "features/purchase/purchase_order_reports.h"
#include "features/purchase/purchase_order_widgets.h"
#include "l10n/ui_text.h"
#include "ui_base/routes/route_arguments.h"
#include "ui_base/widgets/dialog_result.h"
#include "ui_base/widgets/document_entry_sheet.h"
#include "ui_base/widgets/document_pickers.h"
#include "ui_base/widgets/empty_state.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/save_and_new.h"
#include "ui_base/widgets/ui_helpers.h"

#include <qcoro/qcorosignal.h>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>

namespace display = purchase_order_display;

namespace {

// The vertical offsets in paintRow are fixed pixels measured from the card's top, so a change of
// height or inset has to be checked against them.
constexpr int kRowHeight = 80;
const QMargins kCardInset(16, 4, 16, 4);

// Builds the settings the base list screen is constructed from. The object names matter beyond
// styling: the constructor finds the reports and refresh buttons again by the names given here.
DocumentListKind listKind() {
    DocumentListKind k;
    k.title = QStringLiteral("Purchase Orders");
    k.listName = QStringLiteral("purchaseOrderList");
    k.searchName = QStringLiteral("purchaseOrderSearch");
    k.searchHint = QStringLiteral("Search purchase orders...");
    k.searchAsksServer = true;
    k.emptyTitle = QStringLiteral("No purchase orders yet");
    k.emptyAction = QStringLiteral("New Purchase Order");
    k.emptyGlyph = Glyph::Cart;
    k.emptyColour = AppTheme::tone(AppTheme::Tone::Muted);
    k.emptyIconSize = 64;
    k.refreshName = QStringLiteral("refreshButton");
    k.listTopMargin = 4;
    // The button is made here without a click handler because this is a free function with no
    // screen at hand; the constructor connects it.
    k.extraActions = [] {
        auto* reports = new QToolButton;
        reports->setObjectName(QStringLiteral("reportsButton"));
        reports->setToolTip(translateUiText(QStringLiteral("Purchase reports")));
        reports->setAccessibleName(reports->toolTip());
        reports->setIcon(glyphs::icon(Glyph::Chart, AppTheme::current().appBarForeground, 22));
        reports->setAutoRaise(true);
        return QList<QWidget*>{reports};
    };
    return k;
}

// One order: the vendor, number and dates over the quantities, and at the
// right the total above the status pill.
class OrderRowDelegate : public DocumentRowDelegate {
public:
    explicit OrderRowDelegate(QObject* parent)
        : DocumentRowDelegate(kRowHeight, kCardInset, parent) {}

protected:
    // Lays the row out from right to left: the total and pill are measured first, and the vendor
    // and subtitle lines get the width that remains. Text that does not fit is elided, so a long
    // vendor name cannot run into the total.
    void paintRow(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index,
                  const QRectF& card) const override {
        const qreal left = card.left() + 16;
        const qreal right = card.right() - 16;
        const QFont totalFont = fontOf(option, 14, QFont::Bold);
        const QString total = index.data(PurchaseOrdersScreen::TotalRole).toString();
        const QString status = index.data(PurchaseOrdersScreen::StatusRole).toString();
        const QFont pillFont = fontOf(option, 10, QFont::Bold);
        // The 14 extra pixels leave 7 on either side of the status text.
        const int pillW = QFontMetrics(pillFont).horizontalAdvance(status) + 14;
        const int totalW = QFontMetrics(totalFont).horizontalAdvance(total);
        // The right column is as wide as the wider of its two parts. With a 64 px pill and an 80
        // px total it takes 80 px; the pill is still drawn at its own 64 px, flush right.
        const qreal sideW = std::max(pillW, totalW);
        drawElided(p, QRectF(right - sideW, card.top() + 10, sideW, 22), total, totalFont,
                   AppTheme::current().onSurface, Qt::AlignRight | Qt::AlignVCenter);
        const QRectF pill(right - pillW, card.top() + 40, pillW, 20);
        paintPill(p, pill, status, ui::toneColor(display::statusTone(status)), pillFont, 10);

        // The 12 is the gap between the columns. On a card 360 px wide starting at 0, left is 16
        // and right is 344, so an 80 px side column leaves 344 - 80 - 12 - 16 = 236 px. The floor
        // of 40 keeps the width positive on a very narrow card, where the text may then overlap
        // the right column.
        const qreal textW = std::max<qreal>(40, right - sideW - 12 - left);
        drawElided(p, QRectF(left, card.top() + 8, textW, 22),
                   index.data(Qt::DisplayRole).toString(), fontOf(option, 14, QFont::Medium),
                   AppTheme::current().onSurface);
        const QFont sub = fontOf(option, 11);
        qreal y = card.top() + 32;
        for (const QString& line :
             index.data(PurchaseOrdersScreen::SubtitleRole).toString().split(QLatin1Char('\n'))) {
            drawElided(p, QRectF(left, y, textW, 16), line, sub,
                       AppTheme::tone(AppTheme::Tone::Muted));
            y += 17;
        }
    }
};

// Maps an order to the value of one model role; the model gets this function in the constructor. A
// role that the delegate reads but that has no case here comes back as an invalid QVariant and
// paints as empty text.
QVariant present(const PurchaseOrder& o, int role) {
    switch (role) {
        case Qt::DisplayRole:
            return o.vendorName;
        case Qt::AccessibleTextRole:
            // Several orders can share a vendor, so the spoken text adds the order number to tell
            // them apart.
            return o.vendorName + QLatin1Char(' ') + o.orderNumber;
        case PurchaseOrdersScreen::SubtitleRole:
            return display::rowSubtitle(o);
        case PurchaseOrdersScreen::StatusRole:
            return display::listStatus(o);
        case PurchaseOrdersScreen::TotalRole:
            // The conversion to double serves display only; nothing is calculated from this text.
            return CurrencyUtils::formatNoDecimal(o.total.toDouble());
        default:
            return {};
    }
}

// Carries both lists together so that they can be replaced as a pair.
struct Lookups {
    QList<Vendor> vendors;
    QList<Product> products;
};

// Reads one list after the other. If either read throws, the local pair is dropped and the caller
// sees the exception, not a half-filled result.
QCoro::Task<Lookups> readLookups() {
    Lookups l;
    l.vendors = co_await PartiesRepository::instance().getVendors();
    l.products = co_await InventoryRepository::instance().getProducts();
    co_return l;
}

struct FirstLoad {
    // Empty means that the lookups were not asked for or could not be read, which is different
    // from two lists that were read and hold nothing. The loader keeps its current lists in the
    // first case and replaces them in the second.
    std::optional<Lookups> lookups;
    PaginatedResult<PurchaseOrder> page;
};

// The lookups (when asked) then page 1. A failed lookup leaves them out: the
// list still shows, and the form reads them again when it opens.
QCoro::Task<FirstLoad> readFirst(bool lookups, QString search, QString status, QString from,
                                 QString to) {
    FirstLoad first;
    if (lookups) {
        try {
            first.lookups = co_await readLookups();
        } catch (...) {
            first.lookups.reset();
        }
    }
    // This request stands outside the try block: without a page there is nothing to list, so its
    // failure goes on to the caller.
    first.page =
        co_await PurchaseRepository::instance().getPurchaseOrdersPage(1, search, status, from, to);
    co_return first;
}

}  // namespace

// Builds the screen in an order that matters: model and loader first, then the filter widgets,
// then syncFilters, which dereferences those widgets. The first load waits for the event loop,
// when construction is complete.
PurchaseOrdersScreen::PurchaseOrdersScreen(QVariant argument, QWidget* parent)
    : DocumentListScreen(listKind(), parent), m_argument(std::move(argument)) {
    setObjectName(QStringLiteral("PurchaseOrdersScreen"));
    m_model = new Model(&present, this);
    setModel(m_model, new OrderRowDelegate(this));
    // The filters are read when a page is requested, not when this closure is made, so further
    // pages follow the filters then in force. Whoever changes a filter must also reload page 1, or
    // pages of two different queries would be joined.
    setPages<PurchaseOrder>(m_model, [this](int page, QString search) {
        return PurchaseRepository::instance().getPurchaseOrdersPage(page, search, m_statusFilter,
                                                                    fromIso(), toIso());
    });
    // Page 1 brings the vendors and products the form needs along.
    listCore()->setLoader([this]() -> QCoro::Task<ListCore::Apply> {
        // A retry after a failed load reads the lookups again, as a refresh does.
        const bool lookups = m_reloadLookups || m_vendors.isEmpty() || m_products.isEmpty() ||
                             !listCore()->errorText().isEmpty();
        // The flag is cleared before the first wait. A refresh asked for while this load is
        // running sets it again, and the next load still sees it.
        m_reloadLookups = false;
        // The search text and dates are copied before the wait, so the request describes one
        // moment even if the user edits the filters meanwhile.
        const auto search = searchText();
        const auto from = fromIso();
        const auto to = toIso();
        FirstLoad first = co_await readFirst(lookups, search, m_statusFilter, from, to);
        // The result is handed back as a function, and the screen's lists and model change only
        // when that function is called. It is mutable because a captured value would otherwise be
        // const, and the moves below would turn into copies.
        co_return [this, first = std::move(first)]() mutable {
            if (first.lookups) {
                m_vendors = std::move(first.lookups->vendors);
                m_products = std::move(first.lookups->products);
            }
            m_model->setFirstPage(std::move(first.page));
        };
    });

    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 0, 16, 8);
    row->setSpacing(8);
    m_status = new QComboBox(bar);
    m_status->setObjectName(QStringLiteral("statusFilter"));
    m_status->setAccessibleName(QStringLiteral("Status"));
    // The filter value travels as item data and not as the visible text, so this entry can be
    // translated without changing what is requested.
    m_status->addItem(translateUiText(QStringLiteral("All Statuses")), QString());
    for (const QString& s : display::kStatuses) m_status->addItem(s, s);
    row->addWidget(m_status, 1);
    m_range = new QToolButton(bar);
    m_range->setObjectName(QStringLiteral("dateRangeButton"));
    m_range->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_range->setIcon(glyphs::icon(Glyph::Clock, AppTheme::tone(AppTheme::Tone::Brand), 16));
    row->addWidget(m_range);
    m_clear = new QToolButton(bar);
    m_clear->setObjectName(QStringLiteral("clearFiltersButton"));
    m_clear->setToolTip(translateUiText(QStringLiteral("Clear filters")));
    m_clear->setAccessibleName(m_clear->toolTip());
    m_clear->setIcon(glyphs::icon(Glyph::Close, AppTheme::tone(AppTheme::Tone::Danger), 18));
    row->addWidget(m_clear);
    addFilterBar(bar);

    // activated is emitted for a user's choice only. syncFilters also sets the current index, and
    // with currentIndexChanged that would come back here and start another load.
    connect(m_status, &QComboBox::activated, this,
            [this](int i) { setStatusFilter(m_status->itemData(i).toString()); });
    connect(m_range, &QToolButton::clicked, this, [this] { pickDateRange(); });
    connect(m_clear, &QToolButton::clicked, this, [this] { clearFilters(); });
    // Typing only updates the clear button here; this handler starts no load.
    connect(searchField(), &QLineEdit::textChanged, this, [this] { syncFilters(); });

    m_reports = findChild<QToolButton*>(QStringLiteral("reportsButton"));
    if (m_reports)
        connect(m_reports, &QToolButton::clicked, this,
                [this] { runShowingErrors(this, [this] { return showReportsSheet(); }); });
    // The refresh action reads the vendors and products again too.
    if (auto* refreshAction = findChild<QToolButton*>(QStringLiteral("refreshButton"))) {
        // Drops every connection from this button to the screen before adding the new one, so one
        // click runs refresh() and not an earlier handler as well.
        refreshAction->disconnect(this);
        refreshAction->setToolTip(QString());
        connect(refreshAction, &QToolButton::clicked, this, [this] { refresh(); });
    }

    syncFilters();
    showBody();
    // The argument "open_create_form" opens the form once the first load is in.
    QTimer::singleShot(0, this, [this] {
        // The timer has the screen as its context, so nothing runs if the screen is gone by then.
        // After the load, self is tested first because the other two conditions read members.
        runShowingErrors(this, [this]() -> QCoro::Task<> {
            QPointer<PurchaseOrdersScreen> self(this);
            co_await load();
            if (self && !m_createFormOpened && route_args::opensCreateForm(m_argument)) {
                m_createFormOpened = true;
                co_await showOrderForm();
            }
        });
    });
}

// Gives a range only when both ends are set, so callers can use the pair without checking either
// end.
std::optional<std::pair<QDate, QDate>> PurchaseOrdersScreen::dateRange() const {
    if (m_from && m_to)
        return std::pair{*m_from, *m_to};
    return std::nullopt;
}

// The search text counts as a filter, so the clear button and the empty-list wording react to it
// just as they do to a status or a date.
bool PurchaseOrdersScreen::filtersActive() const {
    return !m_statusFilter.isEmpty() || m_from || m_to || !searchText().isEmpty();
}

QString PurchaseOrdersScreen::fromIso() const {
    return m_from ? isoDate(*m_from) : QString();
}

QString PurchaseOrdersScreen::toIso() const {
    return m_to ? isoDate(*m_to) : QString();
}

void PurchaseOrdersScreen::syncFilters() {
    m_range->setText(dateRange() ? display::rangeText(*m_from, *m_to)
                                 : translateUiText(QStringLiteral("Date Range")));
    // findData gives -1 for a status that is not in the box; the box then falls back to entry 0,
    // while m_statusFilter keeps its value.
    const int index = m_status->findData(m_statusFilter);
    m_status->setCurrentIndex(index < 0 ? 0 : index);
    m_clear->setVisible(filtersActive());
}

void PurchaseOrdersScreen::setStatusFilter(const QString& status) {
    // The member must change before load(), because the loader takes the status from it.
    m_statusFilter = status;
    syncFilters();
    runShowingErrors(this, [this] { return load(); });
}

void PurchaseOrdersScreen::setDateRange(const QDate& from, const QDate& to) {
    // Accepts the two days in either order: 20 March and 5 March are stored as from 5 March to 20
    // March. Two equal days give a range of one day.
    m_from = std::min(from, to);
    m_to = std::max(from, to);
    syncFilters();
    runShowingErrors(this, [this] { return load(); });
}

void PurchaseOrdersScreen::pickDateRange() {
    QPointer<PurchaseOrdersScreen> self(this);
    // open() returns at once, so the chosen days arrive later through the callback, which checks
    // that the screen still exists.
    auto* dialog = new InvoiceDateRangeDialog(
        dateRange(), purchase_order_ui::firstPickableDay(), purchase_order_ui::lastPickableDay(),
        [self](QDate a, QDate b) {
            if (self)
                self->setDateRange(a, b);
        },
        this);
    dialog->open();
}

void PurchaseOrdersScreen::clearFilters() {
    m_statusFilter.clear();
    m_from.reset();
    m_to.reset();
    // Emptying the search is part of clearing, not a new search of its own.
    {
        const QSignalBlocker quiet(searchField());
        searchField()->clear();
    }
    // Needed explicitly, since the blocked textChanged signal did not reach the handler that
    // normally updates the clear button.
    syncFilters();
    runShowingErrors(this, [this] { return load(); });
}

void PurchaseOrdersScreen::refresh() {
    // Set before load() because the loader reads and clears it. If the new lookup read fails, the
    // lists already held stay in use.
    m_reloadLookups = true;
    runShowingErrors(this, [this] { return load(); });
}

// Sets the title every time the empty view appears, since the same view serves both a business
// without orders and a filter without matches.
void PurchaseOrdersScreen::afterShow(View view) {
    if (view == View::Empty)
        emptyState()->titleLabel()->setText(
            filtersActive()
                ? translateUiText(QStringLiteral("No purchase orders match these filters"))
                : translateUiText(QStringLiteral("No purchase orders yet")));
}

void PurchaseOrdersScreen::open(int row) {
    // The id is taken out before the coroutine starts, so a reload that changes the rows cannot
    // redirect the request to another order.
    const int id = m_model->at(row).id;
    runShowingErrors(this, [this, id] { return showOrderDetail(id); });
}

void PurchaseOrdersScreen::create() {
    // The result is not needed: showOrderForm reloads the list itself through its saveFinished
    // connection.
    runShowingErrors(this, [this]() -> QCoro::Task<> { co_await showOrderForm(); });
}

QCoro::Task<> PurchaseOrdersScreen::loadLookups() {
    QPointer<PurchaseOrdersScreen> self(this);
    Lookups l = co_await readLookups();
    if (!self)
        co_return;
    // Reached only after both reads have succeeded; an exception leaves above, before either
    // member is touched.
    m_vendors = std::move(l.vendors);
    m_products = std::move(l.products);
}

void PurchaseOrdersScreen::showSuccess(const QString& text) {
    MessageBar::show(this, text, QColor::fromRgba(MessageBar::kGreen));
}

void PurchaseOrdersScreen::showError(const QString& text) {
    MessageBar::show(this, text, QColor::fromRgba(MessageBar::kRed));
}

// Opens the form in a loop, one sheet per pass, and returns when the user closes a sheet without
// asking for another. While a form is open, a second call returns false at once.
QCoro::Task<bool> PurchaseOrdersScreen::showOrderForm(std::optional<PurchaseOrderDetail> edit,
                                                      std::optional<int> carryVendorId) {
    if (m_form)
        co_return false;
    QPointer<PurchaseOrdersScreen> self(this);
    // Either list being empty triggers a read of both. A list that is still empty after a
    // successful read does not stop the form from opening.
    if (m_vendors.isEmpty() || m_products.isEmpty()) {
        try {
            co_await loadLookups();
        } catch (...) {
            if (self)
                showError(QStringLiteral("Unable to load vendors/products: ") +
                          friendlyError(std::current_exception()));
            // The error has already been shown, so callers get false and not an exception.
            co_return false;
        }
        if (!self)
            co_return false;
    }
    bool savedAny = false;
    std::optional<int> carry = carryVendorId;
    bool again = true;
    while (again && self) {
        again = false;
        auto* made = new PurchaseOrderForm(m_vendors, m_products, edit, carry);
        // Guarded pointers, because the form or its sheet can be destroyed while this coroutine
        // waits for the dialog.
        QPointer<PurchaseOrderForm> form = made;
        QPointer<DocumentEntrySheet> sheet = new DocumentEntrySheet(made, window());
        sheet->setObjectName(QStringLiteral("purchaseOrderForm"));
        m_form = form;
        // The list reloads after a save even when the sheet was closed
        // while the save was still running.
        connect(made, &DocumentEntryScreen::saveFinished, this,
                [this](const DocumentSaveResult& result) {
                    using Outcome = DocumentSaveResult::Outcome;
                    // A queued save counts as saved, just like a created or updated order; other
                    // outcomes leave the list as it is.
                    if (result.outcome == Outcome::Created || result.outcome == Outcome::Queued ||
                        result.outcome == Outcome::Updated)
                        runShowingErrors(this, [this] { return load(); });
                });
        purchase_order_ui::sizeSheet(sheet, this);
        const int result = co_await awaitDialog(sheet);
        if (!self)
            co_return savedAny;
        // A save still running goes on to its end before the sheet goes.
        if (form && form->documentController().isSaving())
            co_await qCoro(form.data(), &DocumentEntryScreen::saveFinished);
        if (!self)
            co_return savedAny;
        // Both answers are read from the form before its sheet is scheduled for deletion.
        const bool andNew = form && form->savedAndNew();
        const std::optional<int> vendorId = form ? form->vendorId() : std::nullopt;
        if (sheet)
            sheet->deleteLater();
        // deleteLater destroys the sheet only when the event loop gets to it, so the pointer would
        // not be null yet. Clearing it by hand lets the next call pass the check at the top.
        m_form.clear();
        // Leaves the loop but keeps what earlier passes achieved: saving one order with "save and
        // new" and then cancelling the second still returns true.
        if (result != QDialog::Accepted)
            break;
        savedAny = true;
        if (andNew) {
            showSavedAndNewSnack(this, QStringLiteral("Purchase order"));
            // The next form starts with the same vendor. Resetting edit makes it a new order;
            // otherwise the order just edited would be opened again.
            carry = vendorId;
            edit.reset();
            again = true;
        }
    }
    co_return savedAny;
}

// Shows one order in a sheet, at most one at a time. The sheet reaches the list through the hooks,
// which check the screen on use because the sheet's parent is the window and not this screen.
QCoro::Task<> PurchaseOrdersScreen::showOrderDetail(int id) {
    if (m_detail)
        co_return;
    QPointer<PurchaseOrdersScreen> self(this);
    PurchaseOrderListHooks list;
    list.page = this;
    list.reload = [self]() -> QCoro::Task<> {
        if (self)
            co_await self->load();
    };
    list.showSuccess = [self](QString text) {
        if (self)
            self->showSuccess(text);
    };
    list.editOrder = [self](PurchaseOrderDetail edit) -> QCoro::Task<bool> {
        if (!self)
            co_return false;
        // Edits go through the screen's own form, so the single-form check and the list reload
        // after a save apply here as well.
        co_return co_await self->showOrderForm(std::move(edit));
    };
    QPointer<PurchaseOrderDetailSheet> sheet =
        new PurchaseOrderDetailSheet(id, std::move(list), window());
    m_detail = sheet;
    purchase_order_ui::sizeSheet(sheet, this);
    co_await awaitDialog(sheet);
    if (sheet)
        sheet->deleteLater();
    // m_detail belongs to the screen, so it may be touched only if the screen outlived the sheet.
    if (self)
        m_detail.clear();
}

QCoro::Task<> PurchaseOrdersScreen::showReportsSheet() {
    if (m_reportsSheet)
        co_return;
    QPointer<PurchaseOrdersScreen> self(this);
    // The period is worked out once, from the date filter and today's date, before the sheet
    // opens; a filter changed later does not reach an open sheet.
    const auto period = purchase_order_display::reportPeriod(dateRange(), Clock::today());
    QPointer<PurchaseReportsSheet> sheet = new PurchaseReportsSheet(period, window());
    m_reportsSheet = sheet;
    purchase_order_ui::sizeSheet(sheet, this);
    co_await awaitDialog(sheet);
    if (sheet)
        sheet->deleteLater();
    if (self)
        m_reportsSheet.clear();
}
