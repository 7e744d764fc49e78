#pragma once

#include <QHash>
#include <QString>
#include <QtGlobal>

namespace srv {

// The most rows one list reply carries.
inline constexpr qint64 kMaxPageRows = 500;

// The page of a list a request asks for, from its `page` and `limit` query
// values. Any page number from 1 is taken; one past the last page reads no
// rows, however large (its offset is held below kMaxOffset, never wrapped).
struct PageRequest {
    // Beyond any list's rows, and exact as a JSON number and in SQL.
    static constexpr qint64 kMaxOffset = qint64(1) << 53;

    qint64 page = 1;
    qint64 limit = kMaxPageRows;  // 0: every row (PageRules::everyRowUnasked)

    // The rows before the page: (page − 1) × limit, or kMaxOffset when that
    // is more.
    qint64 offset() const {
        if (limit <= 0)
            return 0;
        return page - 1 >= kMaxOffset / limit ? kMaxOffset : (page - 1) * limit;
    }
    // Whether the page starts past the last of `total` rows.
    bool pastEnd(qint64 total) const { return limit > 0 && offset() >= total && page > 1; }
};

// How an action reads `page` and `limit`. The defaults are those of every
// list (pagedList): whole numbers from 1, a limit of at most kMaxPageRows,
// kMaxPageRows when there is none, and a refusal that names the value.
struct PageRules {
    // How a value that is not a whole number from 1 is refused (422).
    enum class Refusal {
        // "Page must be a whole number from 1", "Limit must be …".
        PerValue,
        // "Page must be a whole number" when it is no whole number, then
        // "Page and limit must be whole numbers from 1" when one is below 1.
        PerValueThenBoth,
        // "Page and limit must be whole numbers from 1", with the values read
        // as plain integers ("2", not "2.0").
        Both,
    };

    qint64 defaultLimit = kMaxPageRows;
    qint64 maxLimit = kMaxPageRows;
    // A request with neither value gets every row (limit 0).
    bool everyRowUnasked = false;
    Refusal refusal = Refusal::PerValue;
};

// The request's page; throws ApiError 422 as `rules` says for a value that is
// not a whole number from 1.
PageRequest readPage(const QHash<QString, QString>& query, const PageRules& rules = {});

}  // namespace srv
