/*
 * Works out a business's account balances, profit and loss, daily sales and cash flow from stored
 * ledger totals. Fixed assets are joined in at read time: the register is read whole, turned into
 * signed postings by system key, and added to the account rows in memory, so those postings are
 * not written back. The profit summary builds on the profit and loss rows and then corrects
 * purchases for the change in stock. Amounts are whole paise, and periods include both their first
 * and last day. Marking a journal entry with its cash activity is the one operation here that
 * writes.
 */
#include "modules/ledger_books.h"

#include "base/request_values.h"
#include "core/database/sqlite_db.h"
#include "modules/fixed_assets.h"
#include "store/figures.h"

#include <QDate>
#include <QHash>
#include <algorithm>

namespace srv::ledger {

namespace {

// kCash and kBank serve both as account system keys and as `paid_from` values, which is why an
// asset's `paidFrom` can be used directly as a posting key.
const QString kCash = QStringLiteral("cash");
const QString kIndirectIncome = QStringLiteral("Indirect Income");
const QString kBank = QStringLiteral("bank");

// One asset of the register, read for its postings.
struct Asset {
    QDate purchased;
    QDate disposed;  // invalid: still held
    qint64 cost = 0;
    qint64 disposal = 0;
    QString paidFrom;  // the system key of the account that paid: cash, bank or capital
    fixed_assets::DepreciationInput depreciation;

    // Depreciation charged up to `until`; it stops when the asset leaves.
    qint64 accumulated(const QDate& until) const {
        // Capping at the disposal day makes the figure constant after a sale. Two later dates
        // therefore differ by 0, and a period that starts after the sale is charged nothing.
        const QDate end = disposed.isValid() ? std::min(until, disposed) : until;
        return fixed_assets::accumulatedPaise(depreciation, end);
    }
    // Where the money of a sale went: back where the purchase came from, the
    // bank when the owner brought the asset in as capital.
    QString saleAccount() const { return paidFrom == kCash ? kCash : kBank; }
};

// The register: a business holds tens of assets, read whole.
QList<Asset> assets(SqliteDb& db, qint64 businessId) {
    QList<Asset> out;
    for (const QVariantMap& r :
         db.query(QStringLiteral("SELECT purchase_date, disposed_date, cost_paise, "
                                 "disposal_amount_paise, paid_from, depreciation_method, "
                                 "depreciation_rate_micro, salvage_paise FROM fixed_assets "
                                 "INDEXED BY fixed_assets_register WHERE business_id = ?"),
                  {businessId})) {
        Asset a;
        a.purchased =
            QDate::fromString(r.value(QStringLiteral("purchase_date")).toString(), Qt::ISODate);
        // An empty date parses to an invalid QDate, which is how an asset still held is
        // recognised.
        a.disposed =
            QDate::fromString(r.value(QStringLiteral("disposed_date")).toString(), Qt::ISODate);
        a.cost = r.value(QStringLiteral("cost_paise")).toLongLong();
        a.disposal = r.value(QStringLiteral("disposal_amount_paise")).toLongLong();
        // Lower case is needed because this text is compared with kCash and kBank and looked up as
        // a system key, both case-sensitive.
        a.paidFrom = r.value(QStringLiteral("paid_from")).toString().toLower();
        a.depreciation = {
            .cost = fromPaise(a.cost),
            .salvage = fromPaise(r.value(QStringLiteral("salvage_paise")).toLongLong()),
            .ratePct =
                Money::fromUnits(r.value(QStringLiteral("depreciation_rate_micro")).toLongLong()),
            .method = r.value(QStringLiteral("depreciation_method")).toString(),
            .purchased = a.purchased,
        };
        out.append(a);
    }
    return out;
}

// Signed postings (above 0 a debit) by system key.
using Postings = QHash<QString, qint64>;

// Amounts add up under one key, so many assets end as a single figure per account.
void post(Postings& p, const QString& key, qint64 signedPaise) {
    if (signedPaise != 0)
        p[key] += signedPaise;
}

// The day before an ISO date; "" stays "" (an open start).
QDate dayBefore(const QString& iso) {
    return iso.isEmpty() ? QDate() : QDate::fromString(iso, Qt::ISODate).addDays(-1);
}

// ISO dates sort as text in date order, so plain string comparison is enough. An empty `from`
// admits every valid day up to `to`, while an empty `to` admits none.
bool within(const QDate& day, const QString& from, const QString& to) {
    const QString iso = day.toString(Qt::ISODate);
    return day.isValid() && iso >= from && iso <= to;
}

// What the register posts to income and expense from `from` to `to`:
// depreciation charged in that time (up to `depreciationTo`), and the profit
// or loss of the assets sold in it.
Postings assetResults(const QList<Asset>& list, const QString& from, const QString& to,
                      const QDate& depreciationTo) {
    Postings p;
    // The charge for a period is the total at its end less the total on the day before it starts.
    // With 30,000 at the end and 18,000 before, 12,000 is charged. An empty `from` leaves `before`
    // invalid, so the whole total since purchase counts.
    const QDate before = dayBefore(from);
    for (const Asset& a : list) {
        // A period that starts after the last day charged has none.
        const qint64 charged = std::max<qint64>(
            0, a.accumulated(depreciationTo) - (before.isValid() ? a.accumulated(before) : 0));
        post(p, QStringLiteral("depreciation"), charged);
        // The result is the sale price less the book value, negated because a profit is a credit.
        // An asset that cost 100,000 with 40,000 charged has a book value of 60,000: sold for
        // 70,000 it posts -10,000, a profit, and sold for 50,000 it posts +10,000, a loss.
        if (within(a.disposed, from, to))
            post(p, QStringLiteral("asset_sale"),
                 -(a.disposal + a.accumulated(a.disposed) - a.cost));
    }
    return p;
}

// Both account queries must name their columns alike, including the `debit` and `credit` aliases:
// a column missing from the row would read as 0 or empty text without an error.
QList<Account> readAccounts(SqliteDb& db, const QString& sql, const QVariantList& params) {
    QList<Account> out;
    for (const QVariantMap& r : db.query(sql, params)) {
        Account a;
        a.id = r.value(QStringLiteral("id")).toLongLong();
        a.name = r.value(QStringLiteral("name")).toString();
        a.type = r.value(QStringLiteral("account_type")).toString();
        a.code = r.value(QStringLiteral("account_code")).toString();
        a.group = r.value(QStringLiteral("parent_group")).toString();
        a.key = r.value(QStringLiteral("system_key")).toString();
        a.debit = r.value(QStringLiteral("debit")).toLongLong();
        a.credit = r.value(QStringLiteral("credit")).toLongLong();
        out.append(a);
    }
    return out;
}

// A posting reaches the account whose key matches, on the debit side when above 0, else on the
// credit side as a positive amount: -5,000 adds 5,000 to credit. Accounts without a key are
// skipped, and a posting whose key is not in the list has no effect.
void apply(QList<Account>& accounts, const Postings& p) {
    for (Account& a : accounts) {
        const qint64 v = p.value(a.key);
        if (a.key.isEmpty() || v == 0)
            continue;
        (v > 0 ? a.debit : a.credit) += v > 0 ? v : -v;
    }
}

}  // namespace

bool debitSide(const QString& type) {
    return type == QLatin1String("ASSET") || type == QLatin1String("EXPENSE");
}

// Positive means the account stands on its usual side: debit 200 and credit 500 give 300 for
// income but -300 for an asset.
qint64 Account::balance() const {
    return debitSide(type) ? debit - credit : credit - debit;
}

// The year starts on 1 April, so January to March belong to the year begun before: 2024-02-10
// gives 2023-04-01, and 2024-04-01 gives itself.
QString yearStart(const QString& day) {
    const QDate d = QDate::fromString(day, Qt::ISODate);
    return QDate(d.month() >= 4 ? d.year() : d.year() - 1, 4, 1).toString(Qt::ISODate);
}

// The stored totals are taken as they stand; `today` limits only the depreciation and sales drawn
// from the register. The empty start passed to assetResults makes those results run from purchase,
// to match balances that are running totals.
QList<Account> accounts(SqliteDb& db, qint64 businessId, const QString& today) {
    QList<Account> list = readAccounts(
        db,
        QStringLiteral("SELECT id, name, account_type, account_code, parent_group, "
                       "COALESCE(system_key, '') AS system_key, debit_paise AS debit, "
                       "credit_paise AS credit FROM ledger_accounts INDEXED BY "
                       "ledger_accounts_chart WHERE business_id = ? ORDER BY account_code, id"),
        {businessId});
    const QDate day = QDate::fromString(today, Qt::ISODate);
    const QList<Asset> register_ = assets(db, businessId);
    Postings p = assetResults(register_, QString(), today, day);
    for (const Asset& a : register_) {
        // Each asset's postings cancel out to 0. Take a cost of 100,000 from the bank, 40,000
        // charged and a sale for 70,000 to the bank: fixed assets and accumulated depreciation
        // both end at 0, the bank at -30,000, depreciation at +40,000 and the sale result at
        // -10,000. A change to one posting needs its counterpart changed too.
        post(p, QStringLiteral("fixed_assets"), a.cost);
        post(p, a.paidFrom, -a.cost);
        // What was charged stands against the asset until it is sold.
        const bool sold = a.disposed.isValid() && a.disposed <= day;
        post(p, QStringLiteral("accumulated_depreciation"),
             -a.accumulated(day) + (sold ? a.accumulated(a.disposed) : 0));
        if (sold) {
            post(p, a.saleAccount(), a.disposal);
            post(p, QStringLiteral("fixed_assets"), -a.cost);
        }
    }
    // The sale's result was posted by assetResults up to today only.
    apply(list, p);
    return list;
}

QList<Account> profitAndLoss(SqliteDb& db, qint64 businessId, const QString& from,
                             const QString& to, const QString& depreciationTo) {
    // Day totals are summed per account, and COALESCE turns an account without days into 0 so that
    // it stays in the list. The numbered parameters let both subqueries share one pair of dates.
    QList<Account> list = readAccounts(
        db,
        QStringLiteral("SELECT a.id, a.name, a.account_type, a.account_code, a.parent_group, "
                       "COALESCE(a.system_key, '') AS system_key, "
                       "(SELECT COALESCE(SUM(d.debit_paise), 0) FROM ledger_account_days d "
                       "WHERE d.account_id = a.id AND d.date >= ?1 AND d.date <= ?2) AS debit, "
                       "(SELECT COALESCE(SUM(d.credit_paise), 0) FROM ledger_account_days d "
                       "WHERE d.account_id = a.id AND d.date >= ?1 AND d.date <= ?2) AS credit "
                       "FROM ledger_accounts a INDEXED BY ledger_accounts_chart "
                       "WHERE a.business_id = ?3 AND a.account_type IN ('INCOME', 'EXPENSE') "
                       "ORDER BY a.account_code, a.id"),
        {from, to, businessId});
    // Depreciation can stop on another day than the period does; without a day of its own it runs
    // to `to`.
    const QDate until =
        QDate::fromString(depreciationTo.isEmpty() ? to : depreciationTo, Qt::ISODate);
    apply(list, assetResults(assets(db, businessId), from, to, until));
    return list;
}

Profit profit(SqliteDb& db, qint64 businessId, const QString& from, const QString& to,
              const QString& depreciationTo) {
    Profit p;
    for (const Account& a : profitAndLoss(db, businessId, from, to, depreciationTo)) {
        if (a.type == QLatin1String("INCOME") && a.group != kIndirectIncome) {
            p.sales += a.credit - a.debit;
            continue;
        }
        // Indirect income (round-off, an asset sold at a profit) is neither
        // sales nor an expense: the profit and loss lists it among the
        // expenses below zero.
        const qint64 spent = a.debit - a.credit;
        // `spent` is debit less credit, so income comes out negative: 500 earned gives -500, which
        // raises otherIncome by 500 and enters the categories as -500.
        if (a.type == QLatin1String("INCOME")) {
            p.otherIncome -= spent;
            if (spent != 0)
                p.categories.append({a.name, spent});
        } else if (a.key == QLatin1String("purchases")) {
            p.purchase += spent;
            p.bought += spent;
        } else if (a.group == QLatin1String("Direct Expenses")) {
            p.purchase += spent;
        } else if (a.key == QLatin1String("depreciation")) {
            // Depreciation is kept apart: it enters neither `expenses` nor the categories, so a
            // caller wanting total cost must add it.
            p.depreciation += spent;
        } else if (spent != 0) {
            p.expenses += spent;
            p.categories.append({a.name, spent});
        }
    }
    // Largest expense first, which puts indirect income below zero at the end. The stable sort
    // keeps equal amounts in chart order.
    std::stable_sort(p.categories.begin(), p.categories.end(),
                     [](const auto& x, const auto& y) { return x.second > y.second; });
    // The goods bought and not sold are no cost yet; what was sold from the
    // stock held at the start is.
    const Figures::StockValue end = Figures::stockValue(db, businessId, to);
    // The opening stock is the stock at the close of the day before `from`.
    const Figures::StockValue start =
        from.isEmpty() ? Figures::StockValue{}
                       : Figures::stockValue(db, businessId, dayBefore(from).toString(Qt::ISODate));
    // With purchases and direct costs of 50,000, stock of 10,000 at the start and 15,000 at the
    // end, and `opening` unchanged, the cost is 45,000. `bought` keeps the purchases before this
    // correction.
    p.purchase += start.value - end.value + (end.opening - start.opening);
    return p;
}

// Credit less debit, as for `sales` in profit, so a debit to a sales account lowers its day. Days
// without ledger rows are absent from the list, not returned as 0.
QList<QPair<QString, qint64>> salesByDay(SqliteDb& db, qint64 businessId, const QString& from,
                                         const QString& to) {
    QList<QPair<QString, qint64>> out;
    for (const QVariantMap& r : db.query(
             QStringLiteral("SELECT d.date AS day, SUM(d.credit_paise - d.debit_paise) AS sales "
                            "FROM ledger_accounts a JOIN ledger_account_days d "
                            "ON d.account_id = a.id AND d.date >= ? AND d.date <= ? "
                            "WHERE a.business_id = ? AND a.account_type = 'INCOME' "
                            "AND a.parent_group <> ? GROUP BY d.date ORDER BY d.date"),
             {from, to, businessId, kIndirectIncome}))
        out.append({r.value(QStringLiteral("day")).toString(),
                    r.value(QStringLiteral("sales")).toLongLong()});
    return out;
}

CashFlow cashFlow(SqliteDb& db, qint64 businessId, const QString& from, const QString& to) {
    CashFlow f;
    // Slot 0 is operating, 1 investing and 2 financing. Any other text also lands in 0, so the
    // sums below are added, not assigned.
    const auto index = [](const QString& activity) {
        return activity == QLatin1String("investing")   ? 1
               : activity == QLatin1String("financing") ? 2
                                                        : 0;
    };
    for (const QVariantMap& r :
         db.query(QStringLiteral("SELECT activity, SUM(in_paise) AS cash_in, "
                                 "SUM(out_paise) AS cash_out FROM ledger_cash_days "
                                 "WHERE business_id = ? AND date >= ? AND date <= ? "
                                 "GROUP BY activity"),
                  {businessId, from, to})) {
        const int i = index(r.value(QStringLiteral("activity")).toString());
        f.in[i] += r.value(QStringLiteral("cash_in")).toLongLong();
        f.out[i] += r.value(QStringLiteral("cash_out")).toLongLong();
    }
    // The register's money: assets bought with cash or from the bank, and
    // what their sales brought in.
    for (const Asset& a : assets(db, businessId)) {
        // An asset brought in as capital moved no money and is left out. The sale below needs no
        // such test, since saleAccount places its proceeds in cash or the bank in every case.
        if (within(a.purchased, from, to) && (a.paidFrom == kCash || a.paidFrom == kBank))
            f.out[1] += a.cost;
        if (within(a.disposed, from, to))
            f.in[1] += a.disposal;
    }
    return f;
}

// Reads the entry's lines, so it has to run after they are stored, and again if they change.
void classifyCash(SqliteDb& db, qint64 entryId) {
    // An entry gets NULL when it touches no cash or bank account, or nothing else, as in a
    // transfer between the two. `IS NOT` matters: accounts may have a NULL key, and `<>` would
    // fail to count them as the other side. The first matching case wins, so an entry with both a
    // fixed asset and a loan is investing.
    db.execute(QStringLiteral(R"SQL(UPDATE journal_entries SET cash_activity = (CASE
    WHEN NOT EXISTS (SELECT 1 FROM journal_lines l JOIN ledger_accounts a ON a.id = l.account_id
                      WHERE l.entry_id = journal_entries.id AND a.system_key IN ('cash', 'bank'))
      OR NOT EXISTS (SELECT 1 FROM journal_lines l JOIN ledger_accounts a ON a.id = l.account_id
                      WHERE l.entry_id = journal_entries.id
                        AND a.system_key IS NOT 'cash' AND a.system_key IS NOT 'bank') THEN NULL
    WHEN EXISTS (SELECT 1 FROM journal_lines l JOIN ledger_accounts a ON a.id = l.account_id
                  WHERE l.entry_id = journal_entries.id AND a.parent_group = 'Fixed Assets') THEN 'investing'
    WHEN EXISTS (SELECT 1 FROM journal_lines l JOIN ledger_accounts a ON a.id = l.account_id
                  WHERE l.entry_id = journal_entries.id
                    AND (a.account_type = 'EQUITY' OR a.parent_group LIKE '%loan%')) THEN 'financing'
    ELSE 'operating' END) WHERE id = ?)SQL"),
               {entryId});
}

}  // namespace srv::ledger
