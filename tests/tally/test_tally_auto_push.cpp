// Pushes started by saves: only while auto-push is on, in the background, and
// never at the cost of the save. The list stores hand new parties and
// products over after their write went through.

#include "core/config/preference_keys.h"
#include "core/platform/clock.h"
#include "core/platform/preferences.h"
#include "core/providers/customers_provider.h"
#include "core/providers/products_provider.h"
#include "core/providers/vendors_provider.h"
#include "core/services/session_scope.h"
#include "core/services/tally_auto_push.h"
#include "core/utils/app_error.h"
#include "support/coro.h"
#include "support/fake_http_server.h"
#include "support/tally_stand_in.h"
#include "support/test_env.h"

#include <QJsonArray>
#include <QtTest>

namespace test_tally_auto_push {

namespace {

// Builds an in-memory backend for either party type. Reads give nothing back but the asked-for
// page and limit, so `save` is the one call with an effect. `saves` is held as a raw pointer: the
// list must outlive the source and every provider made from it. `update` is left unset, so a test
// that updates has to supply its own.
template <typename T>
PartyListSource<T> partySource(QStringList* saves, bool failWrites) {
    PartyListSource<T> source;
    source.page = [](int limit, int page, QString) -> QCoro::Task<PaginatedResult<T>> {
        PaginatedResult<T> result;
        result.page = page;
        result.limit = limit;
        co_return result;
    };
    source.all = []() -> QCoro::Task<QList<T>> {
        co_return QList<T>{};
    };
    // The error is thrown inside the coroutine and so reaches the provider as a failed write,
    // before the name is noted; `saves` thus lists only writes that went through. The captures
    // live in the closure, not in the coroutine frame, so a co_await added ahead of them would
    // need the closure to outlive the wait.
    source.save = [saves, failWrites](PartyBody body) -> QCoro::Task<> {
        if (failWrites)
            throw AppError(QStringLiteral("Server error"));
        saves->append(body.name);
        co_return;
    };
    return source;
}

// The product counterpart of partySource, with the same lifetime rule for `saves`. Its writes
// always succeed, and it adds the categories from which a product's category name can be found.
ProductsSource productSource(QStringList* saves) {
    ProductsSource source;
    source.page = [](int limit, int page, QString,
                     std::optional<int>) -> QCoro::Task<PaginatedResult<Product>> {
        PaginatedResult<Product> result;
        result.page = page;
        result.limit = limit;
        co_return result;
    };
    source.all = []() -> QCoro::Task<QList<Product>> {
        co_return QList<Product>{};
    };
    // Id 7 is the one the product test looks up, and the "&" in its name shows whether the name is
    // escaped on its way into the XML. Id 3 makes a wrong pick noticeable.
    source.categories = []() -> QCoro::Task<QList<Category>> {
        co_return QList<Category>{{3, QStringLiteral("Metals"), 0},
                                  {7, QStringLiteral("Paints & Colours"), 0}};
    };
    source.save = [saves](ProductBody product) -> QCoro::Task<> {
        saves->append(product.name);
        co_return;
    };
    return source;
}

}  // namespace

class TallyAutoPushTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<test::TallyStandIn> m_tally;

    void autoPush(bool on, int port) {
        Preferences& prefs = Preferences::instance();
        prefs.setString(PreferenceKeys::tallyHost, QStringLiteral("127.0.0.1"));
        prefs.setInt(PreferenceKeys::tallyPort, port);
        prefs.setBool(PreferenceKeys::tallyAutoPush, on);
    }
    // Requests add up over a test, so `count` is the running total and not the number since the
    // last wait. More than `count` also passes; where the exact number matters, the test compares
    // the size itself.
    bool tallyReceived(int count) {
        return test::waitUntil([&] { return m_tally->requests().size() >= count; }, 10000);
    }
    // Lets any push that might wrongly have started reach the stand-in.
    void settle() {
        // The condition never holds, so this takes the full 300 ms and its result means nothing. A
        // push that started later than that would go unseen.
        test::waitUntil([] { return false; }, 300);
    }

private slots:
    void init() {
        m_env = std::make_unique<test::TestEnv>();
        m_tally = std::make_unique<test::TallyStandIn>();
        TallyService::instance().resetForTesting();
        SessionScope::setCurrent({QStringLiteral("1"), QStringLiteral("u1")});
        // The fixed day is what the expected <DATE>20240405</DATE> in the vouchers comes from.
        Clock::setForTesting([] { return QDateTime(QDate(2024, 4, 5), QTime(10, 0)); });
    }
    void cleanup() {
        Clock::setForTesting({});
        m_tally.reset();
        TallyService::instance().resetForTesting();
        m_env.reset();
    }

    void nothingIsSentWhileAutoPushIsOff() {
        // The port is a working one, so an empty request list can only come from the switch being
        // off.
        autoPush(false, m_tally->port());
        const TallyAutoPush::Push push = [](TallyService& tally) {
            return tally.exportLedger(QJsonObject{{QStringLiteral("name"), QStringLiteral("A")}},
                                      true);
        };
        QCOMPARE(test::run(TallyAutoPush::start(push)), false);
        settle();
        QVERIFY(m_tally->requests().isEmpty());
    }

    // The save path goes on at once; the push completes later on its own.
    void thePushRunsInTheBackgroundAndItsFailureIsReported() {
        autoPush(true, m_tally->port());
        m_tally->silence();
        // The 1000 is the 1 s answer limit. Two unanswered requests, one after the other, take
        // about 2 s, well inside the 15 s wait below.
        TallyService::instance().setTimeoutsForTesting(2000, 1000, 0);
        QStringList failures;
        const QJsonObject invoice{{QStringLiteral("party_name"), QStringLiteral("Ravi")},
                                  {QStringLiteral("total"), 100}};
        // Called after the push function has returned, so `failures` must still be alive then; the
        // test waits for the report before it leaves the scope.
        const TallyAutoPush::OnFailure onFailure = [&failures](const QString& text) {
            failures << text;
        };
        const bool started = test::run(TallyAutoPush::invoice(
            invoice, true, QJsonObject{{QStringLiteral("name"), QStringLiteral("Ravi")}},
            onFailure));
        // True says that a push was started, not that Tally took it.
        QVERIFY(started);
        // Back from the call while Tally still holds the first request.
        QVERIFY(failures.isEmpty());
        QVERIFY(tallyReceived(1));
        // Each of ledger and voucher waits out the 1 s answer limit; only
        // the voucher's failure is the push's.
        QVERIFY(test::waitUntil([&] { return !failures.isEmpty(); }, 15000));
        // Two requests mean that the unanswered ledger did not keep the voucher from being sent,
        // and that neither was repeated.
        QCOMPARE(m_tally->requests().size(), 2);
        QCOMPARE(
            failures,
            QStringList{QStringLiteral("The server took too long to respond. Please try again.")});
    }

    void paymentsAndNotesAreDatedTodayWithTheirLedgers() {
        autoPush(true, m_tally->port());
        // The first argument picks the direction: true gives "Payment received", false further
        // down "Payment made". The mode picks the ledger: UPI goes to Bank, Cash to Cash.
        test::run(TallyAutoPush::payment(true, QStringLiteral("UPI"), QStringLiteral("Ravi"),
                                         Money(500)));
        // Waiting for each push before starting the next keeps the bodies in call order, so that
        // 0, 1 and 2 can be read by index.
        QVERIFY(tallyReceived(1));
        const QString receipt = m_tally->bodies().at(0);
        QVERIFY(receipt.contains(QLatin1String("<DATE>20240405</DATE>")));
        QVERIFY(receipt.contains(QLatin1String("<NARRATION>Payment received (UPI)</NARRATION>")));
        QVERIFY(receipt.contains(QLatin1String("<LEDGERNAME>Bank</LEDGERNAME>")));

        test::run(TallyAutoPush::payment(false, QStringLiteral("Cash"), QStringLiteral("Mehta"),
                                         Money(250)));
        QVERIFY(tallyReceived(2));
        const QString payment = m_tally->bodies().at(1);
        QVERIFY(payment.contains(QLatin1String("<NARRATION>Payment made (Cash)</NARRATION>")));
        QVERIFY(payment.contains(QLatin1String("<LEDGERNAME>Cash</LEDGERNAME>")));

        // With false the note comes out as a Debit Note, dated by the fixed clock like the
        // payments.
        test::run(TallyAutoPush::returnNote(false, QStringLiteral("Damaged"),
                                            QStringLiteral("Mehta"), Money(250)));
        QVERIFY(tallyReceived(3));
        QVERIFY(m_tally->bodies().at(2).contains(QLatin1String("VCHTYPE=\"Debit Note\"")));
        QVERIFY(m_tally->bodies().at(2).contains(QLatin1String("<DATE>20240405</DATE>")));
    }

    void aTallyThatIsDownNeverFailsTheSave() {
        autoPush(true, test::closedPort());
        QStringList saves;
        CustomersProvider customers(partySource<Customer>(&saves, false));
        // The push finds nobody listening, yet the save has to end without an error, since the
        // write itself succeeded.
        const QString error =
            test::errorOf(customers.save(PartyBody{.name = QStringLiteral("Asha")}));
        QCOMPARE(error, QString());
        settle();  // the refused push ends here, not in the next test
    }

    void newPartiesBecomeLedgers_data() {
        QTest::addColumn<bool>("customer");
        QTest::addColumn<QString>("parent");
        QTest::newRow("customer") << true << "Sundry Debtors";
        QTest::newRow("vendor") << false << "Sundry Creditors";
    }
    void newPartiesBecomeLedgers() {
        QFETCH(bool, customer);
        QFETCH(QString, parent);
        autoPush(true, m_tally->port());
        QStringList saves;
        const PartyBody body{.name = QStringLiteral("R & S Traders"),
                             .phone = QStringLiteral("98"),
                             .city = QStringLiteral("Pune")};
        // The provider is destroyed at the end of its branch, before the request is waited for, so
        // the push must not depend on the provider staying alive.
        if (customer) {
            CustomersProvider store(partySource<Customer>(&saves, false));
            test::run(store.save(body));
        } else {
            VendorsProvider store(partySource<Vendor>(&saves, false));
            test::run(store.save(body));
        }
        QCOMPARE(saves, QStringList{QStringLiteral("R & S Traders")});
        QVERIFY(tallyReceived(1));
        // The name was stored as typed and is escaped only in the XML. The body carries no GST
        // number, which gives the "Unregistered" registration type.
        const QString xml = m_tally->bodies().first();
        QVERIFY(xml.contains(QStringLiteral("<PARENT>") + parent + QStringLiteral("</PARENT>")));
        QVERIFY(xml.contains(QLatin1String("<NAME>R &amp; S Traders</NAME>")));
        QVERIFY(
            xml.contains(QLatin1String("<GSTREGISTRATIONTYPE>Unregistered</GSTREGISTRATIONTYPE>")));
    }

    void aFailedWriteOrAnUpdatePushesNothing() {
        autoPush(true, m_tally->port());
        QStringList saves;
        CustomersProvider failing(partySource<Customer>(&saves, true));
        QCOMPARE(test::errorOf(failing.save(PartyBody{.name = QStringLiteral("Asha")})),
                 QStringLiteral("Server error"));
        PartyListSource<Customer> source = partySource<Customer>(&saves, false);
        source.update = [](int, PartyBody) -> QCoro::Task<> {
            co_return;
        };
        CustomersProvider updating(source);
        test::run(updating.update(4, PartyBody{.name = QStringLiteral("Asha")}));
        settle();
        QVERIFY(m_tally->requests().isEmpty());
    }

    void aNewProductGoesWithItsCategoryName_data() {
        // The id is text in the product but a number in the category list, so "7" has to be
        // matched with 7. Neither "" nor "99" matches an entry.
        QTest::addColumn<QString>("categoryId");
        QTest::addColumn<QString>("parentLine");  // empty: no PARENT element
        QTest::newRow("known category") << "7"
                                        << "<PARENT>Paints &amp; Colours</PARENT>";
        QTest::newRow("no category") << ""
                                     << "";
        QTest::newRow("unknown category") << "99"
                                          << "";
    }
    void aNewProductGoesWithItsCategoryName() {
        QFETCH(QString, categoryId);
        QFETCH(QString, parentLine);
        autoPush(true, m_tally->port());
        QStringList saves;
        ProductsProvider products(productSource(&saves));
        test::run(products.save(ProductBody{.name = QStringLiteral("Primer"),
                                            .hsnCode = QStringLiteral("3208"),
                                            .gstRate = QStringLiteral("18.0"),
                                            .unit = QStringLiteral("Ltr"),
                                            .categoryId = categoryId}));
        QCOMPARE(saves.size(), 1);
        // The request must come in all three rows: a category that can't be found leaves out the
        // PARENT element but does not hold back the product.
        QVERIFY(tallyReceived(1));
        const QString xml = m_tally->bodies().first();
        QVERIFY(xml.contains(QLatin1String("<NAME>Primer</NAME>")));
        QVERIFY(xml.contains(QLatin1String("<BASEUNITS>Ltr</BASEUNITS>")));
        // The rate is reformatted to two decimals, from "18.0" to 18.00.
        QVERIFY(xml.contains(QLatin1String("<GSTRATE>18.00</GSTRATE>")));
        if (parentLine.isEmpty())
            QVERIFY(!xml.contains(QLatin1String("<PARENT>")));
        else
            QVERIFY(xml.contains(parentLine));
    }
};

QTEST_GUILESS_MAIN(TallyAutoPushTest)

}  // namespace test_tally_auto_push

#include "test_tally_auto_push.moc"
