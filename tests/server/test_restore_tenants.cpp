// What a restore of one business may do to the others, through real HTTP: a
// backup whose ids were edited takes none of them, so every business can go
// on adding rows in every table; an upload that unpacks to far more than a
// backup is refused with nothing left on disk; a resent piece gets its first
// answer; and a restore cut short by a stop leaves the business as it was
// before its switch, or restored after, answering "being restored" meanwhile.

#include "base/server_config.h"
#include "core/database/sqlite_db.h"
#include "store/backup_file.h"
#include "store/business_restore.h"
#include "store/restore_jobs.h"
#include "store/server_store.h"
#include "support/gzip.h"
#include "support/running_figures_check.h"
#include "support/test_server.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using test::HttpResult;
using test::TestServer;

namespace test_restore_tenants {

namespace {

// The first two paths carry a whole backup in one reply or one request. The third takes a backup
// in pieces, each at its offset.
const QString kBackup = QStringLiteral("/settings.php?action=backup");
const QString kRestore = QStringLiteral("/settings.php?action=restore");
const QString kUpload = QStringLiteral("/settings.php?action=restore_upload");

}  // namespace

// The tests share one server and one database. Several checks look at all of it, such as
// spentIds(), strayExpenseCopies() and the list of files in the restore folder, so something left
// behind by one test can fail a later one.
class RestoreTenantsTest : public QObject {
    Q_OBJECT

    TestServer m_server;
    // Goes into both the name and the email, which newShop() uses to look up the ids, so each must
    // belong to one shop only.
    int m_shops = 0;

    // The user id is needed just by the test that runs the steps of a restore itself. The other
    // tests act through the token.
    struct Shop {
        QString token;
        qint64 id = 0;
        qint64 user = 0;
    };

    Shop newShop() {
        Shop shop;
        const QString name = QStringLiteral("Tenant %1").arg(++m_shops);
        const QString email = QStringLiteral("t%1@example.in").arg(m_shops);
        shop.token = m_server.registerAndLogin(QStringLiteral("Owner"), email,
                                               QStringLiteral("secret1"), name);
        SqliteDb db;
        db.open(m_server.dbPath());
        shop.id = db.scalar(QStringLiteral("SELECT id FROM businesses WHERE name = ?"), {name})
                      .toLongLong();
        shop.user =
            db.scalar(QStringLiteral("SELECT id FROM users WHERE email = ?"), {email}).toLongLong();
        return shop;
    }

    // A party, a product, an expense and an invoice added through the
    // server: each answer's status, in that order.
    QList<int> addOneOfEach(const Shop& shop, const QString& tag) {
        // The helpers for a party and a product return an id and no status, so an id above 0 is
        // turned into 200 below. A caller can then compare the whole list with four times 200.
        const qint64 party = m_server.addParty(shop.token, QStringLiteral("customer"),
                                               QStringLiteral("Party ") + tag);
        const qint64 product =
            m_server.addProduct(shop.token, QStringLiteral("Item ") + tag, 50, 10);
        const HttpResult expense = m_server.post(QStringLiteral("/purchase.php?action=add_expense"),
                                                 {{"amount", "120"},
                                                  {"category", "Rent"},
                                                  {"description", "Rent " + tag},
                                                  {"payment_mode", "Cash"},
                                                  {"date", "2026-04-02"}},
                                                 shop.token);
        // Uses the party and the product just added. If either of those failed, this one is likely
        // to fail too, so read the list of statuses from its start.
        const HttpResult invoice =
            m_server.post(QStringLiteral("/sales.php?action=create_invoice"),
                          {{"customer_id", party},
                           {"date", "2026-04-02"},
                           {"payment_mode", "Credit"},
                           {"items", QJsonArray{QJsonObject{{"product_id", product},
                                                            {"quantity", "1"},
                                                            {"price", "50"},
                                                            {"gst_rate", "18"}}}}},
                          shop.token);
        return {party > 0 ? 200 : 0, product > 0 ? 200 : 0, expense.status, invoice.status};
    }

    // What a business holds, ids aside: its rows of every table it owns.
    QString picture(qint64 businessId) {
        // Reads parties, products, expenses and sales invoices. Balances and stock are included,
        // so a row restored without its effect on them shows as a difference. Ids are left out
        // because a restore changes them.
        SqliteDb db;
        db.open(m_server.dbPath());
        QStringList out;
        for (const char* sql :
             {"SELECT name, balance_paise FROM parties WHERE business_id = ? ORDER BY name",
              "SELECT name, stock_micro FROM products WHERE business_id = ? ORDER BY name",
              "SELECT description, amount_paise FROM expenses WHERE business_id = ? ORDER BY 1",
              "SELECT invoice_number, total_paise FROM sales_invoices WHERE business_id = ? "
              "ORDER BY 1"}) {
            // The rows come sorted by name, description or number, so their order does not depend
            // on ids, and equal contents give equal text.
            for (const QVariantMap& row : db.query(QLatin1String(sql), {businessId})) {
                QStringList cells;
                for (const QVariant& v : row) cells << v.toString();
                out << cells.join(QLatin1Char(' '));
            }
        }
        return out.join(QLatin1Char('\n'));
    }

    // Tables whose next id is spent or beyond what a JSON number holds exactly.
    QStringList spentIds() {
        SqliteDb db;
        db.open(m_server.dbPath());
        QStringList out;
        // 2^53 is 9007199254740992. From there on a double can no longer tell every whole number
        // from the next, so a client that reads JSON numbers as doubles could send back the wrong
        // id.
        const qint64 exact = qint64(1) << 53;
        // Picks the tables whose primary key starts with an INTEGER column, for all businesses.
        // Tables made WITHOUT ROWID are left out because the next query asks for their rowid.
        for (const QVariantMap& t : db.query(QStringLiteral(
                 "SELECT m.name FROM sqlite_master m, pragma_table_info(m.name) c WHERE m.type = "
                 "'table' AND c.pk = 1 AND c.type = 'INTEGER' AND m.sql NOT LIKE '%WITHOUT "
                 "ROWID%'"))) {
            const QString name = t.value(QStringLiteral("name")).toString();
            const qint64 largest =
                db.scalar(QStringLiteral("SELECT MAX(rowid) FROM \"%1\"").arg(name)).toLongLong();
            // SQLite keeps the highest id ever given in an AUTOINCREMENT table here, even after
            // the row is deleted. A huge id that was stored and then removed is still found this
            // way. Once the largest possible id is spent, such a table refuses new rows.
            const qint64 sequence =
                db.scalar(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"), {name})
                    .toLongLong();
            if (largest >= exact || sequence >= exact || largest < -exact)
                out << name;
        }
        return out;
    }

    // The search copies of the expense register hold one row per expense.
    qint64 strayExpenseCopies() {
        // Counts over the whole database. Above 0 means copies left without their expense, below 0
        // means expenses without a copy, and 0 is what the tests expect.
        SqliteDb db;
        db.open(m_server.dbPath());
        return db
            .scalar(QStringLiteral("SELECT (SELECT COUNT(*) FROM expense_search) - "
                                   "(SELECT COUNT(*) FROM expenses)"))
            .toLongLong();
    }

private slots:
    // The largest id, another business's id, a negative id: given to a
    // party, a product and an expense of a backup (with what names them),
    // none is taken; every business, a new one too, adds in every table.
    void forgedIdsTakeNothing_data() {
        // The words are read in the forge step below: "another" and "negative" have branches of
        // their own, and "largest" is what remains when neither matches.
        QTest::addColumn<QString>("forged");
        QTest::newRow("the largest id") << "largest";
        QTest::newRow("another business's ids") << "another";
        QTest::newRow("a negative id") << "negative";
    }
    void forgedIdsTakeNothing() {
        QFETCH(QString, forged);
        // The second shop supplies the ids for the "another" case and is also the one that must
        // come through the restore unchanged.
        const Shop shop = newShop();
        const Shop other = newShop();
        QCOMPARE(addOneOfEach(shop, QStringLiteral("A")), (QList<int>{200, 200, 200, 200}));
        QCOMPARE(addOneOfEach(other, QStringLiteral("B")), (QList<int>{200, 200, 200, 200}));
        QJsonObject file = m_server.get(kBackup, shop.token).json.value("backup").toObject();
        QJsonObject tables = file.value("tables").toObject();
        SqliteDb db;
        db.open(m_server.dbPath());
        // Each forged id replaces the row's id and every reference to it.
        const auto forge = [&](const QString& table, const QString& referring,
                               const QStringList& columns) {
            // Works on the first row of the table, which exists because addOneOfEach() added one.
            // The arrays and objects are copies, so each change is written back into the tables.
            QJsonArray rows = tables.value(table).toArray();
            QJsonObject row = rows.first().toObject();
            // Kept before the row is changed, since the references below are found by comparing
            // them with the old id.
            const qint64 old = row.value("id").toInteger();
            // The largest qint64, 9223372036854775807. If it were stored as a row's id, SQLite
            // would have no higher one left to give to the next row.
            qint64 id = std::numeric_limits<qint64>::max();
            // Takes an id that really exists in the other shop, so a restore that used the ids of
            // the file would run into that shop's row.
            if (forged == QLatin1String("another"))
                id = db.scalar(QStringLiteral("SELECT MAX(id) FROM \"%1\" WHERE business_id = ?")
                                   .arg(table),
                               {other.id})
                         .toLongLong();
            else if (forged == QLatin1String("negative"))
                id = -5;
            row.insert("id", id);
            rows.replace(0, row);
            tables.insert(table, rows);
            for (const QString& t : referring.split(QLatin1Char(','))) {
                QJsonArray refs = tables.value(t).toArray();
                for (qsizetype i = 0; i < refs.size(); ++i) {
                    QJsonObject r = refs.at(i).toObject();
                    for (const QString& c : columns) {
                        // Only references to the changed row are rewritten, so the file stays
                        // consistent in itself and is refused for no other reason. A row without
                        // the column reads as 0 and does not match a real id.
                        if (r.value(c).toInteger() == old)
                            r.insert(c, id);
                    }
                    refs.replace(i, r);
                }
                tables.insert(t, refs);
            }
        };
        // Each call names the table whose id is forged, the tables that refer to it and the column
        // they use. The invoice and its payments then still name their customer.
        forge(QStringLiteral("parties"), QStringLiteral("sales_invoices,invoice_payments"),
              {QStringLiteral("customer_id")});
        forge(QStringLiteral("products"), QStringLiteral("sales_invoice_items,stock_moves"),
              {QStringLiteral("product_id")});
        forge(QStringLiteral("expenses"), QStringLiteral("journal_entries"),
              {QStringLiteral("source_id")});
        file.insert("tables", tables);
        // Nothing is added between the backup and the restore, so the restored business has to
        // look just as it does now, whatever ids the file carried.
        const QString before = picture(shop.id);
        const QString otherBefore = picture(other.id);

        const HttpResult restored = m_server.post(kRestore, {{"backup", file}}, shop.token);
        QCOMPARE(restored.status, 200);
        QCOMPARE(picture(shop.id), before);
        QCOMPARE(picture(other.id), otherBefore);
        // The forged numbers must not have reached any table, nor the record of the highest id
        // given, or the additions below would run out of ids.
        QCOMPARE(spentIds(), QStringList());
        QCOMPARE(test::runningFiguresDrift(m_server.dbPath(), shop.id), QStringList());
        QCOMPARE(strayExpenseCopies(), 0);
        // A business registered after the restore needs new ids in the shared tables too, so it
        // shows that the supply of ids was left intact for everyone.
        const Shop fresh = newShop();
        for (const Shop& s : {shop, other, fresh})
            QCOMPARE(addOneOfEach(s, QStringLiteral("after")), (QList<int>{200, 200, 200, 200}));
    }

    // A row that names a row the backup does not hold (another business's
    // party, or party 0, once refused as "points at data of another
    // business") is refused in those words, and nothing changes.
    void aReferenceOutsideTheBackupIsRefused_data() {
        QTest::addColumn<bool>("zero");
        QTest::newRow("another business's party") << false;
        QTest::newRow("party 0") << true;
    }
    void aReferenceOutsideTheBackupIsRefused() {
        QFETCH(bool, zero);
        // As the other shop's party exists in the database, a check that only asked whether the
        // row is there would let the reference through. The parties held in the file are what
        // counts.
        const Shop shop = newShop();
        const Shop other = newShop();
        QCOMPARE(addOneOfEach(shop, QStringLiteral("A")), (QList<int>{200, 200, 200, 200}));
        QCOMPARE(addOneOfEach(other, QStringLiteral("B")), (QList<int>{200, 200, 200, 200}));
        QJsonObject file = m_server.get(kBackup, shop.token).json.value("backup").toObject();
        QJsonObject tables = file.value("tables").toObject();
        QJsonArray invoices = tables.value("sales_invoices").toArray();
        QJsonObject invoice = invoices.first().toObject();
        SqliteDb db;
        db.open(m_server.dbPath());
        // Only the invoice is changed and the file's own parties stay as they were, so this one
        // reference is all that is wrong with the backup.
        invoice.insert(
            "customer_id",
            zero ? 0
                 : db.scalar(QStringLiteral("SELECT MAX(id) FROM parties WHERE business_id = ?"),
                             {other.id})
                       .toLongLong());
        invoices.replace(0, invoice);
        tables.insert("sales_invoices", invoices);
        file.insert("tables", tables);
        const QString before = picture(shop.id);
        const HttpResult refused = m_server.post(kRestore, {{"backup", file}}, shop.token);
        QCOMPARE(refused.status, 422);
        // The message is compared word for word, as it tells the user which table holds the bad
        // row and which table it points to.
        QCOMPARE(refused.json.value("message").toString(),
                 QStringLiteral("The backup is damaged: a row of sales_invoices names a row of "
                                "parties that it does not hold."));
        QCOMPARE(picture(shop.id), before);
        // After the refusal the business must still take new rows, which would fail if it were
        // left locked by the attempt.
        QCOMPARE(addOneOfEach(shop, QStringLiteral("after")), (QList<int>{200, 200, 200, 200}));
    }

    // Gzip of zeros unpacks a thousand times over: refused on its first
    // piece, its file gone, the upload forgotten.
    void aCompressionBombIsRefusedWithNothingOnDisk() {
        const Shop shop = newShop();
        // 256 << 20 is 268435456 bytes, or 256 MiB. Deflate shrinks zeros by about a thousand to
        // one, so the result is some hundreds of kilobytes and passes the check below 2 MiB.
        const QByteArray bomb = test::gzipped(QByteArray(256 << 20, '\0'), Z_BEST_COMPRESSION);
        QVERIFY(bomb.size() < 2 << 20);
        // No upload_id is sent, so this piece opens the upload, and the refusal has to come in the
        // same answer.
        const HttpResult r = m_server.post(
            kUpload,
            {{"offset", 0}, {"encoding", "gzip"}, {"data", QString::fromLatin1(bomb.toBase64())}},
            shop.token);
        QCOMPARE(r.status, 422);
        QCOMPARE(r.json.value("message").toString(),
                 QStringLiteral("This file unpacks to far more than a backup does; it is not a "
                                "Veltrona backup."));
        // Lists all files in the folder next to the database, not just this upload's, so no
        // earlier test may leave one there.
        QCOMPARE(QDir(m_server.dbPath() + QStringLiteral("-restore")).entryList(QDir::Files),
                 QStringList());
    }

    // A business has one upload open: a new one drops the unfinished one,
    // its file with it, and a piece sent to it is refused.
    void aNewUploadDropsTheUnfinishedOne() {
        const Shop shop = newShop();
        // Sends a piece at offset 0 with no upload_id, which opens a new upload, and returns the
        // id the server gave it.
        const auto first = [&](const QByteArray& bytes) {
            return m_server
                .post(kUpload, {{"offset", 0}, {"data", QString::fromLatin1(bytes.toBase64())}},
                      shop.token)
                .json.value("upload_id")
                .toString();
        };
        // The same bytes are sent twice, but with no idempotency key, so the second request counts
        // as a new upload and must get an id of its own.
        const QString dropped = first("{\"header\"");
        const QString kept = first("{\"header\"");
        QVERIFY(!dropped.isEmpty() && !kept.isEmpty() && dropped != kept);
        // The first piece had 9 bytes, so offset 9 would be the right place to go on. The 404 is
        // therefore about the dropped upload and not about a wrong offset.
        const HttpResult late = m_server.post(
            kUpload, {{"upload_id", dropped}, {"offset", 9}, {"data", QStringLiteral("e30=")}},
            shop.token);
        QCOMPARE(late.status, 404);
        // An upload's file is named after its id. Exactly one file, that of the second upload,
        // shows that the first one's file was deleted with it.
        QCOMPARE(QDir(m_server.dbPath() + QStringLiteral("-restore")).entryList(QDir::Files),
                 QStringList{kept + QStringLiteral(".json")});
    }

    // A piece sent again with its idempotency key, its answer lost, gets that
    // answer: the same upload, however far the upload got since; so does a
    // start sent again while its restore runs.
    void aResentPieceGetsItsFirstAnswer() {
        const Shop shop = newShop();
        const QByteArray text =
            QJsonDocument(m_server.get(kBackup, shop.token).json.value("backup").toObject())
                .toJson();
        // An empty id leaves upload_id out, which opens a new upload. The key goes in a header and
        // not in the body, so a resent piece has the same body and the same key as the first time.
        const auto piece = [&](const QString& id, qint64 offset, const QByteArray& bytes,
                               const QByteArray& key) {
            QJsonObject body{{"offset", offset}, {"data", QString::fromLatin1(bytes.toBase64())}};
            if (!id.isEmpty())
                body.insert("upload_id", id);
            return m_server.post(kUpload, body, shop.token, {{"X-Idempotency-Key", key}});
        };
        const HttpResult first = piece({}, 0, text.left(10), "piece-1");
        QCOMPARE(first.status, 200);
        const QString id = first.json.value("upload_id").toString();
        const HttpResult second = piece(id, 10, text.mid(10), "piece-2");
        // The reply counts all bytes received so far, not those of this piece: 10 from the first
        // and the rest from the second add up to the whole text.
        QCOMPARE(second.json.value("received").toInteger(), text.size());
        // Both pieces are sent again after the upload is complete. Taken as new, the first would
        // open another upload and drop this one, as it carries no id and starts at 0.
        for (const auto& [body, key, was] :
             {std::tuple{text.left(10), QByteArray("piece-1"), first},
              std::tuple{text.mid(10), QByteArray("piece-2"), second}}) {
            const HttpResult again =
                piece(key == "piece-1" ? QString() : id, key == "piece-1" ? 0 : 10, body, key);
            QCOMPARE(again.status, 200);
            // The whole reply has to match, including the upload id and the count of bytes at that
            // time, not the count reached since.
            QCOMPARE(again.json, was.json);
        }
        // The start too, the restore under way or done by then.
        const auto start = [&] {
            // The size is the full length of the text in bytes, the same number the last piece's
            // reply gave as received.
            return m_server.post(QStringLiteral("/settings.php?action=restore_start"),
                                 {{"upload_id", id}, {"size", text.size()}}, shop.token,
                                 {{"X-Idempotency-Key", "start"}});
        };
        const HttpResult started = start();
        QCOMPARE(started.status, 200);
        QCOMPARE(start().json, started.json);
        // The restore goes on after its start was answered, so the test asks for its state for up
        // to 60 seconds. Waiting for "done" also keeps it from running on into the next test.
        QVERIFY(QTest::qWaitFor(
            [&] {
                return m_server
                           .get(QStringLiteral("/settings.php?action=restore_status&upload_id=") +
                                    id,
                                shop.token)
                           .json.value("state")
                           .toString() == QLatin1String("done");
            },
            60000));
    }

    // A stop after the backup was loaded but before the switch leaves the
    // business as it was, its loading forgotten; a stop after the switch
    // began finishes the restore when the server starts again, the
    // business answering "being restored" until then (here its loaded data
    // is held back a while), the others as ever.
    void aStoppedRestoreEndsWhole_data() {
        QTest::addColumn<bool>("switched");
        QTest::newRow("stopped before the switch") << false;
        QTest::newRow("stopped after the switch began") << true;
    }
    void aStoppedRestoreEndsWhole() {
        QFETCH(bool, switched);
        const Shop shop = newShop();
        const Shop other = newShop();
        // Round A goes into the backup and round B comes after it. The two pictures differ, so the
        // end of the test can tell whether the business was left alone or restored.
        QCOMPARE(addOneOfEach(shop, QStringLiteral("A")), (QList<int>{200, 200, 200, 200}));
        const QByteArray text =
            QJsonDocument(m_server.get(kBackup, shop.token).json.value("backup").toObject())
                .toJson();
        const QString backedUp = picture(shop.id);
        QCOMPARE(addOneOfEach(shop, QStringLiteral("B")), (QList<int>{200, 200, 200, 200}));
        const QString later = picture(shop.id);

        // The server has to be down, because the block below opens the same database and carries
        // out the steps of a restore itself, up to the point where it is meant to stop.
        m_server.stop();
        const QString folder = m_server.dbPath() + QStringLiteral("-restore");
        const QString scratch = QDir(folder).filePath(QStringLiteral("stopped.db"));
        {
            srv::ServerStore store;
            store.open(m_server.dbPath());
            QTemporaryFile file;
            QVERIFY(file.open());
            file.write(text);
            // Writing leaves the position at the end of the file. Without going back to 0 the
            // backup would be read from there and found empty.
            file.seek(0);
            srv::BackupFile backup(file);
            // The order of the steps matters: the ids the backup needs are counted, that many are
            // reserved in the main store, and only then is the backup loaded into the scratch
            // database with the reserved bases.
            const auto counts = store.reading(
                [&](SqliteDb& db) { return srv::BusinessRestore::newIds(db, backup); });
            QDir().mkpath(folder);
            const auto bases =
                srv::RestoreJobs::reserve(store, shop.id, shop.user, counts, scratch);
            srv::RestoreJobs::createScratch(store, scratch, shop.id);
            {
                // The inner block closes the scratch database before the switch is committed or
                // the file is renamed.
                SqliteDb db;
                db.open(scratch);
                db.transaction(
                    [&] { return srv::BusinessRestore::restore(db, shop.id, backup, bases); });
            }
            // The commit is what separates the two cases. Without it there is only a loaded
            // scratch file and a reservation, which the next start should discard. With it the
            // next start has to finish the restore.
            if (switched)
                srv::RestoreJobs::commit(store, shop.id, srv::BusinessRestore::settingsOf(backup),
                                         srv::BusinessRestore::lockOf(backup),
                                         QStringLiteral("Backup restored"));
            store.close();
        }
        // With the loaded data moved away, the started server cannot finish the switch. This holds
        // the business in its waiting state long enough for the test to look at it.
        const QString aside = scratch + QStringLiteral(".aside");
        if (switched)
            QVERIFY(QFile::rename(scratch, aside));
        m_server.start();
        // Stopped before the switch, the business keeps rounds A and B, the start removes the
        // scratch file, and the business takes new rows as usual.
        if (!switched) {
            QCOMPARE(picture(shop.id), later);
            QVERIFY(!QFile::exists(scratch));
            QCOMPARE(addOneOfEach(shop, QStringLiteral("C")), (QList<int>{200, 200, 200, 200}));
            return;
        }
        // Reading and writing are both tried, because a business halfway through a switch must not
        // show old data or accept a row that the restore would then wipe out.
        const HttpResult waiting =
            m_server.get(QStringLiteral("/parties.php?action=list&type=customer"), shop.token);
        QCOMPARE(waiting.status, 503);
        QVERIFY2(waiting.json.value("message").toString().contains("being restored"),
                 waiting.body.constData());
        QCOMPARE(m_server
                     .post(QStringLiteral("/parties.php?action=add"),
                           {{"type", "customer"}, {"name", "Walk-in"}}, shop.token)
                     .status,
                 503);
        // Only the business being restored waits. The other one on the same server has to take all
        // four kinds of row in the meantime.
        QCOMPARE(addOneOfEach(other, QStringLiteral("B")), (QList<int>{200, 200, 200, 200}));

        // The file is put back while the server is down, so the next start finds it in its place
        // and can finish the restore.
        m_server.stop();
        QVERIFY(QFile::rename(aside, scratch));
        m_server.start();
        // The start may return before the restore is finished, so the list is asked for until it
        // answers 200, for at most 60 seconds.
        QVERIFY(QTest::qWaitFor(
            [&] {
                return m_server
                           .get(QStringLiteral("/parties.php?action=list&type=customer"),
                                shop.token)
                           .status == 200;
            },
            60000));
        // Round A only: what round B added after the backup has to be gone, and the running
        // figures and search copies have to fit what is left.
        QCOMPARE(picture(shop.id), backedUp);
        QCOMPARE(test::runningFiguresDrift(m_server.dbPath(), shop.id), QStringList());
        QCOMPARE(strayExpenseCopies(), 0);
        QVERIFY(!QFile::exists(scratch));
        // The log is asked for one entry, and it has to be the restore, even though the work was
        // finished by a later start of the server.
        const QJsonArray log =
            m_server.get(QStringLiteral("/settings.php?action=audit_log&limit=1"), shop.token)
                .json.value("data")
                .toArray();
        QCOMPARE(log.first().toObject().value("action_type").toString(), QStringLiteral("restore"));
        QCOMPARE(addOneOfEach(shop, QStringLiteral("C")), (QList<int>{200, 200, 200, 200}));
    }
};

QTEST_GUILESS_MAIN(RestoreTenantsTest)

}  // namespace test_restore_tenants

#include "test_restore_tenants.moc"
