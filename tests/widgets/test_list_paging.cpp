// The paged-list loads every list screen runs through: replies that come back
// out of order, failures of the first and of a further page, and a screen
// closed while its request is out.
#include "core/utils/app_error.h"
#include "ui_base/widgets/list_paging.h"
#include "ui_base/widgets/message_bar.h"

#include <qcoro/qcorosignal.h>
#include <QMainWindow>
#include <QtTest>
#include <memory>

namespace test_list_paging {

namespace {

// A server that answers when the test says so: "fail" makes the request throw.
class Replies : public QObject {
    Q_OBJECT
public:
    QCoro::Task<QString> request() {
        const int id = ++m_sent;
        QString answer;
        do {
            const auto [to, text] = co_await qCoro(this, &Replies::answered);
            if (to == id)
                answer = text;
        } while (answer.isEmpty());
        if (answer == QLatin1String("fail"))
            throw AppError(QStringLiteral("Server down"));
        co_return answer;
    }
    void answer(int id, const QString& text) {
        emit answered(id, text);
        QCoreApplication::processEvents();
    }
signals:
    void answered(int id, QString text);

private:
    int m_sent = 0;
};

struct Screen {
    std::unique_ptr<QMainWindow> window = std::make_unique<QMainWindow>();
    QWidget* owner = new QWidget;
    QStringList rows;
    int shown = 0;
    std::unique_ptr<ListPaging> paging;

    Screen() {
        window->setCentralWidget(owner);
        paging = std::make_unique<ListPaging>(owner, [this] { ++shown; });
    }
    QCoro::Task<> first(Replies& server) {
        return paging->first([&server] { return server.request(); },
                             [this](QString page) { rows = {page}; });
    }
    QCoro::Task<> more(Replies& server, bool hasMore = true) {
        return paging->more(
            hasMore, [&server] { return server.request(); },
            [this](QString page) { rows << page; });
    }
};

}  // namespace

class TestListPaging : public QObject {
    Q_OBJECT

private slots:
    // A search typed after another: the older, slower reply never replaces
    // the newer rows, and the list stops loading once the newer one is in.
    void olderFirstPageNeverReplacesNewer() {
        Replies server;
        Screen screen;
        QCoro::Task<> older = screen.first(server);
        QCoro::Task<> newer = screen.first(server);
        QCOMPARE(screen.paging->loads(), 2);
        server.answer(2, QStringLiteral("newer"));
        QVERIFY(newer.isReady());
        QVERIFY(!screen.paging->loading());
        server.answer(1, QStringLiteral("older"));
        QVERIFY(older.isReady());
        QCOMPARE(screen.rows, QStringList{QStringLiteral("newer")});

        // A further page asked for before a new search belongs to the old rows.
        QCoro::Task<> stale = screen.more(server);
        QVERIFY(screen.paging->loadingMore());
        QCoro::Task<> fresh = screen.first(server);
        QVERIFY(!screen.paging->loadingMore());
        server.answer(3, QStringLiteral("page 2 of newer"));
        server.answer(4, QStringLiteral("fresh"));
        QCOMPARE(screen.rows, QStringList{QStringLiteral("fresh")});
    }

    void failuresKeepWhatIsShown() {
        Replies server;
        Screen screen;
        QCoro::Task<> failing = screen.first(server);
        server.answer(1, QStringLiteral("fail"));
        QCOMPARE(screen.paging->error(), QStringLiteral("Server down"));
        QVERIFY(!screen.paging->loading());

        QCoro::Task<> retry = screen.first(server);
        QVERIFY(screen.paging->error().isEmpty());
        server.answer(2, QStringLiteral("page 1"));

        // A failed further page leaves the rows and says why in the snack bar.
        QCoro::Task<> next = screen.more(server);
        server.answer(3, QStringLiteral("fail"));
        QCOMPARE(screen.rows, QStringList{QStringLiteral("page 1")});
        QVERIFY(screen.paging->error().isEmpty());
        QVERIFY(!screen.paging->loadingMore());
        QVERIFY(MessageBar::currentText(screen.owner).contains(QStringLiteral("Server down")));

        // No further page while one is out, or when there is none.
        QCoro::Task<> out = screen.more(server);
        QCoro::Task<> twice = screen.more(server);
        QVERIFY(twice.isReady());
        server.answer(4, QStringLiteral("page 2"));
        QCoro::Task<> none = screen.more(server, false);
        QVERIFY(none.isReady());
        QCOMPARE(screen.rows, (QStringList{QStringLiteral("page 1"), QStringLiteral("page 2")}));
    }

    // The screen closes while its request is out: the reply touches nothing.
    void closedScreenTouchesNothing() {
        Replies server;
        auto screen = std::make_unique<Screen>();
        int applied = 0;
        QCoro::Task<> loading = screen->paging->first([&server] { return server.request(); },
                                                      [&applied](QString) { ++applied; });
        screen.reset();
        server.answer(1, QStringLiteral("late"));
        QVERIFY(loading.isReady());
        QCOMPARE(applied, 0);
    }
};

QTEST_MAIN(TestListPaging)

}  // namespace test_list_paging

#include "test_list_paging.moc"
