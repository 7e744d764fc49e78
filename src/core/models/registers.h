#pragma once

#include "core/models/status_tone.h"
#include "core/models/table_model.h"
#include "core/utils/money.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>

// The two registers of a period: sales invoices or purchase bills.
enum class RegisterKind { Sales, Purchase };

// One document of a register, as the server sent it.
struct RegisterRow {
    qint64 id = 0;  // 0 when missing or not a whole number
    QString invoiceNumber;
    QString date;   // as received
    QString party;  // customer_name (sales) or vendor_name (purchase)
    QString vendorInvoice;
    QString paymentMode;
    std::optional<QString> paymentStatus;  // none when missing
    // Amounts read leniently (0 when missing or unreadable); a key that was
    // missing stays an empty cell in the export.
    std::optional<Money> total, paid, due;

    static RegisterRow fromJson(const QJsonObject& o, RegisterKind kind);
    // What a tap opens: {id, invoice_number}.
    QVariantMap detailArgument() const;
};

// The period's sums (the reply's `totals`; 0 for a missing or unreadable value).
struct RegisterTotals {
    Money total, paid, due, cgst, sgst, igst;
    static RegisterTotals fromJson(const QJsonObject& o);
};

// One page of a register.
struct RegisterPage {
    QList<RegisterRow> rows;
    int page = 1;   // the reply's, else the page asked for
    int total = 0;  // the reply's, else the rows of this page
    RegisterTotals totals;

    static RegisterPage fromReply(const QJsonObject& reply, RegisterKind kind, int askedPage);
};

namespace RegisterDisplay {

// The server's action: "sales_summary" or "purchase_summary".
QString action(RegisterKind kind);
// The route a row opens.
QString detailRoute(RegisterKind kind);

// A row's status badge: its text as received ("UNPAID" when missing) and its
// tone: success only for exactly "PAID", warning only for exactly
// "PARTIAL", danger for anything else.
QString statusText(const std::optional<QString>& status);
StatusTone statusTone(const std::optional<QString>& status);

// The register table. On screen: Date, the number, the party, the mode
// (sales) or the vendor's invoice (purchase), the total in whole rupees and
// the status badge. In files, amounts as numbers:
// sales: Date, Invoice No, Customer, Total, Paid, Due, Status, Payment Mode;
// purchase: Date, Bill No, Vendor Invoice, Vendor, Total, Paid, Due, Status,
// Payment Mode. A tap on a row opens detailArgument().
QList<TableColumn> columns(RegisterKind kind);
QList<TableRow> tableRows(RegisterKind kind, const QList<RegisterRow>& rows);
void fillTable(TableModel& model, RegisterKind kind, const QList<RegisterRow>& rows);

}  // namespace RegisterDisplay
