// The bytes as a reply body from the server, through everything in the
// client that reads one: the reply parsing of ApiService (for a success and
// for a refusal), the page reader, every record type's lenient reader (and
// its writer on what was read), the dashboard summary and its tables, the
// business profile and setup result, a customer's party rates and last
// sale prices, the numeric and text field readers, and
// the decoding of JSON text kept in the local database (offline-queue bodies,
// cached rows, settings values), and the GSTR-1 reply with the file it makes.
//
// Readers promise never to fail except by the exceptions they name
// (ParseError, AppError, ApiError, ReplayException, MoneyError); any other
// exception escapes and stops the fuzzer.

#include "core/models/business_profile.h"
#include "core/models/category.h"
#include "core/models/customer.h"
#include "core/models/customer_prices.h"
#include "core/models/dashboard_summary.h"
#include "core/models/dashboard_tables.h"
#include "core/models/gst_returns.h"
#include "core/models/inventory_summary.h"
#include "core/models/invoice.h"
#include "core/models/json_fields.h"
#include "core/models/overdue_invoice.h"
#include "core/models/party.h"
#include "core/models/product.h"
#include "core/models/vendor.h"
#include "core/repositories/inventory_repository.h"
#include "core/repositories/parties_repository.h"
#include "core/repositories/purchase_repository.h"
#include "core/repositories/repository_base.h"
#include "core/repositories/sales_repository.h"
#include "core/services/business_settings_service.h"
#include "core/transport/api_reply.h"
#include "core/transport/api_service.h"
#include "core/utils/currency_utils.h"
#include "core/utils/date_utils.h"
#include "core/utils/error_utils.h"
#include "core/utils/money.h"
#include "core/utils/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cstdint>

namespace {

// Keeps the optimiser from dropping a result.
template <typename T>
void use(const T& value) {
    static thread_local const T* sink;
    sink = &value;
    asm volatile("" : : "r"(sink) : "memory");
}

// A reader that may refuse the data with the exceptions it documents.
template <typename Fn>
void tolerant(Fn&& fn) {
    try {
        fn();
    } catch (const ParseError& e) {
        use(friendlyError(e));
    } catch (const ReplayException& e) {
        use(e.message);
    } catch (const AppError& e) {  // ApiError and MoneyError among them
        use(friendlyError(e));
    }
}

// The field readers on one value, as the records use them.
void readValue(const QJsonValue& v) {
    use(parseDouble(v));
    use(parseInt(v));
    use(parseMoney(v));
    if (const auto m = tryParseMoney(v)) {
        use(m->toString());
        use(m->round(2).toString(2));
        use(m->toDouble());
    }
    use(jsonTextForm(v));
    use(numOf(v));
    use(money(v));
    use(parseCustomFields(v));
    use(BusinessSettingsService::storedForm(v));
    if (v.isString()) {
        const QString text = v.toString();
        use(readWholeNumber(text));
        use(Money::parse(text));
        use(showDate(text));
        use(BusinessSettingsService::jsonDecodeSafe(text));
    }
}

// Every record reader on one row, and the writers on what they read.
void readRow(const QJsonObject& row) {
    use(Category::fromJson(row).toJson());
    use(Party::fromJson(row).toJson());
    use(Customer::fromJson(row).toJson());
    use(Vendor::fromJson(row).toJson());
    const Product product = Product::fromJson(row);
    use(product.toJson());
    use(InventoryRepository::productRow(product));
    use(InvoiceItem::fromJson(row).toJson());
    tolerant([&] { use(Invoice::fromJson(row).toJson()); });
    use(OverdueInvoice::fromJson(row));
    use(InventorySummary::fromJson(row));
    use(LowStockItem::fromJson(row).levelText());
    use(RevenuePoint::fromJson(row));
    use(TopCustomer::fromJson(row));
    const RecentInvoice recent = RecentInvoice::fromJson(row);
    use(recent.partyTitle());
    use(recent.subtitle());
    use(BusinessProfile::fromJson(row).toJson());
    use(PartiesRepository::partyRow(Party::fromJson(row)));
    use(SalesRepository::isProforma(row));
    use(CustomerPrices::partyRatesFromJson(row));
    use(CustomerPrices::lastPricesFromJson(row));
    for (auto it = row.begin(); it != row.end(); ++it) readValue(it.value());
}

void readSummary(const QJsonObject& o) {
    const DashboardSummary summary = DashboardSummary::fromJson(o);
    use(dashboard::periodLabel(summary.period));
    use(dashboard::periodDateText(summary.period, summary.dateFrom, summary.dateTo));
    TableModel lowStock;
    dashboard::fillLowStock(lowStock, summary.lowStock, 5);
    TableModel customers;
    dashboard::fillTopCustomers(customers, summary.topCustomers);
    TableModel invoices;
    dashboard::fillRecentInvoices(invoices, summary.recentInvoices, 5);
    for (int r = 0; r < invoices.rowCount(); ++r) {
        for (int c = 0; c < invoices.columnCount(); ++c)
            use(invoices.data(invoices.index(r, c), Qt::DisplayRole));
    }
    if (summary.revenueTrend) {
        for (const RevenuePoint& point : *summary.revenueTrend)
            use(dashboard::chartLabel(point.date));
    }
    use(dashboard::invoiceStatusTone(o.value(QStringLiteral("status")).toString()));
}

void readReplyObject(const QJsonObject& reply) {
    tolerant([&] { RepositoryBase::checkAccepted(reply); });
    tolerant([&] {
        const RawPage page = RepositoryBase::readPage(reply, 1, 50);
        PaginatedResult<QJsonObject> result;
        result.data = page.rows;
        result.total = page.total;
        result.page = page.page;
        result.limit = page.limit;
        use(result.hasMore());
        for (const QJsonObject& row : page.rows) readRow(row);
    });
    tolerant([&] { use(PurchaseRepository::availableAdvance(reply)); });
    readRow(reply);
    readSummary(reply);
    const QJsonValue data = reply.value(QStringLiteral("data"));
    if (data.isObject()) {
        readSummary(data.toObject());
        readRow(data.toObject());
    }
    // A setup reply, against the fields sent (the reply's own `sent` when it
    // has one, else none).
    const BusinessSetupResult setup =
        BusinessSetupResult::fromJson(reply, reply.value(QStringLiteral("sent")).toObject());
    use(setup.business.toJson());
    for (const char* key : {"invoice", "order", "business", "summary", "user"}) {
        const QJsonValue member = reply.value(QLatin1String(key));
        if (member.isObject())
            readRow(member.toObject());
    }
    for (const char* key : {"items", "low_stock", "recent_invoices", "top_customers"}) {
        tolerant([&] {
            for (const QJsonObject& row : objectRows(reply.value(QLatin1String(key)), key))
                readRow(row);
        });
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    // ApiService's reply parsing: a success, a refusal with a status, and a
    // request that got no reply.
    using api_reply::HttpResult;
    using api_reply::Outcome;
    static const int kStatuses[] = {200, 201, 400, 401, 403, 404, 409, 413, 422, 429, 500, 503};
    const int refusal = kStatuses[size % std::size(kStatuses)];
    const HttpResult results[] = {
        {Outcome::Ok, 200, bytes},
        {refusal < 300 ? Outcome::Ok : Outcome::BadResponse, refusal, bytes},
        {Outcome::ReceiveTimeout, std::nullopt, bytes},
    };
    // The readers see the object once: the same bytes as a success.
    tolerant([&] { readReplyObject(api_reply::readReply(results[0])); });
    for (const HttpResult& r : results) {
        if (&r != &results[0])
            tolerant([&] { use(api_reply::readReply(r)); });
        tolerant([&] { use(api_reply::readReplayReply(r)); });
        use(api_reply::errorText(r));
    }

    // The GSTR-1 reply read from its bytes, and the file written from it;
    // the JSON reader on its own, and its writer read back.
    tolerant([&] {
        const gst_returns::Gstr1File file = gst_returns::readGstr1Reply(bytes);
        use(file.fileName());
        const QByteArray written = file.bytes();
        if (!OrderedJson::parse(written))
            __builtin_trap();  // what the writer wrote must read back
    });
    if (const std::optional<OrderedJson> json = OrderedJson::parse(bytes)) {
        const QByteArray written = json->toIndentedJson();
        const std::optional<OrderedJson> again = OrderedJson::parse(written);
        if (!again || again->toIndentedJson() != written)
            __builtin_trap();  // written text reads back to the same text
    }

    // JSON text kept in the local database comes back through QString.
    const QString stored = QString::fromUtf8(bytes);
    const QJsonDocument storedDoc = QJsonDocument::fromJson(stored.toUtf8());
    use(storedDoc.isObject());
    use(BusinessSettingsService::jsonDecodeSafe(stored));

    // A reply whose top level is a list, as some cached snapshots are.
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    if (doc.isArray()) {
        tolerant([&] {
            for (const QJsonObject& row : objectRows(doc.array(), "list")) readRow(row);
        });
    }
    return 0;
}
