#include "store/log_appends.h"

#include "core/database/sqlite_db.h"

#include <sqlite3.h>

#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

namespace srv::LogAppends {

namespace {

// The log's layout: a 32-byte header, then frames of a 24-byte header and a
// page. A frame header's bytes 4..7 hold the database's size in pages after
// a commit, and zero in every other frame.
constexpr int kFrameHeader = 24;
constexpr sqlite3_int64 kLogHeader = 32;

bool endsCommit(const void* frameHeader) {
    const auto* b = static_cast<const unsigned char*>(frameHeader);
    return (b[4] | b[5] | b[6] | b[7]) != 0;
}

// Appends held before they reach the file: a megabyte is some 250 frames,
// more than a large document's commit. Held in a buffer of the log file's
// own, grown on first use (a reader's log file never holds any).
constexpr size_t kHeld = 1 << 20;
// One write of the system layer takes at most this many bytes (it quietly
// writes fewer of a larger buffer and reports the disk full).
constexpr int kWriteAtMost = 64 * 1024;

sqlite3_vfs* below = nullptr;  // the system's layer
sqlite3_vfs layer;             // this one
sqlite3_io_methods methods;

struct LogFile {
    sqlite3_file base;    // first: SQLite sees a LogFile as its sqlite3_file
    sqlite3_file* inner;  // the system layer's file, in the same allocation
    std::vector<char>* held;
    sqlite3_int64 heldAt;  // the file offset of held's first byte
    bool commitFrame;      // the last append was a commit frame's header
};

LogFile* logOf(sqlite3_file* f) {
    return reinterpret_cast<LogFile*>(f);
}

int flush(LogFile* f) {
    std::vector<char>& held = *f->held;
    int rc = SQLITE_OK;
    for (size_t done = 0; rc == SQLITE_OK && done < held.size();) {
        const int n = int(std::min<size_t>(held.size() - done, kWriteAtMost));
        rc = f->inner->pMethods->xWrite(f->inner, held.data() + done, n,
                                        f->heldAt + sqlite3_int64(done));
        done += size_t(n);
    }
    held.clear();
    return rc;
}

int logClose(sqlite3_file* file) {
    LogFile* f = logOf(file);
    const int flushed = flush(f);
    const int closed = f->inner->pMethods->xClose(f->inner);
    delete f->held;
    f->held = nullptr;
    return flushed != SQLITE_OK ? flushed : closed;
}

int logRead(sqlite3_file* file, void* out, int amount, sqlite3_int64 offset) {
    LogFile* f = logOf(file);
    if (const int rc = flush(f); rc != SQLITE_OK)
        return rc;
    return f->inner->pMethods->xRead(f->inner, out, amount, offset);
}

int logWrite(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
    LogFile* f = logOf(file);
    std::vector<char>& held = *f->held;
    // Only appends right after what is held gather; anything else (the
    // log's header, a frame rewritten in place) goes after it, in order.
    const bool follows = !held.empty() && offset == f->heldAt + sqlite3_int64(held.size());
    if ((!held.empty() && !follows) || held.size() + size_t(amount) > kHeld)
        if (const int rc = flush(f); rc != SQLITE_OK)
            return rc;
    if (offset < kLogHeader || size_t(amount) > kHeld) {
        f->commitFrame = false;
        return f->inner->pMethods->xWrite(f->inner, data, amount, offset);
    }
    if (held.empty())
        f->heldAt = offset;
    const char* bytes = static_cast<const char*>(data);
    held.insert(held.end(), bytes, bytes + amount);
    if (amount == kFrameHeader) {
        f->commitFrame = endsCommit(data);
        return SQLITE_OK;
    }
    // A commit's last page: its frames reach the file before the commit is
    // published to readers, synced or not.
    if (f->commitFrame) {
        f->commitFrame = false;
        return flush(f);
    }
    return SQLITE_OK;
}

int logTruncate(sqlite3_file* file, sqlite3_int64 size) {
    LogFile* f = logOf(file);
    if (const int rc = flush(f); rc != SQLITE_OK)
        return rc;
    return f->inner->pMethods->xTruncate(f->inner, size);
}

int logSync(sqlite3_file* file, int flags) {
    LogFile* f = logOf(file);
    if (const int rc = flush(f); rc != SQLITE_OK)
        return rc;
    return f->inner->pMethods->xSync(f->inner, flags);
}

int logFileSize(sqlite3_file* file, sqlite3_int64* size) {
    LogFile* f = logOf(file);
    if (const int rc = flush(f); rc != SQLITE_OK)
        return rc;
    return f->inner->pMethods->xFileSize(f->inner, size);
}

int logLock(sqlite3_file* file, int level) {
    LogFile* f = logOf(file);
    return f->inner->pMethods->xLock(f->inner, level);
}

int logUnlock(sqlite3_file* file, int level) {
    LogFile* f = logOf(file);
    return f->inner->pMethods->xUnlock(f->inner, level);
}

int logCheckReservedLock(sqlite3_file* file, int* out) {
    LogFile* f = logOf(file);
    return f->inner->pMethods->xCheckReservedLock(f->inner, out);
}

int logFileControl(sqlite3_file* file, int op, void* arg) {
    LogFile* f = logOf(file);
    if (const int rc = flush(f); rc != SQLITE_OK)
        return rc;
    return f->inner->pMethods->xFileControl(f->inner, op, arg);
}

int logSectorSize(sqlite3_file* file) {
    LogFile* f = logOf(file);
    return f->inner->pMethods->xSectorSize(f->inner);
}

int logDeviceCharacteristics(sqlite3_file* file) {
    LogFile* f = logOf(file);
    return f->inner->pMethods->xDeviceCharacteristics(f->inner);
}

int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    // Every file but a log is the system layer's, in place.
    if ((flags & SQLITE_OPEN_WAL) == 0)
        return below->xOpen(below, name, file, flags, outFlags);
    LogFile* f = logOf(file);
    f->base.pMethods = nullptr;  // nothing to close if the open fails
    f->inner = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + sizeof(LogFile));
    const int rc = below->xOpen(below, name, f->inner, flags, outFlags);
    if (rc != SQLITE_OK) {
        if (f->inner->pMethods)
            f->inner->pMethods->xClose(f->inner);
        return rc;
    }
    f->held = new (std::nothrow) std::vector<char>();
    if (!f->held) {
        f->inner->pMethods->xClose(f->inner);
        return SQLITE_NOMEM;
    }
    f->heldAt = 0;
    f->commitFrame = false;
    f->base.pMethods = &methods;
    return SQLITE_OK;
}

}  // namespace

void install() {
    static std::once_flag once;
    std::call_once(once, [] {
        SqliteDb::startEngine();
        below = sqlite3_vfs_find(nullptr);
        if (!below)
            return;
        layer = *below;
        layer.zName = "veltrona-log-appends";
        layer.pNext = nullptr;
        // The log file's own state, then the system layer's file after it.
        layer.szOsFile = int(sizeof(LogFile)) + below->szOsFile;
        layer.xOpen = &open;
        methods = sqlite3_io_methods{};
        methods.iVersion = 1;  // a log is never memory-mapped nor shares memory itself
        methods.xClose = &logClose;
        methods.xRead = &logRead;
        methods.xWrite = &logWrite;
        methods.xTruncate = &logTruncate;
        methods.xSync = &logSync;
        methods.xFileSize = &logFileSize;
        methods.xLock = &logLock;
        methods.xUnlock = &logUnlock;
        methods.xCheckReservedLock = &logCheckReservedLock;
        methods.xFileControl = &logFileControl;
        methods.xSectorSize = &logSectorSize;
        methods.xDeviceCharacteristics = &logDeviceCharacteristics;
        sqlite3_vfs_register(&layer, 1);
    });
}

}  // namespace srv::LogAppends
