// The log file layer (store/log_appends.h) holds a transaction's log frames
// back and writes them together. Whatever several connections do in turn —
// transactions that spill out of a small page cache, rollbacks, savepoints,
// checkpoints that empty the log, reads between — every connection reads
// exactly the rows committed, and a copy of the database and its log taken
// after any step, as a killed process or a power cut leaves them, reads
// what the same copy reads when the engine writes its files alone.
//
// And the rows committed, unless the engine's own fault may be in play:
// the engine (3.40) writes a commit that follows a ROLLBACK TO in a
// transaction that spilled with frames its recovery drops (and every commit
// after them, until the log is emptied). From such a commit until a
// checkpoint empties the log, a copy is held to read what the twin's reads.

#include "store/log_appends.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>

namespace test_log_appends {

namespace {

using Rows = QMap<qint64, qint64>;  // id → tag

QString errorOf(sqlite3* db, int rc, const QString& what) {
    return QStringLiteral("%1: %2 (%3)").arg(what, QString::fromUtf8(sqlite3_errmsg(db))).arg(rc);
}

// Runs statements; empty, or what went wrong. `busyIsFine`: a checkpoint
// that found the log in use.
QString run(sqlite3* db, const QString& sql, bool busyIsFine = false) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message);
    const QString text = QString::fromUtf8(message ? message : "");
    sqlite3_free(message);
    if (rc == SQLITE_OK || (busyIsFine && (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)))
        return {};
    return QStringLiteral("%1: %2 (%3)").arg(sql, text).arg(rc);
}

// The table's rows as the connection reads them, or what stopped it.
std::optional<Rows> rowsOf(sqlite3* db, QString* error) {
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT id, tag FROM t ORDER BY id", -1, &s, nullptr);
    Rows out;
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(s)) == SQLITE_ROW)
            out.insert(sqlite3_column_int64(s, 0), sqlite3_column_int64(s, 1));
    }
    sqlite3_finalize(s);
    if (rc != SQLITE_DONE) {
        *error = errorOf(db, rc, QStringLiteral("reading the rows"));
        return std::nullopt;
    }
    return out;
}

QString differences(const Rows& got, const Rows& want) {
    if (got == want)
        return {};
    int missing = 0, extra = 0, changed = 0;
    for (auto it = want.cbegin(); it != want.cend(); ++it) {
        if (!got.contains(it.key()))
            ++missing;
        else if (got.value(it.key()) != it.value())
            ++changed;
    }
    for (auto it = got.cbegin(); it != got.cend(); ++it) extra += want.contains(it.key()) ? 0 : 1;
    return QStringLiteral("%1 rows missing, %2 not committed, %3 changed (of %4)")
        .arg(missing)
        .arg(extra)
        .arg(changed)
        .arg(want.size());
}

// The checks read a whole file each time: mapped, not a call a page.
const QString kMapped = QStringLiteral("PRAGMA mmap_size = 268435456");

// What a copy of a database file and its log, as they are on the disk now,
// reads when opened by the engine alone (without this process's shared
// memory): its rows, or why it could not be read.
QString readCopy(const QString& path, const QString& copy, Rows* rows) {
    for (const char* end : {"", "-wal", "-shm"}) QFile::remove(copy + QLatin1String(end));
    QFile::copy(path, copy);
    if (QFile::exists(path + QStringLiteral("-wal")))
        QFile::copy(path + QStringLiteral("-wal"), copy + QStringLiteral("-wal"));
    sqlite3* db = nullptr;
    sqlite3_open_v2(copy.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, "unix");
    run(db, kMapped);
    QString error;
    if (const auto got = rowsOf(db, &error)) {
        *rows = *got;
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW) {
            const QString result =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
            if (result != QLatin1String("ok"))
                error = QStringLiteral("damaged: ") + result;
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return error;
}

// Several connections to one database taking turns as the steps say, done
// twice over: on a database through the layer and on a twin the engine
// writes alone, each step the same on both. What each connection must read
// is kept beside them.
class Turns {
public:
    Turns(int connections, int pageSize) {
        for (Side* side : {&m_layered, &m_alone}) {
            side->path = m_dir.filePath(side == &m_layered ? QStringLiteral("layered.db")
                                                           : QStringLiteral("alone.db"));
            for (int i = 0; i < connections; ++i) side->conns.append(nullptr);
            sqlite3* first = open(*side, 10);
            fail(run(first, QStringLiteral("PRAGMA page_size = %1; PRAGMA journal_mode = WAL; "
                                           "CREATE TABLE t (id INTEGER PRIMARY KEY, tag INTEGER "
                                           "NOT NULL, fill BLOB)")
                                .arg(pageSize)));
            sqlite3_close(first);
        }
    }
    ~Turns() {
        for (Side* side : {&m_layered, &m_alone})
            for (sqlite3* db : std::as_const(side->conns)) sqlite3_close(db);
    }

    // What went wrong so far (empty: nothing), with the steps that led there.
    QString failure() const {
        if (m_error.isEmpty())
            return {};
        return m_error + QStringLiteral("\nafter:\n  ") +
               m_log.mid(std::max<qsizetype>(0, m_log.size() - 30)).join(QStringLiteral("\n  "));
    }

    // Connection `c` opened, with a page cache of `cachePages` (a small one
    // spills a transaction's pages into the log before it commits) and
    // either synchronous mode.
    void connect(int c, int cachePages, bool fullSync = true) {
        close(c);
        note(c, QStringLiteral("open, cache %1 pages, synchronous %2")
                    .arg(cachePages)
                    .arg(fullSync ? QStringLiteral("full") : QStringLiteral("normal")));
        for (Side* side : {&m_layered, &m_alone}) side->conns[c] = open(*side, cachePages);
        exec(c, fullSync ? QStringLiteral("PRAGMA synchronous = FULL")
                         : QStringLiteral("PRAGMA synchronous = NORMAL"));
        exec(c, QStringLiteral("PRAGMA wal_autocheckpoint = 0"));
    }
    void close(int c) {
        if (!m_layered.conns[c])
            return;
        note(c, QStringLiteral("close"));
        for (Side* side : {&m_layered, &m_alone}) {
            if (const int rc = sqlite3_close(side->conns[c]); rc != SQLITE_OK)
                fail(errorOf(side->conns[c], rc, QStringLiteral("close")));
            side->conns[c] = nullptr;
        }
    }

    int writer() const { return m_writer; }
    qsizetype committedRows() const { return m_committed.size(); }

    void begin(int c) {
        exec(c, QStringLiteral("BEGIN IMMEDIATE"));
        m_writer = c;
        m_pending = m_committed;
        m_saved.clear();
        m_wentBack = false;
    }
    void insert(int rows, int fillBytes) {
        note(m_writer, QStringLiteral("insert %1 rows of %2 bytes").arg(rows).arg(fillBytes));
        QList<std::pair<qint64, qint64>> values;
        for (int i = 0; i < rows; ++i)
            values.append({m_nextId++, qint64(m_random.generate64() >> 2)});
        for (Side* side : {&m_layered, &m_alone}) {
            sqlite3* db = side->conns[m_writer];
            sqlite3_stmt* s = nullptr;
            int rc = sqlite3_prepare_v2(
                db, "INSERT INTO t (id, tag, fill) VALUES (?, ?, zeroblob(?))", -1, &s, nullptr);
            for (qsizetype i = 0; i < values.size() && rc == SQLITE_OK; ++i) {
                sqlite3_bind_int64(s, 1, values.at(i).first);
                sqlite3_bind_int64(s, 2, values.at(i).second);
                sqlite3_bind_int(s, 3, fillBytes);
                rc = sqlite3_step(s) == SQLITE_DONE ? sqlite3_reset(s) : sqlite3_errcode(db);
            }
            sqlite3_finalize(s);
            if (rc != SQLITE_OK)
                fail(errorOf(db, rc, QStringLiteral("insert")));
        }
        for (const auto& [id, tag] : std::as_const(values)) m_pending.insert(id, tag);
    }
    // New tags for a share of the rows, and some rows out: pages written
    // earlier in the same transaction are written again.
    void change(int percentChanged, int percentDeleted) {
        note(m_writer,
             QStringLiteral("change %1 %, delete %2 %").arg(percentChanged).arg(percentDeleted));
        const qint64 salt = qint64(m_random.bounded(1000000));
        exec(m_writer,
             QStringLiteral("UPDATE t SET tag = (id * 7919 + %1) % 1000003 WHERE (id * 31) % 100 "
                            "< %2; DELETE FROM t WHERE (id * 17 + %1) % 100 < %3")
                 .arg(salt)
                 .arg(percentChanged)
                 .arg(percentDeleted),
             false);
        Rows next;
        for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it) {
            const qint64 id = it.key();
            if ((id * 17 + salt) % 100 < percentDeleted)
                continue;
            next.insert(
                id, (id * 31) % 100 < percentChanged ? (id * 7919 + salt) % 1000003 : it.value());
        }
        m_pending = next;
    }
    void savepoint() {
        exec(m_writer, QStringLiteral("SAVEPOINT s%1").arg(m_saved.size()));
        m_saved.append(m_pending);
    }
    void rollbackToSavepoint() {
        exec(m_writer, QStringLiteral("ROLLBACK TO s%1").arg(m_saved.size() - 1));
        m_pending = m_saved.last();
        m_wentBack = true;
    }
    void releaseSavepoint() {
        exec(m_writer, QStringLiteral("RELEASE s%1").arg(m_saved.size() - 1));
        m_saved.removeLast();
    }
    qsizetype savepoints() const { return m_saved.size(); }
    void commit() {
        exec(m_writer, QStringLiteral("COMMIT"));
        m_committed = m_pending;
        m_engineMayLose = m_engineMayLose || m_wentBack;
        m_writer = -1;
    }
    void rollback() {
        exec(m_writer, QStringLiteral("ROLLBACK"));
        m_writer = -1;
    }
    void checkpoint(int c, const char* mode) {
        note(c, QStringLiteral("checkpoint %1").arg(QLatin1String(mode)));
        for (Side* side : {&m_layered, &m_alone})
            fail(run(side->conns[c],
                     QStringLiteral("PRAGMA wal_checkpoint(%1)").arg(QLatin1String(mode)), true));
        // An emptied log holds no frame its recovery could drop: every
        // commit is in the database file.
        if (qstrcmp(mode, "TRUNCATE") == 0 &&
            QFileInfo(m_alone.path + QStringLiteral("-wal")).size() == 0)
            m_engineMayLose = false;
    }
    // The connection reads what it must: its own transaction's rows, or
    // the committed ones.
    void read(int c) {
        note(c, QStringLiteral("read"));
        for (Side* side : {&m_layered, &m_alone})
            compare(side->conns[c], c == m_writer ? m_pending : m_committed,
                    QStringLiteral("connection %1 reads").arg(c));
    }

    // After every step: a connection opened now reads the rows committed,
    // and a copy of the files as they are on the disk now reads what the
    // same copy of the twin reads.
    void verify() {
        if (!m_error.isEmpty())
            return;
        sqlite3* fresh = nullptr;
        sqlite3_open_v2(m_layered.path.toUtf8().constData(), &fresh, SQLITE_OPEN_READWRITE,
                        nullptr);
        run(fresh, kMapped);
        compare(fresh, m_committed, QStringLiteral("a new connection reads"));
        sqlite3_close(fresh);
        if (!m_error.isEmpty())
            return;
        Rows layered, alone;
        const QString layeredError =
            readCopy(m_layered.path, m_dir.filePath(QStringLiteral("copy.db")), &layered);
        const QString aloneError =
            readCopy(m_alone.path, m_dir.filePath(QStringLiteral("twin.db")), &alone);
        // Where the engine's own copy is damaged (after the fault above),
        // the layer's is damaged too, the same files written the same way.
        if (layeredError.isEmpty() != aloneError.isEmpty())
            fail(QStringLiteral("a copy as a power cut leaves it: \"%1\", the twin's: \"%2\"")
                     .arg(layeredError, aloneError));
        else if (const QString d = differences(layered, alone);
                 layeredError.isEmpty() && !d.isEmpty())
            fail(QStringLiteral("a copy as a power cut leaves it, beside the twin's: ") + d);
        else if (!m_engineMayLose && !layeredError.isEmpty())
            fail(QStringLiteral("a copy as a power cut leaves it: ") + layeredError);
        else if (const QString lost = differences(layered, m_committed);
                 !m_engineMayLose && !lost.isEmpty())
            fail(QStringLiteral("a copy as a power cut leaves it: ") + lost);
    }

private:
    struct Side {
        QString path;
        QList<sqlite3*> conns;
    };

    // Through the layer (the process's default), or the system's own.
    sqlite3* open(Side& side, int cachePages) {
        sqlite3* db = nullptr;
        const int rc = sqlite3_open_v2(side.path.toUtf8().constData(), &db,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                       &side == &m_alone ? "unix" : nullptr);
        if (rc != SQLITE_OK)
            fail(errorOf(db, rc, QStringLiteral("open")));
        run(db, QStringLiteral("PRAGMA cache_size = %1").arg(cachePages));
        return db;
    }
    void note(int c, const QString& what) { m_log << QStringLiteral("%1: %2").arg(c).arg(what); }
    void fail(const QString& error) {
        if (m_error.isEmpty())
            m_error = error;
    }
    void exec(int c, const QString& sql, bool noteIt = true) {
        if (noteIt)
            note(c, sql);
        for (Side* side : {&m_layered, &m_alone})
            if (m_error.isEmpty())
                fail(run(side->conns[c], sql));
    }
    void compare(sqlite3* db, const Rows& want, const QString& who) {
        if (!m_error.isEmpty())
            return;
        QString error;
        const std::optional<Rows> got = rowsOf(db, &error);
        if (!got)
            fail(who + QStringLiteral(": ") + error);
        else if (const QString d = differences(*got, want); !d.isEmpty())
            fail(who + QStringLiteral(": ") + d);
    }

    // In memory where the system has a file system there: a copy after
    // every step costs no disk.
    QTemporaryDir m_dir{QDir(QStringLiteral("/dev/shm")).exists()
                            ? QStringLiteral("/dev/shm/veltrona-log-XXXXXX")
                            : QDir::temp().filePath(QStringLiteral("veltrona-log-XXXXXX"))};
    Side m_layered;
    Side m_alone;
    QRandomGenerator m_random{7};
    int m_writer = -1;
    Rows m_committed;
    Rows m_pending;
    QList<Rows> m_saved;
    bool m_wentBack = false;       // this transaction went back to a savepoint
    bool m_engineMayLose = false;  // a commit since the log was last emptied did
    qint64 m_nextId = 1;
    QString m_error;
    QStringList m_log;
};

}  // namespace

class LogAppendsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { srv::LogAppends::install(); }

    // A transaction that spilled and rolled back, then another connection's
    // commit where its frames were: the first connection's next read must
    // not put the dead frames back over the commit.
    void aRolledBackSpillNeverLandsOnACommit() {
        Turns turns(3, 4096);
        const int a = 0, b = 1;
        turns.connect(a, 10);
        turns.connect(b, 2000);
        turns.begin(b);
        turns.insert(50, 300);
        turns.commit();
        turns.checkpoint(b, "TRUNCATE");
        turns.begin(a);
        turns.insert(300, 300);
        turns.rollback();
        turns.verify();
        turns.begin(b);
        turns.insert(200, 300);
        turns.commit();
        turns.verify();
        turns.read(a);
        turns.verify();
        turns.connect(2, 2000);
        turns.checkpoint(2, "TRUNCATE");
        turns.read(2);
        turns.verify();
        QVERIFY2(turns.failure().isEmpty(), qPrintable(turns.failure()));
    }

    void randomTurnsKeepEveryCommit_data() {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("pageSize");
        for (const quint32 seed : {1u, 2u, 3u, 4u})
            QTest::addRow("seed %u", seed) << seed << (seed % 2 ? 1024 : 4096);
    }
    void randomTurnsKeepEveryCommit() {
        QFETCH(quint32, seed);
        QFETCH(int, pageSize);
        QRandomGenerator random(seed);
        const int connections = 3;
        Turns turns(connections, pageSize);
        const auto reopen = [&](int c) {
            const int caches[] = {5, 10, 30, 2000};
            turns.connect(c, caches[random.bounded(4)], random.bounded(3) != 0);
        };
        for (int c = 0; c < connections; ++c) reopen(c);
        const char* const modes[] = {"PASSIVE", "FULL", "RESTART", "TRUNCATE"};
        for (int step = 0; step < 200 && turns.failure().isEmpty(); ++step) {
            const int c = int(random.bounded(connections));
            const int w = turns.writer();
            const quint32 roll = random.bounded(100);
            if (w < 0) {
                if (roll < 45)
                    turns.begin(c);
                else if (roll < 70)
                    turns.checkpoint(c, modes[random.bounded(4)]);
                else if (roll < 90)
                    turns.read(c);
                else
                    reopen(c);
            } else if (roll < 35) {
                const bool large = random.bounded(2) == 0;
                turns.insert(large ? int(random.bounded(50, 300)) : int(random.bounded(1, 6)),
                             int(random.bounded(20, pageSize / 2)));
            } else if (roll < 45) {
                // Keep the table from growing without end.
                const int deleted = turns.committedRows() > 800 ? 60 : int(random.bounded(15));
                turns.change(int(random.bounded(40)), deleted);
            } else if (roll < 53) {
                turns.savepoint();
            } else if (roll < 61 && turns.savepoints() > 0) {
                turns.rollbackToSavepoint();
            } else if (roll < 66 && turns.savepoints() > 0) {
                turns.releaseSavepoint();
            } else if (roll < 78) {
                turns.commit();
            } else if (roll < 88) {
                turns.rollback();
            } else if (roll < 94) {
                turns.read(c);
            } else if (c != w) {
                // Another connection checkpoints beside the writer.
                turns.checkpoint(c, modes[random.bounded(4)]);
            }
            turns.verify();
        }
        QVERIFY2(turns.failure().isEmpty(), qPrintable(turns.failure()));
    }
};

QTEST_GUILESS_MAIN(LogAppendsTest)

}  // namespace test_log_appends

#include "test_log_appends.moc"
