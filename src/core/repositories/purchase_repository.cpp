/*
 * Carries purchase documents between the client and the server. Paged reads start from
 * documentRequest, attach a ListCache only for the unfiltered first page and leave the rest to
 * pageRead; the other reads fetch a reply or a run of pages and turn its rows into records. Most
 * writes name the snapshots they make stale and pass them to postWrite, postSave or deleteWrite.
 * createPurchaseInvoice and createDebitNote post directly and drop the snapshot themselves, once
 * the reply shows success. The snapshot keys link both halves.
 */
#include "core/repositories/purchase_repository.h"
#include "core/config/preference_keys.h"
#include "core/export/export_service.h"

#include "core/models/json_fields.h"
#include "core/utils/app_error.h"

#include <QJsonArray>

namespace {

const QString kPurchase = QStringLiteral("/purchase.php");

// Each key ties a paged read to the writes that drop it. A new write that changes one of these
// lists must name its key, or the kept first page could go on showing the old rows.
const QString kInvoicesKey = QString(PreferenceKeys::cachePurchaseInvoices);
const QString kExpensesKey = QString(PreferenceKeys::cacheExpenses);
const QString kDebitNotesKey = QString(PreferenceKeys::cacheDebitNotes);
const QString kOrdersKey = QString(PreferenceKeys::cachePurchaseOrders);
const QStringList kNoScrub;

// A list member of a reply as rows: none when missing or null.
QList<QJsonObject> listMember(const QJsonObject& reply, const QString& key) {
    const QJsonValue value = reply.value(key);
    if (jsonfields::isAbsent(value))
        return {};
    return objectRows(value, "list in the server's reply");
}

// Works for a type with a static fromJson that takes a JSON object. Row order is kept.
template <typename T>
QList<T> records(const QList<QJsonObject>& rows) {
    QList<T> out;
    out.reserve(rows.size());
    for (const QJsonObject& row : rows) out.append(T::fromJson(row));
    return out;
}

// An empty list gives an empty array, so the body still carries its `items` member.
QJsonArray toArray(const QList<OrderLineQuantity>& items) {
    QJsonArray out;
    for (const OrderLineQuantity& item : items) out.append(item.toJson());
    return out;
}

}  // namespace

PurchaseRepository& PurchaseRepository::instance() {
    static PurchaseRepository _instance(ApiService::instance());
    return _instance;
}

Money PurchaseRepository::availableAdvance(const QJsonObject& reply) {
    const QJsonValue value = reply.value(QStringLiteral("available_advance"));
    if (jsonfields::isAbsent(value))
        return Money();
    // Text that does not parse as an amount gives zero, not an error. A zero from here can
    // therefore mean no figure, an unreadable one or a true zero.
    return Money::parse(jsonTextForm(value).trimmed()).value_or(Money());
}

// The template body can stay out of the header because its callers are in this file. `params` is
// taken by value so that the coroutine owns its copy while it waits for the reply.
template <typename T>
QCoro::Task<QList<T>> PurchaseRepository::dataRows(QUrlQuery params) {
    const QJsonObject reply = co_await api().get(kPurchase, params);
    co_return records<T>(listMember(reply, QStringLiteral("data")));
}

// ---- reads ----------------------------------------------------------------

QCoro::Task<PaginatedResult<PurchaseBill>> PurchaseRepository::getPurchaseInvoicesPage(
    int page, QString query) {
    PageRequest request = documentRequest(kPurchase, QStringLiteral("invoices"), page);
    request.query = query;
    // An empty optional tells pageRead that this page has no cache. It is filled only for page 1
    // with a blank search, so search results never land under the key of the plain list.
    std::optional<ListCache<PurchaseBill>> cache;
    if (page == 1 && query.trimmed().isEmpty())
        cache = typedDocumentCache<PurchaseBill>(kInvoicesKey, QStringLiteral("purchase_invoices"));
    const std::function<PurchaseBill(const QJsonObject&)> fromJson = &PurchaseBill::fromJson;
    co_return co_await pageRead(request, fromJson, cache);
}

QCoro::Task<PaginatedResult<Expense>> PurchaseRepository::getExpensesPage(int page, QString query) {
    PageRequest request = documentRequest(kPurchase, QStringLiteral("expenses"), page);
    request.query = query;
    std::optional<ListCache<Expense>> cache;
    // The test trims the search but the request does not: a search of blanks is sent as typed and
    // still counts as the plain first page.
    if (page == 1 && query.trimmed().isEmpty())
        cache = typedDocumentCache<Expense>(kExpensesKey, QStringLiteral("expenses"));
    const std::function<Expense(const QJsonObject&)> fromJson = &Expense::fromJson;
    co_return co_await pageRead(request, fromJson, cache);
}

QCoro::Task<QList<Expense>> PurchaseRepository::getAllExpenses(QString search,
                                                               QPointer<ExportProgress> progress) {
    // The same query serves the export, and it names no page because fetchAllPages does the
    // paging. The rows arrive as raw JSON and become records only after the last page is in.
    // `progress` is a QPointer, which turns null if its object is destroyed during the wait.
    const auto query = expensesQuery(search);
    const QList<QJsonObject> found = co_await ExportService::fetchAllPages(
        QStringLiteral("/purchase.php"), query, QStringLiteral("data"), progress);
    QList<Expense> out;
    out.reserve(found.size());
    for (const QJsonObject& row : found) out.append(Expense::fromJson(row));
    co_return out;
}

QCoro::Task<PaginatedResult<DebitNote>> PurchaseRepository::getDebitNotesPage(int page) {
    const PageRequest request = documentRequest(kPurchase, QStringLiteral("debit_notes"), page);
    std::optional<ListCache<DebitNote>> cache;
    // This list takes no search, so the page number alone decides.
    if (page == 1)
        cache = typedDocumentCache<DebitNote>(kDebitNotesKey, QStringLiteral("debit_notes"));
    const std::function<DebitNote(const QJsonObject&)> fromJson = &DebitNote::fromJson;
    co_return co_await pageRead(request, fromJson, cache);
}

QCoro::Task<PaginatedResult<PurchaseOrder>> PurchaseRepository::getPurchaseOrdersPage(
    int page, QString query, QString status, QString from, QString to) {
    PageRequest request = documentRequest(kPurchase, QStringLiteral("purchase_orders"), page);
    // The search goes before the filters, so all are placed here by hand.
    const QString trimmedQuery = query.trimmed();
    // A status typed as " open " goes out as "OPEN". The two dates below are sent exactly as
    // given, and are left out only when empty.
    const QString trimmedStatus = status.trimmed().toUpper();
    if (!trimmedQuery.isEmpty())
        request.keys.append({QStringLiteral("query"), trimmedQuery});
    if (!trimmedStatus.isEmpty())
        request.keys.append({QStringLiteral("status"), trimmedStatus});
    if (!from.isEmpty())
        request.keys.append({QStringLiteral("from"), from});
    if (!to.isEmpty())
        request.keys.append({QStringLiteral("to"), to});
    std::optional<ListCache<PurchaseOrder>> cache;
    // Looks at the keys after the filters have been added, so one test covers all four. Page 1
    // with a search of blanks adds no key and is cached; page 1 with a status adds one and is not.
    // This relies on documentRequest returning a request without keys of its own: a key set there
    // would keep page 1 out of the cache for good.
    if (page == 1 && request.keys.isEmpty())
        cache = typedDocumentCache<PurchaseOrder>(kOrdersKey, QStringLiteral("purchase_orders"));
    const std::function<PurchaseOrder(const QJsonObject&)> fromJson = &PurchaseOrder::fromJson;
    co_return co_await pageRead(request, fromJson, cache);
}

QCoro::Task<PurchaseOrderDetail> PurchaseRepository::getPurchaseOrder(int id) {
    QUrlQuery params;
    params.addQueryItem(QStringLiteral("action"), QStringLiteral("purchase_order_detail"));
    params.addQueryItem(QStringLiteral("id"), QString::number(id));
    const QJsonObject reply = co_await api().get(kPurchase, params);

    const QJsonValue order = reply.value(QStringLiteral("order"));
    // A missing, null or otherwise non-object `order` ends here, before a detail is built from
    // nothing. The two lists below are treated more mildly: when missing or null they come out
    // empty, so a detail can hold an order without lines.
    if (!order.isObject())
        throw AppError(QStringLiteral("Purchase order not found (id=%1)").arg(id));
    PurchaseOrderDetail detail;
    detail.order = PurchaseOrder::fromJson(order.toObject());
    detail.items = records<PurchaseOrderLine>(listMember(reply, QStringLiteral("items")));
    detail.linkedInvoices =
        records<PurchaseBill>(listMember(reply, QStringLiteral("linked_invoices")));
    co_return detail;
}

QCoro::Task<QList<PurchaseBill>> PurchaseRepository::getVendorOpenInvoices(int vendorId) {
    // The vendor and the filter name the list ahead of its paging.
    PageRequest first;
    first.path = kPurchase;
    first.action = QStringLiteral("invoices");
    first.page = 1;
    // At 200 rows a request, a vendor with 450 open bills takes three requests.
    first.limit = 200;
    first.keysFirst = true;
    first.keys = {{QStringLiteral("vendor_id"), QString::number(vendorId)},
                  {QStringLiteral("open_only"), QStringLiteral("1")}};
    const std::function<PurchaseBill(const QJsonObject&)> fromJson = &PurchaseBill::fromJson;
    // No ListCache goes along, unlike in the paged bill list, so this filtered list cannot replace
    // the kept first page of all bills.
    co_return co_await allPagesRead(first, fromJson);
}

QCoro::Task<QList<PurchaseByProductRow>> PurchaseRepository::getPurchaseReportByProduct(
    QString from, QString to) {
    QUrlQuery params;
    params.addQueryItem(QStringLiteral("action"), QStringLiteral("purchase_report_by_product"));
    // Both dates are sent even when empty, whereas getPurchaseOrdersPage leaves an empty date out.
    params.addQueryItem(QStringLiteral("from"), from);
    params.addQueryItem(QStringLiteral("to"), to);
    co_return co_await dataRows<PurchaseByProductRow>(params);
}

QCoro::Task<QList<PurchaseByVendorRow>> PurchaseRepository::getPurchaseReportByVendor(QString from,
                                                                                      QString to) {
    QUrlQuery params;
    params.addQueryItem(QStringLiteral("action"), QStringLiteral("purchase_report_by_vendor"));
    params.addQueryItem(QStringLiteral("from"), from);
    params.addQueryItem(QStringLiteral("to"), to);
    co_return co_await dataRows<PurchaseByVendorRow>(params);
}

// ---- writes ---------------------------------------------------------------

QCoro::Task<PurchaseOrderSaved> PurchaseRepository::savePurchaseOrder(PurchaseOrderBody order,
                                                                      std::optional<int> id) {
    const QJsonObject fields = order.toJson();
    // The test asks whether an id was given, not whether it is nonzero: an id of 0 still makes
    // this an update. The choice of action below uses the same test, and the two must stay in
    // step, or a body with an id would go to the create action.
    const QJsonObject body = id ? withId(*id, fields) : fields;
    const QStringList drop{kOrdersKey};
    const QString path = actionPath(kPurchase, id ? QStringLiteral("update_purchase_order")
                                                  : QStringLiteral("create_purchase_order"));
    // Only `success` true is a save (a reply queued offline says so too).
    const QJsonObject reply = co_await postSave(path, body, drop, QStringLiteral("Save failed."));
    co_return PurchaseOrderSaved::fromJson(reply);
}

QCoro::Task<> PurchaseRepository::deletePurchaseOrder(int id) {
    const QStringList drop{kOrdersKey};
    const QString path = deletePath(kPurchase, QStringLiteral("delete_purchase_order"), id);
    // The same table name that getPurchaseOrdersPage gives its cache. Renaming one without the
    // other would point the delete at a table the list does not use.
    const QString table = QStringLiteral("purchase_orders");
    co_await deleteWrite(path, id, drop, table, kNoScrub);
}

QCoro::Task<GoodsReceipt> PurchaseRepository::receiveGoods(int orderId, QString date,
                                                           QString vendorInvoice,
                                                           QString paymentMode, QString paymentDate,
                                                           QString notes, Money amountPaid,
                                                           QList<OrderLineQuantity> items) {
    const QJsonObject body{{QStringLiteral("order_id"), orderId},
                           {QStringLiteral("date"), date},
                           {QStringLiteral("vendor_invoice"), vendorInvoice},
                           {QStringLiteral("payment_mode"), paymentMode},
                           {QStringLiteral("payment_date"), paymentDate},
                           {QStringLiteral("notes"), notes},
                           {QStringLiteral("amount_paid"), jsonfields::number(amountPaid)},
                           {QStringLiteral("items"), toArray(items)}};
    // Receiving goods takes both an order and a vendor invoice with its payment, so the kept first
    // pages of orders and of bills are both dropped.
    const QStringList drop{kOrdersKey, kInvoicesKey};
    const QString path = actionPath(kPurchase, QStringLiteral("receive_goods"));
    const QJsonObject reply = co_await postWrite(path, body, drop);
    co_return GoodsReceipt::fromJson(reply);
}

QCoro::Task<PurchaseReturnResult> PurchaseRepository::createPurchaseReturn(
    int orderId, QString date, QString reason, QList<OrderLineQuantity> items) {
    const QJsonObject body{{QStringLiteral("order_id"), orderId},
                           {QStringLiteral("date"), date},
                           {QStringLiteral("reason"), reason},
                           {QStringLiteral("items"), toArray(items)}};
    // A return is made against an order and bears on the debit notes, so both of these lists are
    // dropped.
    const QStringList drop{kOrdersKey, kDebitNotesKey};
    const QString path = actionPath(kPurchase, QStringLiteral("create_purchase_return"));
    const QJsonObject reply = co_await postWrite(path, body, drop);
    co_return PurchaseReturnResult::fromJson(reply);
}

QCoro::Task<> PurchaseRepository::deleteDebitNote(int id) {
    const QStringList drop{kDebitNotesKey};
    const QString path = deletePath(kPurchase, QStringLiteral("delete_debit_note"), id);
    const QString table = QStringLiteral("debit_notes");
    co_await deleteWrite(path, id, drop, table, kNoScrub);
}

QCoro::Task<> PurchaseRepository::recordPurchasePayment(int billId, QString mode,
                                                        QString paymentDate, Money amount) {
    // The bill's id travels as `invoice_id`; bills are called invoices in the server's actions and
    // keys.
    const QJsonObject body{{QStringLiteral("invoice_id"), billId},
                           {QStringLiteral("amount"), jsonfields::number(amount)},
                           {QStringLiteral("mode"), mode},
                           {QStringLiteral("payment_date"), paymentDate}};
    // A payment changes what is still due on a bill, which makes the kept bill list stale.
    const QStringList drop{kInvoicesKey};
    const QString path = actionPath(kPurchase, QStringLiteral("record_payment"));
    co_await postWrite(path, body, drop);
}

QCoro::Task<std::optional<Money>> PurchaseRepository::recordVendorAdvance(
    int vendorId, Money amount, QString mode, QString date, QString notes) {
    const QJsonObject body{{QStringLiteral("vendor_id"), vendorId},
                           {QStringLiteral("amount"), jsonfields::number(amount)},
                           {QStringLiteral("mode"), mode},
                           {QStringLiteral("date"), date},
                           {QStringLiteral("notes"), notes}};
    const QStringList drop{kInvoicesKey};
    const QString path = actionPath(kPurchase, QStringLiteral("record_vendor_advance"));
    const QJsonObject reply = co_await postWrite(path, body, drop);
    // This must come before availableAdvance, which would turn the missing figure of a queued
    // reply into 0 and show it as a real balance. A reply without `queued` reads as false and goes
    // on to the amount.
    if (reply.value(QStringLiteral("queued")).toBool())
        co_return std::nullopt;
    co_return availableAdvance(reply);
}

// --- bills entered on the bill form ------------------------------------------

QCoro::Task<PurchaseBillCreateReply> PurchaseRepository::createPurchaseInvoice(
    PurchaseBillRequest request) {
    const QJsonObject body = request.toJson();
    const QString path = actionPath(kPurchase, QStringLiteral("create_invoice"));
    // Posted directly, not through postWrite, because a refusal has to come back to the caller as
    // an answer and postWrite would raise it.
    const QJsonObject reply = co_await api().post(path, body);
    const PurchaseBillCreateReply answer = PurchaseBillCreateReply::fromJson(reply);
    // A refused bill changed nothing, so the kept list stays. After an accepted one the drop is
    // awaited before the answer is returned, so a caller that reloads the list next does not meet
    // the old snapshot.
    if (answer.accepted) {
        const QStringList drop{kInvoicesKey};
        co_await dropSnapshots(drop);
    }
    co_return answer;
}

// Unlike the create above, this goes through postWrite, so the caller has no answer to inspect:
// returning normally means the update was accepted or queued.
QCoro::Task<> PurchaseRepository::updatePurchaseInvoice(qint64 id, PurchaseBillRequest request) {
    const QJsonObject body = request.toUpdateJson(id);
    const QStringList drop{kInvoicesKey};
    const QString path = actionPath(kPurchase, QStringLiteral("update_invoice"));
    co_await postWrite(path, body, drop);
}

// ---- bill detail, debit notes and expenses --------------------------------

QCoro::Task<PurchaseBillDetail> PurchaseRepository::getPurchaseInvoice(qint64 id,
                                                                       PurchaseBillDetail current) {
    QUrlQuery params;
    params.addQueryItem(QStringLiteral("action"), QStringLiteral("invoice_detail"));
    params.addQueryItem(QStringLiteral("id"), QString::number(id));
    const QJsonObject reply = co_await api().get(kPurchase, params);
    // `current` was taken by value, so it is still alive here, after the wait for the reply.
    co_return PurchaseBillDetail::fromReply(reply, current);
}

QCoro::Task<> PurchaseRepository::deletePurchaseInvoice(qint64 id) {
    const QStringList drop{kInvoicesKey};
    const QString path = deletePath(kPurchase, QStringLiteral("delete_invoice"), id);
    // Must match the table name given to the cache in getPurchaseInvoicesPage.
    const QString table = QStringLiteral("purchase_invoices");
    co_await deleteWrite(path, id, drop, table, kNoScrub);
}

QCoro::Task<PaginatedResult<SimpleNote>> PurchaseRepository::getDebitNoteRows(int page) {
    // Goes through the paged read, so the first page is cached under the same key and these rows
    // follow the same drops as the debit note list.
    const PaginatedResult<DebitNote> notes = co_await getDebitNotesPage(page);
    PaginatedResult<SimpleNote> out;
    // The paging figures are copied one by one; a member added to PaginatedResult needs its own
    // line here, or it keeps its default. fromCache is among them so that the screen can still
    // tell a kept page from a fresh one.
    out.total = notes.total;
    out.page = notes.page;
    out.limit = notes.limit;
    out.fromCache = notes.fromCache;
    out.data.reserve(notes.data.size());
    for (const DebitNote& note : notes.data)
        out.data.append(SimpleNote::fromJson(NoteKind::DebitNote, note.toJson()));
    co_return out;
}

QCoro::Task<QList<NoteCustomer>> PurchaseRepository::getDebitNoteVendors() {
    // The one request here that goes to the parties module. The vendors come back as NoteCustomer,
    // the type the note code uses for the other party.
    const QJsonObject reply = co_await api().get(QStringLiteral("/parties.php?type=vendor"));
    co_return noteCustomers(reply);
}

QCoro::Task<NoteWriteReply> PurchaseRepository::createDebitNote(NoteDraft draft) {
    const QJsonObject body = simple_note::createBody(NoteKind::DebitNote, draft);
    const QString path = actionPath(kPurchase, QStringLiteral("create_debit_note"));
    const QJsonObject reply = co_await api().post(path, body);
    // The key tells the shared reply type where this kind of note carries its number.
    const NoteWriteReply r = NoteWriteReply::fromJson(reply, QStringLiteral("debit_number"));
    // As with a new bill, the snapshot is dropped only after success, and a refusal is returned to
    // the caller in `r`.
    if (r.success) {
        const QStringList drop{kDebitNotesKey};
        co_await dropSnapshots(drop);
    }
    co_return r;
}

QCoro::Task<> PurchaseRepository::addExpense(QString amount, QString category, QString description,
                                             QString paymentMode, QString date) {
    // The amount is sent as a JSON string, not through jsonfields::number as in the payment calls:
    // " 250.00 " goes out as "250.00". Nothing here checks that it is a number. Category, payment
    // mode and date are passed on untouched.
    const QJsonObject body{{QStringLiteral("amount"), amount.trimmed()},
                           {QStringLiteral("category"), category},
                           {QStringLiteral("description"), description.trimmed()},
                           {QStringLiteral("payment_mode"), paymentMode},
                           {QStringLiteral("date"), date}};
    const QStringList drop{kExpensesKey};
    const QString path = actionPath(kPurchase, QStringLiteral("add_expense"));
    co_await postWrite(path, body, drop);
}

// " rent " gives action=expenses&query=rent, while a blank search gives the action alone, which
// asks for all expenses.
QUrlQuery PurchaseRepository::expensesQuery(const QString& search) {
    QUrlQuery params;
    params.addQueryItem(QStringLiteral("action"), QStringLiteral("expenses"));
    const QString query = search.trimmed();
    if (!query.isEmpty())
        params.addQueryItem(QStringLiteral("query"), query);
    return params;
}
