#pragma once

#include "core/models/paginated_result.h"
#include "core/utils/money.h"

#include <QJsonObject>
#include <QString>

// One row of the payment lists (Payment In, Payment Out).
struct PaymentRecord {
    QString partyName;    // "Unknown Party" when missing
    QString paymentMode;  // "Cash" when missing
    QString date;         // as sent
    QString reference;
    Money amount;

    static PaymentRecord fromJson(const QJsonObject& o);
    // "Cash • 2025-04-05 • Ref: CHQ-12" (the reference only when there is one).
    QString subtitle() const;
};

// A page of a payment list. The rows' `total` and `limit` say whether a
// further page may exist: a full page of 50 rows allows one more request.
// `totalAmount` is the sum of every matching payment (read with page 1).
struct PaymentPage {
    PaginatedResult<PaymentRecord> rows;
    Money totalAmount;
};
