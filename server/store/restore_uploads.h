#pragma once

#include "store/business_restore.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QIODevice;

namespace srv {

class ServerStore;
struct ServerConfig;

// Backups of any size put back. A backup larger than one request is sent in
// pieces of a few megabytes (each an ordinary request under the request
// cap), as it is or gzip-compressed, and assembled in a file of a folder
// beside the database; the business is then restored from that file on a
// thread of its own (store/restore_jobs.h: into a file of its own first,
// then switched in turns), while the app asks how far it got. The file is
// read a table at a time, never held whole, so the server's memory stays
// flat whatever the backup's size.
//
// An upload is bounded by what it unpacks to, checked as it streams (a
// backup compresses some twenty times; a piece that unpacks to far more is
// no backup), and by the disk: it stops while the disk keeps a reserve. A
// business has one upload open at a time, and one left idle for minutes is
// dropped; a refused or dropped upload leaves nothing on disk.
//
// While a business is being restored it answers every request but the
// restore's status with refuseWhileRestoring()'s reason.
//
// Uploads live in memory: a restart forgets them, and their files are
// removed when the store opens the folder. A restore that reached its
// switch is finished after a restart (resume()).
class RestoreUploads {
public:
    // `folder` is created when the first upload starts.
    explicit RestoreUploads(QString folder);
    // Stops the restores under way (one still loading leaves its business as
    // it was; one switching is finished at the next start), waits for them
    // and removes every upload's file.
    ~RestoreUploads();
    RestoreUploads(const RestoreUploads&) = delete;
    RestoreUploads& operator=(const RestoreUploads&) = delete;

    // The most one piece may carry, as sent.
    static constexpr qint64 kMaxPieceBytes = qint64(3) << 20;
    // The largest backup taken, unpacked: far beyond a decade of a busy
    // shop's books.
    static constexpr qint64 kMaxBackupBytes = qint64(64) << 30;
    // What a compressed upload may unpack to: this many times what has
    // arrived, and a megabyte beside.
    static constexpr qint64 kMaxInflation = 200;
    static constexpr qint64 kInflationAllowance = qint64(1) << 20;
    // The disk space an upload and a restore leave free.
    static constexpr qint64 kDiskReserve = qint64(256) << 20;
    // An upload nobody adds to for this long is dropped, and a finished
    // one is forgotten this long after it ended.
    static constexpr qint64 kIdleSeconds = 10 * 60;
    static constexpr qint64 kKeptSeconds = 10 * 60;

    struct Owner {
        qint64 userId = 0;
        qint64 businessId = 0;
    };

    // Starts an upload for the owner's business; its id (random, unguessable).
    // An earlier upload of the business that was never restored is dropped;
    // one begun by a request of the same idempotency key (`key`, when not
    // empty) is answered instead; a restore under way refuses this with 409.
    QString begin(const Owner& owner, bool gzip, const QString& key = {});
    // Puts `bytes` (as sent) at `offset` of the upload and answers how many
    // bytes have arrived. A piece sent again (its answer lost) is taken
    // once; one that would leave a gap is refused with 409.
    qint64 append(const QString& id, const Owner& owner, qint64 offset, const QByteArray& bytes);
    // Starts restoring an upload whose `size` bytes (as sent) have all
    // arrived, on a thread of its own; status() tells how it goes.
    void start(const QString& id, const Owner& owner, qint64 size, ServerStore& store,
               const ServerConfig& config);

    struct Status {
        QString state;        // "receiving", "restoring", "done" or "failed"
        qint64 received = 0;  // bytes arrived, as sent
        qint64 done = 0;      // of `total` (0 while the file is checked)
        qint64 total = 0;
        QString error;                   // why it failed, for the user
        BusinessRestore::Counts counts;  // once done
    };
    Status status(const QString& id, const Owner& owner);

    // What the restore writes in the transaction from which it is certain
    // (the answer kept for a resend of the request that asked for it).
    using AtCommit = std::function<void(SqliteDb&, const BusinessRestore::Counts&)>;

    // Replaces the owner's business with the backup read from `in` (able to
    // seek), with the audit row that tells of it, as described above; the
    // caller waits. Raises ApiError for a backup that cannot be restored.
    BusinessRestore::Counts restore(ServerStore& store, const ServerConfig& config,
                                    const Owner& owner, QIODevice& in,
                                    const BusinessRestore::Progress& progress = {},
                                    const AtCommit& atCommit = nullptr);

    // Finishes the restores a stopped server left after their switch, each on
    // a thread of its own, and forgets those that had not reached it.
    void resume(ServerStore& store, const ServerConfig& config);

    // Whether the business is being restored.
    bool restoring(qint64 businessId);
    // Raises ApiError 503 with the reason while the business is being restored.
    void refuseWhileRestoring(qint64 businessId);

private:
    struct Upload;
    std::shared_ptr<Upload> find(const QString& id, const Owner& owner);
    // Drops uploads left idle and finished ones kept long enough; call with m_mutex held.
    void prune();
    // The restore of an upload, on its own thread; the upload outlives it
    // (it is forgotten only once finished, and the destructor waits for it).
    void run(Upload* upload, ServerStore& store, const ServerConfig& config);
    // The restore of `in` for a business marked as being restored.
    BusinessRestore::Counts restoreMarked(ServerStore& store, const ServerConfig& config,
                                          const Owner& owner, QIODevice& in,
                                          const BusinessRestore::Progress& progress,
                                          const AtCommit& atCommit = nullptr);
    // Marks the business as being restored; false when it is already.
    bool mark(qint64 businessId);
    // Ends the mark, or leaves it with `reason` for a restore that must wait
    // for the next start.
    void unmark(qint64 businessId, const QString& reason = {});
    // Refuses (507) unless the disk keeps kDiskReserve beside `bytes` more.
    void checkDisk(qint64 bytes) const;

    QString m_folder;
    std::mutex m_mutex;
    QHash<QString, std::shared_ptr<Upload>> m_uploads;
    // Businesses being restored: the reason they answer (empty: the usual).
    QHash<qint64, QString> m_restoring;
    std::vector<std::thread> m_resumed;
    std::atomic<bool> m_stopping{false};
    std::condition_variable m_wake;
    std::thread m_pruner;
};

}  // namespace srv
