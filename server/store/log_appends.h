#pragma once

namespace srv {

// The write-ahead log's frames reach the file in a few large writes instead
// of two system calls a page. A commit of an invoice changes some seventy
// pages: written one by one, the kernel's work per write cost more than the
// engine's work per page.
//
// Installed as the process's default file layer, on top of the system's one:
// log files gather their appends, database files pass every call on and
// tell their connection's log when its write transaction begins and ends
// (the write lock in the log's shared memory); every other file is the
// system layer's own. A log file's appends gather in memory only inside
// its connection's write transaction, and go to the file, in order,
// before anything can depend on them: at the end of every commit (its last
// frame), before the log is read, synced, truncated, measured or closed,
// and at the latest when the write transaction ends, committed or not,
// before the write lock is let go. So no frame is written after its
// transaction ended: a rolled-back transaction's frames can never land over
// frames another connection committed after it. A commit is acknowledged
// only after its frames were written (and, with synchronous = FULL,
// synced), exactly as without it; a crash between appends loses only frames
// of an unfinished transaction, which the log's checksums drop on recovery
// anyway. tests/server/test_log_appends.cpp tries it with connections taking
// turns at random.
namespace LogAppends {

// Once per process; starts the engine first (its configuration must come
// before any file layer is looked up).
void install();

}  // namespace LogAppends

}  // namespace srv
