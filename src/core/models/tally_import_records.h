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
    double openingBalance = 0;

    // "name", "type", "parent", "gstin", "phone", "email", "address",
    // "opening_balance".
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
};

// A voucher: "/sales.php?action=upsert_from_tally". A voucher read from an
// export file carries its total only; one read from Tally's XML server
// carries its subtotal and taxes too.
struct TallyInvoiceRecord {
    struct Taxes {
        double subtotal = 0;
        double cgst = 0;
        double sgst = 0;
        double igst = 0;
    };

    QString type;  // the voucher type name
    QString party;
    QString date;  // year-month-day when Tally wrote eight digits, else as written
    QString voucherNo;
    QString narration;
    QList<TallyItemLine> items;
    double total = 0;
    std::optional<Taxes> taxes;

    // "type", "party", "date", "voucher_no", "narration", "items" (each
    // "name", "qty", "rate", "amount"), "total", and with taxes "subtotal",
    // "cgst", "sgst", "igst".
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
