/*
 * Checks that preferences and the file-backed secure store give back what was written to them. The
 * preference tests write through one object and read through a second one on the same file, so a
 * value has to get past the object that wrote it. The secure store test writes, reads and removes
 * one entry and looks at the file's permissions in between. Each test has its own temporary
 * folder, so nothing of the user's is touched.
 */
#include "core/platform/preferences.h"
#include "core/platform/secure_store.h"
#include "support/coro.h"
#include "support/test_env.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace test_platform {

class PlatformTest : public QObject {
    Q_OBJECT
private slots:
    void preferencesReadTypedValuesBack() {
        QTemporaryDir dir;
        SettingsPreferences prefs(dir.filePath(QStringLiteral("p.ini")));
        prefs.setString(QStringLiteral("api_base_url"), QStringLiteral("https://x/erp/api"));
        prefs.setBool(QStringLiteral("onboarding_done"), true);
        prefs.setDouble(QStringLiteral("app_scale"), 1.25);
        prefs.setInt(QStringLiteral("thermal_copies"), 2);
        // The first object is still alive here, so its writes must be visible to another reader
        // without waiting for it to be destroyed.
        SettingsPreferences reread(dir.filePath(QStringLiteral("p.ini")));
        QCOMPARE(reread.getString(QStringLiteral("api_base_url")).value(),
                 QStringLiteral("https://x/erp/api"));
        QCOMPARE(reread.getBool(QStringLiteral("onboarding_done")).value(), true);
        QCOMPARE(reread.getDouble(QStringLiteral("app_scale")).value(), 1.25);
        QCOMPARE(reread.getInt(QStringLiteral("thermal_copies")).value(), 2);
        // A key that was never written gives no value at all, which callers can tell apart from an
        // empty string.
        QVERIFY(!reread.getString(QStringLiteral("missing")).has_value());
    }

    // Many keys set and removed at once land in the file like single writes.
    void preferencesUpdateSetsAndRemovesTogether() {
        QTemporaryDir dir;
        SettingsPreferences prefs(dir.filePath(QStringLiteral("p.ini")));
        prefs.setString(QStringLiteral("business_setting_upi_id"), QStringLiteral("old@upi"));
        prefs.setString(QStringLiteral("business_setting_gone"), QStringLiteral("x"));
        // One call covers the three cases: a key that is overwritten, a key that is new, and a key
        // in the second list that is removed.
        prefs.update({{QStringLiteral("business_setting_upi_id"), QStringLiteral("new@upi")},
                      {QStringLiteral("business_setting_new"), QStringLiteral("1")}},
                     {QStringLiteral("business_setting_gone")});
        SettingsPreferences reread(dir.filePath(QStringLiteral("p.ini")));
        QCOMPARE(reread.getString(QStringLiteral("business_setting_upi_id")).value(),
                 QStringLiteral("new@upi"));
        QCOMPARE(reread.getString(QStringLiteral("business_setting_new")).value(),
                 QStringLiteral("1"));
        QVERIFY(!reread.contains(QStringLiteral("business_setting_gone")));
    }

    void fallbackSecureFileIsPrivate() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("secure.json"));
        auto store = KeyringSecureStore::fileOnly(path);
        test::run(store->write(QStringLiteral("auth_token_secure"), QStringLiteral("tok")));
        QCOMPARE(test::run(store->read(QStringLiteral("auth_token_secure"))).value(),
                 QStringLiteral("tok"));
        // Read only after the write, since there must be a file to look at. The owner can read it;
        // group and others must not.
        const auto perms = QFileInfo(path).permissions();
        QVERIFY(perms & QFileDevice::ReadOwner);
        QVERIFY(!(perms & (QFileDevice::ReadGroup | QFileDevice::ReadOther)));
        test::run(store->remove(QStringLiteral("auth_token_secure")));
        // After the removal the key reads as no value, just like one that was never stored.
        QVERIFY(!test::run(store->read(QStringLiteral("auth_token_secure"))).has_value());
    }
};

QTEST_GUILESS_MAIN(PlatformTest)

}  // namespace test_platform

#include "test_platform.moc"
