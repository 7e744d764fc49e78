// Taking a picked logo or signature without any window: the copy's size and
// place, a bad pick that changes nothing, and the staged copy that becomes
// the saved business's own.

#include "core/config/preference_keys.h"
#include "core/platform/preferences.h"
#include "core/services/business_images.h"
#include "support/coro.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QtTest>
#include <memory>

using Kind = BusinessImages::Kind;
Q_DECLARE_METATYPE(BusinessImages::Kind)

namespace test_business_images {

namespace {

QString imageFile(const QString& dir, const QString& name, QSize size) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::red);
    const QString path = QDir(dir).filePath(name);
    image.save(path, "PNG");
    return path;
}

std::optional<QString> pref(Kind kind) {
    return Preferences::instance().getString(BusinessImages::preferenceKey(kind));
}

}  // namespace

class BusinessImagesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;

private slots:
    void init() { m_env = std::make_unique<test::TestEnv>(); }
    void cleanup() { m_env.reset(); }

    void keysAreTheStoredOnes() {
        QCOMPARE(BusinessImages::preferenceKey(Kind::Logo), QStringLiteral("business_logo_path"));
        QCOMPARE(BusinessImages::preferenceKey(Kind::Signature),
                 QStringLiteral("business_signature_path"));
    }

    // Shrunk to fit the kind's bounds, keeping the aspect; never enlarged.
    void takenCopyFitsItsBounds_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QSize>("picked");
        QTest::addColumn<QSize>("kept");
        QTest::newRow("wide logo") << Kind::Logo << QSize(800, 200) << QSize(400, 100);
        QTest::newRow("tall logo") << Kind::Logo << QSize(300, 900) << QSize(133, 400);
        QTest::newRow("small logo") << Kind::Logo << QSize(50, 50) << QSize(50, 50);
        QTest::newRow("long signature") << Kind::Signature << QSize(900, 100) << QSize(600, 66);
        QTest::newRow("tall signature") << Kind::Signature << QSize(600, 600) << QSize(300, 300);
    }
    void takenCopyFitsItsBounds() {
        QFETCH(Kind, kind);
        QFETCH(QSize, picked);
        QFETCH(QSize, kept);
        const QString source = imageFile(m_env->dir(), QStringLiteral("pick.png"), picked);

        // No business yet: the staging file, and no preference.
        const QImage staged = test::run(BusinessImages::take(kind, source, std::nullopt));
        QCOMPARE(staged.size(), kept);
        QCOMPARE(QImage(BusinessImages::stagingPath(kind)).size(), kept);
        QVERIFY(!pref(kind));

        // A business being edited: its own copy.
        const QImage own = test::run(BusinessImages::take(kind, source, qint64(12)));
        QCOMPARE(own.size(), kept);
        QCOMPARE(BusinessImages::pickDestination(kind, qint64(12)),
                 BusinessImages::filePath(kind, 12));
        QVERIFY(QFileInfo(BusinessImages::filePath(kind, 12)).isFile());
    }

    // A file that is no image raises and leaves the earlier copy as it was.
    void unreadablePickKeepsTheEarlierCopy() {
        const QString good = imageFile(m_env->dir(), QStringLiteral("good.png"), {30, 20});
        test::run(BusinessImages::take(Kind::Logo, good, qint64(3)));
        const QString bad = QDir(m_env->dir()).filePath(QStringLiteral("notes.png"));
        QFile file(bad);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not an image");
        file.close();

        QCOMPARE(test::errorOf(BusinessImages::take(Kind::Logo, bad, qint64(3))),
                 QStringLiteral("The file is not an image that can be read."));
        QCOMPARE(QImage(BusinessImages::filePath(Kind::Logo, 3)).size(), QSize(30, 20));
        QVERIFY(!QFileInfo::exists(BusinessImages::filePath(Kind::Logo, 3) + ".part"));
    }

    // After the save: the staged pick becomes the business's copy and the
    // preference points at it; no file clears the preference.
    void commitMovesTheStagedCopy() {
        const QString source = imageFile(m_env->dir(), QStringLiteral("pick.png"), {40, 40});
        test::run(BusinessImages::take(Kind::Logo, source, std::nullopt));
        const QString staging = BusinessImages::stagingPath(Kind::Logo);
        Preferences::instance().setString(BusinessImages::preferenceKey(Kind::Signature),
                                          QStringLiteral("/elsewhere/business_signature_1.png"));

        const std::optional<QString> logo = BusinessImages::commit(Kind::Logo, staging, 9);
        QCOMPARE(logo.value_or(QString()), BusinessImages::filePath(Kind::Logo, 9));
        QVERIFY(!QFileInfo::exists(staging));
        QVERIFY(QFileInfo(*logo).isFile());
        QCOMPARE(pref(Kind::Logo).value_or(QString()), *logo);

        QVERIFY(!BusinessImages::commit(Kind::Signature, std::nullopt, 9));
        QVERIFY(!pref(Kind::Signature));
    }

    // Removing a staged pick leaves the preference (it names the copy of the
    // business in use); removing the business's own copy clears it.
    void discardTouchesThePreferenceOnlyForOwnCopies() {
        const QString source = imageFile(m_env->dir(), QStringLiteral("pick.png"), {40, 40});
        BusinessImages::setInUse(Kind::Logo, QStringLiteral("/in/use.png"));
        test::run(BusinessImages::take(Kind::Logo, source, std::nullopt));
        BusinessImages::discard(Kind::Logo, BusinessImages::stagingPath(Kind::Logo));
        QVERIFY(!QFileInfo::exists(BusinessImages::stagingPath(Kind::Logo)));
        QCOMPARE(pref(Kind::Logo).value_or(QString()), QStringLiteral("/in/use.png"));

        test::run(BusinessImages::take(Kind::Logo, source, qint64(4)));
        BusinessImages::discard(Kind::Logo, BusinessImages::filePath(Kind::Logo, 4));
        QVERIFY(!QFileInfo::exists(BusinessImages::filePath(Kind::Logo, 4)));
        QVERIFY(!pref(Kind::Logo));
    }

    void encodedForTheRequest() {
        const QString logo = imageFile(m_env->dir(), QStringLiteral("l.png"), {8, 8});
        QFile file(logo);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString expected = QString::fromLatin1(file.readAll().toBase64());
        const auto both = test::run(BusinessImages::encodeBase64(logo, std::nullopt));
        QCOMPARE(both.first, expected);
        QCOMPARE(both.second, QString());

        const QString gone = QDir(m_env->dir()).filePath(QStringLiteral("gone.png"));
        QCOMPARE(test::errorOf(BusinessImages::encodeBase64(std::nullopt, gone)),
                 QStringLiteral("The image gone.png could not be read."));
    }
};

QTEST_MAIN(BusinessImagesTest)

}  // namespace test_business_images

#include "test_business_images.moc"
