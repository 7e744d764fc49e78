/*
 * Lists the notes of one kind page by page, opens their details, creates new ones and marks
 * challans as delivered. The constructor fills the empty members of m_deps with repository calls,
 * then connects the model, the row delegate, the pager and the loader. The loader also brings the
 * parties that showAddDialog() hands to the create dialog, so that dialog offers what the last
 * load held. A created note or a delivered challan is followed by a new load instead of a change
 * to the rows in place. Coroutines watch the screen through a QPointer, as it can go away while
 * they wait.
 */
#include "features/challans/note_list_screen.h"

#include "core/repositories/purchase_repository.h"
#include "core/repositories/sales_repository.h"
#include "core/services/tally_auto_push.h"
#include "core/utils/decimal_text.h"
#include "core/utils/error_utils.h"
#include "core/utils/run_quietly.h"
#include "features/challans/note_create_dialog.h"
#include "ui_base/routes/route_arguments.h"
#include "ui_base/widgets/confirm_dialog.h"
#include "ui_base/widgets/dialog_result.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace {

// The inset takes 4 pixels off the top and bottom, so the card is 64 high in a normal row and 80
// in a tall one.
constexpr int kRowHeight = 72;
constexpr int kTallRowHeight = 88;  // a credit note with its reason on a third line
constexpr int kCheckSize = 28;
const QMargins kCardInset(16, 4, 16, 4);

// The "Mark Delivered" button of a pending challan's row.
QRectF checkRect(const QRect& row) {
    // Painting and hit testing both use this, so the button reacts exactly where it is drawn. For
    // a row 400 wide and 72 high at 0,0 the card ends at x 384 with its centre at y 36, which puts
    // the 28-pixel square at 344,22.
    const QRectF card = QRectF(row).marginsRemoved(QMarginsF(kCardInset));
    return QRectF(card.right() - 12 - kCheckSize, card.center().y() - kCheckSize / 2.0, kCheckSize,
                  kCheckSize);
}

DocumentListKind listKind(NoteKind kind, const NoteTexts& t) {
    const bool challan = kind == NoteKind::Challan;
    DocumentListKind k;
    if (kind == NoteKind::DebitNote)
        k.emptyColour = AppTheme::tone(AppTheme::Tone::Muted);
    k.title = t.listTitle;
    k.listName = QStringLiteral("noteList");
    k.emptyTitle = t.emptyTitle;
    k.emptyAction = t.emptyAction;
    k.emptyGlyph = challan ? Glyph::Truck : Glyph::ReturnArrow;
    k.emptyColour = AppTheme::tone(AppTheme::Tone::Muted);
    k.emptyIconSize = 64;
    k.refreshName = QStringLiteral("refreshButton");
    k.listTopMargin = 8;
    // Rows are 72 or 88 high, so the view must not assume one height for them all.
    k.uniformRows = false;
    k.addOnlyOverRows = true;
    return k;
}

// One challan or credit note: a round badge, the customer, number and date
// (and reference or reason), and at the right the status with "Mark
// Delivered", or the amount.
class NoteRowDelegate : public DocumentRowDelegate {
public:
    NoteRowDelegate(NoteKind kind, std::function<void(int)> onMark, QObject* parent)
        : DocumentRowDelegate(kRowHeight, kCardInset, parent),
          m_kind(kind),
          m_onMark(std::move(onMark)) {}

    // The button is only painted, so its clicks are recognised here by position. Returning false
    // leaves the event to the view, as for any other part of the row.
    bool editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        if (event->type() != QEvent::MouseButtonRelease &&
            event->type() != QEvent::MouseButtonPress)
            return false;
        if (!index.data(NoteListModel::CanMarkRole).toBool())
            return false;
        // Only mouse presses and releases get this far, which is what makes the cast valid.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (!checkRect(option.rect).contains(mouse->position()))
            return false;
        // The release triggers the action; the press is just swallowed.
        if (event->type() == QEvent::MouseButtonRelease)
            m_onMark(index.row());
        return true;  // the press and release of the button do not open the row
    }

protected:
    int rowHeight(const QModelIndex& index) const override {
        // A line break means a second subtitle line. paintRow() splits the same text at the same
        // character, so height and content agree.
        const bool tall = index.data(NoteListModel::SubtitleRole).toString().contains('\n');
        return tall ? kTallRowHeight : kRowHeight;
    }

    void paintRow(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index,
                  const QRectF& card) const override {
        const bool challan = m_kind == NoteKind::Challan;
        // Debit notes are money back from a vendor: red; credit notes amber.
        const AppTheme::Tone noteTone =
            m_kind == NoteKind::DebitNote ? AppTheme::Tone::Danger : AppTheme::Tone::Warning;
        const QColor badgeColour = AppTheme::tone(challan ? AppTheme::Tone::Brand : noteTone);
        const QRectF badge = leadingBadge(card);
        paintIconBadge(p, badge,
                       glyphs::icon(challan ? Glyph::Truck : Glyph::ReturnArrow, badgeColour, 20),
                       badgeColour);

        const qreal left = badge.right() + 12;
        // The right edge moves inwards with each item drawn there, and the text gets what remains.
        // In a row 400 wide it starts at 372; the button moves it to 336, and a status pill 72
        // wide, from 264 to 336, moves it to 252.
        qreal right = card.right() - 12;
        if (challan) {
            if (index.data(NoteListModel::CanMarkRole).toBool()) {
                // Takes the full row and not the card, because checkRect() removes the inset
                // itself.
                const QRectF check = checkRect(option.rect);
                glyphs::icon(Glyph::Verified, AppTheme::tone(AppTheme::Tone::Success), kCheckSize)
                    .paint(p, check.toRect());
                right = check.left() - 8;
            }
            const QString status = index.data(NoteListModel::StatusRole).toString();
            const QFont f = fontOf(option, 10, QFont::Bold);
            // The pill is 12 pixels wider than its text, so its width follows the status shown.
            const int w = QFontMetrics(f).horizontalAdvance(status) + 12;
            const QRectF pill(right - w, card.center().y() - 10, w, 20);
            paintPill(p, pill, status, ui::toneColor(simple_note::statusTone(status)), f);
            right = pill.left() - 12;
        } else {
            // What drawTrailing returns is taken off the right edge along with a gap of 12, so a
            // longer amount leaves less room for the name.
            right -= drawTrailing(p, QRectF(left, card.top(), right - left, card.height()),
                                  index.data(NoteListModel::AmountRole).toString(),
                                  fontOf(option, 14, QFont::Bold), AppTheme::tone(noteTone)) +
                     12;
        }
        // A wide pill or amount could use up the space; the floor of 40 keeps the width from
        // reaching zero or going negative.
        const qreal textW = std::max<qreal>(40, right - left);
        drawElided(p, QRectF(left, card.top() + 10, textW, 22),
                   index.data(Qt::DisplayRole).toString(), fontOf(option, 14, QFont::Medium),
                   AppTheme::current().onSurface);
        const QFont sub = fontOf(option, 11);
        const QStringList lines = index.data(NoteListModel::SubtitleRole).toString().split('\n');
        // Each subtitle line takes 16 pixels from 34 down: one ends at 50, within the 64 of a
        // normal card, while two end at 66 and need the tall one.
        qreal y = card.top() + 34;
        for (const QString& line : lines) {
            drawElided(p, QRectF(left, y, textW, 16), line, sub,
                       AppTheme::tone(AppTheme::Tone::Muted));
            y += 16;
        }
    }

private:
    NoteKind m_kind;
    std::function<void(int)> m_onMark;
};

}  // namespace

namespace {

// What one load brings back, kept apart from the screen until both fetches are done.
// customersError stays empty unless the party fetch failed and that was tolerated.
struct FirstLoad {
    PaginatedResult<SimpleNote> page;
    QList<NoteCustomer> customers;
    QString customersError;
};

// `keepWithoutParties`: a failed party fetch leaves the page shown and says
// why in customersError (the debit notes' offline copy), instead of failing.
QCoro::Task<FirstLoad> readFirst(NoteListDeps deps, bool keepWithoutParties) {
    FirstLoad first;
    // Not guarded by a try, so a failed page fails the load whichever way keepWithoutParties is
    // set.
    first.page = co_await deps.page(1);
    if (!keepWithoutParties) {
        // A failure here throws as well, and the page already fetched is dropped with it.
        first.customers = co_await deps.customers();
        co_return first;
    }
    try {
        first.customers = co_await deps.customers();
    } catch (...) {
        first.customersError = friendlyError(std::current_exception());
    }
    co_return first;
}

}  // namespace

NoteListScreen::NoteListScreen(NoteKind kind, QVariant argument, Deps deps, QWidget* parent)
    : DocumentListScreen(listKind(kind, NoteTexts::of(kind)), parent),
      m_kind(kind),
      m_texts(NoteTexts::of(kind)),
      m_argument(std::move(argument)),
      m_deps(std::move(deps)) {
    setObjectName(kind == NoteKind::Challan      ? QStringLiteral("DeliveryScreen")
                  : kind == NoteKind::CreditNote ? QStringLiteral("CreditNotesScreen")
                                                 : QStringLiteral("DebitNotesScreen"));
    listCore()->setShows(kind == NoteKind::Challan      ? HeldSet(Held::SalesDocuments)
                         : kind == NoteKind::CreditNote ? HeldSet(Held::CreditNotes)
                                                        : HeldSet(Held::DebitNotes));
    // Debit notes take the purchase repository. This has to run before the sales defaults further
    // down, which fill only the members still empty.
    if (kind == NoteKind::DebitNote) {
        PurchaseRepository& purchases = PurchaseRepository::instance();
        if (!m_deps.page)
            m_deps.page = [&purchases](int page) {
                return purchases.getDebitNoteRows(page);
            };
        if (!m_deps.customers)
            m_deps.customers = [&purchases] {
                return purchases.getDebitNoteVendors();
            };
        if (!m_deps.create)
            m_deps.create = [&purchases](NoteDraft draft) {
                return purchases.createDebitNote(draft);
            };
        // Only debit notes get a default here. For the other kinds the member stays empty unless
        // the caller set it, so it has to be tested before it is called.
        if (!m_deps.created)
            m_deps.created = [](const NoteDraft& draft) {
                // Booked against "Purchase Return", on the note's own date.
                const Money amount = typedNumberOr(draft.amount.trimmed(), Money());
                const QString vendor = draft.customer ? draft.customer->name : QString();
                // Without a positive amount or a vendor name nothing is pushed, though the note
                // itself has been created. The push is not awaited.
                if (amount.isPositive() && !vendor.isEmpty())
                    runQuietly(TallyAutoPush::returnNote(false, draft.reason.trimmed(), vendor,
                                                         amount, draft.date.toString(Qt::ISODate)));
            };
    }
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
        m_deps.create = [&repo, kind](NoteDraft draft) {
            return kind == NoteKind::Challan ? repo.createDeliveryChallan(draft)
                                             : repo.createStandaloneCreditNote(draft);
        };
    // Set for each kind, but only challans use it: markDelivered() returns at once for the others.
    if (!m_deps.markDelivered)
        m_deps.markDelivered = [&repo](QString id) {
            return repo.updateChallanStatus(id, QStringLiteral("DELIVERED"));
        };

    m_model = new NoteListModel(kind, this);
    setModel(m_model, new NoteRowDelegate(
                          kind,
                          [this](int row) {
                              runShowingErrors(this, [this, row] { return markDelivered(row); });
                          },
                          this));
    // The pager holds its own copy of the function and ignores the text argument it is given.
    const auto pages = m_deps.page;
    setPages<SimpleNote>(m_model, [pages](int page, QString) { return pages(page); });
    // Page 1 brings the customers the create dialog offers along.
    listCore()->setLoader([this]() -> QCoro::Task<ListCore::Apply> {
        // The rows and customers held stay as they were when the load fails.
        const bool keep = m_kind == NoteKind::DebitNote;
        FirstLoad first = co_await readFirst(m_deps, keep);
        // The closure is mutable so that it can move the fetched lists into the screen and the
        // model, which means it can deliver them only once.
        co_return [this, first = std::move(first)]() mutable {
            m_customers = std::move(first.customers);
            m_customersError = first.customersError;
            m_model->setFirstPage(std::move(first.page));
        };
    });
    showBody();
    // From the event loop, so a dialog the first load opens finds the screen
    // in place; the argument "open_create_form" opens it once the first load
    // is in.
    QTimer::singleShot(0, this, [this] {
        runShowingErrors(this, [this]() -> QCoro::Task<> {
            QPointer<NoteListScreen> self(this);
            co_await load();
            // The screen is tested first, because the members after it are read through it. The
            // argument stays in m_argument after use, so the flag keeps it from opening the form a
            // second time.
            if (self && !m_createFormOpened && opensCreateForm()) {
                m_createFormOpened = true;
                co_await showAddDialog();
            }
        });
    });
}

NoteCreateDialog* NoteListScreen::openDialog() const {
    return m_dialog;
}

bool NoteListScreen::opensCreateForm() const {
    return route_args::opensCreateForm(m_argument);
}

void NoteListScreen::create() {
    runShowingErrors(this, [this] { return showAddDialog(); });
}

QCoro::Task<> NoteListScreen::showAddDialog() {
    // One create dialog at a time: a call made while one is open does nothing.
    if (m_dialog)
        co_return;
    QPointer<NoteListScreen> self(this);
    bool again = true;
    // Each turn handles one dialog. Save & New sets the flag again at the end, so a fresh, empty
    // dialog follows; plain Save ends the loop.
    while (again && self) {
        again = false;
        NoteCreateDialog::Submit submit = m_deps.create;
        // The dialog's parent is the window, which may destroy it during the wait. The QPointer
        // then turns null, and there is no result left to read.
        QPointer<NoteCreateDialog> dialog =
            new NoteCreateDialog(m_kind, m_customers, submit, window(), m_customersError);
        m_dialog = dialog;
        const int result = co_await awaitDialog(dialog);
        if (!dialog)
            co_return;
        // The reply, the choice and the draft are copied out here, because the dialog is deleted
        // right after.
        const NoteWriteReply reply = dialog->reply();
        const bool andNew = dialog->andNew();
        const NoteDraft sent = dialog->draft();
        delete dialog.data();
        if (result == QDialog::Accepted && m_deps.created)
            m_deps.created(sent);
        if (!self || result != QDialog::Accepted)
            co_return;
        // Offline the write is queued and no number comes back: say so.
        const QString text = reply.number.isEmpty() && !reply.message.isEmpty()
                                 ? reply.message
                                 : simple_note::createdMessage(m_kind, reply.number);
        MessageBar::show(self, text, QColor::fromRgba(MessageBar::kGreen));
        // This load is not awaited, so after Save & New the next dialog opens without waiting and
        // offers the customers held at that moment.
        runShowingErrors(this, [this] { return load(); });
        again = andNew;
    }
}

QCoro::Task<> NoteListScreen::markDelivered(int row) {
    // Stops calls for other kinds and for a row number that no longer exists in the model.
    if (m_kind != NoteKind::Challan || row < 0 || row >= m_model->rowCount())
        co_return;
    // A copy, since a load during the question may replace the rows. From here on the challan
    // counts, not its row number.
    const SimpleNote challan = m_model->at(row);
    if (!simple_note::canMarkDelivered(challan))
        co_return;
    QPointer<NoteListScreen> self(this);
    const bool yes =
        co_await askToConfirm(this, QStringLiteral("Mark as Delivered"),
                              QStringLiteral("Mark challan %1 as Delivered?").arg(challan.number),
                              QStringLiteral("Cancel"), QStringLiteral("Confirm"));
    // The question may have been answered with Cancel, or the screen may have gone while it was
    // open.
    if (!yes || !self)
        co_return;
    // The exception is set aside so that a single test of the screen covers success and failure
    // before anything is shown.
    std::exception_ptr failure;
    NoteWriteReply reply;
    try {
        reply = co_await m_deps.markDelivered(challan.id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        showErrorSnackBar(self, failure);
        co_return;
    }
    // A refusal arrives as a normal reply, not as an exception. It is shown with the server's
    // words, or "Failed" without any, and the list is not loaded again.
    if (!reply.success) {
        MessageBar::show(self, reply.message.isEmpty() ? QStringLiteral("Failed") : reply.message,
                         QColor::fromRgba(MessageBar::kRed));
        co_return;
    }
    // Loading again takes the new status from the server, so the pill and the button follow what
    // it holds.
    co_await load();
}

void NoteListScreen::open(int row) {
    // The whole note travels as the route argument, because the detail screen shows what it is
    // given without fetching. The lambda below holds copies of the note and the route, so it does
    // not depend on the row staying where it is.
    const QVariant note = QVariant::fromValue(m_model->at(row));
    const QString route = m_texts.detailRoute;
    runShowingErrors(this, [this, route, note] { return pushAndReload(route, note); });
}
