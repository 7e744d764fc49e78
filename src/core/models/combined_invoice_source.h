#pragma once

#include "core/utils/money.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <optional>

// One line of pending sales orders and delivery challans combined into an
// invoice.
struct CombinedLine {
    int productId = 0;
    Money quantity;
    Money price;
    Money discountPercent;
    Money gstRate;

    friend bool operator==(const CombinedLine&, const CombinedLine&) = default;
};

// The pending sales orders and delivery challans of one customer that a new
// invoice bills together; the route argument of the invoice form. The ids
// travel unchanged in the invoice's request, and the server marks those
// documents billed.
struct CombinedInvoiceSource {
    int customerId = 0;
    QList<qint64> orderIds;
    QList<qint64> challanIds;
    QList<CombinedLine> lines;
    QString notes;
    std::optional<bool> isInterState;

    friend bool operator==(const CombinedInvoiceSource&, const CombinedInvoiceSource&) = default;
};
Q_DECLARE_METATYPE(CombinedInvoiceSource)
