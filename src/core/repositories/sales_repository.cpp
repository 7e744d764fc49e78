/*
 * Exchanges JSON with the server's sales endpoint, plus one read of customers from the parties
 * endpoint, and turns the replies into typed records. The cached lists hand a request to the base
 * class helpers and, for page 1 only, a description of where to keep the rows; overdue rows,
 * details and customers are read straight from the API with no cache. Some writes go through
 * postWrite or deleteWrite together with the snapshot keys to drop. The others post directly, read
 * the verdict and call dropSnapshots themselves once it is a success. The key constants tie both
 * halves together: a write names the same key the list read was stored under.
 */
#include "core/repositories/sales_repository.h"
#include "core/config/preference_keys.h"

#include "core/models/json_fields.h"
#include "core/utils/app_error.h"

#include <QJsonArray>
#include <QUrl>

namespace {

const QString kSales = QStringLiteral("/sales.php");

// Each key stands for the page 1 snapshot of one list. Quotations and proforma invoices have a key
// each although their rows share one table.
const QString kInvoicesKey = QString(PreferenceKeys::cacheSalesInvoices);
const QString kCreditNotesKey = QString(PreferenceKeys::cacheCreditNotes);
const QString kChallansKey = QString(PreferenceKeys::cacheDeliveryChallans);
const QString kOrdersKey = QString(PreferenceKeys::cacheSalesOrders);
const QString kQuotationsKey = QString(PreferenceKeys::cacheQuotations);
const QString kProformaKey = QString(PreferenceKeys::cacheQuotationsProforma);
// Handed to deleteWrite by deletes that have no further snapshot to scrub the row from;
// deleteQuotation passes a list of its own instead.
const QStringList kNoScrub;

}  // namespace

SalesRepository& SalesRepository::instance() {
    // A function-local static is constructed on the first call and only once, even if several
    // threads arrive together.
    static SalesRepository _instance(ApiService::instance());
    return _instance;
}

bool SalesRepository::isProforma(const QJsonObject& row) {
    const QJsonValue flag = row.value(QStringLiteral("is_proforma"));
    // Absence is tested first, so a row without the flag counts as a quotation. The comparison is
    // on the text form, which lets the number 1 and the text "1" both match, while 0 does not.
    return jsonfields::isAbsent(flag) ? false : jsonTextForm(flag) == QLatin1String("1");
}

// ---- reads ----------------------------------------------------------------

QCoro::Task<InvoicePage> SalesRepository::getInvoicesPage(int limit, int page) {
    PageRequest request;
    request.path = kSales;
    request.action = QStringLiteral("invoices");
    request.page = page;
    request.limit = limit;

    // Stays empty for later pages. The snapshot key carries neither page nor limit, so rows of
    // page 2 stored under it would take the place of the first page.
    std::optional<ListCache<Invoice>> cache;
    if (page == 1) {
        ListCache<Invoice> c;
        c.snapshotKey = kInvoicesKey;
        c.jsonTable = QStringLiteral("sales_invoices");
        // This list is cached from typed invoices, unlike the others here, which cache the raw row
        // objects, so the cache needs a way back to JSON.
        c.toJson = [](const Invoice& invoice) {
            return invoice.toJson();
        };
        cache = std::move(c);
    }
    // Request, reader and cache are named locals on purpose of lifetime: they live in this
    // coroutine's frame until it finishes, so they stay valid across the await even where a callee
    // holds references to them.
    const std::function<Invoice(const QJsonObject&)> fromJson = &Invoice::fromJson;
    co_return co_await pageRead(request, fromJson, cache);
}

QCoro::Task<int> SalesRepository::getOverdueCount() {
    // The count, not the rows: the whole list of a long history is a large
    // reply the dashboard would only count.
    const QJsonObject reply =
        co_await api().get(kSales + QStringLiteral("?action=overdue&page=1&limit=1"));
    // The presence of the key decides, not its value: a total of 0 is a full answer and causes no
    // second request. With 37 overdue invoices the reply holds one row and a total of 37, and 37
    // is returned.
    if (reply.contains(QStringLiteral("total")))
        co_return readPage(reply, 1, 1).total;
    // Without page and limit the server is asked for the whole list, so the number of rows is the
    // count. The limit of 0 given to readPage reflects that no page size was requested.
    const QJsonObject all = co_await api().get(kSales + QStringLiteral("?action=overdue"));
    co_return int(readPage(all, 1, 0).rows.size());
}

QCoro::Task<PaginatedResult<OverdueInvoice>> SalesRepository::getOverdueInvoicesPage(
    int page, QString query) {
    QUrlQuery params;
    params.addQueryItem(QStringLiteral("action"), QStringLiteral("overdue"));
    params.addQueryItem(QStringLiteral("page"), QString::number(page));
    // The page size 50 occurs three times in this method: as sent, as given to readPage and as
    // reported in the result. Change them together, or the reported limit no longer matches what
    // was asked for.
    params.addQueryItem(QStringLiteral("limit"), QStringLiteral("50"));
    params.addQueryItem(QStringLiteral("query"), query);
    const QJsonObject reply = co_await api().get(kSales, params);
    const RawPage raw = readPage(reply, page, 50);
    PaginatedResult<OverdueInvoice> result;
    for (const QJsonObject& row : raw.rows) result.data.append(OverdueInvoice::fromJson(row));
    // The page comes from what readPage made of the reply, not directly from the argument.
    result.page = raw.page;
    result.total = raw.total;
    result.limit = 50;
    co_return result;
}

QCoro::Task<Invoice> SalesRepository::getInvoice(int id) {
    QUrlQuery params;
    params.addQueryItem(QStringLiteral("action"), QStringLiteral("invoice_detail"));
    params.addQueryItem(QStringLiteral("id"), QString::number(id));
    const QJsonObject reply = co_await api().get(kSales, params);

    const QJsonValue invoice = reply.value(QStringLiteral("invoice"));
    // A missing key reads as undefined, so an absent invoice, a null and an array all fail this
    // test and raise the same error.
    if (!invoice.isObject())
        throw AppError(QStringLiteral("Invoice not found (id=%1)").arg(id));
    // The lines come beside the invoice, never inside it.
    QJsonObject copy = invoice.toObject();
    const QJsonValue items = reply.value(QStringLiteral("items"));
    // insert replaces any "items" the invoice object already had. An absent list becomes an empty
    // array because inserting an undefined value would remove the key instead of setting it. The
    // change is made on a copy, so the reply itself stays as received.
    copy.insert(QStringLiteral("items"),
                jsonfields::isAbsent(items) ? QJsonValue(QJsonArray()) : items);
    co_return Invoice::fromJson(copy);
}

namespace {

// The page with its rows read into records; the cache keeps the rows as they came.
template <typename T, typename Read>
PaginatedResult<T> typedPage(PaginatedResult<QJsonObject> page, Read read) {
    // T appears only in the result, so callers must name it, while the type of the reader is
    // deduced from the lambda. Row order is kept, and each row gives exactly one record.
    PaginatedResult<T> out;
    out.data.reserve(page.data.size());
    for (const QJsonObject& row : page.data) out.data.append(read(row));
    out.total = page.total;
    out.page = page.page;
    out.limit = page.limit;
    // The paging fields are copied one by one, so a field added to PaginatedResult has to be added
    // here as well. Losing this one would make a page answered from the cache look like a live
    // one, and the paging would not end there.
    out.fromCache = page.fromCache;
    return out;
}

// Serves both note lists; the kind is captured by value and tells SimpleNote how to read each row.
PaginatedResult<SimpleNote> notePage(NoteKind kind, PaginatedResult<QJsonObject> page) {
    return typedPage<SimpleNote>(std::move(page), [kind](const QJsonObject& row) {
        return SimpleNote::fromJson(kind, row);
    });
}

// `order` is true for sales orders and false for quotations and proforma invoices, which are read
// alike.
PaginatedResult<SalesDoc> docPage(bool order, PaginatedResult<QJsonObject> page) {
    return typedPage<SalesDoc>(std::move(page), [order](const QJsonObject& row) {
        return SalesDoc::fromJson(row, order);
    });
}

}  // namespace

QCoro::Task<PaginatedResult<SimpleNote>> SalesRepository::getCreditNotesPage(int page) {
    const PageRequest request = documentRequest(kSales, QStringLiteral("credit_notes"), page);
    std::optional<ListCache<QJsonObject>> cache;
    if (page == 1)
        cache = documentCache(kCreditNotesKey, QStringLiteral("credit_notes"));
    // Rows stay raw JSON until documentPage has returned, so cached and fresh rows pass through
    // the same reader afterwards.
    PaginatedResult<QJsonObject> rows = co_await documentPage(request, cache);
    co_return notePage(NoteKind::CreditNote, std::move(rows));
}

QCoro::Task<PaginatedResult<SimpleNote>> SalesRepository::getDeliveryChallansPage(int page) {
    const PageRequest request = documentRequest(kSales, QStringLiteral("delivery_challans"), page);
    std::optional<ListCache<QJsonObject>> cache;
    // The key and the table name have to match those in deleteDeliveryChallan, which uses both to
    // take a deleted row out of the cached list.
    if (page == 1)
        cache = documentCache(kChallansKey, QStringLiteral("delivery_challans"));
    PaginatedResult<QJsonObject> rows = co_await documentPage(request, cache);
    co_return notePage(NoteKind::Challan, std::move(rows));
}

QCoro::Task<PaginatedResult<SalesDoc>> SalesRepository::getSalesOrdersPage(int page,
                                                                           QString query) {
    PageRequest request = documentRequest(kSales, QStringLiteral("orders"), page);
    request.query = query;
    std::optional<ListCache<QJsonObject>> cache;
    // A search result must not be stored as the plain list, nor the plain list be answered for a
    // search, so a query switches the cache off. A query of blanks only, such as "  ", still
    // counts as no search here, although it is sent untrimmed.
    if (page == 1 && query.trimmed().isEmpty())
        cache = documentCache(kOrdersKey, QStringLiteral("sales_orders"));
    PaginatedResult<QJsonObject> rows = co_await documentPage(request, cache);
    co_return docPage(true, std::move(rows));
}

QCoro::Task<PaginatedResult<SalesDoc>> SalesRepository::getQuotationsPage(bool proforma, int page,
                                                                          QString query) {
    PageRequest request = documentRequest(kSales, QStringLiteral("quotations"), page);
    // The flag is sent for both kinds, as "0" for quotations too, so the request states which of
    // the two lists is wanted.
    request.keys.append(
        {QStringLiteral("is_proforma"), proforma ? QStringLiteral("1") : QStringLiteral("0")});
    request.query = query;
    std::optional<ListCache<QJsonObject>> cache;
    if (page == 1 && query.trimmed().isEmpty()) {
        // Both kinds share the table; each list sees only its own rows there.
        ListCache<QJsonObject> c =
            documentCache(proforma ? kProformaKey : kQuotationsKey, QStringLiteral("quotations"));
        // Without this filter, rows of one kind would show up in the other's list when it is read
        // from the shared table. For the quotation list, a row with flag 1 gives true == false and
        // is left out, while a row with no flag gives false == false and is kept.
        c.keepTableRow = [proforma](const QJsonObject& row) {
            return isProforma(row) == proforma;
        };
        cache = std::move(c);
    }
    PaginatedResult<QJsonObject> rows = co_await documentPage(request, cache);
    co_return docPage(false, std::move(rows));
}

// ---- writes ---------------------------------------------------------------

QCoro::Task<std::optional<Invoice>> SalesRepository::saveInvoice(InvoiceRequest request) {
    const QJsonObject body = request.toJson();
    const QStringList drop{kInvoicesKey};
    const QString path = actionPath(kSales, QStringLiteral("create_invoice"));
    const QJsonObject reply = co_await postWrite(path, body, drop);
    const QJsonValue invoice = reply.value(QStringLiteral("invoice"));
    // A write kept in the offline queue has no invoice to show, and it leaves here as an empty
    // optional rather than as an Invoice read from an empty object. Callers must test the result
    // before using it.
    if (!invoice.isObject())
        co_return std::nullopt;
    // The header alone: the lines are read with the invoice's detail.
    QJsonObject header = invoice.toObject();
    header.insert(QStringLiteral("items"), QJsonArray());
    co_return Invoice::fromJson(header);
}

QCoro::Task<> SalesRepository::updateInvoice(int id, InvoiceRequest body) {
    // An update carries its id inside the posted object, whereas the deletes put theirs in the
    // path.
    const QJsonObject request = withId(id, body.toJson());
    const QStringList drop{kInvoicesKey};
    const QString path = actionPath(kSales, QStringLiteral("update_invoice"));
    co_await postWrite(path, request, drop);
}

QCoro::Task<> SalesRepository::recordPayment(int invoiceId, QString mode, QString paymentDate,
                                             Money amount) {
    const QJsonObject body{{QStringLiteral("invoice_id"), invoiceId},
                           {QStringLiteral("amount"), jsonfields::number(amount)},
                           {QStringLiteral("mode"), mode},
                           {QStringLiteral("payment_date"), paymentDate}};
    // No invoice is edited directly, but the cached invoice rows date from before the payment, so
    // their snapshot is dropped as for an edit.
    const QStringList drop{kInvoicesKey};
    const QString path = actionPath(kSales, QStringLiteral("record_payment"));
    co_await postWrite(path, body, drop);
}

QCoro::Task<> SalesRepository::deleteInvoice(int id) {
    const QStringList drop{kInvoicesKey};
    const QString path = deletePath(kSales, QStringLiteral("delete_invoice"), id);
    // Must be the table name getInvoicesPage gives its cache, because that is where this list's
    // rows are kept locally.
    const QString table = QStringLiteral("sales_invoices");
    co_await deleteWrite(path, id, drop, table, kNoScrub);
}

QCoro::Task<CreatedCreditNote> SalesRepository::createCreditNote(int invoiceId, QString reason) {
    const QJsonObject body{{QStringLiteral("invoice_id"), invoiceId},
                           {QStringLiteral("reason"), reason}};
    const QStringList drop;
    const QString path = actionPath(kSales, QStringLiteral("create_credit_note"));
    const QJsonObject reply = co_await postWrite(path, body, drop);
    co_return CreatedCreditNote::fromJson(reply);
}

QCoro::Task<> SalesRepository::deleteCreditNote(int id) {
    const QStringList drop{kCreditNotesKey};
    const QString path = deletePath(kSales, QStringLiteral("delete_credit_note"), id);
    // The same table name as in getCreditNotesPage; the two have to change together.
    const QString table = QStringLiteral("credit_notes");
    co_await deleteWrite(path, id, drop, table, kNoScrub);
}

QCoro::Task<> SalesRepository::deleteDeliveryChallan(int id) {
    const QStringList drop{kChallansKey};
    const QString path = deletePath(kSales, QStringLiteral("delete_delivery_challan"), id);
    const QString table = QStringLiteral("delivery_challans");
    co_await deleteWrite(path, id, drop, table, kNoScrub);
}

QCoro::Task<> SalesRepository::updateSalesOrder(int id, SalesDocRequest body) {
    const QJsonObject request = withId(id, body.toJson());
    const QStringList drop{kOrdersKey};
    const QString path = actionPath(kSales, QStringLiteral("update_order"));
    co_await postWrite(path, request, drop);
}

QCoro::Task<> SalesRepository::deleteSalesOrder(int id) {
    const QStringList drop{kOrdersKey};
    const QString path = deletePath(kSales, QStringLiteral("delete_order"), id);
    const QString table = QStringLiteral("sales_orders");
    co_await deleteWrite(path, id, drop, table, kNoScrub);
}

QCoro::Task<> SalesRepository::updateQuotation(int id, SalesDocRequest body) {
    const QJsonObject request = withId(id, body.toJson());
    const QStringList drop{kQuotationsKey};
    const QString path = actionPath(kSales, QStringLiteral("update_quotation"));
    co_await postWrite(path, request, drop);
}

QCoro::Task<> SalesRepository::deleteQuotation(int id) {
    // A proforma invoice is a quotation too: its snapshot keeps its other
    // rows but loses this one.
    const QStringList drop{kQuotationsKey};
    // The id alone does not tell which kind of row is being deleted, so both snapshots are dealt
    // with on each call, one by dropping and one by scrubbing.
    const QStringList scrub{kProformaKey};
    const QString path = deletePath(kSales, QStringLiteral("delete_quotation"), id);
    const QString table = QStringLiteral("quotations");
    co_await deleteWrite(path, id, drop, table, scrub);
}

namespace {

// Strict on type: only a JSON true passes. A missing key, the number 1 or the text "true" counts
// as not accepted, and the callers then leave their snapshots in place.
bool acceptedReply(const QJsonObject& reply) {
    const QJsonValue success = reply.value(QStringLiteral("success"));
    return success.isBool() && success.toBool();
}

}  // namespace

QCoro::Task<SalesDocCreateReply> SalesRepository::createQuotation(SalesDocRequest request) {
    // The method fixes the kind, whatever the caller left in the flag. It has to happen before
    // toJson builds the body, and it changes only this coroutine's own copy of the request.
    request.order = false;
    const QJsonObject body = request.toJson();
    const QString path = actionPath(kSales, QStringLiteral("create_quotation"));
    // Posted directly rather than through postWrite, so that a refusal arrives as a reply to be
    // read and returned instead of as an error.
    const QJsonObject reply = co_await api().post(path, body);
    if (acceptedReply(reply)) {
        // Only the list that gains the document loses its snapshot; the other kind's first page is
        // unaffected by the new row.
        const QStringList drop{request.isProforma ? kProformaKey : kQuotationsKey};
        co_await dropSnapshots(drop);
    }
    co_return SalesDocCreateReply::fromJson(reply, false);
}

QCoro::Task<SalesDocCreateReply> SalesRepository::createSalesOrder(SalesDocRequest request) {
    // Mirrors createQuotation: set before the body is built, and matched by the true passed to
    // fromJson at the end.
    request.order = true;
    const QJsonObject body = request.toJson();
    const QString path = actionPath(kSales, QStringLiteral("create_order"));
    const QJsonObject reply = co_await api().post(path, body);
    if (acceptedReply(reply)) {
        const QStringList drop{kOrdersKey};
        co_await dropSnapshots(drop);
    }
    co_return SalesDocCreateReply::fromJson(reply, true);
}

// ---- details, conversions, challans and credit notes -------------------------

namespace {

// The query is joined by hand without percent-encoding. That holds only while actions are plain
// literals and the id is digits; text typed by a user would need QUrlQuery, as in
// getOverdueInvoicesPage. For id 12 the path ends in "&id=12".
QString detailPath(const QString& action, qint64 id) {
    return kSales + QStringLiteral("?action=") + action + QStringLiteral("&id=") +
           QString::number(id);
}

}  // namespace

QCoro::Task<SalesDoc> SalesRepository::getQuotationDetail(qint64 id) {
    const QString path = detailPath(QStringLiteral("quotation_detail"), id);
    const QJsonObject reply = co_await api().get(path);
    // Takes the whole reply, where docPage hands fromJson a single row. The false says this is not
    // a sales order, and it covers proforma invoices too.
    co_return SalesDoc::fromReply(reply, false);
}

QCoro::Task<SalesDoc> SalesRepository::getOrderDetail(qint64 id) {
    const QString path = detailPath(QStringLiteral("order_detail"), id);
    const QJsonObject reply = co_await api().get(path);
    co_return SalesDoc::fromReply(reply, true);
}

QCoro::Task<QList<NoteCustomer>> SalesRepository::getNoteCustomers() {
    const QJsonObject reply = co_await api().get(QStringLiteral("/parties.php?type=customer"));
    // noteCustomers is a free function that reads the reply; it differs from this method's name
    // only by the missing "get".
    co_return noteCustomers(reply);
}

QCoro::Task<ConversionReply> SalesRepository::convertQuotation(qint64 id) {
    const QJsonObject body{{QStringLiteral("quotation_id"), QString::number(id)}};
    const QString path = actionPath(kSales, QStringLiteral("quotation_to_invoice"));
    const QJsonObject reply = co_await api().post(path, body);
    const ConversionReply r = ConversionReply::fromJson(reply);
    if (r.success) {
        // The id may belong to a quotation or a proforma invoice and the caller does not say
        // which, so both snapshots go, along with the invoice list that gains a row. After a
        // refusal nothing has changed and all three are kept.
        const QStringList drop{kQuotationsKey, kProformaKey, kInvoicesKey};
        co_await dropSnapshots(drop);
    }
    co_return r;
}

QCoro::Task<ConversionReply> SalesRepository::convertOrder(qint64 id) {
    const QJsonObject body{{QStringLiteral("order_id"), QString::number(id)}};
    const QString path = actionPath(kSales, QStringLiteral("order_to_invoice"));
    const QJsonObject reply = co_await api().post(path, body);
    const ConversionReply r = ConversionReply::fromJson(reply);
    if (r.success) {
        // Two lists are affected: the order that was converted and the invoices, which now include
        // the new one.
        const QStringList drop{kOrdersKey, kInvoicesKey};
        co_await dropSnapshots(drop);
    }
    co_return r;
}

QCoro::Task<NoteWriteReply> SalesRepository::createDeliveryChallan(NoteDraft draft) {
    const QJsonObject body = simple_note::createBody(NoteKind::Challan, draft);
    const QString path = actionPath(kSales, QStringLiteral("create_delivery_challan"));
    const QJsonObject reply = co_await api().post(path, body);
    // The second argument names the reply field that holds the new document's number; it differs
    // between challans and credit notes.
    const NoteWriteReply r = NoteWriteReply::fromJson(reply, QStringLiteral("challan_number"));
    if (r.success) {
        const QStringList drop{kChallansKey};
        co_await dropSnapshots(drop);
    }
    co_return r;
}

QCoro::Task<NoteWriteReply> SalesRepository::createStandaloneCreditNote(NoteDraft draft) {
    const QJsonObject body = simple_note::createBody(NoteKind::CreditNote, draft);
    // The same server action as in createCreditNote, but with a different body: that one sends an
    // invoice id and a reason, this one the fields of the draft.
    const QString path = actionPath(kSales, QStringLiteral("create_credit_note"));
    const QJsonObject reply = co_await api().post(path, body);
    const NoteWriteReply r = NoteWriteReply::fromJson(reply, QStringLiteral("credit_number"));
    // The snapshot is dropped only after success, so a refused draft leaves the cached first page
    // usable.
    if (r.success) {
        const QStringList drop{kCreditNotesKey};
        co_await dropSnapshots(drop);
    }
    co_return r;
}

QCoro::Task<NoteWriteReply> SalesRepository::updateChallanStatus(QString id, QString status) {
    const QJsonObject body{{QStringLiteral("id"), id}, {QStringLiteral("status"), status}};
    const QString path = actionPath(kSales, QStringLiteral("update_challan_status"));
    const QJsonObject reply = co_await api().post(path, body);
    // No number field is named, because a change of status creates no new document.
    const NoteWriteReply r = NoteWriteReply::fromJson(reply);
    if (r.success) {
        const QStringList drop{kChallansKey};
        co_await dropSnapshots(drop);
    }
    co_return r;
}
