#pragma once

#include "store/business_restore.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>

class QIODevice;

namespace srv {

class ServerStore;
struct ServerConfig;

// Backups of any size put back. A backup larger than one request is sent in
// pieces of a few megabytes (each an ordinary request under the request
// cap), as it is or gzip-compressed, and assembled in a file of a folder
// beside the database; the business is then replaced from that file in one
// transaction, on a thread of its own, while the app asks how far it got.
// The file is read a table at a time, never held whole, so the server's
// memory stays flat whatever the backup's size.
//
// Uploads live in memory: a restart forgets them, and the folder is emptied
// when the store opens it.
class RestoreUploads {
public:
    // `folder` is created when the first upload starts.
    explicit RestoreUploads(QString folder);
    // Stops a restore under way (its transaction is rolled back: the
    // business stays as it was), waits for it and removes every file.
    ~RestoreUploads();
    RestoreUploads(const RestoreUploads&) = delete;
    RestoreUploads& operator=(const RestoreUploads&) = delete;

    // The most one piece may carry, as sent.
    static constexpr qint64 kMaxPieceBytes = qint64(3) << 20;
    // The largest backup taken, unpacked: far beyond a decade of a busy
    // shop's books, and a bound on what a compressed upload may unpack to.
    static constexpr qint64 kMaxBackupBytes = qint64(64) << 30;
    // An upload nobody adds to for this long is dropped, and a finished
    // one is forgotten this long after it ended.
    static constexpr qint64 kIdleSeconds = 60 * 60;
    static constexpr qint64 kKeptSeconds = 10 * 60;

    struct Owner {
        qint64 userId = 0;
        qint64 businessId = 0;
    };

    // Starts an upload for the owner's business; its id (random, unguessable).
    // An earlier upload of the business that was never restored is dropped;
    // one being restored refuses this with ApiError 409.
    QString begin(const Owner& owner, bool gzip);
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
        qint64 done = 0;      // rows written of `total` (0 while the file is checked)
        qint64 total = 0;
        QString error;                   // why it failed, for the user
        BusinessRestore::Counts counts;  // once done
    };
    Status status(const QString& id, const Owner& owner);

    // Replaces the owner's business with the backup read from `in`, in one
    // transaction on the store's write connection, with the audit row that
    // tells of it. The file is checked before the write lock is taken.
    // Raises ApiError for a backup that cannot be restored.
    static BusinessRestore::Counts restore(ServerStore& store, const ServerConfig& config,
                                           const Owner& owner, QIODevice& in,
                                           const BusinessRestore::Progress& progress = {});

private:
    struct Upload;
    std::shared_ptr<Upload> find(const QString& id, const Owner& owner);
    // Drops uploads left idle and finished ones kept long enough; call with m_mutex held.
    void prune();
    // The restore of an upload, on its own thread; the upload outlives it
    // (it is forgotten only once finished, and the destructor waits for it).
    void run(Upload* upload, ServerStore& store, const ServerConfig& config);

    QString m_folder;
    std::mutex m_mutex;
    QHash<QString, std::shared_ptr<Upload>> m_uploads;
    std::atomic<bool> m_stopping{false};
};

}  // namespace srv
