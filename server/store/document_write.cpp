#include "store/document_write.h"

#include "core/database/sqlite_db.h"

namespace srv {

void DocumentWrite::begin(SqliteDb& db, const char* source, qint64 id) {
    db.execute(QStringLiteral("INSERT INTO document_writes (source, source_id) VALUES (?, ?)"),
               {QLatin1String(source), id});
}

void DocumentWrite::end(SqliteDb& db, const char* source, qint64 id) {
    db.execute(QStringLiteral("DELETE FROM document_writes WHERE source = ? AND source_id = ?"),
               {QLatin1String(source), id});
}

}  // namespace srv
