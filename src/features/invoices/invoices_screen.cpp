#include "features/invoices/invoices_screen.h"

#include "core/models/invoice_list_model.h"
#include "core/models/status_tone.h"
#include "core/platform/clock.h"
#include "core/providers/invoices_provider.h"
#include "ui_base/widgets/app_scaffold.h"
#include "ui_base/widgets/empty_state.h"
#include "ui_base/widgets/error_view.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/spinner_ring.h"
#include "ui_base/widgets/ui_helpers.h"
#include "features/invoices/invoice_pickers.h"
#include "l10n/ui_text.h"
#include "ui_base/app_stores.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/theme/app_theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kPageSize = 50;
constexpr int kRowHeight = 76;
constexpr int kNearEnd = 200;  // px from the bottom that asks for the next page
constexpr QRgb kDueRed = 0xFFEF4444;

// One invoice as a card: initials badge, party and status chip, number and
// date, total and what is due.
class InvoiceTileDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // No width of its own: a row spans the list whatever its width, and its
    // texts are cut to fit, so the list never scrolls sideways.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {1, kRowHeight};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const AppTheme& theme = AppTheme::current();
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRectF card = QRectF(option.rect).adjusted(12, 4, -12, -4);
        QPainterPath path;
        path.addRoundedRect(card, 10, 10);
        QColor bg = theme.card;
        if (option.state & (QStyle::State_MouseOver | QStyle::State_Selected))
            bg = AppTheme::over(
                QColor(theme.primary.red(), theme.primary.green(), theme.primary.blue(), 24), bg);
        p->fillPath(path, bg);
        if (option.state & QStyle::State_HasFocus) {
            p->setPen(QPen(theme.focusRing, 2));
            p->drawPath(path);
        }

        const QColor accent = QColor::fromRgba(AppTheme::kAccent);
        const QRectF badge(card.left() + 12, card.center().y() - 20, 40, 40);
        QPainterPath bp;
        bp.addRoundedRect(badge, 8, 8);
        p->fillPath(bp, QColor(accent.red(), accent.green(), accent.blue(), 38));
        QFont f = option.font;
        f.setBold(true);
        f.setPixelSize(15);
        p->setFont(f);
        p->setPen(accent);
        p->drawText(badge, Qt::AlignCenter, index.data(InvoiceListModel::InitialsRole).toString());

        const qreal left = badge.right() + 12;
        const qreal right = card.right() - 12;
        // Trailing figures.
        f.setPixelSize(15);
        p->setFont(f);
        p->setPen(theme.onSurface);
        const QString total = index.data(InvoiceListModel::TotalTextRole).toString();
        const int totalW = QFontMetrics(f).horizontalAdvance(total);
        p->drawText(QRectF(right - 160, card.top() + 12, 160, 22),
                    Qt::AlignRight | Qt::AlignVCenter, total);
        const QString due = index.data(InvoiceListModel::DueTextRole).toString();
        QFont small = option.font;
        small.setPixelSize(11);
        if (!due.isEmpty()) {
            p->setFont(small);
            p->setPen(QColor::fromRgba(kDueRed));
            p->drawText(QRectF(right - 160, card.top() + 38, 160, 18),
                        Qt::AlignRight | Qt::AlignVCenter, due);
        }
        const qreal textRight = right - std::max(totalW, 90) - 12;

        // Title and status chip.
        QFont title = option.font;
        title.setPixelSize(14);
        title.setWeight(QFont::DemiBold);
        p->setFont(title);
        p->setPen(theme.onSurface);
        const QString status = index.data(InvoiceListModel::StatusRole).toString();
        QFont chipFont = option.font;
        chipFont.setPixelSize(10);
        chipFont.setBold(true);
        const int chipW = QFontMetrics(chipFont).horizontalAdvance(status) + 12;
        const qreal nameMax = std::max<qreal>(40, textRight - left - chipW - 8);
        const QString name = QFontMetrics(title).elidedText(
            index.data(InvoiceListModel::PartyRole).toString(), Qt::ElideRight, int(nameMax));
        const int nameW = QFontMetrics(title).horizontalAdvance(name);
        p->drawText(QRectF(left, card.top() + 12, nameMax, 22), Qt::AlignLeft | Qt::AlignVCenter,
                    name);
        if (!status.isEmpty()) {
            const QColor tone =
                ui::toneColor(StatusTone(index.data(InvoiceListModel::StatusToneRole).toInt()));
            const QRectF chip(left + nameW + 8, card.top() + 15, chipW, 16);
            QPainterPath cp;
            cp.addRoundedRect(chip, 4, 4);
            p->fillPath(cp, QColor(tone.red(), tone.green(), tone.blue(), 38));
            p->setFont(chipFont);
            p->setPen(tone);
            p->drawText(chip, Qt::AlignCenter, status);
        }
        QFont sub = option.font;
        sub.setPixelSize(12);
        p->setFont(sub);
        p->setPen(QColor::fromRgba(AppTheme::kMutedText));
        p->drawText(
            QRectF(left, card.top() + 38, textRight - left, 18), Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(sub).elidedText(index.data(InvoiceListModel::SubtitleRole).toString(),
                                         Qt::ElideRight, int(textRight - left)));
        p->restore();
    }
};

}  // namespace

InvoicesScreen::InvoicesScreen(InvoicesProvider* store, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("InvoicesScreen"));
    m_store = store;
    if (!m_store)
        if (AppStores* all = AppStores::current())
            m_store = all->find<InvoicesProvider>();

    auto* content = new QWidget;
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(0, 8, 0, 0);
    v->setSpacing(6);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(12, 0, 12, 0);
    m_search = new QLineEdit(content);
    m_search->setObjectName(QStringLiteral("invoiceSearch"));
    m_search->setPlaceholderText(translateUiText(QStringLiteral("Search invoices...")));
    m_search->setClearButtonEnabled(true);
    m_search->addAction(glyphs::icon(Glyph::ListBullets, QColor::fromRgba(AppTheme::kMutedText)),
                        QLineEdit::LeadingPosition);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_filter.search = text;
        rebuild();
    });
    top->addWidget(m_search, 1);
    m_rangeButton = new QToolButton(content);
    m_rangeButton->setObjectName(QStringLiteral("dateRange"));
    m_rangeButton->setToolTip(translateUiText(QStringLiteral("Filter by date range")));
    m_rangeButton->setAccessibleName(translateUiText(QStringLiteral("Filter by date range")));
    m_rangeButton->setAutoRaise(true);
    connect(m_rangeButton, &QToolButton::clicked, this, [this] { pickDateRange(); });
    top->addWidget(m_rangeButton);
    m_clearRange = new QToolButton(content);
    m_clearRange->setObjectName(QStringLiteral("clearDateRange"));
    m_clearRange->setToolTip(translateUiText(QStringLiteral("Clear date filter")));
    m_clearRange->setAccessibleName(translateUiText(QStringLiteral("Clear date filter")));
    m_clearRange->setIcon(glyphs::icon(Glyph::Close, QColor::fromRgba(AppTheme::kMutedText), 16));
    m_clearRange->setAutoRaise(true);
    connect(m_clearRange, &QToolButton::clicked, this, [this] { clearDateRange(); });
    top->addWidget(m_clearRange);
    v->addLayout(top);

    m_tabs = new QTabBar(content);
    m_tabs->setObjectName(QStringLiteral("invoiceTabs"));
    m_tabs->setExpanding(true);
    for (const char* t : {"All", "Unpaid", "Paid"})
        m_tabs->addTab(translateUiText(QString::fromLatin1(t)));
    connect(m_tabs, &QTabBar::currentChanged, this, [this] { rebuild(); });
    v->addWidget(m_tabs);

    m_body = new QStackedWidget(content);
    auto* loading = new QWidget(m_body);
    auto* lv = new QVBoxLayout(loading);
    lv->addStretch(1);
    lv->addWidget(new SpinnerRing(36, 3, QColor::fromRgba(AppTheme::kAccent), loading), 0,
                  Qt::AlignCenter);
    lv->addStretch(1);
    m_body->addWidget(loading);
    m_errorHolder = new QWidget(m_body);
    new QVBoxLayout(m_errorHolder);
    m_body->addWidget(m_errorHolder);

    auto* listPage = new QWidget(m_body);
    auto* listV = new QVBoxLayout(listPage);
    listV->setContentsMargins(0, 0, 0, 0);
    listV->setSpacing(0);
    m_list = new QListView(listPage);
    m_list->setObjectName(QStringLiteral("invoiceList"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setUniformItemSizes(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setMouseTracking(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->viewport()->setAutoFillBackground(false);
    m_model = new InvoiceListModel(this);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new InvoiceTileDelegate(m_list));
    connect(m_list, &QListView::clicked, this,
            [this](const QModelIndex& index) { openInvoice(index.row()); });
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { onScroll(); });
    m_list->installEventFilter(this);
    listV->addWidget(m_list, 1);
    m_loadingMore = ui::plainLabel(QStringLiteral("Loading more…"), listPage);
    m_loadingMore->setObjectName(QStringLiteral("loadingMore"));
    m_loadingMore->setAlignment(Qt::AlignCenter);
    listV->addWidget(m_loadingMore);
    m_body->addWidget(listPage);

    m_empty = new EmptyState(
        glyphs::icon(Glyph::Receipt, QColor::fromRgba(AppTheme::kAccent), 48),
        QStringLiteral("No invoices yet"),
        QStringLiteral("Create your first sales invoice to get started."),
        QStringLiteral("Create Invoice"), [this] { newInvoice(); }, m_body);
    m_body->addWidget(m_empty);
    v->addWidget(m_body, 1);

    auto* refreshButton = new QToolButton;
    refreshButton->setObjectName(QStringLiteral("refreshInvoices"));
    refreshButton->setIcon(glyphs::icon(Glyph::Refresh, AppTheme::current().appBarForeground, 22));
    refreshButton->setAutoRaise(true);
    connect(refreshButton, &QToolButton::clicked, this, [this] { refresh(); });

    auto* fab = new QPushButton(glyphs::icon(Glyph::Plus, Qt::white, 20),
                                translateUiText(QStringLiteral("New Invoice")));
    fab->setObjectName(QStringLiteral("newInvoice"));
    AppTheme::setButtonVariant(fab, AppTheme::ButtonVariant::Fab);
    connect(fab, &QPushButton::clicked, this, [this] { newInvoice(); });

    m_scaffold = new AppScaffold(QStringLiteral("Sales Invoices"), content, {refreshButton}, fab);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scaffold);

    if (m_store)
        connect(m_store, &ListStore::changed, this, &InvoicesScreen::rebuild);
    rebuild();
}

void InvoicesScreen::runDetached(std::function<QCoro::Task<>()> work) {
    runShowingErrors(this, std::move(work));
}

bool InvoicesScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            openInvoice(m_list->currentIndex().row());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void InvoicesScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_started || !m_store)
        return;
    m_started = true;
    if (!m_store->isLoading() && m_store->invoices().isEmpty())
        refresh();
}

void InvoicesScreen::refresh() {
    if (!m_store)
        return;
    QPointer<InvoicesProvider> store(m_store);
    runDetached([store]() -> QCoro::Task<> {
        if (store)
            co_await store->load(true, kPageSize);
    });
}

InvoicesScreen::BodyState InvoicesScreen::bodyState() const {
    return BodyState(m_body->currentIndex());
}

void InvoicesScreen::rebuild() {
    const bool ranged = m_filter.hasRange();
    m_rangeButton->setIcon(glyphs::icon(
        Glyph::Clock, ranged ? QColor::fromRgba(AppTheme::kAccent) : AppTheme::current().onSurface,
        20));
    m_clearRange->setVisible(ranged);
    if (!m_store) {
        m_body->setCurrentIndex(int(BodyState::Empty));
        return;
    }
    const bool none = m_store->invoices().isEmpty();
    if (m_store->isLoading() && none) {
        m_body->setCurrentIndex(int(BodyState::Loading));
        return;
    }
    if (!m_store->error().isEmpty() && none) {
        if (!m_error || m_error->messageLabel()->text() != m_store->error()) {
            delete m_error;
            m_error = new ErrorView(
                m_store->error(), [this] { refresh(); }, m_errorHolder);
            m_errorHolder->layout()->addWidget(m_error);
        }
        m_body->setCurrentIndex(int(BodyState::Failed));
        return;
    }
    const int tab = m_tabs->currentIndex();
    const QList<Invoice> rows = tab == 1   ? m_store->unpaid()
                                : tab == 2 ? m_store->paid()
                                           : m_store->invoices();
    m_model->setInvoices(m_filter.apply(rows));
    m_loadingMore->setVisible(m_store->isLoadingMore());
    m_body->setCurrentIndex(int(m_model->rowCount() > 0 ? BodyState::List : BodyState::Empty));
}

void InvoicesScreen::onScroll() {
    if (!m_store || !m_store->hasMore() || m_store->isLoading() || m_store->isLoadingMore())
        return;
    QScrollBar* bar = m_list->verticalScrollBar();
    if (bar->value() < bar->maximum() - kNearEnd)
        return;
    QPointer<InvoicesProvider> store(m_store);
    runDetached([store]() -> QCoro::Task<> {
        if (store)
            co_await store->loadMore();
    });
}

void InvoicesScreen::setDateRange(const QDate& from, const QDate& to) {
    m_filter.from = from;
    m_filter.to = to;
    rebuild();
}

void InvoicesScreen::clearDateRange() {
    m_filter.from.reset();
    m_filter.to.reset();
    rebuild();
}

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

void InvoicesScreen::openInvoice(int row) {
    if (row < 0 || row >= m_model->rowCount())
        return;
    const int id = m_model->at(row).id;
    if (Navigator* nav = Navigator::of(this)) {
        const QCoro::Task<QVariant> opened = nav->push(QStringLiteral("/invoices/detail"), id);
    }
}

void InvoicesScreen::newInvoice() {
    QPointer<InvoicesScreen> self(this);
    runDetached([self]() -> QCoro::Task<> {
        Navigator* nav = self ? Navigator::of(self) : nullptr;
        if (!nav)
            co_return;
        const QVariant result = co_await nav->push(QStringLiteral("/invoices/add"));
        if (self && result.toBool())
            self->refresh();
    });
}
