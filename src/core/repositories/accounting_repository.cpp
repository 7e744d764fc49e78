/*
 * Reads the summary, the GST returns, open invoices and payment lists from the accounting
 * endpoint, records payments, and searches parties by name. The endpoint methods share one path:
 * build the request, await it through api(), then turn the reply's JSON into value types. No
 * result is kept between calls, so each call makes its own requests. The party search is the
 * exception: it goes through PartiesRepository and only reshapes the rows it gets back.
 */
#include "core/repositories/accounting_repository.h"

#include "core/models/json_fields.h"
#include "core/repositories/parties_repository.h"
#include "core/utils/error_utils.h"

#include <QJsonArray>

AccountingRepository& AccountingRepository::instance() {
    // Built on the first call and shared from then on; C++ guarantees that a function-local static
    // is initialised once, even with concurrent callers.
    static AccountingRepository _instance(ApiService::instance());
    return _instance;
}

QCoro::Task<ReportsOverview> AccountingRepository::getOverview() {
    const QJsonObject reply = co_await api().get(QStringLiteral("/accounting.php?action=summary"));
    const QJsonValue data = reply.value(QStringLiteral("data"));
    // A missing or null `data` passes and becomes an empty object through toObject(). A list, text
    // or number throws instead, because toObject() would turn it into an empty summary that looks
    // like a real one.
    if (!data.isUndefined() && !data.isNull() && !data.isObject())
        throw ParseError(QStringLiteral("The summary is not an object."));
    co_return ReportsOverview{data.toObject()};
}

namespace {

// For example, monthPath("gst_reports", 4, 2025) gives
// "/accounting.php?action=gst_reports&month=4&year=2025"; the month is not padded with a zero. The
// action is inserted unescaped, so it must be a plain literal.
QString monthPath(const char* action, int month, int year) {
    return QStringLiteral("/accounting.php?action=%1&month=%2&year=%3")
        .arg(QLatin1String(action))
        .arg(month)
        .arg(year);
}

}  // namespace

QCoro::Task<GstReturnFigures> AccountingRepository::getGstReturns(int month, int year) {
    const auto path = monthPath("gst_reports", month, year);
    const QJsonObject reply = co_await api().get(path);
    GstReturnFigures f;
    // The period comes from the arguments and not from the reply, so the figures carry the month
    // that was asked for even when both sections are empty.
    f.month = month;
    f.year = year;
    f.gstr1 = Gstr1Figures::fromJson(reply.value(QStringLiteral("gstr1")).toObject());
    f.gstr3b = Gstr3bFigures::fromJson(reply.value(QStringLiteral("gstr3b")).toObject());
    co_return f;
}

QCoro::Task<gst_returns::Gstr1File> AccountingRepository::getGstr1File(int month, int year) {
    const auto path = monthPath("gstr1_json", month, year);
    // getWithBody() is used because QJsonObject keeps its keys sorted; going through it would lose
    // the member order the file has to keep.
    const ApiReply reply = co_await api().getWithBody(path);
    co_return gst_returns::readGstr1Reply(reply.body);
}

// --- payments ---------------------------------------------------------------

namespace {

const QString kAccounting = QStringLiteral("/accounting.php");

// The rows of a reply's list (none when missing or not a list).
QList<QJsonObject> dataObjects(const QJsonObject& reply) {
    QList<QJsonObject> rows;
    for (const QJsonValue& v : reply.value(QStringLiteral("data")).toArray())
        if (v.isObject())
            rows.append(v.toObject());
    return rows;
}

// Works for any row type with id, name and phone, which lets vendors and customers share it. The
// order of the list is kept.
template <typename P>
QList<PaymentParty> partiesOf(const QList<P>& list) {
    QList<PaymentParty> out;
    for (const P& p : list) {
        PaymentParty party;
        // An id of zero or less is not copied, so party.id keeps its default and the row is still
        // listed by name and phone.
        if (p.id > 0)
            party.id = p.id;
        party.name = p.name;
        party.phone = p.phone;
        out.append(party);
    }
    return out;
}

}  // namespace

QCoro::Task<QList<OpenInvoice>> AccountingRepository::outstandingInvoices(qint64 partyId,
                                                                          QString partyType) {
    // Every open invoice, a page of 200 at a time: the server answers at
    // most 500 rows a request.
    constexpr int kPerRequest = 200;
    QList<OpenInvoice> invoices;
    // Pages count from 1 and a short page ends the walk. With 450 invoices the pages bring 200,
    // 200 and 50 rows, and the third ends it; with exactly 400, a third request that brings none
    // is needed to find the end.
    for (int page = 1;; ++page) {
        QUrlQuery params;
        params.addQueryItem(QStringLiteral("action"), QStringLiteral("outstanding_invoices"));
        params.addQueryItem(QStringLiteral("party_id"), QString::number(partyId));
        params.addQueryItem(QStringLiteral("party_type"), partyType);
        params.addQueryItem(QStringLiteral("page"), QString::number(page));
        params.addQueryItem(QStringLiteral("limit"), QString::number(kPerRequest));
        const QJsonObject reply = co_await api().get(kAccounting, params);
        const QList<QJsonObject> rows = dataObjects(reply);
        for (const QJsonObject& row : rows) invoices.append(OpenInvoice::fromJson(row));
        if (rows.size() < kPerRequest)
            break;
    }
    co_return invoices;
}

QCoro::Task<PaymentPage> AccountingRepository::payments(QString direction, int page,
                                                        QString query) {
    PageRequest request;
    request.path = kAccounting;
    request.action = QStringLiteral("payments");
    request.page = page;
    request.limit = kPaymentsPerPage;
    request.keys = {{QStringLiteral("type"), direction}};
    request.keysFirst = true;
    request.query = query;
    const QUrlQuery params = request.params();
    const QJsonObject reply = co_await api().get(kAccounting, params);
    PaymentPage result;
    for (const QJsonObject& row : dataObjects(reply))
        result.rows.data.append(PaymentRecord::fromJson(row));
    // Paging goes by the rows: a full page may have a successor. `total` is
    // money, never a row count.
    const int received = int(result.rows.data.size());
    result.rows.page = page;
    result.rows.limit = kPaymentsPerPage;
    // The total is made up so that a pager sees one row beyond a full page. Page 2 with 50 rows
    // gives 50 + 50 + 1 = 101, so a third page seems to exist; page 3 with 20 rows gives 100 + 20
    // = 120 and paging stops there.
    result.rows.total =
        (page - 1) * kPaymentsPerPage + received + (received >= kPaymentsPerPage ? 1 : 0);
    // Only the first page carries the money total; on later pages totalAmount keeps its default,
    // so a caller has to hold on to the first page's figure.
    if (page == 1)
        result.totalAmount = parseMoney(reply.value(QStringLiteral("total")));
    co_return result;
}

// The body is taken by value, so the coroutine owns its copy while it waits for the reply.
QCoro::Task<AccountingRepository::Saved> AccountingRepository::addPayment(QJsonObject body) {
    const QString path = actionPath(kAccounting, QStringLiteral("add_payment"));
    const QJsonObject reply = co_await api().post(path, body);
    Saved saved;
    // Only a JSON true counts as success; a missing key, 1 or "true" leaves the payment reported
    // as refused.
    saved.success = reply.value(QStringLiteral("success")) == QJsonValue(true);
    saved.queued = reply.value(QStringLiteral("queued")).toBool();
    saved.message = jsonfields::textForm(reply, QLatin1String("message"));
    co_return saved;
}

QCoro::Task<QList<PaymentParty>> AccountingRepository::searchParties(QString partyType,
                                                                     QString text) {
    PartiesRepository& parties = PartiesRepository::instance();
    // Every type other than "vendor" falls through to the customer search.
    if (partyType == QLatin1String("vendor")) {
        const PaginatedResult<Vendor> page = co_await parties.getVendorsPage(10, 1, text);
        co_return partiesOf(page.data);
    }
    const PaginatedResult<Customer> page = co_await parties.getCustomersPage(10, 1, text);
    co_return partiesOf(page.data);
}
