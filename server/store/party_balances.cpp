/*
 * Changes a party's stored balance with one relative UPDATE and totals the positive balances of
 * one type, through a condition that other queries over parties can share.
 */
#include "store/party_balances.h"

#include "core/database/sqlite_db.h"

namespace srv {

void PartyBalances::move(SqliteDb& db, qint64 businessId, qint64 partyId, qint64 deltaPaise,
                         Cause cause) {
    if (deltaPaise == 0)
        return;
    // An Opening change of 500 adds 500 to both columns; a Documents change of 500 adds 0 to the
    // opening balance.
    const qint64 opening = cause == Cause::Opening ? deltaPaise : 0;
    db.execute(QStringLiteral("UPDATE parties SET balance_paise = balance_paise + ?, "
                              "opening_balance_paise = opening_balance_paise + ?, "
                              "updated_at = strftime('%Y-%m-%dT%H:%M:%SZ', 'now') "
                              "WHERE id = ? AND business_id = ?"),
               {deltaPaise, opening, partyId, businessId});
}

QString PartyBalances::owesSql() {
    return QStringLiteral("balance_paise > 0");
}

// SUM over no rows is NULL, so COALESCE makes the total 0 when nobody owes.
qint64 PartyBalances::owed(SqliteDb& db, qint64 businessId, const QString& type) {
    // parties_balances (business_id, type, balance_paise) holds the range.
    return db
        .scalar(QStringLiteral("SELECT COALESCE(SUM(balance_paise), 0) FROM parties "
                               "WHERE business_id = ? AND type = ? AND %1")
                    .arg(owesSql()),
                {businessId, type})
        .toLongLong();
}

}  // namespace srv
