#include "store/log_appends.h"

#include "core/database/sqlite_db.h"

#include <sqlite3.h>

#include <algorithm>
#include <mutex>
#include <new>
#include <unordered_map>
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

// The lock in the log's shared memory that a connection holds from the
// start of its write transaction to its end, committed or not.
constexpr int kWriteLock = 0;

sqlite3_vfs* below = nullptr;  // the system's layer
sqlite3_vfs layer;             // this one
sqlite3_io_methods logMethods;
// A database file's calls, by the version of the system layer's file:
// without shared memory (1) there is no write lock to follow, and its log
// holds nothing back.
sqlite3_io_methods dbMethods[3];

struct LogFile;

// A connection's database file: the system layer's, with the connection's
// log beside it and whether the connection holds the log's write lock.
struct DbFile {
    sqlite3_file base;  // first: SQLite sees a DbFile as its sqlite3_file
    sqlite3_file* inner;
    const char* name;  // the engine's name of the file, the key its log finds it by
    LogFile* log;      // the connection's log while it is open
    bool writing;      // holds the write lock
};

struct LogFile {
    sqlite3_file base;    // first: SQLite sees a LogFile as its sqlite3_file
    sqlite3_file* inner;  // the system layer's file, in the same allocation
    std::vector<char>* held;
    sqlite3_int64 heldAt;  // the file offset of held's first byte
    bool commitFrame;      // the last append was a commit frame's header
    DbFile* db;            // the same connection's database file; none: nothing is held
};

LogFile* logOf(sqlite3_file* f) {
    return reinterpret_cast<LogFile*>(f);
}

DbFile* dbOf(sqlite3_file* f) {
    return reinterpret_cast<DbFile*>(f);
}

// The open database files by the engine's name for them. The engine gives
// each connection's file a name of its own (its pager's), and derives the
// name it opens the connection's log by from it: the log finds its
// connection's database file here by that name.
std::mutex openMutex;
std::unordered_map<const char*, DbFile*> openFiles;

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
    if (f->db)
        f->db->log = nullptr;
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
    // Appends gather only inside a write transaction this layer saw begin
    // (it lets nothing held outlive it); any other write goes as it comes.
    const bool gather = f->db && f->db->writing;
    if (!gather || offset < kLogHeader || size_t(amount) > kHeld) {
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

// The calls that only pass on to the system layer's file, for either kind.
template <typename File>
sqlite3_file* innerOf(sqlite3_file* file) {
    return reinterpret_cast<File*>(file)->inner;
}
template <typename File, auto Method, typename... Args>
auto pass(sqlite3_file* file, Args... args) {
    sqlite3_file* in = innerOf<File>(file);
    return (in->pMethods->*Method)(in, args...);
}

int logFileControl(sqlite3_file* file, int op, void* arg) {
    LogFile* f = logOf(file);
    if (const int rc = flush(f); rc != SQLITE_OK)
        return rc;
    return f->inner->pMethods->xFileControl(f->inner, op, arg);
}

// The connection's write transaction has ended, committed or not, or its
// locks go: what its log still holds (frames of a transaction that did not
// commit; a commit's were written with its last frame) reaches the file now,
// as the engine wrote it, while no other connection can write the log. Held
// longer, it would land later over frames another connection committed.
void writeEnds(DbFile* f) {
    if (f->log)
        flush(f->log);  // frames no commit covers: a failure loses nothing
    f->writing = false;
}

int dbClose(sqlite3_file* file) {
    DbFile* f = dbOf(file);
    writeEnds(f);
    if (f->log)
        f->log->db = nullptr;
    {
        std::lock_guard<std::mutex> guard(openMutex);
        const auto it = openFiles.find(f->name);
        if (it != openFiles.end() && it->second == f)
            openFiles.erase(it);
    }
    return f->inner->pMethods->xClose(f->inner);
}

// The file's own lock is let go when the connection leaves exclusive
// locking (where the log's shared memory takes no locks) or closes: the
// end of any write of the log too.
int dbUnlock(sqlite3_file* file, int level) {
    DbFile* f = dbOf(file);
    writeEnds(f);
    return f->inner->pMethods->xUnlock(f->inner, level);
}

int dbShmLock(sqlite3_file* file, int offset, int n, int flags) {
    DbFile* f = dbOf(file);
    const bool writeLock =
        offset <= kWriteLock && kWriteLock < offset + n && (flags & SQLITE_SHM_EXCLUSIVE);
    if (writeLock && (flags & SQLITE_SHM_UNLOCK))
        writeEnds(f);
    const int rc = f->inner->pMethods->xShmLock(f->inner, offset, n, flags);
    if (writeLock && (flags & SQLITE_SHM_LOCK) && rc == SQLITE_OK)
        f->writing = true;
    return rc;
}

sqlite3_file* innerPlace(sqlite3_file* file, size_t own) {
    return reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + own);
}

// Opens the system layer's file in its place after the layer's own state;
// a failed open leaves nothing open, and nothing for SQLite to close.
template <typename File>
int openInner(File* f, sqlite3_filename name, int flags, int* outFlags) {
    f->base.pMethods = nullptr;
    f->inner = innerPlace(&f->base, sizeof(File));
    const int rc = below->xOpen(below, name, f->inner, flags, outFlags);
    if (rc != SQLITE_OK && f->inner->pMethods)
        f->inner->pMethods->xClose(f->inner);
    return rc;
}

int openDb(sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    DbFile* f = dbOf(file);
    if (const int rc = openInner(f, name, flags, outFlags); rc != SQLITE_OK)
        return rc;
    f->name = name;
    f->log = nullptr;
    f->writing = false;
    f->base.pMethods = &dbMethods[std::clamp(f->inner->pMethods->iVersion, 1, 3) - 1];
    std::lock_guard<std::mutex> guard(openMutex);
    openFiles[name] = f;
    return SQLITE_OK;
}

int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    if ((flags & SQLITE_OPEN_MAIN_DB) && name)
        return openDb(name, file, flags, outFlags);
    // Every other file but a log is the system layer's, in place.
    if ((flags & SQLITE_OPEN_WAL) == 0 || !name)
        return below->xOpen(below, name, file, flags, outFlags);
    LogFile* f = logOf(file);
    if (const int rc = openInner(f, name, flags, outFlags); rc != SQLITE_OK)
        return rc;
    f->held = new (std::nothrow) std::vector<char>();
    if (!f->held) {
        f->inner->pMethods->xClose(f->inner);
        return SQLITE_NOMEM;
    }
    f->heldAt = 0;
    f->commitFrame = false;
    f->db = nullptr;
    {
        std::lock_guard<std::mutex> guard(openMutex);
        const auto it = openFiles.find(sqlite3_filename_database(name));
        if (it != openFiles.end()) {
            f->db = it->second;
            f->db->log = f;
        }
    }
    f->base.pMethods = &logMethods;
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
        // A file's own state, then the system layer's file after it.
        layer.szOsFile = int(std::max(sizeof(LogFile), sizeof(DbFile))) + below->szOsFile;
        layer.xOpen = &open;
        logMethods = sqlite3_io_methods{};
        logMethods.iVersion = 1;  // a log is never memory-mapped nor shares memory itself
        logMethods.xClose = &logClose;
        logMethods.xRead = &logRead;
        logMethods.xWrite = &logWrite;
        logMethods.xTruncate = &logTruncate;
        logMethods.xSync = &logSync;
        logMethods.xFileSize = &logFileSize;
        logMethods.xLock = &pass<LogFile, &sqlite3_io_methods::xLock, int>;
        logMethods.xUnlock = &pass<LogFile, &sqlite3_io_methods::xUnlock, int>;
        logMethods.xCheckReservedLock =
            &pass<LogFile, &sqlite3_io_methods::xCheckReservedLock, int*>;
        logMethods.xFileControl = &logFileControl;
        logMethods.xSectorSize = &pass<LogFile, &sqlite3_io_methods::xSectorSize>;
        logMethods.xDeviceCharacteristics =
            &pass<LogFile, &sqlite3_io_methods::xDeviceCharacteristics>;
        sqlite3_io_methods db{};
        db.xClose = &dbClose;
        db.xRead = &pass<DbFile, &sqlite3_io_methods::xRead, void*, int, sqlite3_int64>;
        db.xWrite = &pass<DbFile, &sqlite3_io_methods::xWrite, const void*, int, sqlite3_int64>;
        db.xTruncate = &pass<DbFile, &sqlite3_io_methods::xTruncate, sqlite3_int64>;
        db.xSync = &pass<DbFile, &sqlite3_io_methods::xSync, int>;
        db.xFileSize = &pass<DbFile, &sqlite3_io_methods::xFileSize, sqlite3_int64*>;
        db.xLock = &pass<DbFile, &sqlite3_io_methods::xLock, int>;
        db.xUnlock = &dbUnlock;
        db.xCheckReservedLock = &pass<DbFile, &sqlite3_io_methods::xCheckReservedLock, int*>;
        db.xFileControl = &pass<DbFile, &sqlite3_io_methods::xFileControl, int, void*>;
        db.xSectorSize = &pass<DbFile, &sqlite3_io_methods::xSectorSize>;
        db.xDeviceCharacteristics = &pass<DbFile, &sqlite3_io_methods::xDeviceCharacteristics>;
        db.xShmMap = &pass<DbFile, &sqlite3_io_methods::xShmMap, int, int, int, void volatile**>;
        db.xShmLock = &dbShmLock;
        db.xShmBarrier = &pass<DbFile, &sqlite3_io_methods::xShmBarrier>;
        db.xShmUnmap = &pass<DbFile, &sqlite3_io_methods::xShmUnmap, int>;
        db.xFetch = &pass<DbFile, &sqlite3_io_methods::xFetch, sqlite3_int64, int, void**>;
        db.xUnfetch = &pass<DbFile, &sqlite3_io_methods::xUnfetch, sqlite3_int64, void*>;
        for (int version = 1; version <= 3; ++version) {
            dbMethods[version - 1] = db;
            dbMethods[version - 1].iVersion = version;
        }
        sqlite3_vfs_register(&layer, 1);
    });
}

}  // namespace srv::LogAppends
