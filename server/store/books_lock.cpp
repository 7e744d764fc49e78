/*
 * Reads and stores a business's lock date, and recognises and words the refusal that the database
 * raises; nothing here compares a document's date with the lock.
 */
#include "store/books_lock.h"

#include "core/database/sqlite_db.h"

#include <QDate>

namespace srv {

QString BooksLock::lockedUntil(SqliteDb& db, qint64 businessId) {
    return db
        .scalar(QStringLiteral("SELECT locked_until FROM businesses WHERE id = ?"), {businessId})
        .toString();
}

void BooksLock::setLockedUntil(SqliteDb& db, qint64 businessId, const QString& date) {
    db.execute(QStringLiteral("UPDATE businesses SET locked_until = ? WHERE id = ?"),
               {date, businessId});
}

bool BooksLock::isRefusal(const SqliteError& error) {
    // Looks for the trigger's message anywhere in the error text, so other words around it do no
    // harm.
    return QString::fromUtf8(error.what()).contains(QLatin1String(kAbortMessage));
}

QString BooksLock::shownDate(const QString& isoDate) {
    const QDate d = QDate::fromString(isoDate, Qt::ISODate);
    return d.isValid() ? d.toString(QStringLiteral("dd-MM-yyyy")) : isoDate;
}

QString BooksLock::refusalText(const QString& lockedUntil) {
    return QStringLiteral("Books are closed up to %1.").arg(shownDate(lockedUntil));
}

}  // namespace srv
