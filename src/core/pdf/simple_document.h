#pragma once

#include "core/pdf/pdf_layout.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariantMap>

// A document without an item table (delivery challans, credit and debit
// notes) in the Violet look: title, number and date, the business and
// party cards and a framed list of label/value rows.
namespace SimpleDocument {

using Rows = QList<QPair<QString, QString>>;

pdf::Document build(const QVariantMap& business, const QString& date, const QString& number,
                    const Rows& rows, const QVariantMap& party, const QString& title);

}  // namespace SimpleDocument
