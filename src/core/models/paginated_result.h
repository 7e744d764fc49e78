#pragma once

#include <QList>
#include <QtGlobal>

// One page of a list over any row type, as the repositories read it: the
// rows in the server's order, the number of rows of the whole list, the page
// number (from 1) and the page size.
template <typename T>
struct PaginatedResult {
    QList<T> data;
    int total = 0;
    int page = 1;
    int limit = 0;
    // The rows are the offline copy kept on this machine, not a fresh reply:
    // a screen says so, and no further page is asked after such a page.
    bool fromCache = false;

    // Whether a further page may exist: the pages read so far (page × limit)
    // cover fewer rows than the total. A page size of 0 or less says nothing
    // about further pages, so it ends the paging rather than asking forever.
    bool hasMore() const {
        return !fromCache && limit > 0 && page > 0 && qint64(page) * limit < total;
    }

    friend bool operator==(const PaginatedResult&, const PaginatedResult&) = default;
};
