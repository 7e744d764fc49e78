#include "store/document_write.h"

#include "core/database/sqlite_db.h"

#include <QStringList>

#include <mutex>

#include <sqlite3.h>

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

namespace {

// Set while insertLines runs on this thread: the triggers its statements
// fire run on the thread that steps them.
thread_local bool tLinesOfWrittenDocument = false;

void linesOfWrittenDocument(sqlite3_context* context, int, sqlite3_value**) {
    sqlite3_result_int(context, tLinesOfWrittenDocument ? 1 : 0);
}

class LinesOfWrittenDocument {
public:
    LinesOfWrittenDocument() { tLinesOfWrittenDocument = true; }
    ~LinesOfWrittenDocument() { tLinesOfWrittenDocument = false; }
    LinesOfWrittenDocument(const LinesOfWrittenDocument&) = delete;
    LinesOfWrittenDocument& operator=(const LinesOfWrittenDocument&) = delete;
};

}  // namespace

void DocumentWrite::insertLines(SqliteDb& db, const QString& insert, int columns, qsizetype count,
                                const std::function<void(qsizetype, QVariantList&)>& row) {
    const LinesOfWrittenDocument mark;
    insertRows(db, insert, columns, count, row);
}

namespace {

int defineLinesOfWrittenDocument(sqlite3* db) {
    // Not deterministic (its answer changes between statements); free of
    // effects, so the triggers of a schema not trusted may call it.
    return sqlite3_create_function_v2(db, "lines_of_written_document", 0,
                                      SQLITE_UTF8 | SQLITE_INNOCUOUS, nullptr,
                                      &linesOfWrittenDocument, nullptr, nullptr, nullptr);
}

int defineOnOpen(sqlite3* db, char**, const sqlite3_api_routines*) {
    return defineLinesOfWrittenDocument(db);
}

}  // namespace

void DocumentWrite::install(SqliteDb& db) {
    // Connections opened later in the process get it as they open (any
    // that reads or writes the store's file, a tool's or a test's too).
    static std::once_flag everyConnection;
    std::call_once(everyConnection,
                   [] { sqlite3_auto_extension(reinterpret_cast<void (*)()>(&defineOnOpen)); });
    const int rc = defineLinesOfWrittenDocument(db.handle());
    if (rc != SQLITE_OK)
        throw SqliteError(rc, QStringLiteral("lines_of_written_document: %1")
                                  .arg(QString::fromUtf8(sqlite3_errmsg(db.handle()))));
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
