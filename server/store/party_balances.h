#pragma once

// A party's balance is a running figure: parties.balance_paise, signed so
// that above 0 a customer owes the business and the business owes a vendor.
// It starts at the opening balance and moves with every document and payment
// (customer = opening + invoices that ask for payment − receipts − credit
// notes; vendor = opening + bills − TDS withheld − payments − debit notes −
// advances). A party may be created with both at its opening amount in the
// row that makes it; from then on the balance changes here only, in the
// transaction of the write that moves it.
//
// What customers owe (receivable) and what the business owes vendors
// (payable) are the sums of the positive balances: a party in credit counts
// as owing nothing. The dashboard, the outstanding report and the party lists
// all read these balances, so they show the same figures.

#include <QString>

class SqliteDb;

namespace srv {

class PartyBalances {
public:
    enum class Cause {
        Documents,  // a document or a payment
        Opening,    // the opening balance was changed: it moves by the same amount
    };

    // Moves the balance of the party (of the business) by deltaPaise.
    static void move(SqliteDb& db, qint64 businessId, qint64 partyId, qint64 deltaPaise,
                     Cause cause = Cause::Documents);

    // Σ of the positive balances of the business's parties of `type`
    // ("customer": receivable; "vendor": payable).
    static qint64 owed(SqliteDb& db, qint64 businessId, const QString& type);
    // The parties that count in it, in SQL over parties' columns.
    static QString owesSql();
};

}  // namespace srv
