// The invoice form's controller with stand-in sources: price data that
// arrives for a customer no longer selected, checks that stop a save before
// anything is sent, and the credit-limit dialog offered once per save.

#include "core/controllers/invoice_entry_controller.h"
#include "core/providers/invoices_provider.h"
#include "core/utils/app_error.h"
#include "support/coro.h"

#include <qcoro/qcorosignal.h>
#include <QtTest>

namespace test_invoice_entry_controller {

namespace {

// Holds back a pricing reply until a test emits opened(), so the test and not the timing decides
// which of two replies comes last. It keeps no state: an emit that comes before anyone waits is
// lost.
class Gate : public QObject {
    Q_OBJECT
signals:
    void opened();
};

Customer customer(int id) {
    Customer c;
    c.id = id;
    c.name = QStringLiteral("Customer %1").arg(id);
    return c;
}

// Product 5 is the one priced by both party-rate maps in deps(). Its sale price of 100 differs
// from 50 and 80, so a row's price text tells which customer's rates were applied, and its stock
// of 10 is what the stock check measures against.
Product bulb() {
    Product p;
    p.id = 5;
    p.name = QStringLiteral("Bulb");
    p.salePrice = 100;
    p.stock = 10;
    return p;
}

}  // namespace

class InvoiceEntryControllerTest : public QObject {
    Q_OBJECT

    Gate m_gate;

    // invoices may stay null for a test that never saves. The pricing coroutine touches m_gate
    // only before it suspends; afterwards it needs just id, a parameter kept in its own frame, so
    // it can finish after the controller that was given these lambdas is gone.
    InvoiceEntryController::Deps deps(InvoicesProvider* invoices = nullptr) {
        InvoiceEntryController::Deps d;
        d.invoices = invoices;
        // Customer 1's price data waits for the gate; customer 2's comes at once.
        d.source.pricing = [this](int id) -> QCoro::Task<CustomerPricing> {
            if (id == 1) {
                auto opened = qCoro(&m_gate, &Gate::opened);
                co_await opened;
            }
            CustomerPricing p;
            p.priceLevel = id == 1 ? QStringLiteral("WHOLESALE") : QStringLiteral("RETAIL");
            p.partyRates = PartyRateMap{{5, Money(id == 1 ? 50 : 80)}};
            co_return p;
        };
        d.source.lastPrices = [](int) -> QCoro::Task<LastSalePriceMap> {
            co_return LastSalePriceMap();
        };
        d.role = [] {
            return std::optional<QString>(QStringLiteral("manager"));
        };
        return d;
    }

private slots:
    void lateReplyForAnEarlierCustomerIsDropped() {
        InvoiceEntryController c(deps(), true, QDateTime::currentDateTime());
        c.entry().applyProduct(0, bulb());
        // Runs as far as the gate and stays suspended there, so customer 1 is asked for first but
        // answered last.
        QCoro::Task<> first = c.selectCustomer(customer(1));
        test::run(c.selectCustomer(customer(2)));
        QCOMPARE(c.entry().items[0].priceText, QStringLiteral("80.00"));
        emit m_gate.opened();
        test::run(std::move(first));
        // Had the late reply been applied, these would read WHOLESALE and 50.00.
        QCOMPARE(c.entry().pricing.priceLevel, QStringLiteral("RETAIL"));
        QCOMPARE(c.entry().items[0].priceText, QStringLiteral("80.00"));

        // A form closed while its data was on the way is left alone.
        auto closing =
            std::make_unique<InvoiceEntryController>(deps(), true, QDateTime::currentDateTime());
        QCoro::Task<> pending = closing->selectCustomer(customer(1));
        closing.reset();
        // The reply now arrives after the controller is destroyed, and the task still has to run
        // to its end without reaching into that object.
        emit m_gate.opened();
        test::run(std::move(pending));
    }

    // Three saves on one controller, each with the cause of the previous stop removed: field
    // validation, then the missing customer, then stock. The counter in the source proves that
    // none of them reached the provider's save.
    void checksStopTheSaveBeforeSending() {
        int sent = 0;
        InvoicesSource source;
        source.save = [&](InvoiceRequest) -> QCoro::Task<std::optional<Invoice>> {
            ++sent;
            co_return std::nullopt;
        };
        InvoicesProvider invoices(source);
        InvoiceEntryController c(deps(&invoices), true, QDateTime::currentDateTime());
        QStringList shown;
        QStringList dialogs;
        InvoiceSaveUi ui;
        ui.message = [&](const QString& text, EntryMessageTone) {
            shown << text;
        };
        ui.stockDialog = [&](QString title, QString) -> QCoro::Task<> {
            dialogs << title;
            co_return;
        };

        ui.validateFields = [] {
            return false;
        };
        QCOMPARE(int(test::run(c.save(ui)).outcome), int(InvoiceSaveResult::Outcome::NotSent));
        QVERIFY(shown.isEmpty());
        // An empty callback means no field validation, which lets the save go on to the customer
        // check.
        ui.validateFields = {};
        test::run(c.save(ui));
        QCOMPARE(shown, QStringList{"Please select a customer"});
        c.entry().customer = customer(2);
        c.entry().applyProduct(0, bulb());
        // One more than the stock of 10.
        c.entry().items[0].qtyText = QStringLiteral("11");
        const InvoiceSaveResult r = test::run(c.save(ui));
        QCOMPARE(int(r.outcome), int(InvoiceSaveResult::Outcome::NotSent));
        QCOMPARE(dialogs, QStringList{"Insufficient Stock"});
        QVERIFY(r.message.startsWith("The following item exceeds available stock:"));
        QCOMPARE(sent, 0);
        QVERIFY(!c.isSaving());
    }

    void creditLimitDialogIsOfferedOncePerSave() {
        QList<InvoiceRequest> bodies;
        InvoicesSource source;
        source.save = [&](InvoiceRequest body) -> QCoro::Task<std::optional<Invoice>> {
            bodies << body;
            // Inside a coroutine the exception is kept in the task and surfaces where the task is
            // awaited. The co_return after it is never reached, but it is what makes this lambda a
            // coroutine.
            throw AppError(QStringLiteral("This invoice takes Customer 2 over the credit limit."));
            co_return std::nullopt;
        };
        InvoicesProvider invoices(source);
        InvoiceEntryController c(deps(&invoices), true, QDateTime::currentDateTime());
        c.entry().customer = customer(2);
        c.entry().applyProduct(0, bulb());
        bool pushed = false;
        c.onLiveSaved = [&](const SavedInvoice&) {
            pushed = true;
        };
        int offered = 0;
        QList<std::pair<QString, EntryMessageTone>> shown;
        InvoiceSaveUi ui;
        ui.message = [&](const QString& text, EntryMessageTone tone) {
            shown.append({text, tone});
        };
        // Accepts only when the controller offers the override, so the second body below can exist
        // only if offer was true.
        ui.creditLimitDialog = [&](QString, bool offer) -> QCoro::Task<bool> {
            ++offered;
            co_return offer;
        };
        const InvoiceSaveResult r = test::run(c.save(ui));
        QCOMPARE(offered, 1);
        QCOMPARE(bodies.size(), 2);
        QVERIFY(!bodies[0].toJson().contains("override_credit_limit"));
        QCOMPARE(bodies[1].toJson().value("override_credit_limit"), QJsonValue("1"));
        // The retry's own refusal is a plain red message.
        QCOMPARE(int(r.outcome), int(InvoiceSaveResult::Outcome::Refused));
        // The first refusal went to the dialog alone; a message for it as well would make this
        // two.
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown[0].first.contains("credit limit"));
        QCOMPARE(int(shown[0].second), int(EntryMessageTone::Danger));
        QVERIFY(!pushed);
        QVERIFY(!c.isSaving());
    }
};

QTEST_GUILESS_MAIN(InvoiceEntryControllerTest)

}  // namespace test_invoice_entry_controller

#include "test_invoice_entry_controller.moc"
