/*
 * Lists the saved sales invoices and narrows them by tab, search text and date range. The rows
 * belong to the store; beforeShow picks the tab's list, runs it through m_filter and hands the
 * result to m_model, which the delegate paints. Changing the tab or the range ends in showBody,
 * while loading goes through refresh or the callbacks given to followStore. The store may be null,
 * and the screen then shows no invoices and starts no load. Opening and creating an invoice go
 * through the Navigator.
 */
#include "features/invoices/invoices_screen.h"

#include "core/models/invoice_list_model.h"
#include "core/models/status_tone.h"
#include "core/platform/clock.h"
#include "core/providers/invoices_provider.h"
#include "l10n/ui_text.h"
#include "ui_base/app_stores.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/widgets/document_pickers.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QTabBar>
#include <QToolButton>

namespace {

constexpr int kPageSize = 50;
constexpr int kRowHeight = 76;

// A free function because the base class constructor needs the result before any member of
// InvoicesScreen exists.
DocumentListKind listKind() {
    DocumentListKind k;
    k.title = QStringLiteral("Sales Invoices");
    k.listName = QStringLiteral("invoiceList");
    k.searchName = QStringLiteral("invoiceSearch");
    k.searchHint = QStringLiteral("Search invoices...");
    k.searchBesideButtons = true;
    k.emptyTitle = QStringLiteral("No invoices yet");
    k.emptyMessage = QStringLiteral("Create your first sales invoice to get started.");
    k.emptyAction = QStringLiteral("Create Invoice");
    k.emptyGlyph = Glyph::Receipt;
    k.addName = QStringLiteral("newInvoice");
    k.addText = QStringLiteral("New Invoice");
    k.refreshName = QStringLiteral("refreshInvoices");
    k.keepRowsWhileLoading = true;
    return k;
}

// One invoice as a card: initials badge, party and status chip, number and
// date, total and what is due.
class InvoiceTileDelegate : public DocumentRowDelegate {
public:
    explicit InvoiceTileDelegate(QObject* parent)
        : DocumentRowDelegate(kRowHeight, QMargins(12, 4, 12, 4), parent) {}

protected:
    // Paints two text lines, at 12 and 38 pixels below the card's top. The trailing figures are
    // drawn first because the width of the total decides how much room is left for the party name
    // and the subtitle.
    void paintRow(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index,
                  const QRectF& card) const override {
        const AppTheme& theme = AppTheme::current();
        const QColor accent = AppTheme::tone(AppTheme::Tone::Brand);
        const QRectF badge = leadingBadge(card);
        QPainterPath bp;
        bp.addRoundedRect(badge, 8, 8);
        // An alpha of 38 out of 255 gives a tint of about 15 percent, so the initials in the full
        // brand colour stay readable on it.
        p->fillPath(bp, QColor(accent.red(), accent.green(), accent.blue(), 38));
        p->setFont(fontOf(option, 15, QFont::Bold));
        p->setPen(accent);
        p->drawText(badge, Qt::AlignCenter, index.data(InvoiceListModel::InitialsRole).toString());

        const qreal left = badge.right() + 12;
        const qreal right = card.right() - 12;
        // Trailing figures: the total, and under it what is due.
        const int totalW = drawTrailing(p, QRectF(right - 160, card.top() + 12, 160, 22),
                                        index.data(InvoiceListModel::TotalTextRole).toString(),
                                        fontOf(option, 15, QFont::Bold), theme.onSurface);
        const QString due = index.data(InvoiceListModel::DueTextRole).toString();
        if (!due.isEmpty())
            drawTrailing(p, QRectF(right - 160, card.top() + 38, 160, 18), due, fontOf(option, 11),
                         AppTheme::tone(AppTheme::Tone::Danger));
        // At least 90 pixels are kept for the figures, so short totals still line the text up.
        // With right at 388, a total 70 wide gives 286 and one 130 wide gives 246.
        const qreal textRight = right - std::max(totalW, 90) - 12;

        // Title and status chip.
        const QFont title = fontOf(option, 14, QFont::DemiBold);
        const QString status = index.data(InvoiceListModel::StatusRole).toString();
        const QFont chipFont = fontOf(option, 10, QFont::Bold);
        const int chipW = QFontMetrics(chipFont).horizontalAdvance(status) + 12;
        // Leaves room for the chip and an 8 pixel gap: with textRight 286, left 68 and a chip of
        // 50, the name may take 160. The floor of 40 keeps a piece of the name on a very narrow
        // card.
        const qreal nameMax = std::max<qreal>(40, textRight - left - chipW - 8);
        const QString name = QFontMetrics(title).elidedText(
            index.data(InvoiceListModel::PartyRole).toString(), Qt::ElideRight, int(nameMax));
        const int nameW = QFontMetrics(title).horizontalAdvance(name);
        p->setFont(title);
        p->setPen(theme.onSurface);
        p->drawText(QRectF(left, card.top() + 12, nameMax, 22), Qt::AlignLeft | Qt::AlignVCenter,
                    name);
        if (!status.isEmpty()) {
            const QColor tone =
                ui::toneColor(StatusTone(index.data(InvoiceListModel::StatusToneRole).toInt()));
            // Placed after the elided name's real width, so the chip follows a short name closely.
            // At 15 down and 16 high it shares its centre line with the 22 pixel title at 12.
            paintPill(p, QRectF(left + nameW + 8, card.top() + 15, chipW, 16), status, tone,
                      chipFont);
        }
        drawElided(p, QRectF(left, card.top() + 38, textRight - left, 18),
                   index.data(InvoiceListModel::SubtitleRole).toString(), fontOf(option, 12),
                   AppTheme::tone(AppTheme::Tone::Muted));
    }
};

}  // namespace

// An explicit store wins over the one found in AppStores. The controls and the model are created
// before the closing showBody because beforeShow uses them.
InvoicesScreen::InvoicesScreen(InvoicesProvider* store, QWidget* parent)
    : DocumentListScreen(listKind(), parent) {
    setObjectName(QStringLiteral("InvoicesScreen"));
    m_store = store;
    if (!m_store)
        if (AppStores* all = AppStores::current())
            m_store = all->find<InvoicesProvider>();
    // The store reads the rows again after any write that changes them.
    listCore()->setShows(Held::Invoices);
    if (m_store)
        listCore()->followStore(
            m_store,
            [store = QPointer<InvoicesProvider>(m_store)]() -> QCoro::Task<> {
                // The callbacks hold a QPointer, so one that runs after the store is gone does
                // nothing. A reload asks for kPageSize rows.
                if (store)
                    co_await store->load(true, kPageSize);
            },
            [store = QPointer<InvoicesProvider>(m_store)]() -> QCoro::Task<> {
                if (store)
                    co_await store->loadMore();
            });

    m_rangeButton = new QToolButton;
    m_rangeButton->setObjectName(QStringLiteral("dateRange"));
    m_rangeButton->setToolTip(translateUiText(QStringLiteral("Filter by date range")));
    m_rangeButton->setAccessibleName(translateUiText(QStringLiteral("Filter by date range")));
    m_rangeButton->setAutoRaise(true);
    connect(m_rangeButton, &QToolButton::clicked, this, [this] { pickDateRange(); });
    addSearchButton(m_rangeButton);
    m_clearRange = new QToolButton;
    m_clearRange->setObjectName(QStringLiteral("clearDateRange"));
    m_clearRange->setToolTip(translateUiText(QStringLiteral("Clear date filter")));
    m_clearRange->setAccessibleName(translateUiText(QStringLiteral("Clear date filter")));
    m_clearRange->setIcon(glyphs::icon(Glyph::Close, AppTheme::tone(AppTheme::Tone::Muted), 16));
    m_clearRange->setAutoRaise(true);
    connect(m_clearRange, &QToolButton::clicked, this, [this] { clearDateRange(); });
    addSearchButton(m_clearRange);

    m_tabs = new QTabBar;
    m_tabs->setObjectName(QStringLiteral("invoiceTabs"));
    m_tabs->setExpanding(true);
    // The order matters: beforeShow reads index 1 as unpaid and 2 as paid.
    for (const char* t : {"All", "Unpaid", "Paid"})
        m_tabs->addTab(translateUiText(QString::fromLatin1(t)));
    // Connected after the tabs are added, because adding the first tab changes the current index
    // and would call showBody before m_model exists.
    connect(m_tabs, &QTabBar::currentChanged, this, [this] { showBody(); });
    addFilterBar(m_tabs);

    m_model = new InvoiceListModel(this);
    setModel(m_model, new InvoiceTileDelegate(this));

    showBody();
}

// Fetches on the first show only, and not if the store already has rows or is loading. Without a
// store m_started stays false.
void InvoicesScreen::showEvent(QShowEvent* event) {
    DocumentListScreen::showEvent(event);
    if (m_started || !m_store)
        return;
    m_started = true;
    if (!m_store->isLoading() && m_store->invoices().isEmpty())
        refresh();
}

void InvoicesScreen::refresh() {
    runShowingErrors(this, [this] { return load(); });
}

// Looks at the store's whole list, so it stays true when the tab or filter leaves nothing to
// display.
bool InvoicesScreen::holdsRows() const {
    return m_store && !m_store->invoices().isEmpty();
}

void InvoicesScreen::beforeShow() {
    const bool ranged = m_filter.hasRange();
    m_rangeButton->setIcon(glyphs::icon(
        Glyph::Clock,
        ranged ? AppTheme::tone(AppTheme::Tone::Brand) : AppTheme::current().onSurface, 20));
    m_clearRange->setVisible(ranged);
    // Has to be set before apply runs below, or the rows would be filtered by the previous search
    // text.
    m_filter.search = searchText();
    if (!m_store)
        return;
    const int tab = m_tabs->currentIndex();
    // The tab picks the list first, then search and dates narrow it. Any index other than 1 or 2
    // shows all invoices.
    const QList<Invoice> rows = tab == 1   ? m_store->unpaid()
                                : tab == 2 ? m_store->paid()
                                           : m_store->invoices();
    m_model->setInvoices(m_filter.apply(rows));
}

void InvoicesScreen::setDateRange(const QDate& from, const QDate& to) {
    m_filter.from = from;
    m_filter.to = to;
    showBody();
}

void InvoicesScreen::clearDateRange() {
    m_filter.from.reset();
    m_filter.to.reset();
    showBody();
}

// Opens without blocking, and the chosen dates arrive later through the callback, which checks
// that the screen still exists. Both ends of the range are set and cleared together, so both can
// be read once hasRange is true.
void InvoicesScreen::pickDateRange() {
    QPointer<InvoicesScreen> self(this);
    std::optional<std::pair<QDate, QDate>> current;
    if (m_filter.hasRange())
        current = std::pair{*m_filter.from, *m_filter.to};
    auto* dialog = new InvoiceDateRangeDialog(
        current, QDate(2020, 1, 1), Clock::today().addDays(365),
        [self](QDate a, QDate b) {
            if (self)
                self->setDateRange(a, b);
        },
        this);
    dialog->open();
}

void InvoicesScreen::open(int row) {
    // The row counts within the filtered model, not the store's list, so the id has to be taken
    // from m_model.
    const int id = m_model->at(row).id;
    if (Navigator* nav = Navigator::of(this)) {
        const QCoro::Task<QVariant> opened = nav->push(QStringLiteral("/invoices/detail"), id);
    }
}

void InvoicesScreen::create() {
    QPointer<InvoicesScreen> self(this);
    runShowingErrors(this, [self]() -> QCoro::Task<> {
        Navigator* nav = self ? Navigator::of(self) : nullptr;
        if (!nav)
            co_return;
        const QVariant result = co_await nav->push(QStringLiteral("/invoices/add"));
        // The screen may have been closed while the add page was open, so self is checked again
        // after the wait. Only a result that reads as true reloads the list.
        if (self && result.toBool())
            self->refresh();
    });
}
