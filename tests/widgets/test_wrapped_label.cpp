#include "ui_base/widgets/wrapped_label.h"

#include <QtTest>

namespace test_wrapped_label {

namespace {
const QString kLong = QStringLiteral(
    "Open phpMyAdmin → Create DB: veltrona_erp and import the tables, then start Apache and "
    "MySQL from the XAMPP Control Panel before you come back here");
}  // namespace

class TestWrappedLabel : public QObject {
    Q_OBJECT
private slots:
    // It answers what a plain wrapped label answers, for a width asked again
    // as for a new one, and follows every change its height depends on.
    void heightsMatchAPlainWrappedLabel() {
        WrappedLabel wrapped(kLong);
        QLabel plain(kLong);
        plain.setWordWrap(true);
        const auto check = [&](const char* what) {
            for (int width : {80, 160, 320, 640, 160, 80, 2000}) {
                QVERIFY2(wrapped.heightForWidth(width) == plain.heightForWidth(width),
                         qPrintable(QStringLiteral("%1 at %2 px").arg(what).arg(width)));
            }
        };
        check("first text");
        QVERIFY(wrapped.heightForWidth(80) > wrapped.heightForWidth(640));

        for (QLabel* label : {static_cast<QLabel*>(&wrapped), &plain})
            label->setText(kLong + QLatin1Char(' ') + kLong);
        check("longer text");

        QFont big = plain.font();
        big.setPixelSize(26);
        for (QLabel* label : {static_cast<QLabel*>(&wrapped), &plain}) label->setFont(big);
        check("larger font");

        for (QLabel* label : {static_cast<QLabel*>(&wrapped), &plain})
            label->setContentsMargins(20, 10, 20, 10);
        check("margins");

        // More widths than it remembers: the oldest are measured again.
        for (int width = 100; width < 400; width += 20)
            QCOMPARE(wrapped.heightForWidth(width), plain.heightForWidth(width));
        check("after many widths");
    }
};

QTEST_MAIN(TestWrappedLabel)

}  // namespace test_wrapped_label

#include "test_wrapped_label.moc"
