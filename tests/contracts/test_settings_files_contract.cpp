// The invoice settings and the settings files against the real
// veltrona-server, through the repository and the transfer service: what is
// saved reads back typed, and a backup written to a file and sent back puts
// the business's data back as it was.

#include "core/config/preference_keys.h"
#include "core/database/local_database.h"
#include "core/repositories/settings_repository.h"
#include "core/services/settings_file_service.h"
#include "core/services/settings_transfer.h"
#include "core/transport/api_service.h"
#include "repositories/server_session.h"
#include "support/coro.h"
#include "support/test_env.h"
#include "support/test_server.h"

#include <QFile>
#include <QJsonArray>
#include <QtTest>
#include <memory>

namespace test_settings_files_contract {

// Round-trips invoice settings, backups and settings exports between the client and a live server.
// One server and one local database serve the whole run, but each test makes and signs in to its
// own shop, so neither sees the other's data. Customers are added and counted by direct requests,
// which keeps those checks independent of the code under test.
class SettingsFilesContractTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<test::TestServer> m_server;

    // Asks the server itself with the shop's token, so a restore is judged by what the server now
    // holds. A reply without a data array counts as 0.
    int partyCount(const test::Shop& shop) {
        return m_server->get(QStringLiteral("/parties.php?action=list&type=customer"), shop.token)
            .json.value(QStringLiteral("data"))
            .toArray()
            .size();
    }

private slots:
    void initTestCase() {
        m_env = std::make_unique<test::TestEnv>();
        m_server = std::make_unique<test::TestServer>();
        m_env->prefs().setString(QString(PreferenceKeys::apiBaseUrl), m_server->baseUrl());
        test::run(ApiService::instance().init());
        LocalDatabase::instance().resetForTesting(m_env->dir() + "/veltrona_erp.db");
    }

    void invoiceSettingsReadBackAsSaved() {
        const test::Shop shop = test::newShop(*m_server, QStringLiteral("invset"));
        test::signInTo(*m_env, shop);
        SettingsRepository& repo = SettingsRepository::instance();
        // Nothing has been saved for this shop yet, so these are the defaults, and they serve as
        // the base for the edit.
        const InvoiceSettings fresh = test::run(repo.invoiceSettings());
        QCOMPARE(fresh.invoicePrefix, QStringLiteral("INV"));
        QCOMPARE(fresh.templateName, QStringLiteral("classic"));

        // Editing a copy sends the untouched fields back just as they were read.
        InvoiceSettings edited = fresh;
        // The blanks around this value and the IFSC are deliberate: the read below expects both
        // trimmed, and the IFSC in capitals as well.
        edited.quotationPrefix = QStringLiteral(" QT-24/ ");
        edited.bankIfsc = QStringLiteral(" hdfc0000123 ");
        edited.footer = QStringLiteral("Goods once sold are not taken back.");
        edited.templateName = QStringLiteral("tally");
        const SettingsWriteResult saved = test::run(repo.saveInvoiceSettings(edited, {}));
        QVERIFY(saved.success);
        const InvoiceSettings back = test::run(repo.invoiceSettings());
        QCOMPARE(back.quotationPrefix, QStringLiteral("QT-24/"));
        QCOMPARE(back.bankIfsc, QStringLiteral("HDFC0000123"));
        QCOMPARE(back.footer, edited.footer);
        QCOMPARE(back.templateName, QStringLiteral("tally"));
    }

    void backupFileRestoresTheBusiness() {
        const test::Shop shop = test::newShop(*m_server, QStringLiteral("restorer"));
        test::signInTo(*m_env, shop);
        QCOMPARE(m_server
                     ->post(QStringLiteral("/parties.php?action=add"),
                            {{"type", "customer"}, {"name", "Kept Customer"}}, shop.token)
                     .status,
                 200);
        // The backup has to fall between the two additions: it holds Kept Customer but not Later
        // Customer.
        const settings_transfer::FileWritten written = test::run(settings_transfer::backupToFile());
        QVERIFY(written.success);
        // The success flag alone would not show that a file reached the disk, and the restore
        // below reads it from this path.
        QVERIFY(QFile::exists(written.file));

        QCOMPARE(m_server
                     ->post(QStringLiteral("/parties.php?action=add"),
                            {{"type", "customer"}, {"name", "Later Customer"}}, shop.token)
                     .status,
                 200);
        // Proves the second customer was stored. Without this, the final count of 1 could also
        // mean that the addition had failed.
        QCOMPARE(partyCount(shop), 2);
        const SettingsWriteResult restored =
            test::run(settings_transfer::restoreFromFile(written.file));
        QVERIFY2(restored.success, qPrintable(restored.message));
        // Back from 2 to 1: a restore replaces the current data and does not merge the backup into
        // it.
        QCOMPARE(partyCount(shop), 1);

        // The settings export imports back as it is.
        const settings_transfer::FileWritten exported =
            test::run(settings_transfer::exportToFile());
        QVERIFY(exported.success);
        // Only the start of the name is fixed here; the rest may vary from one export to the next.
        QVERIFY(SettingsFileService::fileName(exported.file).startsWith("veltrona_settings_"));
        QVERIFY(test::run(settings_transfer::importFromFile(exported.file)).success);
    }
};

QTEST_GUILESS_MAIN(SettingsFilesContractTest)

}  // namespace test_settings_files_contract

#include "test_settings_files_contract.moc"
