#include "store/restore_uploads.h"

#include "base/reply.h"
#include "base/server_config.h"
#include "core/database/sqlite_db.h"
#include "store/audit_log.h"
#include "store/backup_file.h"
#include "store/server_store.h"

#include <zlib.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <chrono>
#include <cstdio>
#include <exception>
#include <thread>

namespace srv {

namespace {

enum State { Receiving, Restoring, Done, Failed };

qint64 nowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Upload files are named by their id: 32 hexadecimal digits.
const QRegularExpression& uploadName() {
    static const QRegularExpression name(QStringLiteral("^[0-9a-f]{32}\\.json$"));
    return name;
}

QString unknownUpload() {
    return QStringLiteral("This restore is unknown or has expired. Start it again.");
}

}  // namespace

struct RestoreUploads::Upload {
    QString id;
    Owner owner;
    bool gzip = false;
    QString path;

    // Guards the file and the unpacking: one piece at a time.
    std::mutex mutex;
    QFile file;
    z_stream inflater{};
    bool inflating = false;
    bool ended = false;  // the compressed data reached its end
    qint64 written = 0;  // unpacked bytes in the file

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
        if (written + size > kMaxBackupBytes)
            throw ApiError(413, QStringLiteral("The backup is too large to restore."));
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
        for (;;) {
            if (ended) {
                if (inflater.avail_in == 0)
                    return;
                if (inflateReset(&inflater) != Z_OK)
                    throw ApiError(500, texts::serverError());
                ended = false;
            }
            inflater.next_out = reinterpret_cast<Bytef*>(out.data());
            inflater.avail_out = kOut;
            const int rc = inflate(&inflater, Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
                throw ApiError(422, QStringLiteral("The backup is not valid gzip data."));
            write(out.constData(), qint64(kOut - inflater.avail_out));
            ended = rc == Z_STREAM_END;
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
}

RestoreUploads::~RestoreUploads() {
    m_stopping = true;
    std::lock_guard<std::mutex> guard(m_mutex);
    for (const auto& upload : std::as_const(m_uploads)) {
        if (upload->worker.joinable())
            upload->worker.join();
    }
    m_uploads.clear();
    QDir().rmdir(m_folder);
}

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
    std::lock_guard<std::mutex> guard(m_mutex);
    prune();
    const auto upload = m_uploads.value(id);
    if (!upload || upload->owner.userId != owner.userId ||
        upload->owner.businessId != owner.businessId)
        throw ApiError(404, unknownUpload());
    return upload;
}

QString RestoreUploads::begin(const Owner& owner, bool gzip) {
    std::lock_guard<std::mutex> guard(m_mutex);
    prune();
    for (auto it = m_uploads.begin(); it != m_uploads.end();) {
        const bool mine = (*it)->owner.businessId == owner.businessId;
        if (mine && (*it)->state == Restoring)
            throw ApiError(409, QStringLiteral("A restore of this business is already under way."));
        // One upload a business at a time: one left unfinished is dropped.
        it = mine && (*it)->state == Receiving ? m_uploads.erase(it) : std::next(it);
    }
    if (!QDir().mkpath(m_folder))
        throw ApiError(507, QStringLiteral("The server could not store the backup."));
    auto upload = std::make_shared<Upload>();
    quint32 random[4];
    QRandomGenerator::system()->fillRange(random);
    for (const quint32 part : random)
        upload->id += QStringLiteral("%1").arg(part, 8, 16, QLatin1Char('0'));
    upload->owner = owner;
    upload->gzip = gzip;
    upload->path = QDir(m_folder).filePath(upload->id + QStringLiteral(".json"));
    upload->file.setFileName(upload->path);
    if (!upload->file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw ApiError(507, QStringLiteral("The server could not store the backup: %1")
                                .arg(upload->file.errorString()));
    if (gzip) {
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
        if (offset < 0 || offset > received)
            throw ApiError(409, QStringLiteral("A piece of the backup is missing: send it again "
                                               "from byte %1.")
                                    .arg(received));
        const qint64 skip = received - offset;
        if (skip >= bytes.size())
            return received;  // sent again after its answer was lost
        try {
            if (upload->gzip)
                upload->unpack(bytes.constData() + skip, bytes.size() - skip);
            else
                upload->write(bytes.constData() + skip, bytes.size() - skip);
            upload->received = received + bytes.size() - skip;
            upload->touched = nowSeconds();
            return upload->received;
        } catch (...) {
            failed = std::current_exception();
        }
    }
    // Nothing more can be added after a piece that failed half-way: the
    // upload goes (the lock on it let go first, as start() takes them the
    // other way round).
    {
        std::lock_guard<std::mutex> all(m_mutex);
        m_uploads.remove(id);
    }
    std::rethrow_exception(failed);
}

void RestoreUploads::start(const QString& id, const Owner& owner, qint64 size, ServerStore& store,
                           const ServerConfig& config) {
    const auto upload = find(id, owner);
    std::lock_guard<std::mutex> guard(m_mutex);
    std::lock_guard<std::mutex> pieces(upload->mutex);
    if (upload->state != Receiving)
        throw ApiError(409, QStringLiteral("This backup is already being restored."));
    for (const auto& other : std::as_const(m_uploads)) {
        if (other->owner.businessId == owner.businessId && other->state == Restoring)
            throw ApiError(409, QStringLiteral("A restore of this business is already under way."));
    }
    if (upload->received != size)
        throw ApiError(409, QStringLiteral("The backup did not arrive whole (%1 of %2 bytes). "
                                           "Send it again.")
                                .arg(upload->received.load())
                                .arg(size));
    if (upload->gzip && !upload->ended)
        throw ApiError(422, QStringLiteral("The backup did not arrive whole: its compressed "
                                           "data ends early."));
    upload->stopUnpacking();
    if (!upload->file.flush())
        throw ApiError(507, QStringLiteral("The server could not store the backup: %1")
                                .arg(upload->file.errorString()));
    upload->file.close();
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
            upload->total = total;
            upload->done = done;
        };
        progress.stopRequested = [this] {
            return m_stopping.load();
        };
        upload->counts = restore(store, config, upload->owner, in, progress);
        state = Done;
    } catch (const ApiError& e) {
        upload->error = e.message();
    } catch (const BusinessRestore::Stopped&) {
        upload->error = QStringLiteral(
            "The server stopped before the restore finished; "
            "nothing was changed.");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "veltrona-server: a restore failed: %s\n", e.what());
        upload->error = texts::serverError();
    }
    in.close();
    QFile::remove(upload->path);
    upload->finishedAt = nowSeconds();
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
                                                const BusinessRestore::Progress& progress) {
    BackupFile backup(in);
    return store.locked([&](SqliteDb& db) {
        return db.transaction([&] {
            const BusinessRestore::Counts counts =
                BusinessRestore::restore(db, owner.businessId, backup, progress);
            AuditLog::record(db, owner.businessId, owner.userId,
                             BusinessRestore::auditEvent(backup, counts), config.now());
            return counts;
        });
    });
}

}  // namespace srv
