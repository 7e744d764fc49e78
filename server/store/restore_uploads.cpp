/*
 * Takes a business's backup in pieces, assembles it in a file and restores the business from it on
 * a background thread. begin() opens an upload, append() fills it, start() hands it to run(), and
 * status() reads the outcome until prune() forgets it; restore() takes the same path through
 * restoreMarked() on the caller's thread. m_mutex guards the table of uploads and the marks of
 * businesses being restored, while each upload's own mutex guards its file and unpacking. Where
 * both are held, the upload's mutex is taken first. After a restart, resume() finishes the
 * restores that had reached their switch.
 */
#include "store/restore_uploads.h"

#include "base/reply.h"
#include "base/server_config.h"
#include "core/database/sqlite_db.h"
#include "store/audit_log.h"
#include "store/backup_file.h"
#include "store/restore_jobs.h"
#include "store/server_store.h"

#include <zlib.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QStorageInfo>
#include <chrono>
#include <cstdio>
#include <exception>
#include <thread>

#include <unistd.h>

namespace srv {

namespace {

// The order matters: status() uses the value as an index into kStates.
enum State { Receiving, Restoring, Done, Failed };

// A steady clock, so a change of the system's time neither expires an upload early nor keeps it
// longer. The values mean something only within this process, which is enough because uploads live
// in memory.
qint64 nowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Upload files are named by their id: 32 hexadecimal digits.
const QRegularExpression& uploadName() {
    // The constructor deletes only files that match this, so the scratch databases (.db) in the
    // same folder survive until resume() has read which of them are still needed.
    static const QRegularExpression name(QStringLiteral("^[0-9a-f]{32}\\.json$"));
    return name;
}

QString unknownUpload() {
    return QStringLiteral("This restore is unknown or has expired. Start it again.");
}

QString beingRestored() {
    return QStringLiteral(
        "This business is being restored from a backup. Try again when the "
        "restore has finished.");
}

// The folder may not exist before the first upload, so its parent is asked instead. Answers -1
// when the space cannot be read; the callers then skip their check rather than refuse the backup.
qint64 freeBytes(const QString& folder) {
    QStorageInfo disk(folder);
    if (!disk.isValid())
        disk.setPath(QFileInfo(folder).absolutePath());
    return disk.isValid() ? disk.bytesAvailable() : -1;
}

// A file's bytes on the disk, before what depends on it goes ahead.
bool synced(const QString& path) {
    // fsync() works on the file, not on the handle that wrote it, so opening it anew also covers
    // what SQLite wrote through a connection closed since.
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    return ::fsync(file.handle()) == 0;
}

}  // namespace

// One upload from its first piece to its outcome. It is shared: the table holds one reference and
// a call in progress another, so dropping it from the table does not pull it from under a call
// still using it.
struct RestoreUploads::Upload {
    QString id;
    Owner owner;
    bool gzip = false;
    QString key;  // the idempotency key of the request that began it
    QString path;
    QString folder;

    // Guards the file and the unpacking: one piece at a time.
    std::mutex mutex;
    QFile file;
    // Lives across pieces, because a piece may end anywhere in the compressed data and the next
    // continues from there.
    z_stream inflater{};
    // Whether inflater holds zlib's memory, so that it is released exactly once, by start() or by
    // the destructor, and not at all for a plain upload.
    bool inflating = false;
    bool ended = false;         // the compressed data reached its end
    qint64 written = 0;         // unpacked bytes in the file
    qint64 consumed = 0;        // compressed bytes unpacked so far
    qint64 diskCheckedAt = -1;  // `written` when the free space was last read

    // Atomic because prune() and status() read these without the upload's mutex. `received` counts
    // bytes as sent, so for gzip it differs from `written`.
    std::atomic<int> state{Receiving};
    std::atomic<qint64> received{0};
    std::atomic<qint64> touched{0};
    std::atomic<qint64> done{0};
    std::atomic<qint64> total{0};
    // Set by the restore before its state becomes Done or Failed.
    QString error;
    BusinessRestore::Counts counts;
    qint64 finishedAt = 0;
    std::thread worker;

    // Waits for the worker first: run() works on a bare pointer to this object. The file goes with
    // the last reference, which is how a dropped or refused upload leaves nothing on disk.
    ~Upload() {
        if (worker.joinable())
            worker.join();
        stopUnpacking();
        file.close();
        QFile::remove(path);
    }
    void stopUnpacking() {
        if (inflating)
            inflateEnd(&inflater);
        inflating = false;
    }

    void write(const char* data, qint64 size) {
        if (size <= 0)
            return;
        // Checked before writing, so the file never grows past the limit even by one block.
        if (written + size > kMaxBackupBytes)
            throw ApiError(413, QStringLiteral("The backup is too large to restore."));
        // A backup compresses some twenty times: data that unpacks to far
        // more is no backup (a compression bomb), and is refused before it
        // fills the disk.
        if (gzip && written + size > kMaxInflation * consumed + kInflationAllowance)
            throw ApiError(422, QStringLiteral("This file unpacks to far more than a backup "
                                               "does; it is not a Veltrona backup."));
        // Reading the free space for every block would be wasteful, so it is read at the first
        // write (diskCheckedAt is -1) and again once more than 64 MiB have been added since.
        if (diskCheckedAt < 0 || written + size - diskCheckedAt > (qint64(64) << 20)) {
            const qint64 free = freeBytes(folder);
            if (free >= 0 && free - size < kDiskReserve)
                throw ApiError(507, QStringLiteral("The server's disk is too full to take the "
                                                   "backup."));
            diskCheckedAt = written;
        }
        if (file.write(data, size) != size)
            throw ApiError(507, QStringLiteral("The server could not store the backup: %1")
                                    .arg(file.errorString()));
        written += size;
    }

    // Unpacks a piece of gzip data (one member or several one after another).
    void unpack(const char* data, qint64 size) {
        static constexpr uInt kOut = 256 * 1024;
        QByteArray out(kOut, Qt::Uninitialized);
        inflater.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        inflater.avail_in = uInt(size);
        // Each round fills at most one output buffer, so a small piece that unpacks to a lot is
        // written, and measured against the limits, 256 KiB at a time.
        for (;;) {
            if (ended) {
                // `ended` stays true when the input stops exactly at the end of a member; start()
                // relies on that to tell a whole file from a cut one. If bytes follow, they must
                // be another member, and the inflater is reset to read it.
                if (inflater.avail_in == 0)
                    return;
                if (inflateReset(&inflater) != Z_OK)
                    throw ApiError(500, texts::serverError());
                ended = false;
            }
            inflater.next_out = reinterpret_cast<Bytef*>(out.data());
            inflater.avail_out = kOut;
            const uInt before = inflater.avail_in;
            const int rc = inflate(&inflater, Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
                throw ApiError(422, QStringLiteral("The backup is not valid gzip data."));
            // Counted before write(), which measures the output against it. With 10,000 compressed
            // bytes consumed, write() allows 200 * 10,000 + 1,048,576 = 3,048,576 unpacked bytes
            // in all.
            consumed += qint64(before - inflater.avail_in);
            write(out.constData(), qint64(kOut - inflater.avail_out));
            ended = rc == Z_STREAM_END;
            // An output buffer left partly empty with no input means that zlib holds nothing back.
            // If the buffer came out exactly full there may be more, so the loop asks again;
            // Z_BUF_ERROR then only says that no progress was possible, and is not a failure.
            if (rc == Z_BUF_ERROR || (inflater.avail_in == 0 && inflater.avail_out != 0 && !ended))
                return;
        }
    }
};

RestoreUploads::RestoreUploads(QString folder) : m_folder(std::move(folder)) {
    // What an earlier run left: its uploads died with it.
    const QDir dir(m_folder);
    for (const QString& name : dir.entryList(QDir::Files)) {
        if (uploadName().match(name).hasMatch())
            QFile::remove(dir.filePath(name));
    }
    // Idle uploads go after kIdleSeconds even when nobody asks for one.
    m_pruner = std::thread([this] {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_stopping) {
            // The wait lets go of m_mutex, and prune() runs with it held again. The destructor's
            // notify ends the wait early, so shutdown does not sit out the 30 seconds.
            m_wake.wait_for(lock, std::chrono::seconds(30));
            prune();
        }
    });
}

RestoreUploads::~RestoreUploads() {
    QList<std::shared_ptr<Upload>> uploads;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        // Set under the lock so that the pruner cannot check it and then fall asleep past the
        // notify. Running restores also poll it through their stopRequested.
        m_stopping = true;
        uploads = m_uploads.values();
    }
    m_wake.notify_all();
    m_pruner.join();
    // Without the lock: a restore ending takes it.
    for (std::thread& t : m_resumed) t.join();
    for (const auto& upload : std::as_const(uploads)) {
        if (upload->worker.joinable())
            upload->worker.join();
    }
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_uploads.clear();
    }
    // These copies are the table's last companions: letting them go runs the uploads' destructors,
    // which delete the files. rmdir() removes only an empty folder, so a scratch file that the
    // next start needs keeps it in place.
    uploads.clear();
    QDir().rmdir(m_folder);
}

// An upload in the Restoring state is never dropped here. finishedAt is not atomic, but it is
// looked at only once the state is Done or Failed, and run() writes it before that state. Erasing
// a finished upload joins a thread that has nothing left to do but return.
void RestoreUploads::prune() {
    const qint64 now = nowSeconds();
    for (auto it = m_uploads.begin(); it != m_uploads.end();) {
        const int state = (*it)->state;
        const bool idle = state == Receiving && now - (*it)->touched > kIdleSeconds;
        const bool old =
            (state == Done || state == Failed) && now - (*it)->finishedAt > kKeptSeconds;
        it = idle || old ? m_uploads.erase(it) : std::next(it);
    }
}

std::shared_ptr<RestoreUploads::Upload> RestoreUploads::find(const QString& id,
                                                             const Owner& owner) {
    // Pruning first makes an expired upload unknown even if the pruner has not come round yet.
    // Another user's or business's upload gets the same 404 as one that does not exist, so the
    // answer does not reveal that the id is in use.
    std::lock_guard<std::mutex> guard(m_mutex);
    prune();
    const auto upload = m_uploads.value(id);
    if (!upload || upload->owner.userId != owner.userId ||
        upload->owner.businessId != owner.businessId)
        throw ApiError(404, unknownUpload());
    return upload;
}

void RestoreUploads::checkDisk(qint64 bytes) const {
    const qint64 free = freeBytes(m_folder);
    if (free >= 0 && free - bytes < kDiskReserve)
        throw ApiError(507,
                       QStringLiteral("The server's disk is too full to restore this backup."));
}

QString RestoreUploads::begin(const Owner& owner, bool gzip, const QString& key) {
    std::lock_guard<std::mutex> guard(m_mutex);
    prune();
    // This also refuses a business whose restore was interrupted after its switch: unmark() with a
    // reason leaves its entry in place.
    if (m_restoring.contains(owner.businessId))
        throw ApiError(409, QStringLiteral("A restore of this business is already under way."));
    for (auto it = m_uploads.begin(); it != m_uploads.end();) {
        const bool mine = (*it)->owner.businessId == owner.businessId;
        // The same request again, sent before its answer came: its upload.
        if (mine && !key.isEmpty() && (*it)->key == key && (*it)->owner.userId == owner.userId &&
            (*it)->state == Receiving)
            return (*it)->id;
        // One upload a business at a time: one left unfinished is dropped.
        it = mine && (*it)->state == Receiving ? m_uploads.erase(it) : std::next(it);
    }
    if (!QDir().mkpath(m_folder))
        throw ApiError(507, QStringLiteral("The server could not store the backup."));
    checkDisk(0);
    auto upload = std::make_shared<Upload>();
    // Four numbers of eight hexadecimal digits each, padded with zeros (0xab gives "000000ab"),
    // make the 32 digits that uploadName() expects. Without the padding the constructor would not
    // recognise a leftover file.
    quint32 random[4];
    QRandomGenerator::system()->fillRange(random);
    for (const quint32 part : random)
        upload->id += QStringLiteral("%1").arg(part, 8, 16, QLatin1Char('0'));
    upload->owner = owner;
    upload->gzip = gzip;
    upload->key = key;
    upload->folder = m_folder;
    upload->path = QDir(m_folder).filePath(upload->id + QStringLiteral(".json"));
    upload->file.setFileName(upload->path);
    // NewOnly fails if the file exists already, so an upload can never write into another's file.
    if (!upload->file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw ApiError(507, QStringLiteral("The server could not store the backup: %1")
                                .arg(upload->file.errorString()));
    if (gzip) {
        // Adding 16 to the window bits makes zlib expect a gzip header and trailer, checksum
        // included, and refuse bare zlib data.
        if (inflateInit2(&upload->inflater, 16 + MAX_WBITS) != Z_OK)
            throw ApiError(500, texts::serverError());
        upload->inflating = true;
    }
    upload->touched = nowSeconds();
    m_uploads.insert(upload->id, upload);
    return upload->id;
}

qint64 RestoreUploads::append(const QString& id, const Owner& owner, qint64 offset,
                              const QByteArray& bytes) {
    const auto upload = find(id, owner);
    std::exception_ptr failed;
    {
        std::lock_guard<std::mutex> guard(upload->mutex);
        if (upload->state != Receiving)
            throw ApiError(409, QStringLiteral("This backup is already being restored."));
        const qint64 received = upload->received;
        // Thrown outside the try below, so a gap does not cost the upload: the sender carries on
        // from the byte named.
        if (offset < 0 || offset > received)
            throw ApiError(409, QStringLiteral("A piece of the backup is missing: send it again "
                                               "from byte %1.")
                                    .arg(received));
        // With 3000 bytes received, a piece of 1500 at offset 2000 has its first 1000 skipped and
        // adds 500, giving 3500. A piece of 800 at the same offset holds nothing new and changes
        // nothing.
        const qint64 skip = received - offset;
        if (skip >= bytes.size())
            return received;  // sent again after its answer was lost
        try {
            if (upload->gzip)
                upload->unpack(bytes.constData() + skip, bytes.size() - skip);
            else
                upload->write(bytes.constData() + skip, bytes.size() - skip);
            // Advanced only after the whole piece is stored.
            upload->received = received + bytes.size() - skip;
            upload->touched = nowSeconds();
            return upload->received;
        } catch (...) {
            failed = std::current_exception();
        }
    }
    // Nothing more can be added after a piece that failed half-way: the
    // upload goes, and its file with it (the lock on it let go first, as
    // start() takes them the other way round).
    {
        std::lock_guard<std::mutex> all(m_mutex);
        // Only the table's reference goes here; the file is deleted when this call's own reference
        // is released as the exception leaves.
        m_uploads.remove(id);
    }
    std::rethrow_exception(failed);
}

// Looks and marks under one lock, so of two restores asked for at the same moment only one gets
// true. Whoever gets true must see to it that unmark() is called.
bool RestoreUploads::mark(qint64 businessId) {
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_restoring.contains(businessId))
        return false;
    m_restoring.insert(businessId, QString());
    return true;
}

void RestoreUploads::unmark(qint64 businessId, const QString& reason) {
    std::lock_guard<std::mutex> guard(m_mutex);
    if (reason.isEmpty())
        m_restoring.remove(businessId);
    else
        m_restoring.insert(businessId, reason);
}

bool RestoreUploads::restoring(qint64 businessId) {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_restoring.contains(businessId);
}

void RestoreUploads::refuseWhileRestoring(qint64 businessId) {
    std::lock_guard<std::mutex> guard(m_mutex);
    const auto it = m_restoring.constFind(businessId);
    if (it != m_restoring.cend())
        throw ApiError(503, it->isEmpty() ? beingRestored() : *it);
}

void RestoreUploads::start(const QString& id, const Owner& owner, qint64 size, ServerStore& store,
                           const ServerConfig& config) {
    const auto upload = find(id, owner);
    // Held to the end, so no piece can be half-way into the file while it is flushed, closed and
    // handed over.
    std::lock_guard<std::mutex> pieces(upload->mutex);
    if (upload->state != Receiving)
        throw ApiError(409, QStringLiteral("This backup is already being restored."));
    if (upload->received != size)
        throw ApiError(409, QStringLiteral("The backup did not arrive whole (%1 of %2 bytes). "
                                           "Send it again.")
                                .arg(upload->received.load())
                                .arg(size));
    if (upload->gzip && !upload->ended)
        throw ApiError(422, QStringLiteral("The backup did not arrive whole: its compressed "
                                           "data ends early."));
    // Last of the checks, since from here on a failure has to take the mark away again.
    if (!mark(owner.businessId))
        throw ApiError(409, QStringLiteral("A restore of this business is already under way."));
    upload->stopUnpacking();
    // QFile buffers its writes, so a full disk may show only now, while the request can still be
    // answered with it.
    if (!upload->file.flush()) {
        unmark(owner.businessId);
        throw ApiError(507, QStringLiteral("The server could not store the backup: %1")
                                .arg(upload->file.errorString()));
    }
    upload->file.close();
    // Set before the thread exists; set afterwards, it could overwrite the Done or Failed of a
    // restore that ended quickly. The thread keeps references to `store` and `config`, which must
    // outlive it.
    upload->state = Restoring;
    upload->worker =
        std::thread([this, raw = upload.get(), &store, &config] { run(raw, store, config); });
}

void RestoreUploads::run(Upload* upload, ServerStore& store, const ServerConfig& config) {
    QFile in(upload->path);
    int state = Failed;
    try {
        if (!in.open(QIODevice::ReadOnly))
            throw ApiError(500, QStringLiteral("The backup could not be read."));
        BusinessRestore::Progress progress;
        progress.report = [upload](qint64 done, qint64 total) {
            // The total goes first, and status() reads `done` before `total`, so a new `done` is
            // not shown against an older total.
            upload->total = total;
            upload->done = done;
        };
        upload->counts = restoreMarked(store, config, upload->owner, in, progress);
        state = Done;
    } catch (const ApiError& e) {
        upload->error = e.message();
    } catch (const BusinessRestore::Stopped&) {
        // Only a stop while loading arrives as Stopped, so the message holds; restoreMarked()
        // turns one after the switch into an ApiError with its own text.
        upload->error = QStringLiteral(
            "The server stopped before the restore finished; "
            "nothing was changed.");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "veltrona-server: a restore failed: %s\n", e.what());
        upload->error = texts::serverError();
    }
    in.close();
    // Deleted now rather than with the upload, which stays for its status for another ten minutes
    // and would hold the disk space as long.
    QFile::remove(upload->path);
    upload->finishedAt = nowSeconds();
    // Last of all: whoever sees the final state may read error, counts and finishedAt without a
    // lock.
    upload->state = state;
}

RestoreUploads::Status RestoreUploads::status(const QString& id, const Owner& owner) {
    const auto upload = find(id, owner);
    Status out;
    const int state = upload->state;
    static const char* const kStates[] = {"receiving", "restoring", "done", "failed"};
    out.state = QLatin1String(kStates[state]);
    out.received = upload->received;
    out.done = upload->done;
    out.total = upload->total;
    if (state == Done) {
        out.counts = upload->counts;
        out.done = out.total;
    } else if (state == Failed) {
        out.error = upload->error;
    }
    return out;
}

BusinessRestore::Counts RestoreUploads::restore(ServerStore& store, const ServerConfig& config,
                                                const Owner& owner, QIODevice& in,
                                                const BusinessRestore::Progress& progress,
                                                const AtCommit& atCommit) {
    if (!mark(owner.businessId))
        throw ApiError(409, QStringLiteral("A restore of this business is already under way."));
    return restoreMarked(store, config, owner, in, progress, atCommit);
}

// The caller has marked the business, and every std::exception or normal return ends that here:
// the mark is removed, or left with a reason if the switch had begun.
BusinessRestore::Counts RestoreUploads::restoreMarked(ServerStore& store,
                                                      const ServerConfig& config,
                                                      const Owner& owner, QIODevice& in,
                                                      const BusinessRestore::Progress& progress,
                                                      const AtCommit& atCommit) {
    const qint64 business = owner.businessId;
    // Loading counts as half the way, the switch as the other half.
    qint64 half = 0;
    BusinessRestore::Progress loading;
    loading.report = [&](qint64 done, qint64 total) {
        // With a loading total of 1000, 400 rows loaded report 400 of 2000. The switch then starts
        // at 1000, and half of it done reports 1500 of 2000.
        half = total;
        if (progress.report)
            progress.report(done, 2 * total);
    };
    loading.stopRequested = [&] {
        return m_stopping.load() || store.stopping() ||
               (progress.stopRequested && progress.stopRequested());
    };
    QString scratch;
    bool switching = false;
    try {
        BackupFile backup(in);
        const QHash<QString, qint64> counts = store.reading([&](SqliteDb& db) {
            BusinessRestore::check(db, business, backup);
            return BusinessRestore::newIds(db, backup);
        });
        // The restored data twice (the scratch, then the database) beside the file.
        checkDisk(2 * in.size());
        if (!QDir().mkpath(m_folder))
            throw ApiError(507, QStringLiteral("The server could not store the backup."));
        quint32 random[4];
        QRandomGenerator::system()->fillRange(random);
        QString name;
        for (const quint32 part : random)
            name += QStringLiteral("%1").arg(part, 8, 16, QLatin1Char('0'));
        scratch = QDir(m_folder).filePath(name + QStringLiteral(".db"));
        // Outside the inner try on purpose: if this refuses because a restore is noted already,
        // discard() would erase that other restore's note, as it goes by the business alone.
        const QHash<QString, qint64> bases =
            RestoreJobs::reserve(store, business, owner.userId, counts, scratch);
        BusinessRestore::Counts restored;
        try {
            RestoreJobs::createScratch(store, scratch, business);
            {
                // The block closes the connection before the file is synced and measured.
                SqliteDb db;
                db.open(scratch);
                store.watch(db);
                // Speed over durability: a crash may ruin the scratch, but until commit() its job
                // is noted as loading, and resume() throws such a file away. A negative cache_size
                // is in KiB, so this is 32 MiB.
                db.exec(QStringLiteral("PRAGMA journal_mode = MEMORY"));
                db.exec(QStringLiteral("PRAGMA synchronous = OFF"));
                db.exec(QStringLiteral("PRAGMA cache_size = -32768"));
                // SQLite leaves foreign keys unenforced unless each connection asks, and ignores
                // the request inside a transaction, so it comes before the one below.
                db.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
                restored = db.transaction(
                    [&] { return BusinessRestore::restore(db, business, backup, bases, loading); });
            }
            // Has to precede commit(): after it, a restart finishes the restore from this file,
            // and synchronous = OFF left its bytes to the system's own time.
            if (!synced(scratch))
                throw ApiError(507, QStringLiteral("The server could not store the backup."));
            checkDisk(QFileInfo(scratch).size());
            RestoreJobs::commit(store, business, BusinessRestore::settingsOf(backup),
                                BusinessRestore::lockOf(backup),
                                BusinessRestore::auditEvent(backup, restored).description,
                                [&](SqliteDb& db) {
                                    if (atCommit)
                                        atCommit(db, restored);
                                });
        } catch (...) {
            RestoreJobs::discard(store, business);
            throw;
        }
        // From here the outer handler must neither delete the scratch nor free the business.
        switching = true;
        BusinessRestore::Progress switched;
        switched.report = [&](qint64 done, qint64 total) {
            if (progress.report && total > 0)
                progress.report(half + half * done / total, 2 * half);
        };
        // The caller's own stopRequested is left out, as the restore can no longer be called off;
        // only a shutdown interrupts it.
        switched.stopRequested = [this] {
            return m_stopping.load();
        };
        RestoreJobs::finish(store, config, business, switched);
        // Only after finish() has returned, since the rows are copied from this file.
        QFile::remove(scratch);
        unmark(business);
        return restored;
    } catch (const std::exception& e) {
        if (!switching) {
            if (!scratch.isEmpty())
                QFile::remove(scratch);
            unmark(business);
            // Rethrown as it is, so that run() can still tell a stop from a refusal.
            throw;
        }
        // Past the switch the restore is finished, at the latest when the
        // server starts again; the business waits for it.
        if (!dynamic_cast<const BusinessRestore::Stopped*>(&e))
            std::fprintf(stderr, "veltrona-server: the restore of business %lld stopped: %s\n",
                         business, e.what());
        // The scratch is kept for the next start, and the reason keeps the business closed until
        // then.
        unmark(business, QStringLiteral("This business is being restored from a backup; the "
                                        "restore finishes when the server starts again."));
        throw ApiError(503, QStringLiteral("The restore was interrupted; it finishes when the "
                                           "server starts again."));
    }
}

// To be called before new restores begin: it discards jobs noted as loading and deletes scratch
// files that it does not know, which would include those of a restore in progress.
void RestoreUploads::resume(ServerStore& store, const ServerConfig& config) {
    QSet<QString> kept;
    for (const RestoreJobs::Job& job : RestoreJobs::noted(store)) {
        if (job.phase == QLatin1String("loading")) {
            // The note goes before the file: if this is cut short in between, the file is no
            // longer in `kept` and the sweep below removes it next time.
            RestoreJobs::discard(store, job.businessId);
            QFile::remove(job.scratch);
            continue;
        }
        kept.insert(QFileInfo(job.scratch).fileName());
        // Marked before its thread starts, so the business is already refused when this returns.
        mark(job.businessId);
        // `job` is copied because the thread outlives the loop. The destructor joins these
        // threads.
        m_resumed.emplace_back([this, job, &store, &config] {
            try {
                BusinessRestore::Progress progress;
                progress.stopRequested = [this] {
                    return m_stopping.load();
                };
                RestoreJobs::finish(store, config, job.businessId, progress);
                QFile::remove(job.scratch);
                unmark(job.businessId);
            } catch (const std::exception& e) {
                if (!dynamic_cast<const BusinessRestore::Stopped*>(&e))
                    std::fprintf(stderr,
                                 "veltrona-server: the restore of business %lld did not finish: "
                                 "%s\n",
                                 job.businessId, e.what());
                unmark(job.businessId,
                       QStringLiteral("This business is being restored from a backup; the "
                                      "restore finishes when the server starts again."));
            }
        });
    }
    // Scratch files of restores that never got as far as being noted.
    const QDir dir(m_folder);
    for (const QString& name : dir.entryList({QStringLiteral("*.db")}, QDir::Files)) {
        if (!kept.contains(name))
            QFile::remove(dir.filePath(name));
    }
}

}  // namespace srv
