#pragma once

#include "core/utils/money.h"

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The create and update requests of the sales documents entered on a form,
// as typed values; toJson writes the body key for key as the server reads
// it (flags as "1"/"0", amounts as decimal texts, ids as text).

// A sales invoice.
struct InvoiceRequest {
    struct Line {
        qint64 productId = 0;
        Money quantity;    // in the product's primary unit
        Money qtyDisplay;  // as entered
        QString unitUsed;
        Money price;
        Money discount;  // percent
        Money gstRate;
        QStringList serialNos;  // sent only when there are any
        QString description;    // sent trimmed, only when not blank
    };
    // The orders and challans an invoice combines.
    struct Sources {
        QList<qint64> orderIds;
        QList<qint64> challanIds;
    };

    std::optional<qint64> customerId;  // none: an empty text
    QDate date;
    std::optional<QDate> dueDate;  // none: an empty text
    QString invoiceType;
    QString paymentMode;
    bool isInterState = false;
    bool isInterStateManual = false;
    // Sent only when the form offers salesmen; none chosen: an empty text.
    bool sendsSalesman = false;
    std::optional<int> salesmanId;
    bool overrideCreditLimit = false;  // "1" only when on, else absent
    bool roundOff = true;
    QString notes;  // sent trimmed
    Money flatDiscount;
    QString tcsSection;  // sent only while the rate is above 0
    Money tcsRate;
    std::optional<Sources> sources;
    QList<Line> lines;

    QJsonObject toJson() const;
};

// A quotation, proforma invoice or sales order.
struct SalesDocRequest {
    struct Line {
        qint64 productId = 0;
        Money quantity;
        Money price;
        Money gstRate;
    };

    bool order = false;  // the extra date is "delivery_date", else "valid_until"
    std::optional<qint64> customerId;
    QDate date;
    std::optional<QDate> extraDate;  // none: an empty text
    bool isInterState = false;
    bool isInterStateManual = false;
    bool roundOff = true;
    bool isProforma = false;  // quotations only
    QString notes;            // sent trimmed
    QList<Line> lines;

    QJsonObject toJson() const;
};
