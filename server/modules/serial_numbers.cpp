// /business_plus.php serials, add_serials and delete_serial: the register of
// individual serial numbers. Purchase bills add theirs (SerialRegister) and
// sales invoices mark theirs sold.

#include "base/request_values.h"
#include "core/database/sqlite_db.h"
#include "modules/action_context.h"
#include "modules/modules.h"
#include "modules/paged_list.h"
#include "modules/sales_common.h"
#include "store/batch_stock.h"

#include <QJsonObject>

namespace srv {

namespace {

constexpr qsizetype kMaxSerialLength = 100;
// Applied to the list after splitting, and also quoted in the refusal given when the raw text is
// too long.
constexpr qsizetype kMaxSerialsPerAdd = 1000;
// Equals 1000 serials of 100 characters with separators counted in, so a full list fits only if
// its serials average under 100 characters.
constexpr qsizetype kMaxTypedLength = 100'000;

// Reads columns by the aliases chosen in listSerials. A renamed or dropped alias raises no error
// here: the missing key turns into an empty string or 0.
QJsonObject serialJson(const QVariantMap& r) {
    const auto text = [&](const char* key) {
        return r.value(QLatin1String(key)).toString();
    };
    return QJsonObject{
        {QStringLiteral("id"), r.value(QStringLiteral("id")).toLongLong()},
        {QStringLiteral("serial_no"), text("serial_no")},
        {QStringLiteral("status"), text("status")},
        {QStringLiteral("product_id"), r.value(QStringLiteral("product_id")).toLongLong()},
        {QStringLiteral("product_name"), text("product_name")},
        {QStringLiteral("purchase_invoice_number"), text("purchase_invoice_number")},
        {QStringLiteral("sales_invoice_number"), text("sales_invoice_number")},
        {QStringLiteral("customer_name"), text("customer_name")},
        {QStringLiteral("sale_date"), text("sale_date")},
    };
}

Reply listSerials(ActionContext& ctx) {
    // The bill and invoice are LEFT JOINed so that a serial with no purchase bill or no sale is
    // still listed. Conditions appended below must add their values to params in the same order as
    // their question marks, starting with the business id.
    QString from = QStringLiteral(
        "FROM serial_numbers s JOIN products p ON p.id = s.product_id "
        "LEFT JOIN purchase_bills pb ON pb.id = s.purchase_bill_id "
        "LEFT JOIN sales_invoices si ON si.id = s.sales_invoice_id "
        "WHERE s.business_id = ?");
    QVariantList params{ctx.caller.businessId};
    const auto productId = RequestValues::integerFromText(ctx.param(QStringLiteral("product_id")),
                                                          QStringLiteral("Invalid item"));
    if (productId) {
        from += QStringLiteral(" AND s.product_id = ?");
        params << *productId;
    }
    const QString status = ctx.param(QStringLiteral("status")).trimmed();
    if (!status.isEmpty()) {
        // The match is exact and case-sensitive: "sold" is refused with 422 rather than giving an
        // empty list.
        if (status != QLatin1String("IN_STOCK") && status != QLatin1String("SOLD"))
            throw ApiError(422, QStringLiteral("Status must be IN_STOCK or SOLD"));
        from += QStringLiteral(" AND s.status = ?");
        params << status;
    }
    const QString q = ctx.param(QStringLiteral("q")).trimmed();
    if (!q.isEmpty()) {
        // The doubled backslash is C++ escaping; SQLite sees a single one as the escape character,
        // which the pattern from likePattern has to agree with.
        from += QStringLiteral(" AND s.serial_no LIKE ? ESCAPE '\\'");
        params << likePattern(q);
    }
    // The sort ends in s.id so that rows never tie and a serial keeps its place between pages.
    // Sorting by product_id after the name keeps two items of the same name from mixing their
    // serials.
    return pagedList(ctx,
                     QStringLiteral("s.id, s.serial_no, s.status, s.product_id, "
                                    "p.name AS product_name, "
                                    "COALESCE(pb.bill_number, '') AS purchase_invoice_number, "
                                    "COALESCE(si.invoice_number, '') AS sales_invoice_number, "
                                    "COALESCE(si.party_name, '') AS customer_name, "
                                    "COALESCE(si.date, '') AS sale_date"),
                     from, params,
                     QStringLiteral("p.name COLLATE NOCASE, s.product_id, s.serial_no, s.id"),
                     serialJson);
}

Reply addSerials(ActionContext& ctx) {
    const sales::Product product =
        sales::product(ctx, ctx.body.value(QStringLiteral("product_id")));
    const QJsonValue typed = ctx.body.value(QStringLiteral("serials"));
    // Missing or null passes here, becomes an empty text and ends in the "at least one" refusal; a
    // number or a list is refused as the wrong type.
    if (!typed.isString() && !typed.isNull() && !typed.isUndefined())
        throw ApiError(422, QStringLiteral("Serial numbers must be text"));
    const QString text = typed.toString();
    // Tested before the split, so an oversized text costs no splitting work.
    if (text.size() > kMaxTypedLength)
        throw ApiError(422, QStringLiteral("Too much text: add at most %1 serial numbers at once.")
                                .arg(kMaxSerialsPerAdd));
    const QStringList serials = SerialRegister::split(text);
    if (serials.isEmpty())
        throw ApiError(422, QStringLiteral("Enter at least one serial number"));
    if (serials.size() > kMaxSerialsPerAdd)
        throw ApiError(
            422, QStringLiteral("Add at most %1 serial numbers at once.").arg(kMaxSerialsPerAdd));
    // Runs over the whole list before the first insert, so one overlong serial refuses the request
    // with nothing added.
    for (const QString& serial : serials) {
        if (serial.size() > kMaxSerialLength)
            throw ApiError(422, QStringLiteral("Serial number %1… is too long (max %2 characters).")
                                    .arg(serial.left(20))
                                    .arg(kMaxSerialLength));
    }
    SqliteDb& db = ctx.db();
    qint64 added = 0;
    for (const QString& serial : serials) {
        // OR IGNORE skips a row that breaks a uniqueness rule instead of failing the request. No
        // status is given, so a new row takes the column's default.
        db.execute(QStringLiteral("INSERT OR IGNORE INTO serial_numbers (business_id, product_id, "
                                  "serial_no) VALUES (?, ?, ?)"),
                   {ctx.caller.businessId, product.id, serial});
        // Must be read straight after its own insert: 1 for a new row, 0 for an ignored one.
        added += db.changes();
    }
    // With 5 serials of which 2 are ignored, added is 3 and duplicates is 2.
    const qint64 duplicates = serials.size() - added;
    return Reply::ok(
        QStringLiteral("Added %1 serial number(s)").arg(added),
        {{QStringLiteral("added"), added}, {QStringLiteral("duplicates"), duplicates}});
}

Reply deleteSerial(ActionContext& ctx) {
    const qint64 id = sales::requiredId(ctx.body.value(QStringLiteral("id")),
                                        QStringLiteral("Invalid serial number id"));
    // The DELETE below matches on id alone, without a business_id condition, so this lookup with
    // the caller's context has to come first.
    const QVariantMap row =
        sales::ownedRow(ctx, QStringLiteral("serial_numbers"), id, QStringLiteral("Serial number"));
    // Any status other than IN_STOCK blocks the delete, which keeps the serial on record for the
    // sales invoice it may point to.
    if (row.value(QStringLiteral("status")).toString() != QLatin1String("IN_STOCK"))
        throw ApiError(409, QStringLiteral("Serial number %1 is sold and cannot be deleted.")
                                .arg(row.value(QStringLiteral("serial_no")).toString()));
    ctx.db().execute(QStringLiteral("DELETE FROM serial_numbers WHERE id = ?"), {id});
    return Reply::ok(QStringLiteral("Serial number deleted"));
}

}  // namespace

void registerSerialNumberActions(ActionRegistry& registry) {
    // The list handler takes its input from request parameters and the other two from the body, in
    // line with the methods registered here.
    registry.add("business_plus", {
                                      {"serials", Method::Get, listSerials},
                                      {"add_serials", Method::Post, addSerials},
                                      {"delete_serial", Method::Post, deleteSerial},
                                  });
}

}  // namespace srv
