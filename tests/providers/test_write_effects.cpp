// The table of what each write makes stale, walked against a real
// veltrona-server: every write the server takes has its row, and after each
// kind of write every store that shows its effect reads the new figure
// without being asked; a list in view reloads at once, one out of view when
// it comes back, and a write of something else leaves it alone.

#include "app/module_registry.h"
#include "base/action_registry.h"
#include "core/providers/customers_provider.h"
#include "core/providers/invoices_provider.h"
#include "core/providers/products_provider.h"
#include "core/providers/vendors_provider.h"
#include "core/services/data_changes.h"
#include "core/transport/api_service.h"
#include "repositories/server_session.h"
#include "support/coro.h"
#include "support/test_env.h"
#include "support/test_server.h"
#include "ui_base/widgets/list_core.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QSet>
#include <QtTest>
#include <functional>

namespace test_write_effects {

namespace {

// Upper limit in milliseconds for each waitUntil, so 20 seconds. A wait ends as soon as its
// condition holds, so only a failing run takes this long.
constexpr int kWaitMs = 20000;

// Local date as yyyy-MM-dd, the form the request bodies below send in their date field.
QString today() {
    return QDate::currentDate().toString(Qt::ISODate);
}

}  // namespace

// Qt Test runs the three slots in the order they are declared. The first needs only the table and
// the registered actions, the second a running server with the client and four stores, the third
// one widget and direct calls to DataChanges. Each builds its own objects, but ApiService and
// DataChanges are single instances shared by the whole process.
class WriteEffectsTest : public QObject {
    Q_OBJECT

private slots:
    // Every write action the server registers is in the table, and every
    // kind of write has exactly one row: a new write cannot be added without
    // saying what it makes stale.
    void everyServerWriteHasItsRow() {
        // The registry is filled inside the test process, so the actions are listed without
        // starting a server.
        srv::ActionRegistry registry;
        srv::registerAllModules(registry);
        QStringList missing;
        for (const srv::Action* action : registry.actions()) {
            if (action->isRead())
                continue;
            // Builds the same form of path the client is given: module "sales" with action
            // "create_invoice" becomes /sales.php?action=create_invoice.
            const QString path =
                QStringLiteral("/%1.php?action=%2").arg(action->module, action->action);
            // Missing rows are gathered and reported together after the loop, so one run names
            // every action that lacks one.
            if (!writeKindOf(path))
                missing << path;
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u'\n')));

        QSet<int> kinds;
        for (const WriteEffect& row : writeEffects()) {
            // Checked before the insert, since a set would silently swallow the second row of a
            // kind.
            QVERIFY2(!kinds.contains(int(row.kind)), row.name);
            kinds.insert(int(row.kind));
            // Every accepted write leaves an audit row; signing in changes
            // nothing a screen holds.
            QCOMPARE(staleAfter(row.kind).testFlag(Held::AuditLog), row.kind != WriteKind::Session);
        }
        // Counts on the kinds running from 0 without gaps and Session being the last. If Session
        // were 12, there would have to be 13 rows. With the duplicate check above, an equal count
        // means no kind is left out, so a new kind must go before Session.
        QCOMPARE(kinds.size(), int(WriteKind::Session) + 1);
        // A path the table does not know makes everything stale.
        QCOMPARE(staleAfterPath(QStringLiteral("/sales.php?action=no_such_write")), kAllHeld);
    }

    // The stores of invoices, customers, vendors and products, read once;
    // then each kind of write, made through the client as any screen makes
    // it, and the figure it changed read back from the stores.
    void storesReadWhatEachWriteChanged() {
        // Declared ahead of the stores, so the environment and the server are destroyed after
        // them.
        test::TestEnv env;
        test::TestServer server;
        env.connectClient(server.baseUrl());
        const test::Shop shop = test::newShop(server, QStringLiteral("stale"));
        test::signInTo(env, shop);
        const qint64 asha =
            server.addParty(shop.token, QStringLiteral("customer"), QStringLiteral("Asha Traders"));
        const qint64 mehta = server.addParty(shop.token, QStringLiteral("vendor"),
                                             QStringLiteral("Mehta Suppliers"));
        // A GST rate of 0 keeps each invoice total equal to its price, which the exact amounts
        // checked below depend on.
        const qint64 lamp = server.addProduct(shop.token, {{"name", "Lamp"},
                                                           {"unit", "Pcs"},
                                                           {"sale_price", "500"},
                                                           {"purchase_price", "400"},
                                                           {"gst_rate", "0"},
                                                           {"opening_stock", "50"}});
        // INV-0001 for 10,391 and INV-0002 for 3,009, on credit, and
        // INV-0003 for 500, deleted and restored below.
        QList<qint64> invoices;
        // The order matters: later steps use the ids by position and look up INV-0003 by its
        // number. Together the three come to 13,900 owed by Asha Traders.
        for (const char* price : {"10391", "3009", "500"}) {
            const QJsonObject line{{"product_id", QString::number(lamp)},
                                   {"quantity", "1"},
                                   {"price", price},
                                   {"discount", "0"},
                                   {"gst_rate", "0"}};
            const test::HttpResult made =
                server.post(QStringLiteral("/sales.php?action=create_invoice"),
                            {{"customer_id", QString::number(asha)},
                             {"date", today()},
                             {"invoice_type", "TAX_INVOICE"},
                             {"payment_mode", "Credit"},
                             {"is_inter_state", "0"},
                             {"round_off", "0"},
                             {"items", QJsonArray{line}}},
                            shop.token);
            QCOMPARE(made.status, 200);
            // toInteger gives 0 when the value is absent or not a number, so the id has to arrive
            // as a JSON number.
            invoices << made.json.value("invoice").toObject().value("id").toInteger();
        }

        // Created only after sign-in and setup, so the first load already finds all three
        // invoices. These are the only load calls in this test; whatever the stores show later
        // comes from their own reaction to a write.
        InvoicesProvider invoiceStore;
        CustomersProvider customers;
        VendorsProvider vendors;
        ProductsProvider products;
        test::run(invoiceStore.load());
        test::run(customers.load());
        test::run(vendors.load());
        test::run(products.load());
        QCOMPARE(invoiceStore.invoices().size(), 3);

        // Returns a copy, so the result does not depend on the store's rows staying in place while
        // it reloads.
        const auto invoice = [&](qint64 id) -> std::optional<Invoice> {
            for (const Invoice& i : invoiceStore.invoices())
                if (i.id == id)
                    return i;
            return std::nullopt;
        };
        // Searches by number because the test never learns the id of the voucher imported from
        // Tally.
        const auto listed = [&](const QString& number) {
            for (const Invoice& i : invoiceStore.invoices())
                if (i.invoiceNumber == number)
                    return true;
            return false;
        };
        // Generic over the row type, so it serves both customers and vendors. An empty result
        // means no such name, which is different from a zero balance.
        const auto balanceOf = [](const auto& rows, const QString& name) -> std::optional<Money> {
            for (const auto& p : rows)
                if (p.name == name)
                    return p.balance;
            return std::nullopt;
        };
        const auto stock = [&]() -> std::optional<Money> {
            for (const Product& p : products.products())
                if (p.name == QLatin1String("Lamp"))
                    return p.stock;
            return std::nullopt;
        };

        // One write and the condition that proves it reached the stores. The write text is also
        // the failure message.
        struct Step {
            const char* write;
            QString path;
            QJsonObject body;
            bool del = false;
            // What the stores read once the write has gone through.
            std::function<bool()> reads;
        };
        // The product's stock as the store read it before each step.
        std::optional<Money> stockBefore;
        // The steps run in this order and build on each other: the credit note starts from the due
        // amount the payment left, and the restore needs the deletion before it. The conditions
        // capture by reference, so they see the stores and stockBefore as they are when polled,
        // not as they are here.
        const QList<Step> steps = {
            {"Payment In of 8,009 split 5,000 / 3,009",
             QStringLiteral("/accounting.php?action=add_payment"),
             {{"type", "receipt"},
              {"party_id", asha},
              {"party_type", "customer"},
              {"amount", 8009},
              {"payment_mode", "Cash"},
              {"date", today()},
              {"invoices",
               QJsonArray{QJsonObject{{"id", invoices[0]}, {"type", "sales"}, {"amount", 5000}},
                          QJsonObject{{"id", invoices[1]}, {"type", "sales"}, {"amount", 3009}}}}},
             false,
             [&] {
                 // INV-0001 keeps 10,391 - 5,000 = 5,391 due and INV-0002 drops to 3,009 - 3,009 =
                 // 0, so it is paid. The customer still owes 13,900 - 8,009 = 5,891, which is the
                 // 5,391 plus the untouched 500 of INV-0003.
                 return invoice(invoices[1]) && invoice(invoices[1])->isPaid() &&
                        invoice(invoices[0])->dueAmount == Money::fromString("5391") &&
                        balanceOf(customers.customers(), "Asha Traders") ==
                            Money::fromString("5891");
             }},
            {"credit note on INV-0001",
             QStringLiteral("/sales.php?action=create_credit_note"),
             {{"invoice_id", invoices[0]}, {"reason", "Returned"}},
             false,
             [&] {
                 // Only asks that the due amount fell below the 5,391 left after the payment, not
                 // by how much.
                 return invoice(invoices[0]) &&
                        invoice(invoices[0])->dueAmount < Money::fromString("5391");
             }},
            {"INV-0003 deleted",
             QStringLiteral("/sales.php?action=delete_invoice&id=%1").arg(invoices[2]),
             {},
             true,
             [&] {
                 // Two stores have to catch up: the invoice list loses the row and the product
                 // store shows more lamps than before the step.
                 return !listed("INV-0003") && stock() > stockBefore;
             }},
            {"INV-0003 restored from Deleted Transactions",
             QStringLiteral("/sales.php?action=restore_invoice"),
             {{"id", QString::number(invoices[2])}},
             false,
             [&] {
                 // The reverse of the deletion. stockBefore was read again after that step, so the
                 // stock has to fall from the raised figure.
                 return listed("INV-0003") && stock() < stockBefore;
             }},
            {"debit note to Mehta",
             QStringLiteral("/purchase.php?action=create_debit_note"),
             {{"vendor_id", QString::number(mehta)},
              {"date", today()},
              {"amount", "100"},
              {"reason", "Short supply"}},
             false,
             [&] {
                 // The vendor has no earlier entries in this test, so any balance other than zero
                 // comes from the debit note. Its sign is not checked.
                 const std::optional<Money> owed = balanceOf(vendors.vendors(), "Mehta Suppliers");
                 return owed && !owed->isZero();
             }},
            {"stock adjusted",
             QStringLiteral("/inventory.php?action=adjust_stock"),
             {{"product_id", lamp}, {"quantity", 12}, {"type", "add"}, {"reason", "Count"}},
             false,
             [&] {
                 // An exact check: a stock of 47 before the step must read 59 after it.
                 return stockBefore && stock() == *stockBefore + Money::fromString("12");
             }},
            {"Tally voucher imported",
             QStringLiteral("/sales.php?action=upsert_from_tally"),
             {{"type", "Sales"},
              {"party", "Asha Traders"},
              {"date", today()},
              {"voucher_no", "T-9"},
              {"narration", "From Tally"},
              {"items", QJsonArray{QJsonObject{
                            {"name", "Lamp"}, {"qty", 1}, {"rate", 250}, {"amount", 250}}}},
              {"total", 250}},
             false,
             [&] {
                 return listed("T-9");
             }},
            {"customer renamed",
             QStringLiteral("/parties.php?action=update"),
             {{"id", QString::number(asha)}, {"type", "customer"}, {"name", "Asha & Sons"}},
             false,
             [&] {
                 // Has to follow the steps that use the old name, as the payment check looks up
                 // "Asha Traders" and the Tally voucher names it as its party. Only the presence
                 // of the new name counts, not the balance.
                 return balanceOf(customers.customers(), "Asha & Sons").has_value();
             }},
        };
        // Every store done reading what the last write changed.
        const auto settled = [&] {
            // Lets replies that are waiting be delivered before the loading flags are read.
            QCoreApplication::processEvents();
            return !invoiceStore.isLoading() && !customers.isLoading() && !vendors.isLoading() &&
                   !products.isLoading();
        };
        for (const Step& step : steps) {
            // A step's condition may watch one store while another is still reading. Without this
            // wait, stockBefore could be a figure from before the previous write.
            QVERIFY(test::waitUntil(settled, kWaitMs));
            stockBefore = stock();
            QVERIFY2(writeKindOf(step.path), step.write);
            QJsonObject reply;
            // A request that throws is turned into a failure that names the step.
            try {
                // A delete carries no body; its id is already in the path.
                reply = step.del ? test::run(ApiService::instance().del(step.path))
                                 : test::run(ApiService::instance().post(step.path, step.body));
            } catch (const std::exception& e) {
                QFAIL(qPrintable(QString::fromLatin1(step.write) + u' ' +
                                 QString::fromUtf8(e.what())));
            }
            QVERIFY2(reply.value("success").toBool(),
                     qPrintable(QString::fromLatin1(step.write) + u' ' +
                                QString::fromUtf8(QJsonDocument(reply).toJson())));
            // Nothing here asks a store to reload, so the condition can only come true if the
            // write itself made the stores read again.
            if (!test::waitUntil(step.reads, kWaitMs)) {
                QStringList held;
                for (const Invoice& i : invoiceStore.invoices())
                    held << i.invoiceNumber + u' ' + i.paymentStatus + u' ' +
                                i.dueAmount.toString(2);
                qWarning().noquote()
                    << "invoices:" << held << "stock:" << stock().value_or(Money()).toString(2)
                    << "before:" << stockBefore.value_or(Money()).toString(2) << "reply:" << reply;
                // Ends the test at the first step that fails, since the later ones rely on its
                // result.
                QFAIL(step.write);
            }
        }
    }

    // A list in view reloads at once after a write of what it shows; out of
    // view, when it is shown again; a write of something else leaves it be.
    void aListReloadsWhenWhatItShowsChanged() {
        QWidget window;
        auto* core = new ListCore(&window);
        core->setContent(new QLabel(QStringLiteral("rows")));
        int loads = 0;
        // The change it hands back is empty, so the number of calls is all that this test
        // observes.
        core->setLoader([&loads]() -> QCoro::Task<ListCore::Apply> {
            ++loads;
            co_return [] {
            };
        });
        // The three writes below are told apart by this flag: a debit note and a purchase return
        // are expected to make it stale, a cheque is not.
        core->setShows(Held::DebitNotes);
        window.show();
        // The first load is asked for directly and gives the count of 1 that the later checks
        // start from.
        test::run(core->reload());
        QCOMPARE(loads, 1);

        DataChanges::instance().noteWrite(staleAfter(WriteKind::DebitNote));
        QVERIFY(test::waitUntil([&] { return loads == 2; }, kWaitMs));

        DataChanges::instance().noteWrite(staleAfter(WriteKind::Cheque));
        // There is no event to wait for when nothing should happen, so the event loop runs for 50
        // ms and the count must still be 2.
        QTest::qWait(50);
        QCOMPARE(loads, 2);

        window.hide();
        // Noted while the list is hidden: the count stays at 2 for now, and showing the window
        // again must bring it to 3 with no further write.
        DataChanges::instance().noteWrite(staleAfter(WriteKind::PurchaseReturn));
        QTest::qWait(50);
        QCOMPARE(loads, 2);
        window.show();
        QVERIFY(test::waitUntil([&] { return loads == 3; }, kWaitMs));
    }
};

// The list test creates widgets, which need a QApplication, so the main without a GUI would not do
// here.
QTEST_MAIN(WriteEffectsTest)

}  // namespace test_write_effects

#include "test_write_effects.moc"
