#pragma once

#include "http/action_registry.h"
#include "http/reply.h"

#include <QJsonObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <functional>

namespace srv {

// A LIKE pattern for `text` anywhere, with its wildcards escaped (ESCAPE '\').
QString likePattern(const QString& text);

using RowJson = std::function<QJsonObject(const QVariantMap&)>;

// The list reply of a query with the request's `page` and `limit` (whole
// numbers from 1, else 422; no limit: every row as one page). `total` counts
// `SELECT COUNT(*) <from>`; the page holds `SELECT <columns> <from> ORDER BY
// <orderBy>`, each row as toJson gives it. `params` bind the placeholders of
// `from`. `columns`, `from` and `orderBy` are the caller's constants, never
// request data.
Reply pagedList(ActionContext& ctx, const QString& columns, const QString& from,
                const QVariantList& params, const QString& orderBy, const RowJson& toJson);

}  // namespace srv
