// The order in which input tax credit pays output tax (Figures::setOff),
// which GSTR-3B's net tax and GSTR-9's table 9 both read, and the tax that
// notes took back beyond their head's tax, which pays before any credit.

#include "store/figures.h"

#include <QtTest>

namespace test_gst_set_off {

namespace {

using Heads = QList<qint64>;  // IGST, CGST, SGST

srv::Figures::GstSums sums(const Heads& h) {
    srv::Figures::GstSums s;
    s.igst = h[0];
    s.cgst = h[1];
    s.sgst = h[2];
    return s;
}

Heads heads(const srv::Figures::GstSums& s) {
    return {s.igst, s.cgst, s.sgst};
}

}  // namespace

class GstSetOffTest : public QObject {
    Q_OBJECT

private slots:
    void legalOrder_data() {
        QTest::addColumn<Heads>("tax");
        QTest::addColumn<Heads>("credit");
        QTest::addColumn<Heads>("throughCredit");
        QTest::addColumn<Heads>("cash");
        QTest::addColumn<Heads>("left");
        // Central and state credit pay their own heads first, the rest IGST.
        QTest::newRow("halves' credit pays integrated tax")
            << Heads{540000, 14000, 14000} << Heads{0, 48950, 48950} << Heads{69900, 14000, 14000}
            << Heads{470100, 0, 0} << Heads{0, 0, 0};
        // IGST credit first pays IGST, then the half its own credit cannot.
        QTest::newRow("integrated credit where a half falls short")
            << Heads{100, 100, 100} << Heads{150, 100, 0} << Heads{100, 100, 50} << Heads{0, 0, 50}
            << Heads{0, 0, 0};
        QTest::newRow("central credit never pays state tax")
            << Heads{0, 0, 100} << Heads{0, 100, 0} << Heads{0, 0, 0} << Heads{0, 0, 100}
            << Heads{0, 100, 0};
        QTest::newRow("state credit pays IGST after central credit")
            << Heads{100, 0, 0} << Heads{0, 60, 60} << Heads{100, 0, 0} << Heads{0, 0, 0}
            << Heads{0, 0, 20};
        QTest::newRow("integrated credit left over")
            << Heads{10, 10, 10} << Heads{100, 0, 0} << Heads{10, 10, 10} << Heads{0, 0, 0}
            << Heads{70, 0, 0};
        QTest::newRow("more reversed than claimed is tax to pay")
            << Heads{0, 0, 0} << Heads{0, -30, -30} << Heads{0, 0, 0} << Heads{0, 30, 30}
            << Heads{0, 0, 0};
        QTest::newRow("more credited than billed is no tax")
            << Heads{-50, 0, 0} << Heads{20, 0, 0} << Heads{0, 0, 0} << Heads{0, 0, 0}
            << Heads{20, 0, 0};
    }
    void legalOrder() {
        QFETCH(Heads, tax);
        QFETCH(Heads, credit);
        const srv::Figures::GstSetOff s = srv::Figures::setOff(sums(tax), sums(credit));
        QTEST(heads(s.throughCredit), "throughCredit");
        QTEST(heads(s.cash), "cash");
        QTEST(heads(s.creditLeft), "left");
    }

    // Tax that notes took back beyond their head's tax (the month's own
    // negative tax and what earlier months carried) pays the head's tax
    // first, before any credit, and no other head's; the rest is carried.
    void takenBackTaxFirst_data() {
        QTest::addColumn<Heads>("tax");
        QTest::addColumn<Heads>("credit");
        QTest::addColumn<Heads>("brought");  // taken back by earlier months' notes
        QTest::addColumn<Heads>("throughNotes");
        QTest::addColumn<Heads>("throughCredit");
        QTest::addColumn<Heads>("cash");
        QTest::addColumn<Heads>("creditLeft");
        QTest::addColumn<Heads>("notesLeft");
        QTest::newRow("own negative carried by head")
            << Heads{1800, -900, -900} << Heads{0, 0, 0} << Heads{0, 0, 0} << Heads{0, 0, 0}
            << Heads{0, 0, 0} << Heads{1800, 0, 0} << Heads{0, 0, 0} << Heads{0, 900, 900};
        QTest::newRow("brought pays before credit")
            << Heads{0, 900, 900} << Heads{0, 450, 450} << Heads{0, 900, 900} << Heads{0, 900, 900}
            << Heads{0, 0, 0} << Heads{0, 0, 0} << Heads{0, 450, 450} << Heads{0, 0, 0};
        QTest::newRow("brought in part, then credit, then cash")
            << Heads{3600, 0, 0} << Heads{1000, 0, 0} << Heads{1800, 0, 0} << Heads{1800, 0, 0}
            << Heads{1000, 0, 0} << Heads{800, 0, 0} << Heads{0, 0, 0} << Heads{0, 0, 0};
        QTest::newRow("never another head's")
            << Heads{500, 0, 0} << Heads{0, 0, 0} << Heads{0, 900, 900} << Heads{0, 0, 0}
            << Heads{0, 0, 0} << Heads{500, 0, 0} << Heads{0, 0, 0} << Heads{0, 900, 900};
        QTest::newRow("pays credit reversed beyond what was claimed")
            << Heads{0, -100, 0} << Heads{0, -30, 0} << Heads{0, 0, 0} << Heads{0, 30, 0}
            << Heads{0, 0, 0} << Heads{0, 0, 0} << Heads{0, 0, 0} << Heads{0, 70, 0};
        QTest::newRow("brought and own together")
            << Heads{-200, 0, 0} << Heads{50, 0, 0} << Heads{300, 0, 0} << Heads{0, 0, 0}
            << Heads{0, 0, 0} << Heads{0, 0, 0} << Heads{50, 0, 0} << Heads{500, 0, 0};
    }
    void takenBackTaxFirst() {
        QFETCH(Heads, tax);
        QFETCH(Heads, credit);
        QFETCH(Heads, brought);
        const srv::Figures::GstSetOff s =
            srv::Figures::setOff(sums(tax), sums(credit), sums(brought));
        QTEST(heads(s.throughNotes), "throughNotes");
        QTEST(heads(s.throughCredit), "throughCredit");
        QTEST(heads(s.cash), "cash");
        QTEST(heads(s.creditLeft), "creditLeft");
        QTEST(heads(s.notesLeft), "notesLeft");
    }
};

QTEST_APPLESS_MAIN(GstSetOffTest)

}  // namespace test_gst_set_off

#include "test_gst_set_off.moc"
