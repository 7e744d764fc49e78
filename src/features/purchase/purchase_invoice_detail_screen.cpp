/*
 * Shows one purchase bill and runs its payment, edit, delete and PDF actions. The route argument
 * gives a provisional bill and the id; the loader then replaces m_detail with the server's bill,
 * from which the cards, lock checks and PDF are all made. Payment, edit and delete start only when
 * hasDocument() holds, and a recorded payment or saved edit loads the bill again. Server calls go
 * through m_deps, whose empty members the constructor fills before anything can load.
 */
#include "features/purchase/purchase_invoice_detail_screen.h"

#include "core/pdf/pdf_service.h"
#include "core/platform/clock.h"
#include "core/repositories/purchase_repository.h"
#include "core/services/invoice_documents.h"
#include "core/services/tally_auto_push.h"
#include "core/utils/app_error.h"
#include "core/utils/currency_utils.h"
#include "core/utils/error_utils.h"
#include "core/utils/run_quietly.h"
#include "features/purchase/purchase_invoice_detail_dialogs.h"
#include "ui_base/routes/route_arguments.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/button_text.h"
#include "ui_base/widgets/confirm_dialog.h"
#include "ui_base/widgets/dialog_result.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <climits>

namespace {

namespace display = purchase_bill_display;

// Keeps a fact with no value visible in its row instead of leaving a blank.
QString orDash(const QString& text) {
    return text.isEmpty() ? QStringLiteral("-") : text;
}

}  // namespace

// The base is initialised before m_deps, so it receives `deps` while it is still whole; the move
// empties it only afterwards.
PurchaseInvoiceDetailScreen::PurchaseInvoiceDetailScreen(QVariant argument, Deps deps,
                                                         QWidget* parent)
    : DocumentDetailScreen({display::title(QString()), QStringLiteral("billActions"), QString()},
                           deps, parent),
      m_deps(std::move(deps)) {
    setObjectName(QStringLiteral("PurchaseInvoiceDetailScreen"));
    PurchaseRepository& repo = PurchaseRepository::instance();
    if (!m_deps.load)
        m_deps.load = [&repo](qint64 id, PurchaseBillDetail current) {
            return repo.getPurchaseInvoice(id, std::move(current));
        };
    if (!m_deps.remove)
        m_deps.remove = [&repo](qint64 id) {
            return repo.deletePurchaseInvoice(id);
        };
    if (!m_deps.pay)
        m_deps.pay = [&repo](qint64 id, Money amount, QString mode, QString date) {
            // The narrowing to int loses nothing, because the constructor accepts no id above
            // INT_MAX.
            return repo.recordPurchasePayment(int(id), mode, date, amount);
        };
    if (!m_deps.paid)
        m_deps.paid = [](QString mode, QString party, Money amount) {
            // `paid` returns nothing, so the payment flow does not wait for this push or learn its
            // outcome.
            runQuietly(TallyAutoPush::payment(false, mode, party, amount));
        };

    // The number shows at once; the bill comes from the server. An id that is
    // not a whole number is never put into a request.
    if (const std::optional<QJsonObject> map = route_args::stringKeyedMap(argument)) {
        m_detail = PurchaseBillDetail::fromRecord(*map);
        const std::optional<qint64> id = route_args::recordId(argument);
        // Ids such as 0, -3 or 2147483648 leave m_id empty. The upper bound matters because
        // recording a payment passes the id on as an int.
        if (id && *id > 0 && *id <= INT_MAX)
            m_id = id;
    }
    setTitle(display::title(m_detail.bill.invoiceNumber));
    // Returns before a loader is set, so a screen without an id makes no request. The loader below
    // can therefore dereference m_id unchecked.
    if (!m_id) {
        failWithoutLoad(QStringLiteral("This bill cannot be opened: it has no valid id."));
        return;
    }
    setDocumentLoader([this]() -> QCoro::Task<Apply> {
        // The current detail goes along with the id, and m_detail is replaced only in the returned
        // closure. A failed load therefore leaves the earlier bill and title in place.
        PurchaseBillDetail detail = co_await m_deps.load(*m_id, m_detail);
        co_return [this, detail = std::move(detail)] {
            m_detail = detail;
            setTitle(display::title(m_detail.bill.invoiceNumber));
        };
    });
    runShowingErrors(this, [this] { return load(); });
}

// False during a reload and after a failed one, even if an earlier load succeeded, so the handlers
// that check it do not act on a bill that may be out of date.
bool PurchaseInvoiceDetailScreen::hasDocument() const {
    // Edit and the PDF need the lines: only a bill the server sent.
    return isDocumentLoaded() && !isLoadingDocument() && loadError().isEmpty();
}

QCoro::Task<> PurchaseInvoiceDetailScreen::load() {
    return loadDocument();
}

QList<DocumentDetailScreen::Action> PurchaseInvoiceDetailScreen::extraActions() {
    QList<Action> actions;
    addEditAndDelete(actions,
                     Action{"editBill", "Edit", Glyph::Pencil,
                            [this] {
                                return editBill();
                            }},
                     Action{"deleteBill", "Delete", Glyph::Trash,
                            [this] {
                                return deleteBill();
                            }},
                     Permission::editPurchase, Permission::deletePurchase);
    return actions;
}

void PurchaseInvoiceDetailScreen::buildContent(QVBoxLayout* column) {
    const PurchaseBill& bill = m_detail.bill;
    // Cleared first because the button is made only for some bills; for a paid one
    // recordPaymentButton() must answer null.
    m_payButton = nullptr;

    // Vendor, status, then the bill's numbers and dates.
    const QString status = display::statusText(bill);
    QVBoxLayout* header = addPartyCard(
        column, bill.vendorName,
        {bill.partyPhone, bill.partyGstin.isEmpty() ? QString() : "GSTIN: " + bill.partyGstin},
        badge(status, ui::toneOf(display::badgeTone(status)), nullptr,
              AppTheme::BadgeShape::Outlined));
    addFacts(header,
             {{QStringLiteral("Invoice No"), orDash(bill.invoiceNumber)},
              {QStringLiteral("Vendor Inv"), orDash(bill.vendorInvoice)},
              {QStringLiteral("Date"), orDash(bill.date)}},
             true);
    QList<QPair<QString, QString>> second{{QStringLiteral("Payment"), orDash(bill.paymentMode)}};
    // Unlike the other facts, a missing due date is left out rather than shown as a dash.
    if (!bill.dueDate.isEmpty())
        second.append({QStringLiteral("Due Date"), bill.dueDate});
    addFacts(header, second, true);

    // Lines and figures.
    QVBoxLayout* lines = addItemsCard(column);
    // The dividers need a widget as parent, and addItemsCard returns only the layout, so the card
    // is taken from it.
    QWidget* linesCard = lines->parentWidget();
    for (const PurchaseBillLine& item : m_detail.items)
        addItemLine(lines, QStringLiteral("billLine"), item.productName,
                    display::itemSubtitle(item), CurrencyUtils::format(item.total.toDouble()));
    lines->addWidget(divider(linesCard));
    // Which figures appear, and in what order, is decided by display::totals; this loop only draws
    // them. A row without a tone passes nullopt.
    for (const display::TotalRow& t : display::totals(m_detail)) {
        if (t.dividerBefore)
            lines->addWidget(divider(linesCard));
        addTotalLine(lines, t.label, t.value, t.bold,
                     t.tone ? std::optional(ui::toneOf(*t.tone)) : std::nullopt);
    }

    // Compares the same text the badge shows. If statusText changed its wording for paid bills,
    // the button would appear on them too.
    if (status != QLatin1String("PAID")) {
        m_payButton = addPayButton(column, [this] { return recordPayment(); });
    }
}

// ---- Payment, edit, delete ----------------------------------------------------------

QCoro::Task<> PurchaseInvoiceDetailScreen::recordPayment() {
    if (!hasDocument() || !m_id)
        co_return;
    // `submit` holds its own copies of the id and the pay function, so it does not reach into the
    // screen when the dialog calls it.
    const qint64 id = *m_id;
    const QString party = m_detail.bill.vendorName;
    const auto pay = m_deps.pay;
    BillPaymentDialog::Submit submit = [pay, id](Money amount, QString mode) -> QCoro::Task<> {
        // The day it was entered, so a payment kept offline keeps its day.
        const QString date = Clock::today().toString(Qt::ISODate);
        co_await pay(id, amount, mode, date);
    };
    QPointer<PurchaseInvoiceDetailScreen> self(this);
    auto asking =
        BillPaymentDialog::ask(new BillPaymentDialog(m_detail.bill.dueAmount, submit, window()));
    const auto recorded = co_await std::move(asking);
    if (!recorded)
        co_return;
    if (recorded->amount.isPositive() && !party.isEmpty() && m_deps.paid)
        m_deps.paid(recorded->mode, party, recorded->amount);
    if (self)
        co_await load();
}

QCoro::Task<> PurchaseInvoiceDetailScreen::editBill() {
    if (!hasDocument())
        co_return;
    QPointer<PurchaseInvoiceDetailScreen> self(this);
    // The lock is judged from the loaded bill before the editor opens, and a refusal ends the edit
    // here.
    const auto reason = display::editBlockedReason(m_detail);
    const bool refused =
        co_await refuseWhenLocked(QStringLiteral("Invoice Locked"), reason, QStringLiteral("OK"));
    if (refused || !self)
        co_return;
    // Built after the wait above, so the editor gets the detail as it stands now.
    const QVariant argument = QVariant::fromValue(m_detail.editArgument());
    const bool saved = co_await openEditor(QStringLiteral("/purchase-invoices/add"), argument);
    // Leaving the editor without saving changes nothing here, so only a save costs another
    // request.
    if (self && saved)
        co_await load();
}

QCoro::Task<> PurchaseInvoiceDetailScreen::deleteBill() {
    if (!hasDocument() || !m_id)
        co_return;
    const QString title = QStringLiteral("Delete Purchase Invoice");
    const std::optional<QString> lock = display::editBlockedReason(m_detail);
    // deleteQuestion is given the lock as well, so one text serves both cases: with a lock it is
    // the refusal, without one it is the question put before deleting.
    const QString question = display::deleteQuestion(m_detail.bill, lock);
    QPointer<PurchaseInvoiceDetailScreen> self(this);
    // Named first: g++ 12 releases a conditional's temporary inside co_await twice.
    const std::optional<QString> refusal = lock ? std::optional<QString>(question) : std::nullopt;
    const bool refused = co_await refuseWhenLocked(title, refusal, QStringLiteral("Cancel"));
    if (refused || !self)
        co_return;
    // Copied so that the delete does not depend on the screen's members. A coroutine lambda reads
    // its captures from the lambda object, so the holder of `removing` must keep it until the
    // delete has finished.
    const auto remove = m_deps.remove;
    const qint64 id = *m_id;
    // Named first: g++ 12 mishandles a lambda written inside co_await.
    std::function<QCoro::Task<>()> removing = [remove, id]() -> QCoro::Task<> {
        co_await remove(id);
    };
    QCoro::Task<> asking = confirmAndDelete(title, question, std::move(removing));
    co_await std::move(asking);
}

// ---- Documents -----------------------------------------------------------------------

QString PurchaseInvoiceDetailScreen::pdfName() const {
    return display::pdfName(m_detail.bill);
}

// Renders whatever m_detail holds and does not check hasDocument() itself. The bill, its lines and
// the business are copied before the first wait, so a reload while the logo is fetched cannot mix
// two states of the bill in one PDF.
QCoro::Task<QByteArray> PurchaseInvoiceDetailScreen::renderBill(InvoiceTemplate layout) {
    const QVariantMap document = m_detail.record.toVariantMap();
    const QVariantList items = m_detail.itemRecords.toVariantList();
    const auto businessInfo = business();
    const QVariantMap withImages = co_await InvoiceDocuments::businessWithLogo(businessInfo);
    co_return co_await PdfService::generatePurchaseInvoice(withImages, document, items, layout);
}

QCoro::Task<QByteArray> PurchaseInvoiceDetailScreen::renderPdf() {
    // The template is read on each call rather than kept in the screen, so a changed choice
    // applies to the next PDF.
    return renderBill(InvoiceDocuments::loadTemplate());
}
