// /accounting.php bank accounts: the list with each account's balance
// (banks), add_bank, update_bank (the id in the query) and delete_bank.
//
// A bank account's balance is its opening balance. The bank book's other
// movements (payments received and made by UPI, card, cheque or transfer,
// vouchers on Bank Accounts) name no account, so the first account added
// carries them: the accounts then add up to the bank book and to the
// ledger's Bank Accounts (Figures::books). Before any account is added, one
// row (id 0, "Bank Accounts") stands for that money, so the list and the
// ledger agree; it cannot be edited or deleted.

#include "base/request_values.h"
#include "core/database/sqlite_db.h"
#include "modules/action_context.h"
#include "modules/modules.h"
#include "modules/sales_common.h"
#include "store/figures.h"
#include "store/voucher_numbers.h"

#include <QJsonArray>
#include <QJsonObject>

namespace srv {

namespace {

// The six fields of the form, checked: a nickname, and an opening balance
// that reads as a number (blank: 0).
struct BankFields {
    QString name, bankName, accountNumber, ifsc, upi;
    qint64 openingPaise = 0;

    static BankFields read(const QJsonObject& body) {
        BankFields f;
        f.name = sales::trimmed(body, QStringLiteral("name"));
        if (f.name.isEmpty())
            throw ApiError(422, QStringLiteral("Account nickname is required"));
        f.bankName = sales::trimmed(body, QStringLiteral("bank_name"));
        f.accountNumber = sales::trimmed(body, QStringLiteral("account_number"));
        f.ifsc = sales::trimmed(body, QStringLiteral("ifsc_code")).toUpper();
        f.upi = sales::trimmed(body, QStringLiteral("upi_id"));
        f.openingPaise = RequestValues::paise(body.value(QStringLiteral("opening_balance")),
                                              QStringLiteral("Opening balance must be a number"))
                             .value_or(0);
        return f;
    }
};

const QString kStandIn = QStringLiteral("Bank Accounts");

// The row that stands for Bank Accounts before any account is added.
void refuseStandIn(qint64 id) {
    if (id == 0)
        throw ApiError(422, QStringLiteral("This row stands for the money on Bank Accounts. Add a "
                                           "bank account to name it; that account then carries "
                                           "it."));
}

Reply listBanks(ActionContext& ctx) {
    SqliteDb& db = ctx.db();
    const qint64 business = ctx.caller.businessId;
    const QList<QVariantMap> rows =
        db.query(QStringLiteral("SELECT id, name, bank_name, account_number, ifsc_code, upi_id, "
                                "opening_paise FROM bank_accounts WHERE business_id = ? "
                                "ORDER BY id LIMIT 500"),
                 {business});
    // The book holds the openings too (each is posted as the account's first
    // movement).
    const qint64 movements = rows.isEmpty() ? 0
                                            : Figures::books(db, business, sales::today(ctx)).bank -
                                                  Figures::bankOpenings(db, business);
    QJsonArray data;
    if (rows.isEmpty()) {
        const qint64 bank = Figures::books(db, business, sales::today(ctx)).bank;
        if (bank != 0)
            data.append(QJsonObject{{QStringLiteral("id"), 0},
                                    {QStringLiteral("name"), kStandIn},
                                    {QStringLiteral("bank_name"), QString()},
                                    {QStringLiteral("account_number"), QString()},
                                    {QStringLiteral("ifsc_code"), QString()},
                                    {QStringLiteral("upi_id"), QString()},
                                    {QStringLiteral("opening_balance"), rupees(0)},
                                    {QStringLiteral("balance"), rupees(bank)}});
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QVariantMap& r = rows[i];
        const qint64 opening = r.value(QStringLiteral("opening_paise")).toLongLong();
        data.append(QJsonObject{
            {QStringLiteral("id"), r.value(QStringLiteral("id")).toLongLong()},
            {QStringLiteral("name"), r.value(QStringLiteral("name")).toString()},
            {QStringLiteral("bank_name"), r.value(QStringLiteral("bank_name")).toString()},
            {QStringLiteral("account_number"),
             r.value(QStringLiteral("account_number")).toString()},
            {QStringLiteral("ifsc_code"), r.value(QStringLiteral("ifsc_code")).toString()},
            {QStringLiteral("upi_id"), r.value(QStringLiteral("upi_id")).toString()},
            {QStringLiteral("opening_balance"), rupees(opening)},
            {QStringLiteral("balance"), rupees(opening + (i == 0 ? movements : 0))},
        });
    }
    return Reply::ok(QStringLiteral("OK"), {{QStringLiteral("data"), data}});
}

Reply addBank(ActionContext& ctx) {
    const BankFields f = BankFields::read(ctx.body);
    SqliteDb& db = ctx.db();
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM bank_accounts WHERE business_id = ?"),
                  {ctx.caller.businessId})
            .toLongLong() >= 500)
        throw ApiError(422, QStringLiteral("A business holds 500 bank accounts at most"));
    db.execute(
        QStringLiteral("INSERT INTO bank_accounts (business_id, name, bank_name, "
                       "account_number, ifsc_code, upi_id, opening_paise, voucher_no) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
        {ctx.caller.businessId, f.name, f.bankName, f.accountNumber, f.ifsc, f.upi, f.openingPaise,
         VoucherNumbers::next(db, VoucherNumbers::Series::BankOpening, ctx.caller.businessId)});
    return Reply::ok(QStringLiteral("Bank account added"),
                     {{QStringLiteral("id"), db.lastInsertRowId()}});
}

// The id travels in the query; one that is not a whole number is a bad
// request, not a missing account.
Reply updateBank(ActionContext& ctx) {
    bool ok = false;
    const qint64 id = ctx.param(QStringLiteral("id")).toLongLong(&ok);
    if (ok)
        refuseStandIn(id);
    if (!ok || id <= 0)
        throw ApiError(400, QStringLiteral("Invalid bank account id"));
    sales::ownedRow(ctx, QStringLiteral("bank_accounts"), id, QStringLiteral("Bank account"));
    const BankFields f = BankFields::read(ctx.body);
    ctx.db().execute(QStringLiteral("UPDATE bank_accounts SET name = ?, bank_name = ?, "
                                    "account_number = ?, ifsc_code = ?, upi_id = ?, "
                                    "opening_paise = ?, "
                                    "updated_at = strftime('%Y-%m-%dT%H:%M:%SZ', 'now') "
                                    "WHERE id = ?"),
                     {f.name, f.bankName, f.accountNumber, f.ifsc, f.upi, f.openingPaise, id});
    return Reply::ok(QStringLiteral("Bank account updated"), {{QStringLiteral("id"), id}});
}

Reply deleteBank(ActionContext& ctx) {
    if (const QJsonValue v = ctx.body.value(QStringLiteral("id"));
        (v.isDouble() && v.toDouble() == 0) || v.toString().trimmed() == QLatin1String("0"))
        refuseStandIn(0);
    const qint64 id = sales::requiredId(ctx.body.value(QStringLiteral("id")),
                                        QStringLiteral("Invalid bank account id"));
    sales::ownedRow(ctx, QStringLiteral("bank_accounts"), id, QStringLiteral("Bank account"));
    ctx.db().execute(QStringLiteral("DELETE FROM bank_accounts WHERE id = ?"), {id});
    return Reply::ok(QStringLiteral("Bank account deleted"));
}

}  // namespace

void registerAccountingBankActions(ActionRegistry& registry) {
    registry.add("accounting", {
                                   {"banks", Method::Get, listBanks},
                                   {"add_bank", Method::Post, addBank},
                                   {"update_bank", Method::Post, updateBank},
                                   {"delete_bank", Method::Post, deleteBank},
                               });
}

}  // namespace srv
