#pragma once

#include "core/pdf/pdf_layout.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>

// The account statement of one customer or vendor: a dark header band on
// every page, a summary bar and the ledger entries with their debit or
// credit and the balance they carry. It prints what it is given: no sorting,
// no sums.
//
// Both key sets of the ledger replies are read: an entry's `type` and
// `amount`, else its `debit` and `credit` figures; `description`, else
// `reference`, else the reference type and id; the summary's `opening`,
// `debit`, `credit`, `closing`, else `opening_balance`, `total_debit`,
// `total_credit`, `closing_balance`.
namespace AccountStatement {

pdf::BlockPtr header(const QVariantMap& business, const QString& partyName,
                     const QString& partyType);
pdf::BlockPtr summaryBar(const QVariantMap& summary);
pdf::BlockPtr entryTable(const QVariantList& entries);

pdf::Document build(const QVariantMap& business, const QVariantList& entries,
                    const QString& partyName, const QString& partyType, const QVariantMap& summary);

}  // namespace AccountStatement
