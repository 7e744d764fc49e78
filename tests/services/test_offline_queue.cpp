/*
 * Drives the offline write queue against a real database file, with either a scripted sender or a
 * local HTTP server giving the answers. A test queues writes under the current session and server
 * address, runs a replay pass, then compares what was sent with the rows and counts left behind.
 * An accepted write is deleted, a passing failure stays pending with a higher retry count, and a
 * definite refusal is moved to the failed list. The queue, database, session and connectivity are
 * process-wide, so init() puts them back before each test.
 */
#include "core/database/local_database.h"
#include "core/platform/connectivity.h"
#include "core/platform/preferences.h"
#include "core/transport/api_service.h"
#include "core/transport/connectivity_service.h"
#include "core/transport/offline_queue_service.h"
#include "core/services/session_scope.h"
#include "core/utils/app_error.h"
#include "support/coro.h"
#include "support/fake_http_server.h"
#include "support/test_env.h"

#include <qcoro/qcorotimer.h>
#include <QSignalSpy>
#include <QtTest>

namespace test_offline_queue {

namespace {

// The one instance ConnectivityService also reports on, which is why tests can replay here and
// read the counts there.
OfflineQueueService& queue() {
    return OfflineQueueService::instance();
}
LocalDatabase& db() {
    return LocalDatabase::instance();
}

// A sender standing in for the server: each path gets a scripted outcome
// ("ok", "network", "nostatus", "apperror", "false" or an HTTP status).
struct ScriptedSender {
    // Keyed by path; a path with no entry is accepted.
    QHash<QString, QString> outcomes;
    QStringList sentPaths;
    QStringList keys;
    // Time between a send beginning and its answer being recorded. A value above zero lets a test
    // act while a write is on its way.
    int delayMs = 0;
    int started = 0;                      // sends begun, answered or not
    // Called for accepted sends only, before the reply is returned to the pass, so a session
    // change made here is already in force when the pass handles that reply.
    std::function<void(int)> afterReply;  // with the number of replies so far
};

// The strings and the body are taken by value because the coroutine can outlive the call that
// started it. The script is only pointed to and has to live until the pass has ended.
QCoro::Task<QJsonObject> scriptedSend(ScriptedSender* s, QString method, QString path,
                                      QJsonObject body, QString key) {
    Q_UNUSED(method);
    Q_UNUSED(body);
    // Counted before the delay, while the path and key are recorded after it. In between, started
    // is one ahead of sentPaths, which is how a test recognises a write that is still unanswered.
    ++s->started;
    if (s->delayMs > 0)
        co_await QCoro::sleepFor(std::chrono::milliseconds(s->delayMs));
    s->sentPaths << path;
    s->keys << key;
    const QString outcome = s->outcomes.value(path, QStringLiteral("ok"));
    if (outcome == QLatin1String("ok")) {
        if (s->afterReply)
            s->afterReply(int(s->sentPaths.size()));
        co_return QJsonObject{{QStringLiteral("success"), true}};
    }
    // The last argument is what separates this from "nostatus": both lack an HTTP status, but only
    // with true does the pass give up on the writes that follow.
    if (outcome == QLatin1String("network"))
        throw ReplayException(std::nullopt, QStringLiteral("Server not reachable."), true);
    if (outcome == QLatin1String("nostatus"))
        throw ReplayException(std::nullopt, QStringLiteral("An unexpected error occurred."), false);
    if (outcome == QLatin1String("apperror"))
        throw AppError(QStringLiteral("Broken sender"));
    if (outcome == QLatin1String("false"))
        throw ReplayException(200, QStringLiteral("Rejected by server."), false);
    // Whatever is left is read as a number: "503" throws status 503 with the text "HTTP 503",
    // which the replay is expected to store as last_error.
    throw ReplayException(outcome.toInt(), QStringLiteral("HTTP ") + outcome, false);
}

// A plain lambda that hands its arguments on by value, so the running coroutine depends on the
// script and not on the lambda object.
ReplaySender senderFor(ScriptedSender* s) {
    return [s](QString m, QString p, QJsonObject b, QString k) {
        return scriptedSend(s, m, p, b, k);
    };
}

// Finds the first row by its path, not by its id. An empty map means there is no such row, which
// the tests read as sent and deleted.
QVariantMap rowWithId(const QList<QVariantMap>& rows, const QString& path) {
    for (const auto& r : rows)
        if (r.value(QStringLiteral("path")).toString() == path)
            return r;
    return {};
}

// Every row of the queue, pending and failed.
QList<QVariantMap> allRows() {
    return test::run(db().getPendingOps()) + test::run(db().getFailedOps());
}

// Returns once the write is stored. The row is stamped with the session and server address in
// force at this moment, so tests set those first.
void enqueue(const QString& path) {
    test::run(queue().enqueue(QStringLiteral("POST"), path, {}));
}

// A write queued while the app pointed at another server.
void enqueueForAnotherServer(const QString& path) {
    // The address is put back after the row is stored, so only this one write carries the other
    // server's stamp.
    const QString here = ApiService::instance().baseUrl();
    ApiService::instance().updateBaseUrl(QStringLiteral("https://elsewhere.example.in/erp/api"));
    enqueue(path);
    ApiService::instance().updateBaseUrl(here);
}

// A write queued by an older version, before writes were stamped with
// their session.
void enqueueUnstamped() {
    // Goes straight to the database, past the queue service, so the row has no business, user,
    // server address or stored key. Its low id and creation time place it ahead of writes stamped
    // by the clock.
    test::run(db().enqueueOp({{"id", "7"},
                              {"method", "POST"},
                              {"path", "/legacy"},
                              {"body", "{}"},
                              {"created_at", 1},
                              {"retry_count", 0}}));
}

}  // namespace

class OfflineQueueTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<test::FakeHttpServer> m_server;
    // Not owned: the object belongs to Connectivity once installed, and this pointer is kept to
    // switch the network kinds from a test.
    FakeConnectivity* m_connectivity = nullptr;
    // Numbers the database files, so no test opens the rows of an earlier one.
    int m_dbCount = 0;

private slots:
    // Runs once for the whole class. The server address is stored before ApiService::init() runs,
    // and the raw connectivity pointer is taken before ownership moves away, since the unique_ptr
    // is null afterwards.
    void initTestCase() {
        m_env = std::make_unique<test::TestEnv>();
        m_server = std::make_unique<test::FakeHttpServer>();
        m_env->prefs().setString(QStringLiteral("api_base_url"), m_server->baseUrl());
        test::run(ApiService::instance().init());
        auto connectivity = std::make_unique<FakeConnectivity>();
        m_connectivity = connectivity.get();
        Connectivity::install(std::move(connectivity));
    }

    // Undoes what the previous test may have left: its rows, another session, another server
    // address, recorded requests or an offline state. ConnectivityService is initialised last,
    // when the database, session and network kind it works with are in place.
    void init() {
        db().resetForTesting(m_env->dir() + QStringLiteral("/queue%1.db").arg(++m_dbCount));
        SessionScope::setCurrent({QStringLiteral("b1"), QStringLiteral("u1")});
        ApiService::instance().updateBaseUrl(m_server->baseUrl());
        m_server->clearRequests();
        m_server->reply(200, R"({"success":true})");
        m_connectivity->setKinds({QStringLiteral("ethernet")});
        test::run(ConnectivityService::instance().init());
    }

    // The first of two writes meets the outcome; the second is always accepted.
    void replayOutcome_data() {
        // Three groups follow: accepted, pending with one counted retry, and failed with none.
        // passGoesOn says whether the second write is still sent in the same pass.
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("state");  // of the first write: deleted, pending, failed
        QTest::addColumn<int>("retries");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("passGoesOn");
        QTest::newRow("accepted") << "ok"
                                  << "deleted" << 0 << "" << true;
        QTest::newRow("unreachable") << "network"
                                     << "pending" << 1 << "Server not reachable." << false;
        // The only HTTP status here that ends the pass. It concerns the sign-in and not the write
        // itself, so the write stays pending.
        QTest::newRow("401") << "401"
                             << "pending" << 1 << "HTTP 401" << false;
        // 408 and 429 are kept for another try although they are 4xx codes, unlike the 400 to 422
        // rows below.
        QTest::newRow("408") << "408"
                             << "pending" << 1 << "HTTP 408" << true;
        QTest::newRow("429") << "429"
                             << "pending" << 1 << "HTTP 429" << true;
        QTest::newRow("500") << "500"
                             << "pending" << 1 << "HTTP 500" << true;
        QTest::newRow("503") << "503"
                             << "pending" << 1 << "HTTP 503" << true;
        QTest::newRow("no status") << "nostatus"
                                   << "pending" << 1 << "An unexpected error occurred." << true;
        QTest::newRow("not a replay failure") << "apperror"
                                              << "pending" << 1 << "Broken sender" << true;
        // The status alone does not decide: a 200 whose answer reports no success is a refusal,
        // and trying again is left to the user.
        QTest::newRow("200 success false") << "false"
                                           << "failed" << 0 << "Rejected by server." << true;
        QTest::newRow("400") << "400"
                             << "failed" << 0 << "HTTP 400" << true;
        QTest::newRow("403") << "403"
                             << "failed" << 0 << "HTTP 403" << true;
        QTest::newRow("404") << "404"
                             << "failed" << 0 << "HTTP 404" << true;
        QTest::newRow("409") << "409"
                             << "failed" << 0 << "HTTP 409" << true;
        QTest::newRow("422") << "422"
                             << "failed" << 0 << "HTTP 422" << true;
    }
    void replayOutcome() {
        QFETCH(QString, outcome);
        QFETCH(QString, state);
        QFETCH(int, retries);
        QFETCH(QString, error);
        QFETCH(bool, passGoesOn);
        enqueue(QStringLiteral("/first"));
        enqueue(QStringLiteral("/second"));
        ScriptedSender sender;
        sender.outcomes.insert(QStringLiteral("/first"), outcome);

        const int sent = test::run(queue().replay(senderFor(&sender)));

        const bool firstSent = outcome == QLatin1String("ok");
        // replay() returns the number of accepted writes, not of attempts: "ok" gives 1 + 1 = 2,
        // "503" gives 0 + 1 = 1 and "network" gives 0 + 0 = 0.
        QCOMPARE(sent, int(firstSent) + int(passGoesOn));
        QCOMPARE(sender.sentPaths,
                 passGoesOn ? QStringList({"/first", "/second"}) : QStringList({"/first"}));
        const auto rows = allRows();
        const QVariantMap first = rowWithId(rows, QStringLiteral("/first"));
        if (state == QLatin1String("deleted")) {
            QVERIFY(first.isEmpty());
        } else {
            QCOMPARE(first.value(QStringLiteral("status")).toString(), state);
            QCOMPARE(first.value(QStringLiteral("retry_count")).toInt(), retries);
            QCOMPARE(first.value(QStringLiteral("last_error")).toString(), error);
        }
        // The second write is untouched when the pass ends early.
        const QVariantMap second = rowWithId(rows, QStringLiteral("/second"));
        QCOMPARE(second.isEmpty(), passGoesOn);
        if (!passGoesOn)
            QCOMPARE(second.value(QStringLiteral("retry_count")).toInt(), 0);
        // The service's own count has to agree with the table. They may be compared directly here
        // because both rows belong to the current session.
        QCOMPARE(queue().pendingCount(), test::run(db().pendingOpsCount()));
        QCOMPARE(queue().failedCount(), state == QLatin1String("failed") ? 1 : 0);
    }

    void replaySendsOldestFirstWithItsKey() {
        for (int i = 0; i < 5; ++i) enqueue(QStringLiteral("/w%1").arg(i));
        // Read before the pass, since accepted rows are deleted with their keys. The rows come in
        // queue order, so index 2 is /w2.
        const auto ids = test::run(db().getPendingOps());
        ScriptedSender sender;
        sender.outcomes.insert(QStringLiteral("/w2"), QStringLiteral("503"));
        QCOMPARE(test::run(queue().replay(senderFor(&sender))), 4);
        QCOMPARE(sender.sentPaths, QStringList({"/w0", "/w1", "/w2", "/w3", "/w4"}));
        // Each write is sent under its own stored random key.
        const QString key = ids.at(2).value(QStringLiteral("idem_key")).toString();
        // The stored key has no prefix; "op-" is put in front when the write is sent.
        QCOMPARE(key.size(), 32);
        QCOMPARE(sender.keys.at(2), QStringLiteral("op-") + key);
        QCOMPARE(QSet<QString>(sender.keys.begin(), sender.keys.end()).size(), 5);
        // The same key on the next attempt.
        sender.keys.clear();
        // Only /w2 is left and it meets 503 again. An unchanged key lets a server recognise a
        // write it has already carried out, where a new key would make the retry look like another
        // write.
        test::run(queue().replay(senderFor(&sender)));
        QCOMPARE(sender.keys, QStringList({QStringLiteral("op-") + key}));
    }

    // With no idem_key in the row, the key is built from the id: 1700000000000000 is sent as
    // op-1700000000000000. The row carries the current session and server address, so it is within
    // the scope of this replay.
    void rowsWithoutAStoredKeyKeepTheirIdKey() {
        // Queued by an older version: the key it may already have been sent with.
        test::run(db().enqueueOp({{"id", "1700000000000000"},
                                  {"method", "POST"},
                                  {"path", "/old"},
                                  {"body", "{}"},
                                  {"created_at", 1},
                                  {"retry_count", 0},
                                  {"business_id", "b1"},
                                  {"user_id", "u1"},
                                  {"base_url", m_server->baseUrl()}}));
        ScriptedSender sender;
        QCOMPARE(test::run(queue().replay(senderFor(&sender))), 1);
        QCOMPARE(sender.keys, QStringList({QStringLiteral("op-1700000000000000")}));
    }

    void fifthCountedFailureFails() {
        enqueue(QStringLiteral("/flaky"));
        ScriptedSender sender;
        sender.outcomes.insert(QStringLiteral("/flaky"), QStringLiteral("503"));
        // Four 503 answers raise retry_count from 0 to 4 and the write is still pending; the fifth
        // moves it to the failed list.
        for (int pass = 1; pass <= 4; ++pass) test::run(queue().replay(senderFor(&sender)));
        QCOMPARE(queue().pendingCount(), 1);
        QCOMPARE(
            test::run(db().getPendingOps()).first().value(QStringLiteral("retry_count")).toInt(),
            4);
        test::run(queue().replay(senderFor(&sender)));
        QCOMPARE(queue().pendingCount(), 0);
        QCOMPARE(queue().failedCount(), 1);
        // A sixth pass must leave the failed write alone, so the number of sends stays at 5.
        test::run(queue().replay(senderFor(&sender)));
        QCOMPARE(sender.sentPaths.size(), 5);
    }

    // A body that cannot be parsed never reaches the sender. It is treated like a passing failure,
    // with one counted retry and an error text, and it must not hold up the write behind it.
    void storedBodyThatIsNotAnObject() {
        test::run(db().enqueueOp({{"id", "1"},
                                  {"method", "POST"},
                                  {"path", "/broken"},
                                  {"body", "[1"},
                                  {"created_at", 1},
                                  {"retry_count", 0}}));
        enqueue(QStringLiteral("/fine"));
        ScriptedSender sender;
        QCOMPARE(test::run(queue().replay(senderFor(&sender))), 1);
        QCOMPARE(sender.sentPaths, QStringList({"/fine"}));
        const QVariantMap broken = test::run(db().getPendingOps()).value(0);
        QCOMPARE(broken.value(QStringLiteral("retry_count")).toInt(), 1);
        QVERIFY(!broken.value(QStringLiteral("last_error")).toString().isEmpty());
    }

    // Business, user and server address all have to match for a stamped write to be sent; each of
    // the three foreign writes differs in just one of them. A row without stamps goes with the
    // session that replays it.
    void replayKeepsToItsScope() {
        enqueue(QStringLiteral("/mine"));
        SessionScope::setCurrent({QStringLiteral("b2"), QStringLiteral("u1")});
        enqueue(QStringLiteral("/other-business"));
        SessionScope::setCurrent({QStringLiteral("b1"), QStringLiteral("u2")});
        enqueue(QStringLiteral("/other-user"));
        SessionScope::setCurrent({QStringLiteral("b1"), QStringLiteral("u1")});
        enqueueForAnotherServer(QStringLiteral("/other-server"));
        enqueueUnstamped();

        ScriptedSender sender;
        QCOMPARE(test::run(queue().replay(senderFor(&sender))), 2);
        QCOMPARE(sender.sentPaths, QStringList({"/legacy", "/mine"}));
        // The service counts only what this session may send, while the table still holds the
        // three foreign writes.
        QCOMPARE(queue().pendingCount(), 0);
        QCOMPARE(test::run(db().pendingOpsCount()), 3);

        SessionScope::setCurrent({QStringLiteral("b2"), QStringLiteral("u1")});
        QCOMPARE(queue().pendingCount(), 1);
        // The same sender in the other business now gets that business's write and nothing more,
        // leaving the other user's and the other server's rows.
        QCOMPARE(test::run(queue().replay(senderFor(&sender))), 1);
        QCOMPARE(sender.sentPaths.last(), QStringLiteral("/other-business"));
        QCOMPARE(queue().pendingCount(), 0);
        QCOMPARE(test::run(db().pendingOpsCount()), 2);
    }

    // The session changes after the 5th of 20 replies: the pass stops before
    // its next send, and the other 15 wait for their own session.
    void aSessionChangeDuringAPassStopsIt_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("business") << "business";
        QTest::newRow("user") << "user";
        QTest::newRow("server") << "server";
        QTest::newRow("sign-out") << "sign-out";
        QTest::newRow("stop requested") << "stop";
    }
    void aSessionChangeDuringAPassStopsIt() {
        QFETCH(QString, change);
        // Both are kept to restore the session at the end, since stamps are compared with the
        // values in force when a pass runs.
        const SessionScope mine = SessionScope::current();
        const QString here = m_server->baseUrl();
        for (int i = 0; i < 20; ++i) enqueue(QStringLiteral("/w%1").arg(i));

        ScriptedSender script;
        // The stop task is started inside the callback but awaited only after the pass. Awaiting
        // it there would never end: stopReplay() waits for the pass, and the pass waits for the
        // callback.
        std::optional<QCoro::Task<>> stop;
        script.afterReply = [&](int replies) {
            if (replies != 5)
                return;
            if (change == QLatin1String("business"))
                SessionScope::setCurrent({QStringLiteral("b2"), mine.userId});
            else if (change == QLatin1String("user"))
                SessionScope::setCurrent({mine.businessId, QStringLiteral("u2")});
            else if (change == QLatin1String("server"))
                ApiService::instance().updateBaseUrl(
                    QStringLiteral("https://elsewhere.example.in/erp/api"));
            else if (change == QLatin1String("sign-out"))
                SessionScope::setCurrent({});
            else
                stop.emplace(queue().stopReplay());
        };

        // The fifth write, /w4, was answered before the change took effect, so it still counts as
        // sent and is removed. That leaves /w5 to /w19, 15 writes.
        QCOMPARE(test::run(queue().replay(senderFor(&script))), 5);
        QCOMPARE(script.sentPaths.size(), 5);
        if (stop)
            test::run(std::move(*stop));

        // Back in the session the writes were made in: the rest, in order.
        SessionScope::setCurrent(mine);
        ApiService::instance().updateBaseUrl(here);
        QCOMPARE(queue().pendingCount(), 15);
        ScriptedSender rest;
        QCOMPARE(test::run(queue().replay(senderFor(&rest))), 15);
        QCOMPARE(rest.sentPaths.first(), QStringLiteral("/w5"));
        QCOMPARE(rest.sentPaths.last(), QStringLiteral("/w19"));
        QCOMPARE(queue().pendingCount(), 0);
    }

    void stopReplayWaitsForTheRunningPass() {
        for (int i = 0; i < 3; ++i) enqueue(QStringLiteral("/w%1").arg(i));
        ScriptedSender sender;
        sender.delayMs = 30;
        auto pass = queue().replay(senderFor(&sender));
        // Waits until /w0 has begun but is not yet answered, so that the stop arrives in the
        // middle of a send.
        QVERIFY(test::waitUntil([&] { return sender.started == 1; }));
        test::run(queue().stopReplay());
        // The write on its way when the stop came is answered; no other is sent.
        QCOMPARE(sender.sentPaths, QStringList({"/w0"}));
        QCOMPARE(test::run(std::move(pass)), 1);
        QCOMPARE(queue().pendingCount(), 2);
        // No pass running: nothing to wait for, and the next pass runs in full.
        test::run(queue().stopReplay());
        // The stop holds only for the pass it interrupted, so /w1 and /w2 go out now.
        QCOMPARE(test::run(queue().replay(senderFor(&sender))), 2);
    }

    // The banner shows what this session will send: its own writes and the
    // unstamped ones from before, never another session's.
    void countsAndTheFailedListAreThoseOfTheSession() {
        auto& service = ConnectivityService::instance();
        enqueue(QStringLiteral("/a-ok"));
        enqueue(QStringLiteral("/a-bad"));
        SessionScope::setCurrent({QStringLiteral("b2"), QStringLiteral("u1")});
        enqueue(QStringLiteral("/b-ok"));
        enqueue(QStringLiteral("/b-bad"));
        enqueue(QStringLiteral("/b-more"));
        SessionScope::setCurrent({QStringLiteral("b1"), QStringLiteral("u1")});
        enqueueForAnotherServer(QStringLiteral("/elsewhere"));
        enqueueUnstamped();
        // The unstamped row bypassed the service, so the counts have to be read again from the
        // database. They come to 3: /a-ok, /a-bad and /legacy, without /elsewhere.
        test::run(queue().init());  // as at start-up, with the legacy row present
        QCOMPARE(service.pendingCount(), 3);
        QCOMPARE(service.failedCount(), 0);

        ScriptedSender sender;
        sender.outcomes.insert(QStringLiteral("/a-bad"), QStringLiteral("422"));
        sender.outcomes.insert(QStringLiteral("/b-bad"), QStringLiteral("422"));
        sender.outcomes.insert(QStringLiteral("/a-ok"), QStringLiteral("503"));
        // One write for each result: /a-ok meets 503 and stays, /a-bad meets 422 and fails, and
        // /legacy is accepted and gone.
        test::run(queue().replay(senderFor(&sender)));
        QCOMPARE(service.pendingCount(), 1);  // /a-ok, to be retried
        QCOMPARE(service.failedCount(), 1);
        auto failed = test::run(service.getFailedOps());
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.at(0).value(QStringLiteral("path")).toString(), QStringLiteral("/a-bad"));

        // The other business: its own figures, announced to the banner.
        QSignalSpy changed(&service, &ConnectivityService::changed);
        SessionScope::setCurrent({QStringLiteral("b2"), QStringLiteral("u1")});
        // The switch alone announces the new figures, once and before setCurrent() returns, with
        // no replay or enqueue needed.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(service.pendingCount(), 3);
        QCOMPARE(service.failedCount(), 0);
        QVERIFY(test::run(service.getFailedOps()).isEmpty());
        // /b-ok and /b-more are accepted and /b-bad is refused, so nothing stays pending and one
        // write has failed.
        test::run(queue().replay(senderFor(&sender)));
        QCOMPARE(service.pendingCount(), 0);
        QCOMPARE(service.failedCount(), 1);
        failed = test::run(service.getFailedOps());
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.at(0).value(QStringLiteral("path")).toString(), QStringLiteral("/b-bad"));

        // Nothing of the first business was touched meanwhile.
        SessionScope::setCurrent({QStringLiteral("b1"), QStringLiteral("u1")});
        QCOMPARE(service.pendingCount(), 1);
        QCOMPARE(service.failedCount(), 1);
        QCOMPARE(test::run(db().pendingOpsCount()), 2);  // /a-ok and /elsewhere
    }

    void aPassThatBreaksOffStillRemovesWhatItSent() {
        // More than one batch of removals, then an unreachable server.
        for (int i = 0; i < 70; ++i) enqueue(QStringLiteral("/w%1").arg(i));
        ScriptedSender sender;
        sender.outcomes.insert(QStringLiteral("/w66"), QStringLiteral("network"));
        // /w0 to /w65 are accepted, 66 writes, and /w66 ends the pass. Accepted rows still waiting
        // for removal at that point have to be deleted too, or the next pass would send them
        // again.
        QCOMPARE(test::run(queue().replay(senderFor(&sender))), 66);
        QCOMPARE(queue().pendingCount(), 4);
        const auto rows = test::run(db().getPendingOps());
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows.first().value(QStringLiteral("path")).toString(), QStringLiteral("/w66"));
        // Only the write that met the failure is charged with a retry.
        QCOMPARE(rows.first().value(QStringLiteral("retry_count")).toInt(), 1);
    }

    void idsAreUniqueWithinOneTick() {
        // Ahead of any id this process has issued so far.
        const qint64 tick = (QDateTime::currentMSecsSinceEpoch() + 3'600'000) * 1000;
        queue().setClockForTesting([tick] { return tick; });
        for (int i = 0; i < 3; ++i) enqueue(QStringLiteral("/w%1").arg(i));
        queue().setClockForTesting({});
        const auto rows = test::run(db().getPendingOps());
        QCOMPARE(rows.size(), 3);
        for (int i = 0; i < 3; ++i) {
            // With the clock standing still, each id is one above the last: tick, tick + 1, tick +
            // 2. created_at is in milliseconds and the same for all three, so it cannot order them
            // by itself.
            QCOMPARE(rows.at(i).value(QStringLiteral("id")).toString(), QString::number(tick + i));
            QCOMPARE(rows.at(i).value(QStringLiteral("created_at")).toLongLong(), tick / 1000);
        }
        // Writes of one tick are replayed in the order they were queued.
        ScriptedSender sender;
        QCOMPARE(test::run(queue().replay(senderFor(&sender))), 3);
        QCOMPARE(sender.sentPaths, QStringList({"/w0", "/w1", "/w2"}));
    }

    void onePassAtATime() {
        for (int i = 0; i < 3; ++i) enqueue(QStringLiteral("/w%1").arg(i));
        ScriptedSender sender;
        sender.delayMs = 30;
        auto first = queue().replay(senderFor(&sender));
        // The second call neither joins the first pass nor sends its writes again; it waits. The
        // delay of 30 ms per send keeps the first pass running meanwhile.
        auto second = queue().replay(senderFor(&sender));
        // Queued while the first pass runs: the waiting pass picks it up.
        enqueue(QStringLiteral("/late"));
        // The first pass sends the three writes it began with and leaves /late to the second,
        // which therefore returns 1.
        QCOMPARE(test::run(std::move(first)), 3);
        QCOMPARE(test::run(std::move(second)), 1);
        QCOMPARE(sender.sentPaths, QStringList({"/w0", "/w1", "/w2", "/late"}));
        QCOMPARE(queue().pendingCount(), 0);
    }

    void retryAndDiscardFailedWrites() {
        enqueue(QStringLiteral("/a"));
        enqueue(QStringLiteral("/b"));
        ScriptedSender sender;
        sender.outcomes.insert(QStringLiteral("/a"), QStringLiteral("422"));
        sender.outcomes.insert(QStringLiteral("/b"), QStringLiteral("409"));
        test::run(queue().replay(senderFor(&sender)));
        auto& service = ConnectivityService::instance();
        QCOMPARE(service.failedCount(), 2);
        const auto failed = test::run(service.getFailedOps());
        QCOMPARE(failed.size(), 2);
        // The failed list keeps queue order, so the first entry is /a and the second /b.
        const QString a = failed.at(0).value(QStringLiteral("id")).toString();
        const QString b = failed.at(1).value(QStringLiteral("id")).toString();

        // Offline: the retried write becomes pending and nothing is sent.
        m_connectivity->setKinds({QStringLiteral("none")});
        // Created after going offline, so that change is not counted and the retry alone has to
        // give one notification.
        QSignalSpy changed(&service, &ConnectivityService::changed);
        test::run(service.retryFailedOp(a));
        QCOMPARE(service.pendingCount(), 1);
        QCOMPARE(service.failedCount(), 1);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(m_server->requests().size(), size_t(0));

        test::run(service.discardFailedOp(b));
        QCOMPARE(service.failedCount(), 0);
        // Discarding deletes the row outright; what remains is /a, pending again.
        QCOMPARE(allRows().size(), 1);

        // Online again: a retry sends the queue.
        m_connectivity->setKinds({QStringLiteral("wifi")});
        // Going online starts the replay by itself and returns no task to wait on, so the test
        // polls. This pass uses the real transport and the local server, not the script above.
        QVERIFY(test::waitUntil([&] { return service.pendingCount() == 0; }));
        QCOMPARE(m_server->requests().size(), size_t(1));
    }

    void reconnectionReplays() {
        auto& service = ConnectivityService::instance();
        m_connectivity->setKinds({QStringLiteral("none")});
        QVERIFY(!service.isOnline());
        // Offline, a sync returns 0 at once instead of trying the server and counting a failure.
        QCOMPARE(test::run(service.syncNow()), 0);
        enqueue(QStringLiteral("/parties.php?action=add"));

        QSignalSpy changed(&service, &ConnectivityService::changed);
        m_connectivity->setKinds({QStringLiteral("wifi")});
        QVERIFY(service.isOnline());
        // Online, then the replay's result.
        QVERIFY(test::waitUntil([&] { return changed.count() == 2; }));
        QCOMPARE(service.pendingCount(), 0);
        const auto requests = m_server->requests();
        QCOMPARE(requests.size(), size_t(1));
        // The key has to survive the way through the real transport and arrive as a request
        // header.
        QVERIFY(requests.at(0).header("X-Idempotency-Key").startsWith(QLatin1String("op-")));

        // Queued: notified. Between two online kinds: notified, not replayed.
        enqueue(QStringLiteral("/parties.php?action=add"));
        QCOMPARE(changed.count(), 3);
        m_connectivity->setKinds({QStringLiteral("ethernet")});
        QCOMPARE(changed.count(), 4);
        // Nothing should happen here, so there is no event to wait for; the pause gives an
        // unwanted replay time to show up as a second request.
        QTest::qWait(100);
        QCOMPARE(m_server->requests().size(), size_t(1));
        QCOMPARE(service.pendingCount(), 1);

        // A sync while online sends and notifies twice.
        QCOMPARE(test::run(service.syncNow()), 1);
        // Two more than the 4 counted before the sync.
        QCOMPARE(changed.count(), 6);
    }

    void isConnected_data() {
        QTest::addColumn<QStringList>("kinds");
        QTest::addColumn<bool>("online");
        QTest::newRow("none") << QStringList{"none"} << false;
        QTest::newRow("empty") << QStringList{} << false;
        QTest::newRow("wifi") << QStringList{"wifi"} << true;
        // One kind other than "none" is enough, even next to "none"; an empty list counts as
        // offline.
        QTest::newRow("none and vpn") << QStringList{"none", "vpn"} << true;
    }
    void isConnected() {
        QFETCH(QStringList, kinds);
        QFETCH(bool, online);
        QCOMPARE(ConnectivityService::isConnected(kinds), online);
    }
};

QTEST_GUILESS_MAIN(OfflineQueueTest)

}  // namespace test_offline_queue

#include "test_offline_queue.moc"
