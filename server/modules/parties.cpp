// /parties.php: customers and vendors of the caller's business, in one table
// told apart by `type`.
//
// Lists are sorted by name (case-insensitive), then by id, so paging is stable
// and a picker reads alphabetically.

#include "base/request_values.h"
#include "core/database/sqlite_db.h"
#include "core/utils/place_of_supply.h"
#include "modules/action_context.h"
#include "modules/modules.h"
#include "modules/paged_list.h"
#include "store/party_balances.h"
#include "store/voucher_numbers.h"

#include <QJsonArray>

namespace srv {

namespace {

// These two words are the stored values of the type column and also the key under which a reply
// carries the party.
const QString kCustomer = QStringLiteral("customer");
const QString kVendor = QStringLiteral("vendor");
// Each name here serves as request key, database column and reply key at once. The INSERT and
// UPDATE statements spell their columns out, so a name added here must also be added to them and
// to kColumns.
const QStringList kTextColumns = {QStringLiteral("name"),    QStringLiteral("email"),
                                  QStringLiteral("phone"),   QStringLiteral("gstin"),
                                  QStringLiteral("address"), QStringLiteral("city"),
                                  QStringLiteral("state"),   QStringLiteral("pincode")};
// updateParty writes back the row it read through this list, so a column it saves has to be
// selected here, or an unsent value would be lost.
const QString kColumns = QStringLiteral(
    "id, type, name, email, phone, gstin, address, city, state, pincode, balance_paise, "
    "credit_limit_paise, price_level");

// Trims and lowercases before comparing, so " Customer " is accepted as customer. Callers use the
// returned form in SQL and as a reply key, not the text that was sent.
QString partyType(const QString& value) {
    const QString t = value.trimmed().toLower();
    if (t != kCustomer && t != kVendor)
        throw ApiError(422, QStringLiteral("Type must be customer or vendor"));
    return t;
}

// A row as the client reads it: id a JSON integer, text keys JSON strings,
// figures JSON numbers. Vendors have no credit limit or price level.
QJsonObject partyJson(const QVariantMap& row) {
    QJsonObject out{{QStringLiteral("id"), row.value(QStringLiteral("id")).toLongLong()}};
    // A NULL column comes out as an empty string, which keeps the value a JSON string.
    for (const QString& column : kTextColumns) out.insert(column, row.value(column).toString());
    out.insert(QStringLiteral("balance"),
               rupees(row.value(QStringLiteral("balance_paise")).toLongLong()));
    if (row.value(QStringLiteral("type")).toString() == kCustomer) {
        out.insert(QStringLiteral("credit_limit"),
                   rupees(row.value(QStringLiteral("credit_limit_paise")).toLongLong()));
        out.insert(QStringLiteral("price_level"),
                   row.value(QStringLiteral("price_level")).toString());
    }
    return out;
}

// A party saved with a GSTIN and no state is in its GSTIN's state. A state
// that names none is refused: the invoice's tax, its e-way bill and the
// returns could not place the party by it.
void fillStateFromGstin(QVariantMap& values) {
    // The check comes before the state is filled in, so it judges the state as given. Both callers
    // have already trimmed it and put the GSTIN in upper case.
    if (const auto unread =
            PlaceOfSupply::unreadableState(values.value(QStringLiteral("state")).toString()))
        throw ApiError(422, *unread);
    values.insert(QStringLiteral("state"), PlaceOfSupply::stateOrGstinState(
                                               values.value(QStringLiteral("gstin")).toString(),
                                               values.value(QStringLiteral("state")).toString()));
}

// "to_receive" is money the party owes us: positive for a customer. "to_pay"
// is money we owe: positive for a vendor. Blank means the party's usual side.
int balanceSign(const QString& type, const QString& balanceType) {
    const QString bt = balanceType.trimmed().toLower();
    if (bt.isEmpty())
        return 1;
    if (bt != QLatin1String("to_receive") && bt != QLatin1String("to_pay"))
        throw ApiError(422, QStringLiteral("Balance type must be to_receive or to_pay"));
    // The sign is positive when both comparisons agree. A vendor with to_pay gives false == false,
    // so 1; a vendor with to_receive gives false == true, so -1; a customer with to_pay also gives
    // -1.
    const bool positive = (type == kCustomer) == (bt == QLatin1String("to_receive"));
    return positive ? 1 : -1;
}

// Checks the whole request before the first write, then inserts the party without a balance and
// lets PartyBalances::move post the opening amount. The reply is read back from the table after
// both steps.
Reply addParty(ActionContext& ctx) {
    const QString type = partyType(RequestValues::text(ctx.body, QStringLiteral("type")));
    ctx.requireOwnCompany();
    QVariantMap values;
    for (const QString& column : kTextColumns)
        values.insert(column, RequestValues::text(ctx.body, column).trimmed());
    if (values.value(QStringLiteral("name")).toString().isEmpty())
        throw ApiError(422, QStringLiteral("Name is required"));
    values.insert(QStringLiteral("gstin"),
                  values.value(QStringLiteral("gstin")).toString().toUpper());
    fillStateFromGstin(values);

    // No opening balance counts as zero, but the balance type is still checked. A customer sent
    // with 500 and to_pay opens at -50000 paise.
    const qint64 opening =
        RequestValues::paise(ctx.body.value(QStringLiteral("opening_balance")),
                             QStringLiteral("Opening balance must be a number"))
            .value_or(0) *
        balanceSign(type, RequestValues::text(ctx.body, QStringLiteral("balance_type")));
    qint64 creditLimit = 0;
    QString priceLevel = QStringLiteral("RETAIL");
    // For a vendor these two keys are not read, so bad values in them raise no error and the
    // defaults of 0 and RETAIL are stored.
    if (type == kCustomer) {
        creditLimit =
            RequestValues::nonNegativePaise(ctx.body.value(QStringLiteral("credit_limit")),
                                            QStringLiteral("Credit limit must be a number"),
                                            QStringLiteral("Credit limit cannot be negative"))
                .value_or(0);
        // A price level other than WHOLESALE, in whatever case it is typed, falls back to RETAIL
        // without an error.
        if (RequestValues::text(ctx.body, QStringLiteral("price_level")).trimmed().toUpper() ==
            QLatin1String("WHOLESALE"))
            priceLevel = QStringLiteral("WHOLESALE");
    }

    SqliteDb& db = ctx.db();
    // The balance is left out of the columns because the move below sets it. A number from the
    // PartyOpening series is taken even when the opening amount is zero. The values are bound by
    // position, so they must stay in the order of the column list.
    db.execute(
        QStringLiteral("INSERT INTO parties (business_id, type, name, email, phone, gstin, "
                       "address, city, state, pincode, credit_limit_paise, price_level, "
                       "voucher_no) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {ctx.caller.businessId, type, values.value(QStringLiteral("name")),
         values.value(QStringLiteral("email")), values.value(QStringLiteral("phone")),
         values.value(QStringLiteral("gstin")), values.value(QStringLiteral("address")),
         values.value(QStringLiteral("city")), values.value(QStringLiteral("state")),
         values.value(QStringLiteral("pincode")), creditLimit, priceLevel,
         VoucherNumbers::next(db, VoucherNumbers::Series::PartyOpening, ctx.caller.businessId)});
    // Taken directly after the INSERT, before the balance move runs further statements on the same
    // connection.
    const qint64 id = db.lastInsertRowId();
    PartyBalances::move(db, ctx.caller.businessId, id, opening, PartyBalances::Cause::Opening);
    // Read after the move, so that the balance in the reply includes the opening amount.
    const auto rows =
        db.query(QStringLiteral("SELECT %1 FROM parties WHERE id = ?").arg(kColumns), {id});
    const QJsonObject row = partyJson(rows.first());
    // The same object goes out twice, under customer or vendor and under party, so a client can
    // read it without knowing the type.
    return Reply::ok(
        type == kCustomer ? QStringLiteral("Customer added") : QStringLiteral("Vendor added"),
        {{type, row}, {QStringLiteral("party"), row}});
}

Reply listParties(ActionContext& ctx) {
    const QString type = partyType(ctx.param(QStringLiteral("type")));
    const QString query = ctx.param(QStringLiteral("query"));
    // This text serves both the row count and the page query, so a filter added to it applies to
    // both, and its parameters must be added in the same order.
    QString from = QStringLiteral("FROM parties WHERE business_id = ? AND type = ? ");
    QVariantList params{ctx.caller.businessId, type};
    if (!query.isEmpty()) {
        // The parentheses keep the business and type conditions in force for all three
        // alternatives; without them, a phone or GSTIN match would bring in other businesses'
        // parties.
        from += QStringLiteral(
            "AND (name LIKE ? ESCAPE '\\' OR phone LIKE ? ESCAPE '\\' OR gstin LIKE ? ESCAPE "
            "'\\') ");
        // The pattern is bound once for each LIKE. Its backslash escapes work because each LIKE
        // names the backslash in its ESCAPE clause.
        const QString pattern = likePattern(query);
        params << pattern << pattern << pattern;
    }
    // No shortcuts are passed, so the total is counted and deep pages are skipped from the start
    // of the order. partyJson is a plain function and holds no reference to this request, which
    // matters because rows are read after this returns.
    return pagedList(ctx, kColumns, from, params, QStringLiteral("name COLLATE NOCASE, id"),
                     partyJson);
}

// Looks the party up by id, business and type together, so an id that belongs to another business
// or to the other type gives the same 404 as one that does not exist. Update and delete then write
// by id alone and depend on this lookup having run first.
QVariantMap ownParty(ActionContext& ctx, const QString& type, qint64 id) {
    const auto rows = ctx.db().query(
        QStringLiteral("SELECT %1 FROM parties WHERE id = ? AND business_id = ? AND type = ?")
            .arg(kColumns),
        {id, ctx.caller.businessId, type});
    if (rows.isEmpty())
        throw ApiError(
            404, QStringLiteral("%1 not found (id=%2)")
                     .arg(type == kCustomer ? QStringLiteral("Customer") : QStringLiteral("Vendor"))
                     .arg(id));
    return rows.first();
}

// Accepts the id from a JSON body or from a request parameter, which arrives as text. A missing
// id, zero and a negative number all end in the same 422.
qint64 partyId(const QJsonValue& value) {
    const auto id = RequestValues::integer(value, QStringLiteral("Invalid id"));
    if (!id || *id <= 0)
        throw ApiError(422, QStringLiteral("Invalid id"));
    return *id;
}

Reply getParty(ActionContext& ctx) {
    const QString type = partyType(ctx.param(QStringLiteral("type")));
    const QVariantMap row = ownParty(ctx, type, partyId(ctx.param(QStringLiteral("id"))));
    const QJsonObject party = partyJson(row);
    return Reply::ok(QStringLiteral("OK"), {{type, party}, {QStringLiteral("party"), party}});
}

// Takes the keys the body carries.
//
// The edit form shows the party's current balance (opening plus what the
// documents did) in its opening amount and sends it back on every save. That
// figure is ignored while it equals the current balance; a changed figure
// moves the opening balance, and with it the balance, by the difference
// alone, so the documents' part of the balance is never counted twice.
Reply updateParty(ActionContext& ctx) {
    const QString type = partyType(RequestValues::text(ctx.body, QStringLiteral("type")));
    const qint64 id = partyId(ctx.body.value(QStringLiteral("id")));
    // Starts from the stored row and lays the sent keys over it. The UPDATE below can then write
    // its whole column list while keys the client left out keep their values.
    QVariantMap row = ownParty(ctx, type, id);
    for (const QString& column : kTextColumns) {
        // Presence decides here, not content: a key sent blank clears the column, while a missing
        // key leaves it alone.
        if (ctx.body.contains(column))
            row.insert(column, RequestValues::text(ctx.body, column).trimmed());
    }
    // Tested on the merged row, so a request without a name passes on the stored one, while a
    // blank name is refused.
    if (row.value(QStringLiteral("name")).toString().isEmpty())
        throw ApiError(422, QStringLiteral("Name is required"));
    row.insert(QStringLiteral("gstin"), row.value(QStringLiteral("gstin")).toString().toUpper());
    // Runs on the merged values even when neither key was sent, so clearing the state of a party
    // that has a GSTIN fills it again from the GSTIN.
    fillStateFromGstin(row);
    if (type == kCustomer) {
        // The condition tests whether a limit was given, not whether it is above zero, so sending
        // 0 does set the limit to zero.
        if (const auto limit = RequestValues::nonNegativePaise(
                ctx.body.value(QStringLiteral("credit_limit")),
                QStringLiteral("Credit limit must be a number"),
                QStringLiteral("Credit limit cannot be negative"))) {
            row.insert(QStringLiteral("credit_limit_paise"), *limit);
        }
        // Without the key the stored level stays. With it, a value other than WHOLESALE becomes
        // RETAIL, as when adding a party.
        if (ctx.body.contains(QStringLiteral("price_level")))
            row.insert(
                QStringLiteral("price_level"),
                RequestValues::text(ctx.body, QStringLiteral("price_level")).trimmed().toUpper() ==
                        QLatin1String("WHOLESALE")
                    ? QStringLiteral("WHOLESALE")
                    : QStringLiteral("RETAIL"));
    }
    qint64 balanceChange = 0;
    if (const auto amount =
            RequestValues::paise(ctx.body.value(QStringLiteral("opening_balance")),
                                 QStringLiteral("Opening balance must be a number"))) {
        // The sign must be applied before comparing, because the stored balance is signed. For a
        // customer at -20000 paise, 200 with to_pay gives -20000 and no change, while 200 with
        // to_receive gives 20000 and a change of 40000.
        const qint64 sent =
            *amount *
            balanceSign(type, RequestValues::text(ctx.body, QStringLiteral("balance_type")));
        // The row still holds the balance as read from the table, since the loop over the text
        // columns does not touch it. With 120000 paise stored, a sent 1200 gives 0 and a sent 1500
        // gives 30000.
        balanceChange = sent - row.value(QStringLiteral("balance_paise")).toLongLong();
    }
    SqliteDb& db = ctx.db();
    // Neither the type nor the balance is written here: the type is fixed once the party exists,
    // and the balance goes through the move below. The id is bound last, for the WHERE clause.
    db.execute(QStringLiteral("UPDATE parties SET name = ?, email = ?, phone = ?, gstin = ?, "
                              "address = ?, city = ?, state = ?, pincode = ?, "
                              "credit_limit_paise = ?, price_level = ?, "
                              "updated_at = strftime('%Y-%m-%dT%H:%M:%SZ', 'now') WHERE id = ?"),
               {row.value(QStringLiteral("name")), row.value(QStringLiteral("email")),
                row.value(QStringLiteral("phone")), row.value(QStringLiteral("gstin")),
                row.value(QStringLiteral("address")), row.value(QStringLiteral("city")),
                row.value(QStringLiteral("state")), row.value(QStringLiteral("pincode")),
                row.value(QStringLiteral("credit_limit_paise")),
                row.value(QStringLiteral("price_level")), id});
    // Also called with a change of zero, when no opening amount was sent or it equals the current
    // balance.
    PartyBalances::move(db, ctx.caller.businessId, id, balanceChange,
                        PartyBalances::Cause::Opening);
    // Fetched again because the row in memory still has the balance from before the move.
    const QJsonObject party = partyJson(ownParty(ctx, type, id));
    return Reply::ok(
        type == kCustomer ? QStringLiteral("Customer updated") : QStringLiteral("Vendor updated"),
        {{type, party}, {QStringLiteral("party"), party}});
}

// A party named on any document stays: the documents show it and its balance
// comes from them.
Reply deleteParty(ActionContext& ctx) {
    const QString type = partyType(ctx.param(QStringLiteral("type")));
    const qint64 id = partyId(ctx.param(QStringLiteral("id")));
    // Gives the 404 for a party that is not the caller's before any document is looked up, and
    // supplies the name for the messages.
    const QVariantMap row = ownParty(ctx, type, id);
    SqliteDb& db = ctx.db();
    // Customers and vendors share one table and so one range of ids, which lets the whole list be
    // run for either type. A new table that refers to parties needs a line here, or a party it
    // names could be deleted.
    static const QStringList kDocuments = {
        QStringLiteral("SELECT 1 FROM sales_invoices WHERE customer_id = ?"),
        QStringLiteral("SELECT 1 FROM quotations WHERE customer_id = ?"),
        QStringLiteral("SELECT 1 FROM sales_orders WHERE customer_id = ?"),
        QStringLiteral("SELECT 1 FROM delivery_challans WHERE customer_id = ?"),
        QStringLiteral("SELECT 1 FROM credit_notes WHERE customer_id = ?"),
        QStringLiteral("SELECT 1 FROM purchase_bills WHERE vendor_id = ?"),
        QStringLiteral("SELECT 1 FROM purchase_orders WHERE vendor_id = ?"),
        QStringLiteral("SELECT 1 FROM vendor_payments WHERE vendor_id = ?"),
        QStringLiteral("SELECT 1 FROM debit_notes WHERE vendor_id = ?"),
        QStringLiteral("SELECT 1 FROM payments WHERE party_id = ?"),
        QStringLiteral("SELECT 1 FROM journal_lines WHERE party_id = ?"),
    };
    const QString name = row.value(QStringLiteral("name")).toString();
    for (const QString& sql : kDocuments) {
        // One matching row is enough, so each probe stops at the first. A null result means no row
        // was found, and the first hit ends the loop with a 409.
        if (!db.scalar(sql + QStringLiteral(" LIMIT 1"), {id}).isNull())
            throw ApiError(409,
                           QStringLiteral("%1 has documents and cannot be deleted.").arg(name));
    }
    // Reached once every probe has come back empty.
    db.execute(QStringLiteral("DELETE FROM parties WHERE id = ?"), {id});
    return Reply::ok(QStringLiteral("%1 deleted").arg(name));
}

}  // namespace

void registerPartiesModule(ActionRegistry& registry) {
    // The handlers follow the method: list, get and delete take their input from request
    // parameters, while add and update read the body.
    registry.add("parties", {
                                {"list", Method::Get, listParties},
                                {"add", Method::Post, addParty},
                                {"get", Method::Get, getParty},
                                {"update", Method::Post, updateParty},
                                {"delete", Method::Delete, deleteParty},
                            });
    registry.setDefaultAction(QStringLiteral("parties"), QStringLiteral("list"));
}

}  // namespace srv
