/*
 * Turns orders, order lines and report rows into the texts, tones, button states and tables that
 * the screens show. The functions keep no state, and each works from its arguments alone. The
 * status is worked out first, with a fallback when the server sent none, and the choice of actions
 * builds on that same reading. Dates inside an order stay as sent in the row texts, while dates
 * picked as QDate are formatted day first.
 */
#include "core/models/purchase_order_display.h"

#include "core/models/table_model.h"
#include "core/utils/currency_utils.h"
#include "core/utils/date_utils.h"
#include "core/utils/decimal_text.h"
#include "core/utils/rbac.h"

#include <QDateTime>
#include <algorithm>

namespace purchase_order_display {

namespace {

const QString kDot = QStringLiteral(" • ");

// The double serves the formatting only; nothing is calculated from it.
QString money(const Money& m) {
    return CurrencyUtils::format(m.toDouble());
}

}  // namespace

// Unlike detailStatus this ignores the receipt status: with an empty status and a receipt status
// of "PARTIAL", the list shows PENDING and the detail PARTIAL.
QString listStatus(const PurchaseOrder& order) {
    return order.status.isEmpty() ? QStringLiteral("PENDING") : order.status;
}

QString detailStatus(const PurchaseOrder& order) {
    if (!order.status.isEmpty())
        return order.status;
    if (!order.receiptStatus.isEmpty())
        return order.receiptStatus;
    return QStringLiteral("PENDING");
}

// The match is exact and case-sensitive, so "partial" gets the same tone as PENDING.
StatusTone statusTone(const QString& status) {
    if (status == QLatin1String("RECEIVED"))
        return StatusTone::Success;
    if (status == QLatin1String("PARTIAL"))
        return StatusTone::Warning;
    if (status == QLatin1String("CANCELLED"))
        return StatusTone::Danger;
    return StatusTone::Brand;
}

QString rowSubtitle(const PurchaseOrder& order) {
    QString text = order.orderNumber + kDot + order.date;
    if (!order.deliveryDate.isEmpty())
        text += QStringLiteral(" • Delivery: ") + order.deliveryDate;
    text += QStringLiteral("\nOrdered: ") + order.orderedQuantity.toString() +
            QStringLiteral(" • Received: ") + order.receivedQuantity.toString();
    return text;
}

// An invalid QDate is treated like no date, which lets rangeText pass plain QDate values through
// here.
QString dateText(const std::optional<QDate>& date) {
    if (!date || !date->isValid())
        return QStringLiteral("Not set");
    return date->toString(QStringLiteral("dd/MM/yyyy"));
}

std::optional<QDate> parseDate(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // The first ten characters are tried as a plain date, so "2026-03-05T18:30:00Z" gives 5 March
    // 2026 as written, with no shift to the local time zone. The full text is read as a date-time
    // only when that fails.
    QDate d = QDate::fromString(t.left(10), Qt::ISODate);
    if (!d.isValid())
        d = QDateTime::fromString(t, Qt::ISODate).date();
    if (!d.isValid())
        return std::nullopt;
    return d;
}

QString rangeText(const QDate& from, const QDate& to) {
    return dateText(from) + QStringLiteral(" - ") + dateText(to);
}

// Status, linked bills and role decide together. A PARTIAL order with one line at a net received
// quantity of 2 offers receive and return, but neither edit nor remove, whatever the role.
OrderActions actionsFor(const PurchaseOrderDetail& detail, const std::optional<QString>& role) {
    const QString status = detailStatus(detail.order);
    const bool pending = status == QLatin1String("PENDING");
    const bool unbilled = detail.linkedInvoices.isEmpty();
    OrderActions a;
    a.receive = pending || status == QLatin1String("PARTIAL");
    // Returns depend on the lines and not on the status: one line with something left to send back
    // is enough, and an order without lines offers none.
    a.purchaseReturn =
        std::any_of(detail.items.begin(), detail.items.end(),
                    [](const PurchaseOrderLine& l) { return l.netReceivedQuantity > Money(); });
    a.payAdvance = true;
    // Editing and removing need an order that is still PENDING, has no bill made from it, and a
    // role holding the matching permission; the two permissions are checked separately.
    a.edit = pending && unbilled && Rbac::can(role, Permission::editPurchase);
    a.remove = pending && unbilled && Rbac::can(role, Permission::deletePurchase);
    return a;
}

QString lineQuantities(const PurchaseOrderLine& line) {
    return QStringLiteral("Ordered: ") + line.quantity.toString() +
           QStringLiteral(" • Received: ") + line.receivedQuantity.toString() +
           QStringLiteral(" • Pending: ") + line.pendingQuantity.toString() +
           QStringLiteral(" • Returned: ") + line.returnedQuantity.toString();
}

QString linePrice(const PurchaseOrderLine& line) {
    return line.unit + QStringLiteral(" @ ") + money(line.price) + QStringLiteral(" • GST ") +
           line.gstRate.toString() + QLatin1Char('%');
}

// decimalText keeps at least one decimal, so a pending quantity of 2 reads "2.0" here but "2" in
// lineQuantities.
QString pendingLabel(const PurchaseOrderLine& line) {
    return line.title() + QStringLiteral(" (Pending ") + decimalText(line.pendingQuantity) +
           QLatin1Char(')');
}

QString returnableLabel(const PurchaseOrderLine& line) {
    return line.title() + QStringLiteral(" (Returnable ") + decimalText(line.netReceivedQuantity) +
           QLatin1Char(')');
}

QString receiptPrefill(const PurchaseOrderLine& line) {
    return line.pendingQuantity.toString();
}

QString billSubtitle(const PurchaseBill& bill) {
    return bill.date + kDot + bill.paymentStatus + QStringLiteral(" • Due ") +
           money(bill.dueAmount);
}

void vendorReportTable(TableModel& model, const QList<PurchaseByVendorRow>& rows) {
    const auto right = TableColumn::kRight;
    QList<TableColumn> columns{{QStringLiteral("Vendor")},
                               {QStringLiteral("Bills"), right},
                               {QStringLiteral("Paid"), right},
                               {QStringLiteral("Due"), right},
                               {QStringLiteral("Total"), right}};
    QList<TableRow> out;
    for (const PurchaseByVendorRow& r : rows) {
        TableRow row;
        // The cells must be added in the order of the columns above, because nothing but position
        // ties a value to its heading.
        row.add(r.vendorName.isEmpty() ? QStringLiteral("Unknown Vendor") : r.vendorName)
            .add(qint64(r.billCount))
            .add(r.paidAmount)
            .add(r.dueAmount)
            .add(r.totalAmount);
        out << row;
    }
    model.setTable(columns, out);
}

void productReportTable(TableModel& model, const QList<PurchaseByProductRow>& rows) {
    const auto right = TableColumn::kRight;
    QList<TableColumn> columns{{QStringLiteral("Product")},
                               {QStringLiteral("Qty"), right},
                               {QStringLiteral("GST"), right},
                               {QStringLiteral("Total"), right}};
    QList<TableRow> out;
    for (const PurchaseByProductRow& r : rows) {
        TableRow row;
        // The quantity cell takes both the bare number and the text to show, for example 5 and "5
        // Pcs".
        row.add(r.productName.isEmpty() ? QStringLiteral("Unknown Product") : r.productName)
            .add(r.quantity.toDouble(), r.quantity.toString() + QLatin1Char(' ') + r.unit)
            .add(r.gstAmount)
            .add(r.totalAmount);
        out << row;
    }
    model.setTable(columns, out);
}

std::pair<QDate, QDate> reportPeriod(const std::optional<std::pair<QDate, QDate>>& listRange,
                                     const QDate& today) {
    // A range chosen in the list is passed on unchanged. Without one, a today of 15 March 2026
    // gives 1 to 15 March 2026.
    if (listRange)
        return *listRange;
    return {QDate(today.year(), today.month(), 1), today};
}

}  // namespace purchase_order_display
