#pragma once

#include "core/utils/money.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

// What the client sends to Tally, read from the maps that save paths hand
// over. The maps are lenient: a value is used in its ordinary text form, a
// missing or null value counts as absent, a number that does not read
// counts as its fallback. Every reader here never fails.

// A party as a Tally ledger.
struct TallyLedger {
    QString name;
    QString gstin;  // empty: unregistered
    QString phone;
    QString email;
    bool isCustomer = true;  // under "Sundry Debtors", else "Sundry Creditors"

    // "name", "gstin", "phone", "email".
    static TallyLedger fromMap(const QJsonObject& party, bool isCustomer);
};

// A product as a Tally stock item.
struct TallyStockItem {
    QString name;
    QString category;  // empty: no parent group
    QString unit = QStringLiteral("Nos");
    QString hsnCode;
    Money gstRate;  // percent; central and state tax take half each

    // "name", "category", "unit" (absent: "Nos"), "hsn_code", "gst_rate"
    // (absent or not a number: 0).
    static TallyStockItem fromMap(const QJsonObject& product);
};

// One debit or credit of a voucher.
struct TallyLedgerEntry {
    QString ledger;
    bool debit = false;  // written as ISDEEMEDPOSITIVE "Yes" and a negative amount
    Money amount;
};

// One goods line of a Sales or Purchase voucher.
struct TallyInventoryEntry {
    QString item;
    QString quantity;  // text as given; " Nos" is added when written
    QString rate;      // text as given; "/Nos" is added when written
    Money amount;
};

// One voucher: the head, the ledger entries in the order written, and the
// goods lines (Sales and Purchase only).
struct TallyVoucher {
    QString type;  // "Sales", "Purchase", "Credit Note", "Debit Note", "Receipt", "Payment"
    QString date;  // eight digits, year month day
    std::optional<QString> partyLedger;  // none for receipts and payments
    QString narration;
    QList<TallyLedgerEntry> ledgerEntries;
    QList<TallyInventoryEntry> inventoryEntries;
    bool inventoryDebit = false;

    // A saved sales invoice (isSales) or purchase bill: "party_name",
    // "date", "notes", "total", "cgst", "sgst", "igst", "subtotal" (absent:
    // total less the three taxes) and "items" (each "product_name" else
    // "name", "quantity" (absent: "1"), "rate" else "price" (absent: "0"),
    // "total"). A tax of 0 or less gives no entry. Quantity and rate are
    // written as given: text unchanged, a JSON number as a real number with
    // at least one decimal digit (10 as 10.0), since the saves pass reals.
    static TallyVoucher fromInvoiceMap(const QJsonObject& invoice, bool isSales);
    // A Credit Note (isCredit) on "Sales Return" or a Debit Note on
    // "Purchase Return". `isoDate` is year-month-day.
    static TallyVoucher returnNote(const QString& isoDate, bool isCredit, const QString& narration,
                                   const QString& party, Money amount);
    // A Receipt (isReceipt) or a Payment between the cash-or-bank ledger and
    // the party.
    static TallyVoucher paymentVoucher(const QString& cashOrBankLedger, const QString& isoDate,
                                       bool isReceipt, const QString& narration,
                                       const QString& party, Money amount);
};

// The stock item that an invoice line needs in Tally: name from
// "product_name" else "name", "category", "unit" (absent: "Nos"), "gst_rate".
QJsonObject tallyProductOfLine(const QJsonObject& line);

// A value's ordinary text form: text as it is, a whole JSON number in
// digits, any other number in its shortest decimal form, a boolean as "true"
// or "false", a list or object as compact JSON; none when missing or null.
std::optional<QString> tallyTextForm(const QJsonValue& value);

// The ledger a payment in `mode` moves money through: "Cash" for the mode
// "Cash", "Bank" for every other mode.
QString tallyCashOrBankLedger(const QString& mode);
