#pragma once

// The bodies of the writes a shop makes all day, as the client sends them,
// for the benchmarks that time the same requests in-process and over HTTP.

#include "base/reply.h"

#include <QDate>
#include <QJsonObject>
#include <QString>

namespace bench {

// A sales invoice on credit, due 30 days after `day`, of two lines: 2 of
// `productId` at `price` (18% GST) and 1 of the next product at 75.50 (5%).
QJsonObject salesInvoiceBody(qint64 customerId, qint64 productId, QDate day, const QString& price);

// A receipt of one rupee from the customer, settled against `invoiceId`.
QJsonObject rupeeReceiptBody(qint64 customerId, qint64 invoiceId, QDate day);

// A journal voucher of the month's rent: 2,500 debited and credited.
QJsonObject rentJournalBody(qint64 debitAccount, qint64 creditAccount, QDate day);

// The id a reply names under `key`, given as the id or as an object with one.
qint64 idOf(const srv::Reply& reply, const char* key);

}  // namespace bench
