#pragma once

#include <qcoro/qcorotask.h>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

class SqliteWorker;

// The client's local SQLite file "veltrona_erp.db" (schema version 4): the
// offline queue of writes (pending_ops), the read caches of the first page
// of the main lists and the snapshots of those lists (list_snapshots). The
// file runs in write-ahead-log mode with full synchronous commits. Every operation runs on a
// background worker thread that owns the one connection; callers on the UI thread co_await the
// result. Failures raise SqliteError.
class LocalDatabase {
public:
    static constexpr int kSchemaVersion = 4;
    static LocalDatabase& instance();

    // Opens the file on first use (creation and upgrades included).
    QCoro::Task<> db();
    // Tests: use this file instead of the application-support one, and forget
    // any open connection so the next db() opens it.
    void resetForTesting(const QString& path = QString());

    // Offline queue. A row is a map of pending_ops columns: id, method, path,
    // body, created_at, retry_count, status, last_error, the scope columns
    // business_id, user_id, base_url (the session the write was made under)
    // and idem_key (the write's idempotency key; NULL on older rows).
    // Plain insert: an existing id, a missing id or a key that is not a column
    // is an error and leaves the table as it was.
    QCoro::Task<> enqueueOp(QVariantMap row);
    QCoro::Task<QList<QVariantMap>> getPendingOps();  // status 'pending' or NULL, oldest first
    // The pending rows of one session: those stamped with this business, user
    // and base URL (an empty value matches NULL), plus the legacy rows queued
    // before writes were stamped (all three scope columns NULL). Oldest first.
    QCoro::Task<QList<QVariantMap>> getPendingOpsFor(QString businessId, QString userId,
                                                     QString baseUrl);
    QCoro::Task<QList<QVariantMap>> getFailedOps();  // status 'failed', oldest first
    // The failed rows of one session, matched as getPendingOpsFor matches.
    QCoro::Task<QList<QVariantMap>> getFailedOpsFor(QString businessId, QString userId,
                                                    QString baseUrl);
    QCoro::Task<int> pendingOpsCount();
    QCoro::Task<int> failedOpsCount();
    // Pending and failed rows counted per session (NULL scope values read as
    // empty texts; legacy marks the rows with all three scope columns NULL).
    struct QueueCount {
        QString businessId;
        QString userId;
        QString baseUrl;
        bool legacy = false;
        int pending = 0;
        int failed = 0;
    };
    QCoro::Task<QList<QueueCount>> queueCounts();
    // The highest id of the rows in the table read as a whole number; 0 when
    // there is none.
    QCoro::Task<qint64> maxOpId();
    QCoro::Task<> incrementRetry(QString id);  // fifth counted failure → 'failed'
    // setOpError and incrementRetry in one transaction; true when the row is
    // now 'failed'.
    QCoro::Task<bool> recordRetry(QString id, QString error);
    QCoro::Task<> setOpError(QString id, QString error);
    QCoro::Task<> markOpFailed(QString id, QString error);
    QCoro::Task<> deleteOp(QString id);
    QCoro::Task<> deleteOps(QStringList ids);  // one transaction
    QCoro::Task<> requeueOp(QString id);       // 'pending', retry_count 0, last_error kept

    // Cache tables and row keys are checked against fixed lists before any SQL
    // runs: an unknown table, or a row key that is not a column of the table,
    // raises SqliteError and writes nothing.
    //
    // Every cache row belongs to one scope: a short lower-case hex text naming
    // the server, business and user whose data it is. Each scope has its own
    // copy of the table, made on first use, so reads see only the rows of the
    // scope asked; the empty scope is the table itself (rows from before scopes).
    // Column caches: products, customers, vendors only.
    // A limit of 0 or more reads at most that many rows.
    QCoro::Task<QList<QVariantMap>> getAll(QString table, QString scope = QString(),
                                           int limit = -1);
    QCoro::Task<> upsertAll(QString table, QList<QVariantMap> rows, QString scope = QString());
    // The scope's copy of the table holds exactly these rows afterwards.
    QCoro::Task<> replaceAll(QString table, QList<QVariantMap> rows, QString scope = QString());
    // JSON caches: the nine document lists only (sales_invoices … debit_notes).
    QCoro::Task<QList<QJsonObject>> getAllJson(QString table, QString scope = QString(),
                                               int limit = -1);
    QCoro::Task<> upsertJsonRows(QString table, QList<QJsonObject> rows, QString scope = QString());
    // Writes rows (those with an id) and removes every other stored row of
    // the list: the rows `belongs` accepts (every row when it is empty). It
    // runs on the database thread, so it must only read the row it is given.
    using RowFilter = std::function<bool(const QJsonObject&)>;
    QCoro::Task<> replaceJsonRows(QString table, QList<QJsonObject> rows, QString scope,
                                  RowFilter belongs);
    // Removes one cached row of any cache table (a record deleted on the server).
    QCoro::Task<> deleteCachedRow(QString table, qint64 id, QString scope = QString());

    // List snapshots: one JSON text per scope and key; none when absent.
    // The scope is checked as for the cache tables; the key is any text.
    QCoro::Task<std::optional<QString>> getSnapshot(QString key, QString scope);
    // getSnapshot waited for on the calling thread, behind whatever the
    // database thread has queued (its opening included): for the one small
    // read a page needs before it is first shown. Raises as getSnapshot does.
    std::optional<QString> readSnapshotNow(const QString& key, const QString& scope);
    QCoro::Task<> putSnapshot(QString key, QString scope, QString json);
    QCoro::Task<> removeSnapshot(QString key, QString scope);
    // One snapshot moved in from an older store.
    struct Snapshot {
        QString key;
        QString scope;
        QString json;
    };
    // Stores the snapshots that have none yet under their key and scope, in
    // one transaction (moving snapshots in from an older store).
    QCoro::Task<> importSnapshots(QList<Snapshot> rows);

    static const QStringList& columnTables();  // products, customers, vendors
    static const QStringList& jsonTables();    // the nine document caches, in creation order

private:
    LocalDatabase();
    ~LocalDatabase();
    struct Impl;
    std::unique_ptr<Impl> d;
};
