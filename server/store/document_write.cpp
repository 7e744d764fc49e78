#include "store/document_write.h"

#include "core/database/sqlite_db.h"

#include <QStringList>

namespace srv {

void DocumentWrite::insertRows(SqliteDb& db, const QString& insert, int columns, qsizetype count,
                               const std::function<void(qsizetype, QVariantList&)>& row) {
    const QString one = QLatin1Char('(') +
                        QStringList(columns, QStringLiteral("?")).join(QStringLiteral(", ")) +
                        QLatin1Char(')');
    const QString many = insert + QStringList(kRowsAtOnce, one).join(QStringLiteral(", "));
    const QString single = insert + one;
    const qsizetype whole = count / kRowsAtOnce * kRowsAtOnce;
    QVariantList params;
    params.reserve(kRowsAtOnce * columns);
    for (qsizetype i = 0; i < count; ++i) {
        row(i, params);
        if (i >= whole) {
            db.execute(single, params);
            params.clear();
        } else if ((i + 1) % kRowsAtOnce == 0) {
            db.execute(many, params);
            params.clear();
        }
    }
}

void DocumentWrite::begin(SqliteDb& db, const char* source, qint64 id) {
    db.execute(QStringLiteral("INSERT INTO document_writes (source, source_id) VALUES (?, ?)"),
               {QLatin1String(source), id});
}

void DocumentWrite::end(SqliteDb& db, const char* source, qint64 id) {
    db.execute(QStringLiteral("DELETE FROM document_writes WHERE source = ? AND source_id = ?"),
               {QLatin1String(source), id});
}

}  // namespace srv
