/*
 * Checks how stored feature flags are read and how UpdatePrompt repeats its update check and shows
 * the dialog. Both the check and the dialog factory are static hooks, which a test sets before it
 * builds a prompt and cleanup() empties again. The prompt wraps a page, runs the check on timers
 * that setIntervalsForTesting shortens, and hands a found update to the factory. Since this
 * happens in the event loop, the tests wait for a state with test::waitUntil.
 */
#include "core/platform/preferences.h"
#include "core/providers/feature_flags_provider.h"
#include "ui_base/widgets/update_prompt.h"
#include "support/coro.h"
#include "support/test_env.h"

#include <QDialog>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

namespace test_app_shell {

class TestAppShell : public QObject {
    Q_OBJECT

private slots:
    void init() { m_env = std::make_unique<test::TestEnv>(); }
    // The hooks outlive a test and may hold references to its local counters, so they are emptied
    // before another test can run a prompt.
    void cleanup() {
        UpdatePrompt::setUpdateCheck({});
        UpdatePrompt::setDialogFactory({});
        m_env.reset();
    }

    void featureFlagsReadOnceAfterConstruction();
    void updateDialogOneAtATime();
    void mandatoryUpdateCannotBeDismissed_data();
    void mandatoryUpdateCannotBeDismissed();
    void promptEndsItsTimers();

private:
    std::unique_ptr<test::TestEnv> m_env;
};

void TestAppShell::featureFlagsReadOnceAfterConstruction() {
    Preferences& prefs = Preferences::instance();
    prefs.setBool(QStringLiteral("feature_quotations"), false);
    // Text "false" is stored where the other flags use a boolean; it must switch the flag off just
    // the same.
    prefs.setString(QStringLiteral("feature_accounting"), QStringLiteral("false"));
    prefs.setString(QStringLiteral("feature_debit_notes"), QStringLiteral("maybe"));
    prefs.setBool(QStringLiteral("feature_recurring_invoices"), false);

    FeatureFlagsProvider flags;
    // The values are read later, from the event loop, so a spy attached right after construction
    // still catches the signal.
    QSignalSpy changed(&flags, &FeatureFlagsProvider::changed);
    // Everything is on until the stored values have been read.
    QVERIFY(!flags.isLoaded());
    QVERIFY(flags.showQuotations() && flags.showAccounting() && flags.showRecurring());

    QVERIFY(test::waitUntil([&] { return flags.isLoaded(); }));
    // Three flags went off, yet there is one signal for the whole reading.
    QCOMPARE(changed.count(), 1);
    QVERIFY(!flags.showQuotations());
    QVERIFY(!flags.showAccounting());
    QVERIFY(!flags.showRecurring());
    QVERIFY(flags.showDebitNotes());  // not a boolean: stays on
    // Nothing was stored for these, so they keep their default.
    QVERIFY(flags.showProforma() && flags.showSalesOrders() && flags.showDeliveryChallans() &&
            flags.showCreditNotes() && flags.showPurchaseOrders());
    // Gives a second, queued signal the chance to arrive before counting again.
    QCoreApplication::processEvents();
    QCOMPARE(changed.count(), 1);
}

void TestAppShell::updateDialogOneAtATime() {
    int checks = 0;
    UpdatePrompt::setUpdateCheck([&checks]() -> QCoro::Task<std::optional<UpdatePrompt::Update>> {
        ++checks;
        co_return UpdatePrompt::Update{QStringLiteral("2.0.0"), false, {}, {}};
    });
    int dialogs = 0;
    UpdatePrompt::setDialogFactory([&dialogs](QWidget* parent, const UpdatePrompt::Update& u) {
        ++dialogs;
        auto* d = new QDialog(parent);
        new QLabel(u.version, d);
        return d;
    });
    // Made without a parent; the prompt takes it over as its child.
    auto* home = new QLabel(QStringLiteral("home"));
    UpdatePrompt prompt(home);
    QCOMPARE(prompt.child(), home);
    QCOMPARE(home->parentWidget(), &prompt);
    prompt.show();
    prompt.setIntervalsForTesting(10, 20);

    QVERIFY(test::waitUntil([&] { return prompt.openDialog() != nullptr; }));
    QTest::qWait(120);  // several more timer runs while the dialog is open
    QCOMPARE(dialogs, 1);
    QCOMPARE(checks, 1);  // no check runs while the dialog is up

    // A QPointer, because the dialog is deleted after it is rejected and the test waits for that.
    QPointer<QDialog> first = prompt.openDialog();
    first->reject();
    QVERIFY(test::waitUntil([&] { return first.isNull(); }));
    QVERIFY(test::waitUntil([&] { return dialogs == 2; }));  // the next check may show it again
}

void TestAppShell::mandatoryUpdateCannotBeDismissed_data() {
    QTest::addColumn<bool>("mandatory");
    QTest::newRow("optional") << false;
    QTest::newRow("mandatory") << true;
}

void TestAppShell::mandatoryUpdateCannotBeDismissed() {
    QFETCH(bool, mandatory);
    UpdatePrompt::setUpdateCheck([mandatory]() -> QCoro::Task<std::optional<UpdatePrompt::Update>> {
        co_return UpdatePrompt::Update{QStringLiteral("3.0.0"), mandatory, {}, {}};
    });
    // A plain QDialog would close on Escape, so whatever keeps the mandatory one open must come
    // from the prompt.
    UpdatePrompt::setDialogFactory(
        [](QWidget* parent, const UpdatePrompt::Update&) { return new QDialog(parent); });
    UpdatePrompt prompt(new QLabel(QStringLiteral("home")));
    prompt.show();
    // The first check runs at once and the next an hour later, so no second dialog can appear and
    // blur the result.
    prompt.setIntervalsForTesting(0, 3600 * 1000);
    QVERIFY(test::waitUntil([&] { return prompt.openDialog() != nullptr; }));
    QPointer<QDialog> dialog = prompt.openDialog();

    // Escape and close() are separate ways out of a dialog, and both must be held off.
    QTest::keyClick(dialog, Qt::Key_Escape);
    dialog->close();
    QCoreApplication::processEvents();
    // The optional dialog may already be deleted, hence the null test before isVisible().
    QCOMPARE(dialog && dialog->isVisible(), mandatory);

    if (mandatory) {  // its own buttons still end it
        dialog->accept();
        QVERIFY(test::waitUntil([&] { return dialog.isNull(); }));
    }
}

void TestAppShell::promptEndsItsTimers() {
    int checks = 0;
    UpdatePrompt::setUpdateCheck([&checks]() -> QCoro::Task<std::optional<UpdatePrompt::Update>> {
        ++checks;
        // No update means no dialog, so nothing holds back the repeated checks.
        co_return std::nullopt;
    });
    // Held by pointer so that it can be destroyed in mid-test.
    auto prompt = std::make_unique<UpdatePrompt>(new QLabel(QStringLiteral("home")));
    prompt->setIntervalsForTesting(10, 10);
    QVERIFY(test::waitUntil([&] { return checks >= 2; }));  // repeats while it lives
    prompt.reset();
    const int seen = checks;
    // Six intervals of 10 ms: a timer that survived the prompt would raise the count.
    QTest::qWait(60);
    QCOMPARE(checks, seen);
}

QTEST_MAIN(TestAppShell)

}  // namespace test_app_shell

#include "test_app_shell.moc"
