#include "features/quotations/sales_doc_list_screen.h"

#include "core/utils/error_utils.h"
#include "ui_base/widgets/app_scaffold.h"
#include "ui_base/widgets/empty_state.h"
#include "ui_base/widgets/error_view.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/spinner_ring.h"
#include "ui_base/widgets/ui_helpers.h"
#include "l10n/ui_text.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/theme/app_theme.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kRowHeight = 72;
constexpr QRgb kBlue = 0xFF1A6EFF;
constexpr QRgb kGrey = 0xFF7A8FA6;

// One document as a list row: a round badge, the party, number and date,
// and the total at the right.
class DocRowDelegate : public QStyledItemDelegate {
public:
    DocRowDelegate(QIcon icon, QColor badge, QObject* parent)
        : QStyledItemDelegate(parent), m_icon(std::move(icon)), m_badge(std::move(badge)) {}

    // No width of its own: a row spans the list, so it never scrolls sideways.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {1, kRowHeight};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const AppTheme& theme = AppTheme::current();
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRectF card = QRectF(option.rect).adjusted(16, 4, -16, -4);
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
        const QRectF badge(card.left() + 12, card.center().y() - 20, 40, 40);
        p->setPen(Qt::NoPen);
        p->setBrush(QColor(m_badge.red(), m_badge.green(), m_badge.blue(), 38));
        p->drawEllipse(badge);
        m_icon.paint(p, badge.adjusted(10, 10, -10, -10).toRect());

        const qreal left = badge.right() + 12;
        const qreal right = card.right() - 12;
        QFont bold = option.font;
        bold.setBold(true);
        bold.setPixelSize(15);
        p->setFont(bold);
        p->setPen(theme.onSurface);
        const QString total = index.data(SalesDocListModel::TotalTextRole).toString();
        const int totalW = QFontMetrics(bold).horizontalAdvance(total);
        p->drawText(QRectF(right - totalW, card.top(), totalW, card.height()),
                    Qt::AlignRight | Qt::AlignVCenter, total);
        const qreal textW = std::max<qreal>(40, right - totalW - 16 - left);
        QFont title = option.font;
        title.setPixelSize(14);
        title.setWeight(QFont::DemiBold);
        p->setFont(title);
        p->drawText(QRectF(left, card.top() + 10, textW, 22), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(title).elidedText(index.data(Qt::DisplayRole).toString(),
                                                   Qt::ElideRight, int(textW)));
        QFont sub = option.font;
        sub.setPixelSize(12);
        p->setFont(sub);
        p->setPen(QColor::fromRgba(kGrey));
        p->drawText(
            QRectF(left, card.top() + 34, textW, 18), Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(sub).elidedText(index.data(SalesDocListModel::SubtitleRole).toString(),
                                         Qt::ElideRight, int(textW)));
        p->restore();
    }

private:
    QIcon m_icon;
    QColor m_badge;
};

// Enter on a row opens it, as a click does.
class EnterOpens : public QObject {
public:
    EnterOpens(QListView* list, std::function<void(int)> open)
        : QObject(list), m_list(list), m_open(std::move(open)) {
        list->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_list && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_open(m_list->currentIndex().row());
                return true;
            }
        }
        return false;
    }

private:
    QListView* m_list;
    std::function<void(int)> m_open;
};

}  // namespace

SalesDocListScreen::SalesDocListScreen(SalesDocKind kind, PageSource source, QWidget* parent)
    : QWidget(parent),
      m_kind(kind),
      m_texts(SalesDocListTexts::of(kind)),
      m_source(std::move(source)) {
    const bool order = kind == SalesDocKind::Order;
    const QColor badge = QColor::fromRgba(order ? kBlue : kGrey);
    const QIcon icon = glyphs::icon(order ? Glyph::Cart : Glyph::Document, badge, 20);

    auto* content = new QWidget;
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    m_search = new QLineEdit(content);
    m_search->setObjectName(QStringLiteral("documentSearch"));
    m_search->setPlaceholderText(m_texts.searchHint);
    m_search->setClearButtonEnabled(true);
    m_search->addAction(glyphs::icon(Glyph::ListBullets, QColor::fromRgba(kGrey)),
                        QLineEdit::LeadingPosition);
    auto* searchRow = new QVBoxLayout;
    searchRow->setContentsMargins(16, 16, 16, 16);
    searchRow->addWidget(m_search);
    v->addLayout(searchRow);
    m_searchTimer = new QTimer(this);
    m_searchTimer->setSingleShot(true);
    m_searchTimer->setInterval(kSearchDelayMs);
    connect(m_search, &QLineEdit::textChanged, this, [this] { m_searchTimer->start(); });
    connect(m_searchTimer, &QTimer::timeout, this,
            [this] { runDetached([this] { return load(); }); });

    m_body = new QStackedWidget(content);
    auto* loading = new QWidget(m_body);
    auto* lv = new QVBoxLayout(loading);
    lv->addStretch(1);
    lv->addWidget(new SpinnerRing(36, 3, QColor::fromRgba(kBlue), loading), 0, Qt::AlignCenter);
    lv->addStretch(1);
    m_body->addWidget(loading);
    m_errorHolder = new QWidget(m_body);
    new QVBoxLayout(m_errorHolder);
    m_body->addWidget(m_errorHolder);
    m_empty = new EmptyState(
        glyphs::icon(order ? Glyph::Cart : Glyph::Document, QColor::fromRgba(kBlue), 48),
        m_texts.emptyTitle, m_texts.emptyMessage, m_texts.emptyAction, [this] { addNew(); },
        m_body);
    m_body->addWidget(m_empty);
    auto* listPage = new QWidget(m_body);
    auto* listV = new QVBoxLayout(listPage);
    listV->setContentsMargins(0, 0, 0, 0);
    listV->setSpacing(0);
    m_list = new QListView(listPage);
    m_list->setObjectName(QStringLiteral("documentList"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setUniformItemSizes(true);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setMouseTracking(true);
    m_list->viewport()->setAutoFillBackground(false);
    m_model = new SalesDocListModel(m_texts.numberKey, this);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new DocRowDelegate(icon, badge, m_list));
    connect(m_list, &QListView::clicked, this,
            [this](const QModelIndex& index) { openRow(index.row()); });
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { onScroll(); });
    new EnterOpens(m_list, [this](int row) { openRow(row); });
    listV->addWidget(m_list, 1);
    m_moreLabel = ui::plainLabel(QStringLiteral("Loading more…"), listPage);
    m_moreLabel->setObjectName(QStringLiteral("loadingMore"));
    m_moreLabel->setAlignment(Qt::AlignCenter);
    m_moreLabel->hide();
    listV->addWidget(m_moreLabel);
    m_body->addWidget(listPage);
    v->addWidget(m_body, 1);

    auto* fab = new QPushButton;
    fab->setObjectName(QStringLiteral("addButton"));
    fab->setIcon(glyphs::icon(Glyph::Plus, Qt::white, 22));
    fab->setIconSize(QSize(22, 22));
    fab->setToolTip(m_texts.emptyAction);
    fab->setAccessibleName(m_texts.emptyAction);
    AppTheme::setButtonVariant(fab, AppTheme::ButtonVariant::Fab);
    connect(fab, &QPushButton::clicked, this, [this] { addNew(); });

    m_scaffold = new AppScaffold(m_texts.title, content, {}, fab);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scaffold);

    showBody();
    runDetached([this] { return load(); });
}

SalesDocListScreen::View SalesDocListScreen::view() const {
    return View(m_body->currentIndex());
}

void SalesDocListScreen::runDetached(std::function<QCoro::Task<>()> work) {
    runShowingErrors(this, std::move(work));
}

void SalesDocListScreen::showBody() {
    m_moreLabel->setVisible(m_loadingMore);
    if (m_loading) {
        m_body->setCurrentIndex(int(View::Loading));
        return;
    }
    if (!m_errorText.isEmpty()) {
        if (!m_error || m_error->messageLabel()->text() != m_errorText) {
            delete m_error;
            m_error = new ErrorView(
                m_errorText, [this] { runDetached([this] { return load(); }); }, m_errorHolder);
            m_errorHolder->layout()->addWidget(m_error);
        }
        m_body->setCurrentIndex(int(View::Error));
        return;
    }
    if (m_model->rowCount() == 0) {
        // Any typed text, blanks too, is a search that found nothing.
        const bool searched = !m_search->text().isEmpty();
        m_empty->titleLabel()->setText(
            translateUiText(searched ? QStringLiteral("No results found") : m_texts.emptyTitle));
        m_empty->subtitleLabel()->setText(translateUiText(
            searched ? QStringLiteral("Try a different search term.") : m_texts.emptyMessage));
        if (m_empty->actionButton())
            m_empty->actionButton()->setVisible(!searched);
        m_body->setCurrentIndex(int(View::Empty));
        return;
    }
    m_body->setCurrentIndex(int(View::List));
}

QCoro::Task<> SalesDocListScreen::load() {
    QPointer<SalesDocListScreen> self(this);
    const int generation = ++m_generation;
    m_loading = true;
    m_errorText.clear();
    showBody();
    try {
        PaginatedResult<QJsonObject> page = co_await m_source(1, m_search->text());
        if (!self || generation != m_generation)
            co_return;
        m_model->setFirstPage(std::move(page));
    } catch (...) {
        if (!self || generation != m_generation)
            co_return;
        m_errorText = friendlyError(std::current_exception());
        m_model->clear();
    }
    m_loading = false;
    // A further page that was under way belongs to the rows just replaced.
    m_loadingMore = false;
    showBody();
}

void SalesDocListScreen::onScroll() {
    if (m_loading || m_loadingMore || !m_model->hasMore())
        return;
    QScrollBar* bar = m_list->verticalScrollBar();
    if (bar->value() < bar->maximum() - kLoadMoreWithinPx)
        return;
    runDetached([this] { return loadMore(); });
}

QCoro::Task<> SalesDocListScreen::loadMore() {
    QPointer<SalesDocListScreen> self(this);
    if (m_loading || m_loadingMore || !m_model->hasMore())
        co_return;
    const int generation = m_generation;
    m_loadingMore = true;
    showBody();
    try {
        PaginatedResult<QJsonObject> page =
            co_await m_source(m_model->nextPage(), m_search->text());
        if (!self || generation != m_generation)
            co_return;
        m_model->appendPage(std::move(page));
    } catch (...) {
        if (!self || generation != m_generation)
            co_return;
        MessageBar::show(self, friendlyError(std::current_exception()),
                         QColor::fromRgba(0xFFEF4444));
    }
    m_loadingMore = false;
    showBody();
}

QCoro::Task<> SalesDocListScreen::pushAndReload(QString route, QVariant argument) {
    QPointer<SalesDocListScreen> self(this);
    Navigator* nav = Navigator::of(this);
    if (!nav)
        co_return;
    co_await nav->push(route, argument);
    if (self)
        co_await load();
}

void SalesDocListScreen::openRow(int row) {
    if (row < 0 || row >= m_model->rowCount())
        return;
    const QVariant record = QVariant::fromValue(m_model->at(row));
    const QString route = m_texts.detailRoute;
    runDetached([this, route, record] { return pushAndReload(route, record); });
}

void SalesDocListScreen::addNew() {
    const QString route = m_texts.addRoute;
    runDetached([this, route] { return pushAndReload(route, QVariant()); });
}
