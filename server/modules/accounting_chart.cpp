// /accounting.php chart of accounts and journal entries: the business's
// ledger accounts with their balances (chart_of_accounts), a new account
// (create_account), the journal vouchers (journal_entries) and a new,
// balanced one (create_journal_entry).
//
// Every business starts with the default chart (store/schema). An
// account's balance comes from the debit and credit totals its posted lines
// keep running (triggers on journal_lines), shown on the account's own side:
// debit − credit for assets and expenses, credit − debit for the others.

#include "base/request_values.h"
#include "core/database/sqlite_db.h"
#include "modules/action_context.h"
#include "modules/ledger_books.h"
#include "modules/modules.h"
#include "modules/paged_list.h"
#include "modules/sales_common.h"
#include "store/party_balances.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

namespace srv {

namespace {

// The five account types, each with the first code of its series and the
// group a new account of that type falls under.
struct AccountType {
    const char* key;
    int codeSeries;
    const char* parentGroup;
};
constexpr AccountType kTypes[] = {
    {"ASSET", 1000, "Current Assets"},
    {"LIABILITY", 2000, "Current Liabilities"},
    {"EQUITY", 3000, "Capital"},
    {"INCOME", 4000, "Indirect Income"},
    {"EXPENSE", 5000, "Indirect Expenses"},
};

const AccountType* typeOf(const QString& key) {
    for (const AccountType& t : kTypes)
        if (key.compare(QLatin1String(t.key), Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

// Assets and expenses are debit balances; the others credit balances.
qint64 ownSideBalance(const QString& type, qint64 debit, qint64 credit) {
    return type == QLatin1String("ASSET") || type == QLatin1String("EXPENSE") ? debit - credit
                                                                              : credit - debit;
}

QJsonObject accountJson(const QVariantMap& r) {
    const QString type = r.value(QStringLiteral("account_type")).toString();
    return {
        {QStringLiteral("id"), r.value(QStringLiteral("id")).toLongLong()},
        {QStringLiteral("name"), r.value(QStringLiteral("name")).toString()},
        {QStringLiteral("account_type"), type},
        {QStringLiteral("account_code"), r.value(QStringLiteral("account_code")).toString()},
        {QStringLiteral("parent_group"), r.value(QStringLiteral("parent_group")).toString()},
        {QStringLiteral("balance"),
         rupees(ownSideBalance(type, r.value(QStringLiteral("debit_paise")).toLongLong(),
                               r.value(QStringLiteral("credit_paise")).toLongLong()))},
    };
}

const QString kAccountColumns =
    QStringLiteral("id, name, account_type, account_code, parent_group, debit_paise, credit_paise");

// The chart: a business has tens of accounts, not thousands, read whole, with
// the balances the statements show (modules/ledger_books.h).
Reply chartOfAccounts(ActionContext& ctx) {
    QJsonArray accounts;
    for (const ledger::Account& a :
         ledger::accounts(ctx.db(), ctx.caller.businessId, sales::today(ctx)))
        accounts.append(QJsonObject{
            {QStringLiteral("id"), a.id},
            {QStringLiteral("name"), a.name},
            {QStringLiteral("account_type"), a.type},
            {QStringLiteral("account_code"), a.code},
            {QStringLiteral("parent_group"), a.group},
            {QStringLiteral("balance"), rupees(a.balance())},
        });
    return Reply::ok(QStringLiteral("OK"), {{QStringLiteral("accounts"), accounts}});
}

Reply createAccount(ActionContext& ctx) {
    const QString name = sales::trimmed(ctx.body, QStringLiteral("name"));
    if (name.isEmpty())
        throw ApiError(422, QStringLiteral("Account name is required"));
    const AccountType* type = typeOf(sales::trimmed(ctx.body, QStringLiteral("type")));
    if (!type)
        throw ApiError(
            422,
            QStringLiteral("Account type must be ASSET, LIABILITY, INCOME, EXPENSE or EQUITY"));
    SqliteDb& db = ctx.db();
    const qint64 business = ctx.caller.businessId;
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM ledger_accounts WHERE business_id = ? "
                                 "AND name = ? COLLATE NOCASE"),
                  {business, name})
            .toLongLong() > 0)
        throw ApiError(409, QStringLiteral("An account named \"%1\" already exists").arg(name));
    // The next free code of the type's series (5001, 5002, … for expenses).
    const qint64 last =
        db.scalar(QStringLiteral("SELECT COALESCE(MAX(CAST(account_code AS INTEGER)), ?) FROM "
                                 "ledger_accounts WHERE business_id = ? AND account_type = ? "
                                 "AND CAST(account_code AS INTEGER) BETWEEN ? AND ?"),
                  {type->codeSeries, business, QLatin1String(type->key), type->codeSeries,
                   type->codeSeries + 999})
            .toLongLong();
    const QString code = QString::number(last + 1);
    db.execute(QStringLiteral("INSERT INTO ledger_accounts (business_id, name, account_type, "
                              "account_code, parent_group) VALUES (?, ?, ?, ?, ?)"),
               {business, name, QLatin1String(type->key), code, QLatin1String(type->parentGroup)});
    const qint64 id = db.lastInsertRowId();
    const QVariantMap row =
        db.query(QStringLiteral("SELECT %1 FROM ledger_accounts WHERE id = ?").arg(kAccountColumns),
                 {id})
            .first();
    return Reply::ok(QStringLiteral("Account created"),
                     {{QStringLiteral("id"), id}, {QStringLiteral("account"), accountJson(row)}});
}

// The journal vouchers, newest first; a document's own postings are not
// vouchers and stay out.
Reply journalEntries(ActionContext& ctx) {
    return pagedList(
        ctx, QStringLiteral("id, entry_number, date, narration, total_paise"),
        QStringLiteral("FROM journal_entries INDEXED BY journal_entries_list "
                       "WHERE business_id = ? AND source = 'manual'"),
        {ctx.caller.businessId}, QStringLiteral("date DESC, id DESC"),
        [](const QVariantMap& r) {
            return QJsonObject{
                {QStringLiteral("id"), r.value(QStringLiteral("id")).toLongLong()},
                {QStringLiteral("entry_number"),
                 r.value(QStringLiteral("entry_number")).toString()},
                {QStringLiteral("date"), r.value(QStringLiteral("date")).toString()},
                {QStringLiteral("narration"), r.value(QStringLiteral("narration")).toString()},
                {QStringLiteral("total_amount"),
                 rupees(r.value(QStringLiteral("total_paise")).toLongLong())},
            };
        },
        {.total = std::nullopt, .reverseOrderBy = QStringLiteral("date, id")});
}

struct JournalLine {
    qint64 accountId = 0;
    bool debit = true;
    qint64 paise = 0;
    qint64 partyId = 0;  // 0: none
};

// Two lines or more, each on an account of this business with an amount
// above zero taken to the paisa, the debits equal to the credits to the
// paisa: anything else is refused whole and nothing is posted. A line on
// Sundry Debtors or Sundry Creditors names the customer or vendor it
// concerns (`party_id`), and moves that party's balance with the account, so
// the account stays the sum of its parties; such a line without its party is
// refused, as is a party on any other line.
Reply createJournalEntry(ActionContext& ctx) {
    const QJsonObject& body = ctx.body;
    const QString date = sales::isoDate(body.value(QStringLiteral("date")), sales::today(ctx),
                                        QStringLiteral("Date must be a date (YYYY-MM-DD)"));
    const QString narration = sales::trimmed(body, QStringLiteral("narration"));
    const QJsonValue list = body.value(QStringLiteral("lines"));
    if (!list.isArray() || list.toArray().size() < 2)
        throw ApiError(422, QStringLiteral("A journal entry needs two lines or more"));
    if (list.toArray().size() > 500)
        throw ApiError(422, QStringLiteral("A journal entry holds 500 lines at most"));
    QList<JournalLine> lines;
    QSet<qint64> accountIds;
    qint64 debits = 0, credits = 0;
    for (const QJsonValue& v : list.toArray()) {
        if (!v.isObject())
            throw ApiError(422, QStringLiteral("Each line must be an object"));
        const QJsonObject o = v.toObject();
        JournalLine line;
        line.accountId = sales::requiredId(o.value(QStringLiteral("account_id")),
                                           QStringLiteral("Select a ledger account on every line"));
        const QString type = RequestValues::text(o, QStringLiteral("entry_type")).trimmed();
        if (type.compare(QLatin1String("DEBIT"), Qt::CaseInsensitive) == 0)
            line.debit = true;
        else if (type.compare(QLatin1String("CREDIT"), Qt::CaseInsensitive) == 0)
            line.debit = false;
        else
            throw ApiError(422, QStringLiteral("Entry type must be DEBIT or CREDIT"));
        line.paise = RequestValues::paise(o.value(QStringLiteral("amount")),
                                          QStringLiteral("Amount must be a number"))
                         .value_or(0);
        if (line.paise <= 0)
            throw ApiError(422, QStringLiteral("Every amount must be greater than zero"));
        const QJsonValue party = o.value(QStringLiteral("party_id"));
        if (!party.isUndefined() && !party.isNull() &&
            !(party.isString() && party.toString().trimmed().isEmpty()))
            line.partyId = sales::requiredId(party, QStringLiteral("Invalid party id"));
        (line.debit ? debits : credits) += line.paise;
        accountIds.insert(line.accountId);
        lines.append(line);
    }
    if (debits != credits)
        throw ApiError(422, QStringLiteral("Debit and Credit must be equal"));

    SqliteDb& db = ctx.db();
    const qint64 business = ctx.caller.businessId;
    QVariantList ids;
    QStringList marks;
    for (qint64 id : accountIds) {
        ids << id;
        marks << QStringLiteral("?");
    }
    QVariantList params{business};
    params << ids;
    const qint64 found =
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM ledger_accounts WHERE business_id = ? "
                                 "AND id IN (%1)")
                      .arg(marks.join(QLatin1Char(','))),
                  params)
            .toLongLong();
    if (found != accountIds.size())
        throw ApiError(422, QStringLiteral("Ledger account not found"));
    // Sundry Debtors and Creditors are the sums of the parties' balances: a
    // line on them names the party that carries it.
    QHash<qint64, QString> controls;  // account id → "customer" or "vendor"
    QHash<qint64, QString> names;
    for (const QVariantMap& r :
         db.query(QStringLiteral("SELECT id, name, system_key FROM ledger_accounts "
                                 "WHERE business_id = ? AND id IN (%1)")
                      .arg(marks.join(QLatin1Char(','))),
                  params)) {
        const qint64 id = r.value(QStringLiteral("id")).toLongLong();
        const QString key = r.value(QStringLiteral("system_key")).toString();
        names.insert(id, r.value(QStringLiteral("name")).toString());
        if (key == QLatin1String("debtors"))
            controls.insert(id, QStringLiteral("customer"));
        else if (key == QLatin1String("creditors"))
            controls.insert(id, QStringLiteral("vendor"));
    }
    for (const JournalLine& line : lines) {
        const QString type = controls.value(line.accountId);
        if (type.isEmpty() && line.partyId != 0)
            throw ApiError(422, QStringLiteral("A party goes only on a line of Sundry Debtors or "
                                               "Sundry Creditors, not on %1.")
                                    .arg(names.value(line.accountId)));
        if (type.isEmpty())
            continue;
        if (line.partyId == 0)
            throw ApiError(422,
                           QStringLiteral("%1 holds what each %2 owes or is owed, so a journal "
                                          "line on it must name the %2 it concerns.")
                               .arg(names.value(line.accountId), type));
        const bool known =
            !db.query(QStringLiteral("SELECT 1 FROM parties WHERE id = ? AND business_id = ? "
                                     "AND type = ?"),
                      {line.partyId, business, type})
                 .isEmpty();
        if (!known)
            throw ApiError(422, type == QLatin1String("customer")
                                    ? QStringLiteral("Customer not found")
                                    : QStringLiteral("Vendor not found"));
    }

    const QString number =
        sales::nextNumber(db, business, QStringLiteral("journal"), QStringLiteral("JV"));
    db.execute(QStringLiteral("INSERT INTO journal_entries (business_id, entry_number, date, "
                              "narration, total_paise) VALUES (?, ?, ?, ?, ?)"),
               {business, number, date, narration, debits});
    const qint64 entryId = db.lastInsertRowId();
    for (const JournalLine& line : lines) {
        db.execute(QStringLiteral("INSERT INTO journal_lines (entry_id, account_id, entry_type, "
                                  "amount_paise, party_id) VALUES (?, ?, ?, ?, ?)"),
                   {entryId, line.accountId,
                    line.debit ? QStringLiteral("DEBIT") : QStringLiteral("CREDIT"), line.paise,
                    line.partyId ? QVariant(line.partyId) : QVariant()});
        // A customer owes more by a debit, a vendor is owed more by a credit.
        if (line.partyId)
            PartyBalances::move(
                db, business, line.partyId,
                (line.debit == (controls.value(line.accountId) == QLatin1String("customer")))
                    ? line.paise
                    : -line.paise);
    }
    ledger::classifyCash(db, entryId);
    return Reply::ok(QStringLiteral("Journal entry saved"),
                     {{QStringLiteral("id"), entryId},
                      {QStringLiteral("entry_number"), number},
                      {QStringLiteral("total_amount"), rupees(debits)}});
}

}  // namespace

void registerAccountingChartActions(ActionRegistry& registry) {
    registry.add("accounting", {
                                   {"chart_of_accounts", Method::Get, chartOfAccounts},
                                   {"create_account", Method::Post, createAccount},
                                   {"journal_entries", Method::Get, journalEntries},
                                   {"create_journal_entry", Method::Post, createJournalEntry},
                               });
}

}  // namespace srv
