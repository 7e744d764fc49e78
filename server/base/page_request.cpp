/*
 * Turns the `page` and `limit` query texts into a PageRequest under the caller's PageRules. Both
 * texts are trimmed, then read and refused in one of three styles; only after that are defaults
 * filled in and the limit capped. A malformed value is therefore refused, while a limit that is
 * merely too large is lowered.
 */
#include "base/page_request.h"

#include "base/reply.h"
#include "base/request_values.h"

#include <algorithm>
#include <optional>

namespace srv {

namespace {

QString bothText() {
    return QStringLiteral("Page and limit must be whole numbers from 1");
}

QString valueOf(const QHash<QString, QString>& query, const QString& key) {
    return query.value(key).trimmed();
}

// A value as a plain integer (QString::toLongLong); none when blank.
std::optional<qint64> plainInteger(const QString& text) {
    // Blank has to be told apart first, since toLongLong fails on an empty text and an absent
    // value would be refused.
    if (text.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    if (!ok || n < 1)
        throw ApiError(422, bothText());
    return n;
}

}  // namespace

PageRequest readPage(const QHash<QString, QString>& query, const PageRules& rules) {
    const QString pageText = valueOf(query, QStringLiteral("page"));
    const QString limitText = valueOf(query, QStringLiteral("limit"));
    PageRequest p;
    // Blank counts as absent, so `page=` alone still gets every row; one real value is enough to
    // page the list.
    if (rules.everyRowUnasked && pageText.isEmpty() && limitText.isEmpty()) {
        p.limit = 0;
        return p;
    }
    std::optional<qint64> page;
    std::optional<qint64> limit;
    switch (rules.refusal) {
        case PageRules::Refusal::PerValue: {
            const auto positive = [](const QString& text, const QString& invalid) {
                const auto value = RequestValues::integerFromText(text, invalid);
                // integerFromText accepts a sign and zero, so the lower bound is tested here, with
                // the same message.
                if (value && *value < 1)
                    throw ApiError(422, invalid);
                return value;
            };
            page = positive(pageText, QStringLiteral("Page must be a whole number from 1"));
            limit = positive(limitText, QStringLiteral("Limit must be a whole number from 1"));
            break;
        }
        case PageRules::Refusal::PerValueThenBoth:
            page = RequestValues::integerFromText(pageText,
                                                  QStringLiteral("Page must be a whole number"));
            limit = RequestValues::integerFromText(limitText,
                                                   QStringLiteral("Limit must be a whole number"));
            // Both texts are parsed before either range is tested: page=0 with limit=x is refused
            // for the limit.
            if ((page && *page < 1) || (limit && *limit < 1))
                throw ApiError(422, bothText());
            break;
        case PageRules::Refusal::Both:
            page = plainInteger(pageText);
            limit = plainInteger(limitText);
            break;
    }
    p.page = page.value_or(1);
    // With a maxLimit of 500, limit=2000 becomes 500; the default is capped in the same way.
    p.limit = std::min(limit.value_or(rules.defaultLimit), rules.maxLimit);
    return p;
}

}  // namespace srv
