// The list core every list, register and report loads through: replies that
// come back out of order, failures of the first and of a further page, the
// views a person sees, a search that asks once the typing pauses, rows of the
// offline copy read again once the server answers, and a screen closed while
// its request is out.
#include "core/models/paged_list_model.h"
#include "core/utils/app_error.h"
#include "support/coro.h"
#include "support/test_env.h"
#include "ui_base/widgets/list_core.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/offline_copy_note.h"

#include <qcoro/qcorosignal.h>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

namespace test_list_core {

namespace {

// A server that answers when the test says so: "fail" makes the request
// throw, "copy" answers from this computer's copy.
class Replies : public QObject {
    Q_OBJECT
public:
    QCoro::Task<PaginatedResult<QString>> request(int page, QString search) {
        const int id = ++m_sent;
        asked << QStringLiteral("%1:%2").arg(page).arg(search);
        QString answer;
        do {
            const auto [to, text] = co_await qCoro(this, &Replies::answered);
            if (to == id)
                answer = text;
        } while (answer.isEmpty());
        if (answer == QLatin1String("fail"))
            throw AppError(QStringLiteral("Server down"));
        PaginatedResult<QString> result;
        result.page = page;
        result.limit = 1;
        result.total = 3;
        result.fromCache = answer == QLatin1String("copy");
        if (answer != QLatin1String("none"))
            result.data << answer;
        co_return result;
    }
    void answer(int id, const QString& text) {
        emit answered(id, text);
        QCoreApplication::processEvents();
    }
    int sent() const { return m_sent; }
    QStringList asked;

signals:
    void answered(int id, QString text);

private:
    int m_sent = 0;
};

// A list screen as small as it gets: a search field, the core, the note and
// the progress row over a paged model of texts.
struct Screen {
    std::unique_ptr<QMainWindow> window = std::make_unique<QMainWindow>();
    QLineEdit* search = new QLineEdit;
    ListCore* core = new ListCore;
    PagedListModel<QString>* model = new PagedListModel<QString>(
        [](const QString& row, int role) { return role == Qt::DisplayRole ? row : QVariant(); });
    QLabel* rows = new QLabel(QStringLiteral("rows"));
    QLabel* empty = new QLabel(QStringLiteral("empty"));

    explicit Screen(Replies& server) {
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        column->addWidget(search);
        column->addWidget(core->offlineNote());
        column->addWidget(core, 1);
        column->addWidget(core->moreRow());
        window->setCentralWidget(page);
        model->setParent(window.get());
        core->setContent(rows);
        core->setEmptyPage(empty);
        core->setSearchField(search);
        core->setPages<QString>(
            model, [&server](int page, QString text) { return server.request(page, text); });
        window->show();
    }
    QStringList shown() const { return model->rows(); }
};

}  // namespace

class TestListCore : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;

private slots:
    void initTestCase() { m_env = std::make_unique<test::TestEnv>(); }

    // A search typed after another: the older, slower reply never replaces
    // the newer rows, and the list stops loading once the newer one is in.
    void olderFirstPageNeverReplacesNewer() {
        Replies server;
        Screen screen(server);
        QCoro::Task<> older = screen.core->reload();
        QCoro::Task<> newer = screen.core->reload();
        QCOMPARE(screen.core->loads(), 2);
        QCOMPARE(screen.core->view(), ListCore::View::Loading);
        server.answer(2, QStringLiteral("newer"));
        QVERIFY(newer.isReady());
        QVERIFY(!screen.core->isLoading());
        QCOMPARE(screen.core->view(), ListCore::View::List);
        server.answer(1, QStringLiteral("older"));
        QVERIFY(older.isReady());
        QCOMPARE(screen.shown(), QStringList{QStringLiteral("newer")});
        QCOMPARE(screen.core->settledLoads(), 2);

        // A further page asked for before a new search belongs to the old rows.
        QCoro::Task<> stale = screen.core->loadMore();
        QVERIFY(screen.core->isLoadingMore());
        QVERIFY(screen.core->moreRow()->isVisible());
        QCoro::Task<> fresh = screen.core->reload();
        QVERIFY(!screen.core->isLoadingMore());
        server.answer(3, QStringLiteral("page 2 of newer"));
        server.answer(4, QStringLiteral("fresh"));
        QCOMPARE(screen.shown(), QStringList{QStringLiteral("fresh")});
        QVERIFY(!screen.core->moreRow()->isVisible());
    }

    void failuresKeepWhatIsShown() {
        Replies server;
        Screen screen(server);
        QCoro::Task<> failing = screen.core->reload();
        server.answer(1, QStringLiteral("fail"));
        QCOMPARE(screen.core->view(), ListCore::View::Error);
        QCOMPARE(screen.core->errorText(), QStringLiteral("Server down"));
        QCOMPARE(screen.core->errorView()->messageLabel()->text(), QStringLiteral("Server down"));

        // Retry loads again, and an empty answer shows the empty page.
        screen.core->errorView()->retryButton()->click();
        QCOMPARE(screen.core->view(), ListCore::View::Loading);
        QVERIFY(screen.core->errorText().isEmpty());
        server.answer(2, QStringLiteral("none"));
        QCOMPARE(screen.core->view(), ListCore::View::Empty);

        QCoro::Task<> again = screen.core->reload();
        server.answer(3, QStringLiteral("page 1"));
        QCOMPARE(screen.core->view(), ListCore::View::List);

        // A failed further page leaves the rows and says why in the message bar.
        QCoro::Task<> next = screen.core->loadMore();
        server.answer(4, QStringLiteral("fail"));
        QCOMPARE(screen.shown(), QStringList{QStringLiteral("page 1")});
        QCOMPARE(screen.core->view(), ListCore::View::List);
        QVERIFY(!screen.core->isLoadingMore());
        QVERIFY(MessageBar::currentText(screen.core).contains(QStringLiteral("Server down")));

        // No further page while one is out, or when there is none.
        QCoro::Task<> out = screen.core->loadMore();
        QCoro::Task<> twice = screen.core->loadMore();
        QVERIFY(twice.isReady());
        QCOMPARE(server.sent(), 5);
        server.answer(5, QStringLiteral("page 2"));
        QCoro::Task<> last = screen.core->loadMore();
        server.answer(6, QStringLiteral("page 3"));
        QVERIFY(!screen.core->hasMore());
        QCoro::Task<> none = screen.core->loadMore();
        QVERIFY(none.isReady());
        QCOMPARE(screen.shown(), (QStringList{"page 1", "page 2", "page 3"}));
    }

    // Typing asks once, after the pause, with the text as typed; emptying a
    // search the rows were read with asks at once.
    void searchAsksOnceTheTypingPauses() {
        Replies server;
        Screen screen(server);
        QCoro::Task<> first = screen.core->reload();
        server.answer(1, QStringLiteral("all"));
        QTest::keyClicks(screen.search, QStringLiteral("ravi "));
        QCOMPARE(server.sent(), 1);
        QVERIFY(screen.core->searchTimer()->isActive());
        QVERIFY(test::waitUntil([&] { return server.sent() == 2; }, 30000));
        QCOMPARE(server.asked.last(), QStringLiteral("1:ravi "));
        server.answer(2, QStringLiteral("Ravi"));
        QCOMPARE(screen.core->appliedSearch(), QStringLiteral("ravi"));

        screen.search->clear();
        QCOMPARE(server.sent(), 3);
        QVERIFY(!screen.core->searchTimer()->isActive());
        QCOMPARE(server.asked.last(), QStringLiteral("1:"));
        server.answer(3, QStringLiteral("all"));
    }

    // Rows from the copy are said to be so, stay in view while the list asks
    // again by itself, and give way to the server's once it answers; a retry
    // that fails leaves the copy shown and asks again later.
    void theOfflineCopyIsReadAgainWhenTheServerAnswers() {
        Replies server;
        Screen screen(server);
        screen.core->setCopyRetryWaits(50, 100);
        QCoro::Task<> first = screen.core->reload();
        server.answer(1, QStringLiteral("copy"));
        QVERIFY(screen.core->showsOfflineCopy());
        QVERIFY(screen.core->offlineNote()->isVisible());
        QVERIFY(!screen.core->hasMore());

        QVERIFY(test::waitUntil([&] { return server.sent() == 2; }, 30000));
        QCOMPARE(screen.core->view(), ListCore::View::List);
        server.answer(2, QStringLiteral("fail"));
        QCOMPARE(screen.core->view(), ListCore::View::List);
        QVERIFY(screen.core->offlineNote()->isVisible());

        QVERIFY(test::waitUntil([&] { return server.sent() == 3; }, 30000));
        server.answer(3, QStringLiteral("fresh"));
        QVERIFY(!screen.core->showsOfflineCopy());
        QVERIFY(!screen.core->offlineNote()->isVisible());
        QCOMPARE(screen.shown(), QStringList{QStringLiteral("fresh")});
        QTest::qWait(300);
        QCOMPARE(server.sent(), 3);
    }

    // The screen closes while its request is out: the reply touches nothing.
    void closedScreenTouchesNothing() {
        Replies server;
        auto screen = std::make_unique<Screen>(server);
        QCoro::Task<> loading = screen->core->reload();
        screen.reset();
        server.answer(1, QStringLiteral("late"));
        QVERIFY(loading.isReady());
    }
};

QTEST_MAIN(TestListCore)

}  // namespace test_list_core

#include "test_list_core.moc"
