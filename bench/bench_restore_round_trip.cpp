// A business of 100,000 sales invoices (bench/support/server_seed) backed up
// and restored through the app's own code: the backup streamed to its file
// (settings_transfer::backupToFile), the business emptied, and the file sent
// back gzip-compressed in pieces and followed until the server has restored
// it (settings_transfer::restoreFromFile), against the veltrona-server
// program in a process of its own. Then a second restore is killed with
// SIGKILL while the server writes it, and the server started again.
//
// It prints, and reports as counters: the time of the backup and of the
// restore, the backup file's size and the bytes sent, the peak resident
// memory (VmHWM) of the server process and of this process (the app's side)
// in each; and whether, after the round trip, every table of the business
// holds the same rows (an id compared as the row it names, update times
// aside; an entry a document posted, and its lines, as that document's),
// the trial balance, the profit and loss of each year, party
// balances and stock read the same, and
// the audit log holds every earlier event plus the restores' own; and
// whether the killed restore left the business whole: exactly as it was when
// killed before the restore's switch, restored when killed after it (the
// server's next start finishes it). The business is emptied first by a
// restore of a backup without tables, sent and followed as any other.
//
//   build/bench/bench_restore_round_trip
//   VELTRONA_BENCH_INVOICES=2000 build/bench/bench_restore_round_trip   # a quick run
#include "core/services/auth_storage.h"
#include "core/services/session_scope.h"
#include "core/services/settings_transfer.h"
#include "core/transport/api_service.h"
#include "store/backup_references.h"
#include "store/business_backup.h"
#include "support/coro.h"
#include "support/program_pages.h"
#include "support/server_process.h"
#include "support/server_seed.h"
#include "support/test_env.h"

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <sqlite3.h>
#include <zlib.h>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

bench::SeededServer* seeded = nullptr;

QJsonObject getJson(int port, const QString& pathAndQuery) {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(600, 0);
    const httplib::Headers headers{{"Authorization", "Bearer " + seeded->token().toStdString()}};
    const auto res = client.Get(("/erp/api" + pathAndQuery).toStdString(), headers);
    if (!res)
        return {};
    return QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object();
}

// Every row of a paged list.
QJsonArray allRows(int port, const QString& list) {
    QJsonArray rows;
    for (int page = 1;; ++page) {
        const QJsonArray data = getJson(port, list + QStringLiteral("&page=%1&limit=500").arg(page))
                                    .value("data")
                                    .toArray();
        for (const QJsonValue& row : data) rows.append(row);
        if (data.size() < 500)
            return rows;
    }
}

// The business as a person and an auditor would compare it: per table its
// row count and a digest of its rows, and the reports. A restore gives every
// row an id of this server's own, in the order the backup lists them, so an
// id (a row's own, or a reference to it) compares as the row's place among
// the business's rows of its table; ids and update times never compare as
// numbers.
struct Picture {
    QMap<QString, QString> tables;  // name → "rows digest"
    QByteArray reports;
    QList<QJsonObject> audit;  // newest first
};

// Every business row's place in its table, by id.
class Places {
public:
    void read(SqliteDb& db, const QString& table, const QString& idColumn, const QString& condition,
              qint64 business) {
        std::vector<qint64>& ids = m_ids[table];
        SqliteDb::Statement rows(db,
                                 QStringLiteral("SELECT \"%1\" FROM \"%2\" WHERE %3 ORDER BY 1")
                                     .arg(idColumn, table, condition),
                                 {business});
        while (rows.step()) ids.push_back(sqlite3_column_int64(rows.get(), 0));
    }
    // "#place" for a row of the business; the value itself for anything
    // else (a user, a row of no table the business holds).
    QString of(const QString& table, const QString& id) const {
        const auto it = m_ids.constFind(table);
        bool number = false;
        const qint64 v = id.toLongLong(&number);
        if (!number || it == m_ids.constEnd())
            return id;
        const auto found = std::lower_bound(it->begin(), it->end(), v);
        if (found == it->end() || *found != v)
            return QStringLiteral("gone:") + id;
        return QLatin1Char('#') + QString::number(found - it->begin());
    }

private:
    QHash<QString, std::vector<qint64>> m_ids;
};

// The table a running figure's column names rows of. Running figures are
// made afresh by a restore, not carried in the backup, so the backup's
// references do not list them.
QString rowsNamedBy(const QString& column) {
    static const QHash<QString, QString> tables = {
        {QStringLiteral("customer_id"), QStringLiteral("parties")},
        {QStringLiteral("vendor_id"), QStringLiteral("parties")},
        {QStringLiteral("party_id"), QStringLiteral("parties")},
        {QStringLiteral("product_id"), QStringLiteral("products")},
        {QStringLiteral("invoice_id"), QStringLiteral("sales_invoices")},
        {QStringLiteral("bill_id"), QStringLiteral("purchase_bills")},
        {QStringLiteral("account_id"), QStringLiteral("ledger_accounts")},
        {QStringLiteral("entry_id"), QStringLiteral("journal_entries")},
        {QStringLiteral("godown_id"), QStringLiteral("godowns")},
    };
    return tables.value(column);
}

// A report without the ids it names rows by.
QJsonValue withoutIds(const QJsonValue& v) {
    if (v.isArray()) {
        QJsonArray out;
        for (const QJsonValue& e : v.toArray()) out.append(withoutIds(e));
        return out;
    }
    if (!v.isObject())
        return v;
    QJsonObject out;
    const QJsonObject o = v.toObject();
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (it.key() != QLatin1String("id") && !it.key().endsWith(QLatin1String("_id")))
            out.insert(it.key(), withoutIds(it.value()));
    }
    return out;
}

Picture picture(int port) {
    Picture out;
    SqliteDb db;
    db.open(seeded->dbPath());
    const qint64 business = db.scalar(QStringLiteral("SELECT business_id FROM tokens "
                                                     "ORDER BY id DESC LIMIT 1"))
                                .toLongLong();
    const QList<srv::BusinessBackup::ScopedTable> tables = srv::BusinessBackup::scopedTables(db);
    const srv::BackupReferences references(db);
    Places places;
    for (const srv::BusinessBackup::ScopedTable& t : tables) {
        if (const QString own = references.ownId(t.name); !own.isEmpty())
            places.read(db, t.name, own, t.condition, business);
    }
    // An entry a document posted is that document's, whatever its id: a
    // restore posts the documents afresh, a kind at a time. Such an entry,
    // and each of its lines, compares as its document.
    QHash<qint64, QString> posted;
    {
        QHash<QString, QString> kinds;
        for (const srv::BackupReferences::Reference& r :
             references.of(QStringLiteral("journal_entries")))
            if (r.column == QLatin1String("source_id"))
                kinds = r.kinds;
        SqliteDb::Statement rows(db,
                                 QStringLiteral("SELECT id, source, source_id FROM journal_entries "
                                                "WHERE business_id = ? AND source <> 'manual'"),
                                 {business});
        while (rows.step()) {
            const QString source = QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(rows.get(), 1)));
            posted.insert(sqlite3_column_int64(rows.get(), 0),
                          source + QLatin1Char(':') +
                              places.of(kinds.value(source),
                                        QString::number(sqlite3_column_int64(rows.get(), 2))));
        }
    }
    for (const srv::BusinessBackup::ScopedTable& t : tables) {
        if (t.name.startsWith(QLatin1String("audit_log")))
            continue;
        const QString own = references.ownId(t.name);
        const QList<srv::BackupReferences::Reference> refs = references.of(t.name);
        QStringList names;
        for (const QVariantMap& c :
             db.query(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {t.name}))
            names << c.value(QStringLiteral("name")).toString();
        QStringList quoted;
        for (const QString& n : names) quoted << QLatin1Char('"') + n + QLatin1Char('"');
        // Rows are read one at a time and summed as a set (each row's digest
        // added), so a table of millions of rows costs no memory here and
        // its order does not count.
        SqliteDb::Statement rows(db,
                                 QStringLiteral("SELECT %1 FROM \"%2\" WHERE %3")
                                     .arg(quoted.join(QStringLiteral(", ")), t.name, t.condition),
                                 {business});
        std::vector<QString> values(size_t(names.size()));
        const auto valueOf = [&](const QString& column) {
            const qsizetype i = names.indexOf(column);
            return i < 0 ? QString() : values[size_t(i)];
        };
        quint64 count = 0, sumA = 0, sumB = 0;
        while (rows.step()) {
            for (qsizetype i = 0; i < names.size(); ++i) {
                const auto* text = sqlite3_column_text(rows.get(), int(i));
                values[size_t(i)] =
                    text ? QString::fromUtf8(reinterpret_cast<const char*>(text),
                                             sqlite3_column_bytes(rows.get(), int(i)))
                         : QString();
            }
            QString text;
            for (qsizetype i = 0; i < names.size(); ++i) {
                const QString& key = names[i];
                if (key == QLatin1String("updated_at"))
                    continue;
                QString value = values[size_t(i)];
                const qint64 entry = t.name == QLatin1String("journal_entries") && key == own
                                         ? value.toLongLong()
                                     : t.name == QLatin1String("journal_lines")
                                         ? valueOf(QStringLiteral("entry_id")).toLongLong()
                                         : 0;
                if (posted.contains(entry) && (key == own || key == QLatin1String("entry_id"))) {
                    value = key == own && t.name == QLatin1String("journal_lines")
                                ? QString()
                                : posted.value(entry);
                } else if (key == own) {
                    value = places.of(t.name, value);
                } else if (const QString byName = rowsNamedBy(key);
                           !byName.isEmpty() && refs.isEmpty()) {
                    value = places.of(byName, value);
                } else {
                    for (const srv::BackupReferences::Reference& r : refs) {
                        if (r.column != key)
                            continue;
                        const QString target =
                            r.target.isEmpty() ? r.kinds.value(valueOf(r.kindColumn)) : r.target;
                        value = places.of(target, value);
                    }
                }
                text += key + QLatin1Char('=') + value + QChar(0x1f);
            }
            const QByteArray h = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1);
            quint64 a = 0, b = 0;
            std::memcpy(&a, h.constData(), 8);
            std::memcpy(&b, h.constData() + 8, 8);
            sumA += a;
            sumB += b;
            ++count;
        }
        out.tables.insert(t.name, QStringLiteral("%1 %2%3")
                                      .arg(count)
                                      .arg(sumA, 16, 16, QLatin1Char('0'))
                                      .arg(sumB, 16, 16, QLatin1Char('0')));
    }
    const auto report = [&](const QString& path) {
        out.reports += QJsonDocument(withoutIds(getJson(port, path)).toObject())
                           .toJson(QJsonDocument::Compact) +
                       '\n';
    };
    report(QStringLiteral("/accounting.php?action=trial_balance"));
    for (const char* year : {"2023", "2024", "2025"}) {
        report(QStringLiteral("/accounting.php?action=profit_loss&from=%1-04-01&to=%2-03-31")
                   .arg(QLatin1String(year))
                   .arg(QString::number(QByteArray(year).toInt() + 1)));
    }
    for (const char* type : {"customer", "vendor"}) {
        for (const QJsonValue& row :
             allRows(port, QStringLiteral("/parties.php?type=") + QLatin1String(type))) {
            out.reports += row.toObject().value("name").toString().toUtf8() + '=' +
                           QByteArray::number(row.toObject().value("balance").toDouble()) + ' ';
        }
    }
    for (const QJsonValue& row : allRows(port, QStringLiteral("/inventory.php?action=products"))) {
        out.reports += row.toObject().value("name").toString().toUtf8() + '=' +
                       QByteArray::number(row.toObject().value("stock").toDouble()) + ' ';
    }
    for (const QJsonValue& row : allRows(port, QStringLiteral("/settings.php?action=audit_log")))
        out.audit << row.toObject();
    return out;
}

// What differs between two pictures, in a line; empty when nothing does.
QString differences(const Picture& a, const Picture& b, int newEvents) {
    QStringList out;
    for (auto it = a.tables.cbegin(); it != a.tables.cend(); ++it) {
        if (b.tables.value(it.key()) != it.value())
            out << QStringLiteral("%1 (%2 → %3)")
                       .arg(it.key(), it.value(), b.tables.value(it.key()));
    }
    if (a.reports != b.reports)
        out << QStringLiteral("reports");
    if (b.audit.size() != a.audit.size() + newEvents || b.audit.mid(newEvents) != a.audit)
        out << QStringLiteral("audit log (%1 events → %2)").arg(a.audit.size()).arg(b.audit.size());
    return out.join(QStringLiteral(", "));
}

// The bytes the app sends for a file: the file gzip-compressed as
// settings_transfer compresses it (its pieces are one deflate stream).
qint64 gzippedSize(const QString& path) {
    QFile file(path);
    z_stream zip{};
    if (!file.open(QIODevice::ReadOnly) ||
        deflateInit2(&zip, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8,
                     Z_DEFAULT_STRATEGY) != Z_OK)
        return 0;
    QByteArray out(1 << 20, Qt::Uninitialized);
    qint64 total = 0;
    for (int flush = Z_NO_FLUSH; flush != Z_FINISH;) {
        QByteArray in = file.read(1 << 20);
        flush = file.atEnd() ? Z_FINISH : Z_NO_FLUSH;
        zip.next_in = reinterpret_cast<Bytef*>(in.data());
        zip.avail_in = uInt(in.size());
        do {
            zip.next_out = reinterpret_cast<Bytef*>(out.data());
            zip.avail_out = uInt(out.size());
            deflate(&zip, flush);
            total += out.size() - qint64(zip.avail_out);
        } while (zip.avail_out == 0);
    }
    deflateEnd(&zip);
    return total;
}

void BM_RestoreRoundTrip(benchmark::State& state) {
    for (auto _ : state) {
        auto server = std::make_unique<bench::ServerProcess>(seeded->dbPath());
        if (server->port() == 0) {
            state.SkipWithError("the server did not start");
            return;
        }
        test::TestEnv env;
        env.connectClient(server->baseUrl());
        ApiService::instance().setTimeoutsForTesting(30000, 30000);
        test::run(AuthStorage::instance().writeToken(seeded->token()));

        const Picture before = picture(server->port());
        std::fprintf(
            stderr, "%lld invoices, %lld rows in %d tables\n",
            before.tables.value(QStringLiteral("sales_invoices")).section(' ', 0, 0).toLongLong(),
            [&] {
                qint64 n = 0;
                for (const QString& v : before.tables) n += v.section(' ', 0, 0).toLongLong();
                return n;
            }(),
            int(before.tables.size()));

        // Backup.
        bench::resetPeak(0);
        bench::resetPeak(server->pid());
        std::fprintf(stderr, "memory in use before: server %.0f MB, app %.0f MB\n",
                     bench::statusMb(server->pid(), "VmRSS:"), bench::statusMb(0, "VmRSS:"));
        QElapsedTimer timer;
        timer.start();
        const settings_transfer::FileWritten written = test::run(settings_transfer::backupToFile());
        const double backupSeconds = timer.nsecsElapsed() / 1e9;
        const double backupAppMb = bench::statusMb(0, "VmHWM:");
        const double backupServerMb = bench::statusMb(server->pid(), "VmHWM:");
        if (!written.success) {
            state.SkipWithError("the backup failed");
            return;
        }
        const qint64 fileBytes = QFileInfo(written.file).size();
        std::fprintf(stderr,
                     "backup: %.1f s, file %.1f MB; peak memory: server %.0f MB, app %.0f MB\n",
                     backupSeconds, fileBytes / 1e6, backupServerMb, backupAppMb);

        // Into an empty business: a backup with no tables empties it first.
        SqliteDb db;
        db.open(seeded->dbPath());
        const qint64 business =
            db.scalar(QStringLiteral("SELECT business_id FROM tokens ORDER BY id DESC LIMIT 1"))
                .toLongLong();
        const QJsonObject empty{
            {"format", "veltrona-backup"},
            {"business", QJsonObject{{"id", business}}},
            {"schema_version", db.userVersion()},
            {"tables", QJsonObject()},
        };
        // Sent as a file, as the app sends every backup, and followed until
        // the server has emptied the business in turns.
        const QString emptyFile =
            QFileInfo(written.file).dir().filePath(QStringLiteral("veltrona_backup_empty.json"));
        {
            QFile out(emptyFile);
            if (!out.open(QIODevice::WriteOnly)) {
                state.SkipWithError("the empty backup could not be written");
                return;
            }
            out.write(QJsonDocument(empty).toJson());
        }
        timer.restart();
        const SettingsWriteResult emptied =
            test::run(settings_transfer::restoreFromFile(emptyFile, {}));
        const double emptySeconds = timer.nsecsElapsed() / 1e9;
        QFile::remove(emptyFile);
        const qint64 left =
            db.scalar(QStringLiteral("SELECT COUNT(*) FROM sales_invoices WHERE business_id = ?"),
                      {business})
                .toLongLong();
        std::fprintf(stderr, "emptied: %s in %.1f s (%s), %lld invoices left\n",
                     emptied.success ? "yes" : "no", emptySeconds, qPrintable(emptied.message),
                     left);

        // Restore.
        const qint64 sent = gzippedSize(written.file);
        bench::resetPeak(0);
        bench::resetPeak(server->pid());
        timer.restart();
        const SettingsWriteResult restored =
            test::run(settings_transfer::restoreFromFile(written.file, {}));
        const double restoreSeconds = timer.nsecsElapsed() / 1e9;
        const double restoreAppMb = bench::statusMb(0, "VmHWM:");
        const double restoreServerMb = bench::statusMb(server->pid(), "VmHWM:");
        std::fprintf(stderr,
                     "restore: %s in %.1f s (%s), %.1f MB sent; peak memory: server %.0f MB, "
                     "app %.0f MB\n",
                     restored.success ? "done" : "FAILED", restoreSeconds,
                     qPrintable(restored.message), sent / 1e6, restoreServerMb, restoreAppMb);
        const Picture after = picture(server->port());
        const QString changed = differences(before, after, 2);
        std::fprintf(stderr, "round trip: %s\n",
                     changed.isEmpty() ? "every count and figure identical" : qPrintable(changed));

        // A restore killed while the server writes it: the business stays
        // as it was, here with one party more than the backup holds.
        const QJsonObject added =
            QJsonDocument::fromJson([&] {
                httplib::Client client("127.0.0.1", server->port());
                const auto res = client.Post(
                    "/erp/api/parties.php?action=add",
                    {{"Authorization", "Bearer " + seeded->token().toStdString()}},
                    R"({"type":"customer","name":"After the backup"})", "application/json");
                return res ? QByteArray::fromStdString(res->body) : QByteArray();
            }())
                .object();
        const Picture old = picture(server->port());
        bool killed = false;
        settings_transfer::ProgressFn killer = [&](const RestoreProgress& p) {
            if (!killed && p.phase == RestoreProgress::Phase::Restoring && p.total > 0 &&
                p.done * 3 >= p.total) {
                killed = true;
                std::fprintf(stderr, "killing the server at %lld of %lld rows\n", p.done, p.total);
                server->killHard();
            }
        };
        try {
            test::run(settings_transfer::restoreFromFile(written.file, killer));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "the app was told: %s\n", e.what());
        }
        server = std::make_unique<bench::ServerProcess>(seeded->dbPath());
        env.connectClient(server->baseUrl());
        // A restore killed after its switch began is finished by the start;
        // the business answers "being restored" (503) until then.
        timer.restart();
        for (;;) {
            httplib::Client client("127.0.0.1", server->port());
            const auto res =
                client.Get("/erp/api/parties.php?action=list&type=customer&limit=1",
                           {{"Authorization", "Bearer " + seeded->token().toStdString()}});
            if (!res || res->status != 503 || timer.elapsed() > 3'600'000)
                break;
            QThread::msleep(500);
        }
        const double finishedAfterStart = timer.nsecsElapsed() / 1e9;
        const Picture afterKill = picture(server->port());
        const QString lost = differences(old, afterKill, 0);
        const bool restoredWhole = differences(before, afterKill, 2).isEmpty();
        const QStringList leftOver =
            QDir(seeded->dbPath() + QStringLiteral("-restore")).entryList(QDir::Files);
        std::fprintf(stderr,
                     "killed restore (%s): %s; %d upload files left; answering after %.1f s\n",
                     added.value("success").toBool() ? "one party added first" : "no party added",
                     !killed          ? "NOT KILLED (the restore ended first)"
                     : lost.isEmpty() ? "the business is as it was"
                     : restoredWhole  ? "the restore was finished by the start"
                                      : qPrintable(lost),
                     int(leftOver.size()), finishedAfterStart);

        state.counters["invoices"] = double(
            before.tables.value(QStringLiteral("sales_invoices")).section(' ', 0, 0).toLongLong());
        state.counters["file_MB"] = fileBytes / 1e6;
        state.counters["sent_MB"] = sent / 1e6;
        state.counters["backup_s"] = backupSeconds;
        state.counters["empty_s"] = emptySeconds;
        state.counters["restore_s"] = restoreSeconds;
        state.counters["server_peak_backup_MB"] = backupServerMb;
        state.counters["server_peak_restore_MB"] = restoreServerMb;
        state.counters["app_peak_backup_MB"] = backupAppMb;
        state.counters["app_peak_restore_MB"] = restoreAppMb;
        state.counters["identical"] = changed.isEmpty() ? 1 : 0;
        // Whole either way: as it was (killed before the switch) or restored.
        state.counters["kill_left_whole"] = killed && (lost.isEmpty() || restoredWhole) ? 1 : 0;
        QFile::remove(written.file);
    }
}

}  // namespace

static int benchPage(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::RegisterBenchmark("BM_RestoreRoundTrip", BM_RestoreRoundTrip)
        ->Unit(benchmark::kSecond)
        ->Iterations(1)
        ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    bench::SeedPlan plan;
    bench::takeInvoicesFromEnvironment(plan);
    bench::SeededServer server(plan);
    bench::seedAndTell(server);
    seeded = &server;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    seeded = nullptr;
    return 0;
}

VELTRONA_PROGRAM_PAGE(benchPage)
