#pragma once

#include "core/utils/money.h"

#include <QDate>
#include <QJsonObject>
#include <QString>

// A sales invoice whose due is unpaid past its due date, as the server's
// overdue list sends it (longest overdue first).
struct OverdueInvoice {
    qint64 id = 0;
    qint64 customerId = 0;
    QString partyName;
    QString partyPhone;
    QString invoiceNumber;
    QDate date;
    QDate dueDate;  // invalid when the invoice has none
    Money total;
    Money dueAmount;
    int daysOverdue = 0;

    // Never fails: every field has a lenient reading.
    static OverdueInvoice fromJson(const QJsonObject& o);

    friend bool operator==(const OverdueInvoice&, const OverdueInvoice&) = default;
};
