#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// What the Tally readers (core/services/tally_xml.h) find in Tally's XML:
// plain records, one per ledger, stock item, voucher or payment. They become
// the JSON body of the business server's Tally upserts only when posted
// (toJson), so reading a large export builds no JSON at all.

// A ledger: "/parties.php?action=upsert_from_tally".
struct TallyPartyRecord {
    QString name;
    QString type;  // "customer", "vendor" or "other"
    QString parent;
    QString gstin;
    QString phone;
    QString email;
    QString address;
    QString state;  // as the ledger names it; often empty
    double openingBalance = 0;

    // "name", "type", "parent", "gstin", "phone", "email", "address",
    // "opening_balance", and "state" when the ledger names one.
    QJsonObject toJson() const;
    // How the import log names it: "Ledger Ravi Traders".
    QString label() const;
};

// A stock item: "/inventory.php?action=upsert_from_tally".
struct TallyProductRecord {
    QString name;
    QString category;
    QString unit;
    QString hsnCode;
    double gstRate = 0;
    double openingStock = 0;
    double purchasePrice = 0;
    double salePrice = 0;

    // "name", "category", "unit", "hsn_code", "gst_rate", "opening_stock",
    // "purchase_price", "sale_price".
    QJsonObject toJson() const;
    // How the import log names it: "Stock item Lamp".
    QString label() const;
};

// A goods line of a voucher.
struct TallyItemLine {
    QString name;
    double qty = 1;
    double rate = 0;
    double amount = 0;
    std::optional<double> gstRate;  // percent, where the file gives the line's rate
};

// A voucher: "/sales.php?action=upsert_from_tally", read alike from an
// export file and from Tally's XML server: its lines, its taxable value, its
// taxes by head, its round-off and the party's amount, as Tally booked them.
// The server refuses, in words, a voucher whose figures do not add up.
struct TallyInvoiceRecord {
    QString type;  // the voucher type name
    QString party;
    QString date;  // year-month-day when Tally wrote eight digits, else as written
    QString voucherNo;
    QString narration;
    QString partyGstin;     // as the voucher names its party; often empty
    QString placeOfSupply;  // the voucher's place of supply or party state; often empty
    // The document a note is against: the voucher's reference, else the
    // bill its party's entry is allocated against; often empty.
    QString reference;
    QList<TallyItemLine> items;
    double subtotal = 0;  // the items and the other amounts of sales or purchase
    // What ledgers of the other side (a discount) take off the items'
    // value before tax; the subtotal is net of it.
    double discount = 0;
    double cgst = 0;
    double sgst = 0;
    double igst = 0;
    double cess = 0;      // kept nowhere: a voucher that charges one is refused
    double roundOff = 0;  // adds to the total; below 0 when it takes off
    double total = 0;     // the party's amount

    // "type", "party", "date", "voucher_no", "narration", "items" (each
    // "name", "qty", "rate", "amount", and "gst_rate" where known),
    // "subtotal", "cgst", "sgst", "igst", "total"; "discount", "cess",
    // "round_off", "party_gstin", "place_of_supply" and "reference" when not
    // zero or empty.
    QJsonObject toJson() const;
    // How the import log names it: "Sales 12 (Ravi Traders)".
    QString label() const;
};

// A Receipt or Payment voucher: "/accounting.php?action=import_payment_from_tally".
struct TallyPaymentRecord {
    bool receipt = true;  // "receipt", else "payment"
    QString partyName;
    double amount = 0;
    QString paymentMode;  // "Cash", "UPI" or "Bank"
    QString date;
    QString reference;
    QString narration;

    // "type", "party_name", "amount", "payment_mode", "date", "reference",
    // "narration".
    QJsonObject toJson() const;
    // How the import log names it: "Receipt 7 (Ravi Traders)", the
    // reference or, without one, the date.
    QString label() const;
};

// Moved by their bytes when a list grows: a large export's lists grow by
// reallocation, not by copying every record.
Q_DECLARE_TYPEINFO(TallyPartyRecord, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(TallyProductRecord, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(TallyItemLine, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(TallyInvoiceRecord, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(TallyPaymentRecord, Q_RELOCATABLE_TYPE);
