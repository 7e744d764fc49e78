#pragma once

// The books lock of a business: the date (`businesses.locked_until`, an ISO
// date, or empty when every period is open) on or before which nothing may
// be added, changed, deleted or restored.
//
// The lock is enforced by triggers on every dated document and entry table
// (store/running/books_lock.cpp): a write that touches a row dated on or
// before the date, or moves a row onto or before it, aborts with
// kAbortMessage, whichever module runs it. So does one that changes the
// fixed asset register in a closed period, or, while any period is closed,
// an opening balance of a party or bank or a product's opening stock. The dispatcher turns that
// abort into a 422 refusal with refusalText, so no action checks the lock itself.

#include <QString>

class SqliteDb;
class SqliteError;

namespace srv {

class BooksLock {
public:
    // The message the triggers abort with.
    static constexpr const char* kAbortMessage = "BOOKS_LOCKED";

    // The business's lock date; empty when all periods are open.
    static QString lockedUntil(SqliteDb& db, qint64 businessId);
    // Stores the lock date (an ISO date, or empty to reopen).
    static void setLockedUntil(SqliteDb& db, qint64 businessId, const QString& date);

    // Whether a SQLite failure is a trigger's refusal.
    static bool isRefusal(const SqliteError& error);
    // An ISO date as 31-03-2025; any other text as it is.
    static QString shownDate(const QString& isoDate);
    // "Books are closed up to 31-03-2025."
    static QString refusalText(const QString& lockedUntil);
};

}  // namespace srv
