#include "ui_base/widgets/document_list_screen.h"

#include "l10n/ui_text.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/widgets/app_scaffold.h"
#include "ui_base/widgets/empty_state.h"
#include "ui_base/widgets/error_view.h"
#include "ui_base/widgets/list_keys.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/offline_copy_note.h"
#include "ui_base/widgets/reload_on_return.h"
#include "ui_base/widgets/spinner_ring.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

DocumentListScreen::DocumentListScreen(DocumentListKind kind, QWidget* parent)
    : QWidget(parent), m_kind(std::move(kind)), m_paging(this, [this] { showBody(); }) {
    // Back from a page that wrote (a payment, a return), the rows are read again.
    ReloadOnReturn::install(this, [this] { runShowingErrors(this, [this] { return load(); }); });
    auto* content = new QWidget;
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(0, m_kind.searchBesideButtons ? 8 : 0, 0, 0);
    m_column->setSpacing(m_kind.searchBesideButtons ? 6 : 0);

    if (!m_kind.searchName.isEmpty()) {
        m_search = new QLineEdit(content);
        m_search->setObjectName(m_kind.searchName);
        m_search->setPlaceholderText(translateUiText(m_kind.searchHint));
        m_search->setClearButtonEnabled(true);
        m_search->addAction(glyphs::icon(Glyph::ListBullets, AppTheme::tone(AppTheme::Tone::Muted)),
                            QLineEdit::LeadingPosition);
        m_searchRow = new QWidget(content);
        QBoxLayout* row = m_kind.searchBesideButtons
                              ? static_cast<QBoxLayout*>(new QHBoxLayout(m_searchRow))
                              : static_cast<QBoxLayout*>(new QVBoxLayout(m_searchRow));
        row->setContentsMargins(m_kind.searchBesideButtons ? QMargins(12, 0, 12, 0)
                                                           : QMargins(16, 16, 16, 16));
        row->addWidget(m_search, 1);
        m_column->addWidget(m_searchRow);
        m_searchTimer = new QTimer(this);
        m_searchTimer->setSingleShot(true);
        m_searchTimer->setInterval(m_kind.searchDelayMs);
        connect(m_search, &QLineEdit::textChanged, this, [this] {
            if (m_kind.searchDelayMs > 0)
                m_searchTimer->start();
            else
                showBody();
        });
        connect(m_searchTimer, &QTimer::timeout, this,
                [this] { runShowingErrors(this, [this] { return load(); }); });
    }

    // Rows read from this computer's copy while the server does not answer:
    // said above them, and loaded again once queued writes have gone out.
    m_offlineNote = new OfflineCopyNote(
        {}, [this] { runShowingErrors(this, [this] { return load(); }); }, content);
    m_column->addWidget(m_offlineNote);

    m_body = new QStackedWidget(content);
    m_loadingPage = new QWidget(m_body);
    auto* lv = new QVBoxLayout(m_loadingPage);
    lv->addStretch(1);
    lv->addWidget(new SpinnerRing(36, 3, AppTheme::tone(AppTheme::Tone::Brand), m_loadingPage), 0,
                  Qt::AlignCenter);
    lv->addStretch(1);
    m_body->addWidget(m_loadingPage);
    m_errorHolder = new QWidget(m_body);
    new QVBoxLayout(m_errorHolder);
    m_body->addWidget(m_errorHolder);
    m_empty = new EmptyState(
        glyphs::icon(m_kind.emptyGlyph, m_kind.emptyColour, m_kind.emptyIconSize),
        m_kind.emptyTitle, m_kind.emptyMessage, m_kind.emptyAction, [this] { addNew(); }, m_body);
    m_body->addWidget(m_empty);
    m_listPage = new QWidget(m_body);
    auto* listV = new QVBoxLayout(m_listPage);
    listV->setContentsMargins(0, m_kind.listTopMargin, 0, 0);
    listV->setSpacing(0);
    m_list = new QListView(m_listPage);
    m_list->setObjectName(m_kind.listName);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setUniformItemSizes(m_kind.uniformRows);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setMouseTracking(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->viewport()->setAutoFillBackground(false);
    connect(m_list, &QListView::clicked, this,
            [this](const QModelIndex& index) { openRow(index.row()); });
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { onScroll(); });
    ListKeys::enterOpens(m_list, [this](int row) { openRow(row); });
    if (m_search) {
        ListKeys::findGoesTo(this, m_search);
        ListKeys::downIntoRows(m_search, [this] { return m_list; });
    }
    listV->addWidget(m_list, 1);
    m_moreLabel = ui::plainLabel(QStringLiteral("Loading more…"), m_listPage);
    m_moreLabel->setObjectName(QStringLiteral("loadingMore"));
    m_moreLabel->setAlignment(Qt::AlignCenter);
    m_moreLabel->hide();
    listV->addWidget(m_moreLabel);
    m_body->addWidget(m_listPage);
    m_column->addWidget(m_body, 1);

    QList<QWidget*> actions;
    if (m_kind.extraActions)
        actions << m_kind.extraActions();
    if (!m_kind.refreshName.isEmpty()) {
        auto* refresh = new QToolButton;
        refresh->setObjectName(m_kind.refreshName);
        refresh->setToolTip(QStringLiteral("Refresh"));
        refresh->setAccessibleName(refresh->toolTip());
        refresh->setIcon(glyphs::icon(Glyph::Refresh, AppTheme::current().appBarForeground, 22));
        refresh->setAutoRaise(true);
        connect(refresh, &QToolButton::clicked, this,
                [this] { runShowingErrors(this, [this] { return load(); }); });
        actions << refresh;
    }

    if (m_kind.addText.isEmpty()) {
        m_fab = new QPushButton;
        m_fab->setIcon(glyphs::icon(Glyph::Plus, Qt::white, 22));
        m_fab->setIconSize(QSize(22, 22));
        m_fab->setToolTip(m_kind.emptyAction);
        m_fab->setAccessibleName(m_kind.emptyAction);
    } else {
        m_fab = new QPushButton(glyphs::icon(Glyph::Plus, Qt::white, 20),
                                translateUiText(m_kind.addText));
    }
    m_fab->setObjectName(m_kind.addName);
    AppTheme::setButtonVariant(m_fab, AppTheme::ButtonVariant::Fab);
    connect(m_fab, &QPushButton::clicked, this, [this] { addNew(); });

    m_scaffold = new AppScaffold(m_kind.title, content, actions, m_fab);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scaffold);
}

void DocumentListScreen::setModel(QAbstractItemModel* model, QStyledItemDelegate* delegate) {
    m_model = model;
    m_list->setModel(model);
    delegate->setParent(m_list);
    m_list->setItemDelegate(delegate);
}

void DocumentListScreen::addSearchButton(QWidget* button) {
    if (m_searchRow)
        m_searchRow->layout()->addWidget(button);
}

void DocumentListScreen::addFilterBar(QWidget* bar) {
    m_column->insertWidget(m_column->indexOf(m_body), bar);
}

QString DocumentListScreen::searchText() const {
    return m_search ? m_search->text() : QString();
}

DocumentListScreen::View DocumentListScreen::view() const {
    QWidget* page = m_body->currentWidget();
    if (page == m_loadingPage)
        return View::Loading;
    if (page == m_errorHolder)
        return View::Error;
    if (page == m_empty)
        return View::Empty;
    return View::List;
}

DocumentListScreen::ListState DocumentListScreen::listState() const {
    // Until the first load begins the list is as good as loading.
    return {m_paging.loading() || m_paging.loads() == 0, m_paging.loadingMore(), m_paging.error()};
}

int DocumentListScreen::rowCount() const {
    return m_model ? m_model->rowCount() : 0;
}

bool DocumentListScreen::hasMore() const {
    return m_hasMore && m_hasMore();
}

QCoro::Task<> DocumentListScreen::loadFirst() {
    if (m_first)
        co_await m_first();
}

QCoro::Task<> DocumentListScreen::loadNext() {
    if (m_next)
        co_await m_next();
}

QCoro::Task<> DocumentListScreen::load() {
    QCoro::Task<> first = loadFirst();
    co_await std::move(first);
}

QCoro::Task<> DocumentListScreen::loadMore() {
    QCoro::Task<> next = loadNext();
    co_await std::move(next);
}

void DocumentListScreen::showBody() {
    beforeShow();
    const ListState state = listState();
    const bool replace = !m_kind.keepRowsWhileLoading || !holdsRows();
    m_moreLabel->setVisible(state.loadingMore);
    View view = View::List;
    if (state.loading && replace)
        view = View::Loading;
    else if (!state.error.isEmpty() && replace)
        view = View::Error;
    else if (rowCount() == 0)
        view = View::Empty;
    if (m_kind.addOnlyOverRows)
        m_fab->setVisible(view == View::List);
    if (view == View::Error && (!m_error || m_error->messageLabel()->text() != state.error)) {
        delete m_error;
        m_error = new ErrorView(
            state.error, [this] { runShowingErrors(this, [this] { return load(); }); },
            m_errorHolder);
        m_errorHolder->layout()->addWidget(m_error);
    }
    QWidget* page = view == View::Loading ? m_loadingPage
                    : view == View::Error ? m_errorHolder
                    : view == View::Empty ? static_cast<QWidget*>(m_empty)
                                          : m_listPage;
    m_body->setCurrentWidget(page);
    m_offlineNote->follow(view == View::List);
    afterShow(view);
}

QLabel* DocumentListScreen::offlineNote() const {
    return m_offlineNote;
}

void DocumentListScreen::setOfflineCopySource(std::function<bool()> fromCache) {
    m_offlineNote->setSource(std::move(fromCache));
}

bool DocumentListScreen::showsOfflineCopy() const {
    return m_offlineNote->showsOfflineCopy();
}

void DocumentListScreen::afterShow(View) {}

void DocumentListScreen::onScroll() {
    const ListState state = listState();
    if (state.loading || state.loadingMore || !hasMore())
        return;
    QScrollBar* bar = m_list->verticalScrollBar();
    if (bar->value() < bar->maximum() - kLoadMoreWithinPx)
        return;
    runShowingErrors(this, [this] { return loadMore(); });
}

QCoro::Task<> DocumentListScreen::pushAndReload(QString route, QVariant argument) {
    QPointer<DocumentListScreen> self(this);
    Navigator* nav = Navigator::of(this);
    if (!nav)
        co_return;
    co_await nav->push(route, argument);
    if (self)
        co_await load();
}

void DocumentListScreen::openRow(int row) {
    if (row < 0 || row >= rowCount())
        return;
    open(row);
}

void DocumentListScreen::addNew() {
    create();
}

// ---- rows ---------------------------------------------------------------------------

DocumentRowDelegate::DocumentRowDelegate(int rowHeight, QMargins cardInset, QObject* parent)
    : QStyledItemDelegate(parent), m_rowHeight(rowHeight), m_inset(cardInset) {}

QSize DocumentRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    return {1, rowHeight(index)};
}

int DocumentRowDelegate::rowHeight(const QModelIndex&) const {
    return m_rowHeight;
}

QRectF DocumentRowDelegate::cardRect(const QRect& row) const {
    return QRectF(row).adjusted(m_inset.left(), m_inset.top(), -m_inset.right(), -m_inset.bottom());
}

void DocumentRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    const AppTheme& theme = AppTheme::current();
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRectF card = cardRect(option.rect);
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
    paintRow(p, option, index, card);
    p->restore();
}

void DocumentRowDelegate::paintIconBadge(QPainter* p, const QRectF& badge, const QIcon& icon,
                                         const QColor& colour) {
    p->setPen(Qt::NoPen);
    p->setBrush(QColor(colour.red(), colour.green(), colour.blue(), 38));
    p->drawEllipse(badge);
    icon.paint(p, badge.adjusted(10, 10, -10, -10).toRect());
}

void DocumentRowDelegate::paintPill(QPainter* p, const QRectF& pill, const QString& text,
                                    const QColor& colour, const QFont& font, qreal radius) {
    QPainterPath path;
    path.addRoundedRect(pill, radius, radius);
    p->fillPath(path, QColor(colour.red(), colour.green(), colour.blue(), 38));
    p->setFont(font);
    p->setPen(colour);
    p->drawText(pill, Qt::AlignCenter, text);
}

void DocumentRowDelegate::drawElided(QPainter* p, const QRectF& rect, const QString& text,
                                     const QFont& font, const QColor& colour, Qt::Alignment align) {
    p->setFont(font);
    p->setPen(colour);
    p->drawText(rect, align,
                QFontMetrics(font).elidedText(text, Qt::ElideRight, int(rect.width())));
}

QRectF DocumentRowDelegate::leadingBadge(const QRectF& card) {
    return QRectF(card.left() + 12, card.center().y() - 20, 40, 40);
}

int DocumentRowDelegate::drawTrailing(QPainter* p, const QRectF& rect, const QString& text,
                                      const QFont& font, const QColor& colour) {
    p->setFont(font);
    p->setPen(colour);
    p->drawText(rect, Qt::AlignRight | Qt::AlignVCenter, text);
    return QFontMetrics(font).horizontalAdvance(text);
}

QFont DocumentRowDelegate::fontOf(const QStyleOptionViewItem& option, int pixelSize,
                                  QFont::Weight weight) {
    QFont f = option.font;
    f.setPixelSize(pixelSize);
    if (weight != QFont::Normal)
        f.setWeight(weight);
    return f;
}
