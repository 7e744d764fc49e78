#include "features/challans/note_list_screen.h"

#include "core/repositories/sales_repository.h"
#include "core/utils/error_utils.h"
#include "ui_base/widgets/app_scaffold.h"
#include "ui_base/widgets/confirm_dialog.h"
#include "ui_base/widgets/dialog_result.h"
#include "ui_base/widgets/empty_state.h"
#include "ui_base/widgets/error_view.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/spinner_ring.h"
#include "ui_base/widgets/ui_helpers.h"
#include "features/challans/note_create_dialog.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/routes/route_arguments.h"
#include "ui_base/theme/app_theme.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kRowHeight = 72;
constexpr int kTallRowHeight = 88;  // a credit note with its reason on a third line
constexpr int kCheckSize = 28;

QRectF cardRect(const QRect& row) {
    return QRectF(row).adjusted(16, 4, -16, -4);
}

// The "Mark Delivered" button of a pending challan's row.
QRectF checkRect(const QRect& row) {
    const QRectF card = cardRect(row);
    return QRectF(card.right() - 12 - kCheckSize, card.center().y() - kCheckSize / 2.0, kCheckSize,
                  kCheckSize);
}

// One challan or credit note: a round badge, the customer, number and date
// (and reference or reason), and at the right the status with "Mark
// Delivered", or the amount.
class NoteRowDelegate : public QStyledItemDelegate {
public:
    NoteRowDelegate(NoteKind kind, std::function<void(int)> onMark, QObject* parent)
        : QStyledItemDelegate(parent), m_kind(kind), m_onMark(std::move(onMark)) {}

    // No width of its own: a row spans the list, so it never scrolls sideways.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        const bool tall = index.data(NoteListModel::SubtitleRole).toString().contains('\n');
        return {1, tall ? kTallRowHeight : kRowHeight};
    }

    bool editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        if (event->type() != QEvent::MouseButtonRelease &&
            event->type() != QEvent::MouseButtonPress)
            return false;
        if (!index.data(NoteListModel::CanMarkRole).toBool())
            return false;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (!checkRect(option.rect).contains(mouse->position()))
            return false;
        if (event->type() == QEvent::MouseButtonRelease)
            m_onMark(index.row());
        return true;  // the press and release of the button do not open the row
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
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
        const bool challan = m_kind == NoteKind::Challan;
        const QColor badgeColour = challan ? AppTheme::tone(AppTheme::Tone::Brand)
                                           : AppTheme::tone(AppTheme::Tone::Warning);
        const QRectF badge(card.left() + 12, card.center().y() - 20, 40, 40);
        p->setPen(Qt::NoPen);
        p->setBrush(QColor(badgeColour.red(), badgeColour.green(), badgeColour.blue(), 38));
        p->drawEllipse(badge);
        glyphs::icon(challan ? Glyph::Truck : Glyph::Swap, badgeColour, 20)
            .paint(p, badge.adjusted(10, 10, -10, -10).toRect());

        const qreal left = badge.right() + 12;
        qreal right = card.right() - 12;
        if (challan) {
            if (index.data(NoteListModel::CanMarkRole).toBool()) {
                const QRectF check = checkRect(option.rect);
                glyphs::icon(Glyph::Verified, AppTheme::tone(AppTheme::Tone::Success), kCheckSize)
                    .paint(p, check.toRect());
                right = check.left() - 8;
            }
            const QString status = index.data(NoteListModel::StatusRole).toString();
            const QColor c = ui::toneColor(simple_note::statusTone(status));
            QFont f = option.font;
            f.setPixelSize(10);
            f.setBold(true);
            p->setFont(f);
            const int w = QFontMetrics(f).horizontalAdvance(status) + 12;
            const QRectF pill(right - w, card.center().y() - 10, w, 20);
            QPainterPath pillPath;
            pillPath.addRoundedRect(pill, 4, 4);
            p->fillPath(pillPath, QColor(c.red(), c.green(), c.blue(), 38));
            p->setPen(c);
            p->drawText(pill, Qt::AlignCenter, status);
            right = pill.left() - 12;
        } else {
            QFont f = option.font;
            f.setPixelSize(14);
            f.setBold(true);
            p->setFont(f);
            p->setPen(AppTheme::tone(AppTheme::Tone::Warning));
            const QString amount = index.data(NoteListModel::AmountRole).toString();
            const int w = QFontMetrics(f).horizontalAdvance(amount);
            p->drawText(QRectF(right - w, card.top(), w, card.height()),
                        Qt::AlignRight | Qt::AlignVCenter, amount);
            right = right - w - 12;
        }
        const qreal textW = std::max<qreal>(40, right - left);
        QFont title = option.font;
        title.setPixelSize(14);
        title.setWeight(QFont::Medium);
        p->setFont(title);
        p->setPen(theme.onSurface);
        p->drawText(QRectF(left, card.top() + 10, textW, 22), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(title).elidedText(index.data(Qt::DisplayRole).toString(),
                                                   Qt::ElideRight, int(textW)));
        QFont sub = option.font;
        sub.setPixelSize(11);
        p->setFont(sub);
        p->setPen(AppTheme::tone(AppTheme::Tone::Muted));
        const QStringList lines = index.data(NoteListModel::SubtitleRole).toString().split('\n');
        qreal y = card.top() + 34;
        for (const QString& line : lines) {
            p->drawText(QRectF(left, y, textW, 16), Qt::AlignLeft | Qt::AlignVCenter,
                        QFontMetrics(sub).elidedText(line, Qt::ElideRight, int(textW)));
            y += 16;
        }
        p->restore();
    }

private:
    NoteKind m_kind;
    std::function<void(int)> m_onMark;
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

NoteListScreen::NoteListScreen(NoteKind kind, QVariant argument, Deps deps, QWidget* parent)
    : QWidget(parent),
      m_kind(kind),
      m_texts(NoteTexts::of(kind)),
      m_argument(std::move(argument)),
      m_deps(std::move(deps)) {
    setObjectName(kind == NoteKind::Challan ? QStringLiteral("DeliveryScreen")
                                            : QStringLiteral("CreditNotesScreen"));
    SalesRepository& repo = SalesRepository::instance();
    if (!m_deps.page)
        m_deps.page = [&repo, kind](int page) {
            return kind == NoteKind::Challan ? repo.getDeliveryChallansPage(page)
                                             : repo.getCreditNotesPage(page);
        };
    if (!m_deps.customers)
        m_deps.customers = [&repo] {
            return repo.getNoteCustomers();
        };
    if (!m_deps.create)
        m_deps.create = [&repo, kind](QJsonObject body) {
            return kind == NoteKind::Challan ? repo.createDeliveryChallan(body)
                                             : repo.createStandaloneCreditNote(body);
        };
    if (!m_deps.markDelivered)
        m_deps.markDelivered = [&repo](QJsonValue id) {
            return repo.updateChallanStatus(id, QStringLiteral("DELIVERED"));
        };

    const bool challan = kind == NoteKind::Challan;
    const QColor grey = AppTheme::tone(AppTheme::Tone::Muted);
    m_body = new QStackedWidget;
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
    m_empty = new EmptyState(
        glyphs::icon(challan ? Glyph::Truck : Glyph::Swap, grey, 64), m_texts.emptyTitle, QString(),
        m_texts.emptyAction, [this] { runShowingErrors(this, [this] { return showAddDialog(); }); },
        m_body);
    m_body->addWidget(m_empty);
    auto* listPage = new QWidget(m_body);
    auto* listV = new QVBoxLayout(listPage);
    listV->setContentsMargins(0, 8, 0, 0);
    listV->setSpacing(0);
    m_list = new QListView(listPage);
    m_list->setObjectName(QStringLiteral("noteList"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setMouseTracking(true);
    m_list->viewport()->setAutoFillBackground(false);
    m_model = new NoteListModel(kind, this);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new NoteRowDelegate(
        kind,
        [this](int row) { runShowingErrors(this, [this, row] { return markDelivered(row); }); },
        m_list));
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

    auto* refresh = new QToolButton;
    refresh->setObjectName(QStringLiteral("refreshButton"));
    refresh->setToolTip(QStringLiteral("Refresh"));
    refresh->setAccessibleName(refresh->toolTip());
    refresh->setIcon(glyphs::icon(Glyph::Refresh, AppTheme::current().appBarForeground, 22));
    refresh->setAutoRaise(true);
    connect(refresh, &QToolButton::clicked, this,
            [this] { runShowingErrors(this, [this] { return load(); }); });

    m_fab = new QPushButton;
    m_fab->setObjectName(QStringLiteral("addButton"));
    m_fab->setIcon(glyphs::icon(Glyph::Plus, Qt::white, 22));
    m_fab->setIconSize(QSize(22, 22));
    m_fab->setToolTip(m_texts.emptyAction);
    m_fab->setAccessibleName(m_texts.emptyAction);
    AppTheme::setButtonVariant(m_fab, AppTheme::ButtonVariant::Fab);
    connect(m_fab, &QPushButton::clicked, this,
            [this] { runShowingErrors(this, [this] { return showAddDialog(); }); });

    m_scaffold = new AppScaffold(m_texts.listTitle, m_body, {refresh}, m_fab);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scaffold);

    showBody();
    // From the event loop, so a dialog the first load opens finds the screen in place.
    QTimer::singleShot(0, this, [this] { runShowingErrors(this, [this] { return load(); }); });
}

NoteCreateDialog* NoteListScreen::openDialog() const {
    return m_dialog;
}

bool NoteListScreen::opensCreateForm() const {
    return route_args::opensCreateForm(m_argument);
}

NoteListScreen::View NoteListScreen::view() const {
    return View(m_body->currentIndex());
}

void NoteListScreen::showBody() {
    m_moreLabel->setVisible(m_loadingMore);
    m_fab->setVisible(!m_loading && m_errorText.isEmpty() && m_model->rowCount() > 0);
    if (m_loading) {
        m_body->setCurrentIndex(int(View::Loading));
        return;
    }
    if (!m_errorText.isEmpty()) {
        if (!m_error || m_error->messageLabel()->text() != m_errorText) {
            delete m_error;
            m_error = new ErrorView(
                m_errorText, [this] { runShowingErrors(this, [this] { return load(); }); },
                m_errorHolder);
            m_errorHolder->layout()->addWidget(m_error);
        }
        m_body->setCurrentIndex(int(View::Error));
        return;
    }
    m_body->setCurrentIndex(int(m_model->rowCount() == 0 ? View::Empty : View::List));
}

QCoro::Task<> NoteListScreen::load() {
    QPointer<NoteListScreen> self(this);
    const int generation = ++m_generation;
    m_loading = true;
    m_errorText.clear();
    showBody();
    try {
        PaginatedResult<QJsonObject> page = co_await m_deps.page(1);
        if (!self || generation != m_generation)
            co_return;
        QList<NoteCustomer> customers = co_await m_deps.customers();
        if (!self || generation != m_generation)
            co_return;
        m_customers = std::move(customers);
        m_model->setFirstPage(std::move(page));
    } catch (...) {
        if (!self || generation != m_generation)
            co_return;
        // The rows and customers held stay as they were.
        m_errorText = friendlyError(std::current_exception());
    }
    m_loading = false;
    m_loadingMore = false;
    showBody();
    if (!m_createFormOpened && opensCreateForm()) {
        m_createFormOpened = true;
        co_await showAddDialog();
    }
}

void NoteListScreen::onScroll() {
    if (m_loading || m_loadingMore || !m_model->hasMore())
        return;
    QScrollBar* bar = m_list->verticalScrollBar();
    if (bar->value() < bar->maximum() - kLoadMoreWithinPx)
        return;
    runShowingErrors(this, [this] { return loadMore(); });
}

QCoro::Task<> NoteListScreen::loadMore() {
    QPointer<NoteListScreen> self(this);
    if (m_loading || m_loadingMore || !m_model->hasMore())
        co_return;
    const int generation = m_generation;
    m_loadingMore = true;
    showBody();
    try {
        PaginatedResult<QJsonObject> page = co_await m_deps.page(m_model->nextPage());
        if (!self || generation != m_generation)
            co_return;
        m_model->appendPage(std::move(page));
    } catch (...) {
        if (!self || generation != m_generation)
            co_return;
        MessageBar::show(self, friendlyError(std::current_exception()),
                         QColor::fromRgba(MessageBar::kRed));
    }
    m_loadingMore = false;
    showBody();
}

QCoro::Task<> NoteListScreen::showAddDialog() {
    if (m_dialog)
        co_return;
    QPointer<NoteListScreen> self(this);
    bool again = true;
    while (again && self) {
        again = false;
        NoteCreateDialog::Submit submit = m_deps.create;
        QPointer<NoteCreateDialog> dialog =
            new NoteCreateDialog(m_kind, m_customers, submit, window());
        m_dialog = dialog;
        const int result = co_await awaitDialog(dialog);
        if (!dialog)
            co_return;
        const NoteWriteReply reply = dialog->reply();
        const bool andNew = dialog->andNew();
        delete dialog.data();
        if (!self || result != QDialog::Accepted)
            co_return;
        // Offline the write is queued and no number comes back: say so.
        const QString text = reply.number.isEmpty() && !reply.message.isEmpty()
                                 ? reply.message
                                 : simple_note::createdMessage(m_kind, reply.number);
        MessageBar::show(self, text, QColor::fromRgba(MessageBar::kGreen));
        runShowingErrors(this, [this] { return load(); });
        again = andNew;
    }
}

QCoro::Task<> NoteListScreen::markDelivered(int row) {
    if (m_kind != NoteKind::Challan || row < 0 || row >= m_model->rowCount())
        co_return;
    const QJsonObject challan = m_model->at(row);
    if (!simple_note::canMarkDelivered(SimpleNote::fromJson(m_kind, challan)))
        co_return;
    QPointer<NoteListScreen> self(this);
    const bool yes = co_await askToConfirm(
        this, QStringLiteral("Mark as Delivered"),
        QStringLiteral("Mark challan %1 as Delivered?")
            .arg(simple_note::text(challan, QStringLiteral("challan_number"))),
        QStringLiteral("Cancel"), QStringLiteral("Confirm"));
    if (!yes || !self)
        co_return;
    std::exception_ptr failure;
    NoteWriteReply reply;
    try {
        reply = co_await m_deps.markDelivered(challan.value(QStringLiteral("id")));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        showErrorSnackBar(self, failure);
        co_return;
    }
    if (!reply.success) {
        MessageBar::show(self, reply.message.isEmpty() ? QStringLiteral("Failed") : reply.message,
                         QColor::fromRgba(MessageBar::kRed));
        co_return;
    }
    co_await load();
}

QCoro::Task<> NoteListScreen::pushAndReload(QVariant argument) {
    QPointer<NoteListScreen> self(this);
    Navigator* nav = Navigator::of(this);
    if (!nav)
        co_return;
    co_await nav->push(m_texts.detailRoute, argument);
    if (self)
        co_await load();
}

void NoteListScreen::openRow(int row) {
    if (row < 0 || row >= m_model->rowCount())
        return;
    const QVariant record = QVariant::fromValue(m_model->at(row));
    runShowingErrors(this, [this, record] { return pushAndReload(record); });
}
