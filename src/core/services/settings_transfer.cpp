/*
 * Moves backups and settings between the server and files, using SettingsRepository for the
 * requests and SettingsFileService for the saved files. A backup reply is stored in a temporary
 * file, scanned for its outcome and the offset of its backup object, and copied from that offset
 * into a new file. A restore checks the file, sends it compressed in consecutive pieces under the
 * id the server returns, starts the restore and then polls until it is done or failed. Scanning
 * and compressing run through inBackground, while progress is reported from the coroutine itself.
 */
#include "core/services/settings_transfer.h"

#include "core/platform/app_folders.h"
#include "core/repositories/settings_repository.h"
#include "core/services/settings_file_service.h"
#include "core/transport/api_service.h"
#include "core/utils/in_background.h"
#include "core/utils/json_stream.h"

#include <zlib.h>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotimer.h>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <chrono>
#include <memory>

namespace settings_transfer {

namespace {

// What a backup reply saved to a file says: whether it succeeded, its
// message and where its "backup" object starts (-1: none, an empty backup).
struct BackupReply {
    bool success = false;
    QString message;
    qint64 backupOffset = -1;
};

QJsonValue smallValue(JsonStream& json) {
    // The brackets let Qt parse a lone scalar. Text it cannot parse gives an empty array, whose
    // at(0) is undefined, so the caller then sees a success that is not true or an empty message.
    return QJsonDocument::fromJson('[' + json.take(qint64(1) << 20) + ']').array().at(0);
}

BackupReply readBackupReply(const QString& path) {
    const QString invalid = QStringLiteral("Invalid response from server.");
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        throw AppError(invalid);
    BackupReply out;
    try {
        JsonStream json(in);
        json.expect('{');
        QString key;
        // Members may come in any order, and a repeated one overwrites what the earlier one set.
        for (bool first = true; json.nextMember(key, first);) {
            if (key == QLatin1String("success")) {
                // Compared with the JSON value true, so a number 1 or the string "true" does not
                // count as success.
                out.success = smallValue(json) == QJsonValue(true);
            } else if (key == QLatin1String("message")) {
                out.message = smallValue(json).toString();
            } else if (key == QLatin1String("backup")) {
                const char start = json.peek();
                // The letter n begins null, which is treated like a missing member: the offset
                // stays -1 and an empty backup is written.
                if (start != '{' && start != 'n')
                    throw AppError(
                        QStringLiteral("Received an unexpected response from the server."));
                // Taken before skip() moves past the object. Skipping it still walks its text, so
                // a reply cut off in the middle is refused before any backup file is created.
                out.backupOffset = start == '{' ? json.offset() : -1;
                json.skip();
            } else {
                json.skip();
            }
        }
        if (!json.atEnd())
            json.fail(QStringLiteral("Text follows the reply"));
    } catch (const JsonStreamError&) {
        throw AppError(invalid);
    }
    return out;
}

// Removes a file when the task that made it ends, however it ends.
struct RemovedAtEnd {
    QString path;
    ~RemovedAtEnd() { QFile::remove(path); }
};

// A file read and gzip-compressed a piece at a time, for sending.
class GzipPieces {
public:
    explicit GzipPieces(const QString& path) : m_file(path) {
        if (!m_file.open(QIODevice::ReadOnly))
            throw AppError(QStringLiteral("Could not read %1: %2")
                               .arg(SettingsFileService::fileName(path), m_file.errorString()));
        // MAX_WBITS is 15, and adding 16 makes zlib write a gzip header and trailer in place of
        // its own format.
        if (deflateInit2(&m_zip, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8,
                         Z_DEFAULT_STRATEGY) != Z_OK)
            throw AppError(QStringLiteral("Could not compress the backup."));
    }
    ~GzipPieces() { deflateEnd(&m_zip); }
    // zlib's internal state points back at m_zip, and two copies would both free that state, so
    // the object must stay where it was built.
    GzipPieces(const GzipPieces&) = delete;
    GzipPieces& operator=(const GzipPieces&) = delete;

    struct Piece {
        QByteArray bytes;
        qint64 read = 0;  // bytes of the file read so far
        bool last = false;
    };
    // The next piece of at most `maxBytes` compressed bytes.
    Piece next(qint64 maxBytes) {
        Piece piece;
        piece.bytes.resize(maxBytes);
        m_zip.next_out = reinterpret_cast<Bytef*>(piece.bytes.data());
        m_zip.avail_out = uInt(maxBytes);
        // Runs until the piece is full or the stream has ended, so a piece shorter than maxBytes
        // is the last one. Input left over when a piece fills up stays in m_in, where next_in
        // still points, and is compressed first by the next call.
        while (m_zip.avail_out > 0 && !m_ended) {
            // New input is read once deflate has used up the old; refilling m_in earlier would
            // overwrite bytes not yet compressed.
            if (m_zip.avail_in == 0 && !m_atEnd) {
                m_in.resize(256 * 1024);
                const qint64 n = m_file.read(m_in.data(), m_in.size());
                if (n < 0)
                    throw AppError(QStringLiteral("Could not read %1: %2")
                                       .arg(SettingsFileService::fileName(m_file.fileName()),
                                            m_file.errorString()));
                // A read of zero bytes marks the end of the file. From then on deflate is called
                // with Z_FINISH, over several pieces if needed, until it reports Z_STREAM_END with
                // the trailer written.
                m_atEnd = n == 0;
                m_read += n;
                m_zip.next_in = reinterpret_cast<Bytef*>(m_in.data());
                m_zip.avail_in = uInt(n);
            }
            const int rc = deflate(&m_zip, m_atEnd ? Z_FINISH : Z_NO_FLUSH);
            if (rc == Z_STREAM_END)
                m_ended = true;
            else if (rc != Z_OK && rc != Z_BUF_ERROR)
                throw AppError(QStringLiteral("Could not compress the backup."));
        }
        // Cuts off the unused room: with maxBytes 2,097,152 and 97,152 left over, the piece holds
        // 2,000,000 bytes.
        piece.bytes.truncate(maxBytes - qint64(m_zip.avail_out));
        piece.read = m_read;
        piece.last = m_ended;
        return piece;
    }

private:
    QFile m_file;
    // Zeroed, so its allocator pointers are null and zlib uses its default ones.
    z_stream m_zip{};
    QByteArray m_in;
    qint64 m_read = 0;
    bool m_atEnd = false;
    bool m_ended = false;
};

void tell(const ProgressFn& progress, RestoreProgress::Phase phase, qint64 done, qint64 total) {
    if (progress)
        progress(RestoreProgress{phase, done, total});
}

// Sends one piece, again when its request got no answer: the server takes a
// piece it already holds once.
QCoro::Task<RestorePieceReply> sendPiece(QString uploadId, qint64 offset, QByteArray bytes) {
    // With kAttempts at 4 the pauses are 1, 2 and 3 seconds, and the fourth unanswered request
    // raises. An error that did come with a reply is raised at once. The pause stands after the
    // handler because co_await is not allowed inside a catch block.
    for (int attempt = 1;; ++attempt) {
        try {
            auto sent = SettingsRepository::instance().restoreUpload(uploadId, offset, bytes, true);
            co_return co_await std::move(sent);
        } catch (const ApiError& e) {
            // Without an id the server may have begun a restore of its own
            // for the lost answer; a new one replaces it.
            if (!e.noReply() || attempt >= kAttempts)
                throw;
        }
        co_await QCoro::sleepFor(std::chrono::seconds(attempt));
    }
}

QCoro::Task<RestoreStatus> askStatus(QString uploadId) {
    for (int attempt = 1;; ++attempt) {
        try {
            auto asked = SettingsRepository::instance().restoreStatus(uploadId);
            co_return co_await std::move(asked);
        } catch (const ApiError& e) {
            if (!e.noReply() || attempt >= kAttempts)
                throw;
        }
        co_await QCoro::sleepFor(std::chrono::seconds(attempt));
    }
}

}  // namespace

QCoro::Task<FileWritten> backupToFile() {
    const QString temp = AppFolders::temporary();
    QDir().mkpath(temp);
    // The random 64-bit number, padded to 16 hex digits, keeps two backups running at once from
    // sharing a reply file. The guard lives until the coroutine ends, so the file is still there
    // for the scan and the copy.
    const RemovedAtEnd reply{QDir(temp).filePath(
        QStringLiteral("veltrona-backup-reply-%1.part")
            .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0')))};
    co_await SettingsRepository::instance().backupToFile(reply.path);
    auto scan = [path = reply.path] {
        return readBackupReply(path);
    };
    QFuture<BackupReply> scanned = inBackground(std::move(scan));
    const BackupReply read = co_await scanned;
    if (!read.success)
        co_return FileWritten{false, read.message, {}};
    SettingsFileService& files = SettingsFileService::instance();
    QString file;
    if (read.backupOffset < 0) {
        auto saved = files.saveBackup(QJsonObject());
        file = co_await std::move(saved);
    } else {
        auto saved = files.saveBackupFrom(reply.path, read.backupOffset);
        file = co_await std::move(saved);
    }
    co_return FileWritten{true, read.message, file};
}

QCoro::Task<FileWritten> exportToFile() {
    const SettingsFileReply reply = co_await SettingsRepository::instance().exportSettings();
    if (!reply.success)
        co_return FileWritten{false, reply.message, {}};
    const QString file = co_await SettingsFileService::instance().saveSettingsConfig(reply.content);
    co_return FileWritten{true, reply.message, file};
}

QCoro::Task<SettingsWriteResult> restoreFromFile(QString file, ProgressFn progress) {
    using Phase = RestoreProgress::Phase;
    tell(progress, Phase::Checking, 0, 0);
    const qint64 size = co_await SettingsFileService::instance().checkJsonObject(file);

    // Shared, because GzipPieces cannot be copied and each packing job needs to hold it. Each job
    // is awaited before the next starts, so the compression state is used by one thread at a time.
    auto pieces = std::make_shared<GzipPieces>(file);
    QString uploadId;
    qint64 sent = 0;
    tell(progress, Phase::Sending, 0, size);
    for (bool last = false; !last;) {
        auto pack = [pieces] {
            return pieces->next(kPieceBytes);
        };
        QFuture<GzipPieces::Piece> packed = inBackground(std::move(pack));
        const GzipPieces::Piece piece = co_await packed;
        // Offsets count compressed bytes. The first piece goes out with an empty id and later ones
        // carry the id from the previous answer. Pieces of 2,097,152 and 500,000 bytes have
        // offsets 0 and 2,097,152, and restoreStart gets 2,597,152.
        const RestorePieceReply answer = co_await sendPiece(uploadId, sent, piece.bytes);
        uploadId = answer.uploadId;
        sent += piece.bytes.size();
        last = piece.last;
        // Reports bytes read from the file, not bytes sent, because the total is the uncompressed
        // size.
        tell(progress, Phase::Sending, piece.read, size);
    }

    // Sits outside the retry loops used for pieces and status, so an error here ends the restore
    // call.
    co_await SettingsRepository::instance().restoreStart(uploadId, sent);
    tell(progress, Phase::Restoring, 0, 0);
    for (;;) {
        co_await QCoro::sleepFor(std::chrono::milliseconds(kPollMs));
        const RestoreStatus status = co_await askStatus(uploadId);
        if (status.state == RestoreStatus::State::Done)
            co_return SettingsWriteResult{true, QStringLiteral("Data restored successfully")};
        if (status.state == RestoreStatus::State::Failed)
            co_return SettingsWriteResult{false, status.error};
        tell(progress, Phase::Restoring, status.done, status.total);
    }
}

QCoro::Task<SettingsWriteResult> importFromFile(QString file) {
    const QJsonObject config = co_await SettingsFileService::instance().readJson(file);
    co_return co_await SettingsRepository::instance().importSettings(config);
}

}  // namespace settings_transfer
