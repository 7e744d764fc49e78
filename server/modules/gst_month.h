#pragma once

// What a month's GST figures and its GSTR-1 file share: the month a request
// asks for, the business as the supplier, and the return file's action.

#include "modules/action_context.h"

#include <QDate>
#include <QJsonObject>
#include <QString>
#include <QVariantMap>

class SqliteDb;

namespace srv::gst_month {

// A column of a row as text.
QString text(const QVariantMap& r, const char* column);

// The financial year (April to March) that `day` falls in starts on this date.
QDate yearStart(const QDate& day);

struct Month {
    QDate first;
    QDate last;
    QString key() const { return first.toString(QStringLiteral("yyyy-MM")); }
};

// The month and year of the request; refused unless both are sound.
Month monthOf(const ActionContext& ctx);

// The business's own GSTIN and state code ("" when neither tells).
struct Supplier {
    QString gstin;
    QString stateCode;
    QJsonObject asMap;
};

Supplier supplierOf(SqliteDb& db, qint64 business);

// gstr1_json: the month's GSTR-1 in the GST portal's upload form with the
// rules it breaks.
Reply gstr1Json(ActionContext& ctx);

}  // namespace srv::gst_month
