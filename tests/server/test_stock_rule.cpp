// The rule of stock at cost (store/stock_rule.h) on sequences of moves, a
// product's days one after another: each day's moves in the order given and
// in the reverse order give the same figures, since a day's receipts are
// pooled before its issues; shortfalls are filled at the receipt's price
// with the difference on the receipt's day; thirds and decimal quantities
// leave no value behind with no stock; the unit cost of what is held stays
// within the prices paid.

#include "store/stock_rule.h"

#include <QHash>
#include <QtTest>

namespace test_stock_rule {

using srv::stock::Day;
using srv::stock::Move;
using srv::stock::State;
using srv::stock::Step;
using srv::stock::Worth;

namespace {

constexpr qint64 kUnit = 1'000'000;

// "<what> <quantity> <rupees> [<invoice>]" a move, "|" between days:
// in (goods bought, at that cost in all), cost (a debit note by value, no
// quantity), up (an adjustment up), back (goods sent back at that cost), out
// (goods sold or adjusted down; the rupees a unit fall back on), ret (goods
// brought back from the invoice's sale).
QList<QList<Move>> daysOf(const QString& text) {
    QList<QList<Move>> days;
    qint64 id = 0;
    for (const QString& day : text.split(QLatin1Char('|'))) {
        QList<Move> moves;
        for (const QString& part : day.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QStringList w = part.simplified().split(QLatin1Char(' '));
            Move m;
            m.id = ++id;
            const QString what = w.at(0);
            const qint64 quantity = qRound64(w.value(1).toDouble() * kUnit);
            const qint64 paise = qRound64(w.value(2).toDouble() * 100);
            m.invoice = w.value(3).toLongLong();
            if (what == QLatin1String("in")) {
                m = {m.id, Step::InAtCost, quantity, paise, 0, 0};
            } else if (what == QLatin1String("cost")) {
                m = {m.id, Step::CostOnly, 0, paise, 0, 0};
            } else if (what == QLatin1String("up")) {
                m = {m.id, Step::InAtAverage, quantity, 0, paise, 0};
            } else if (what == QLatin1String("back")) {
                m = {m.id, Step::OutAtCost, -quantity, -paise, 0, 0};
            } else if (what == QLatin1String("out")) {
                m = {m.id, Step::OutAtAverage, -quantity, 0, paise, m.invoice};
            } else {
                m = {m.id, Step::BroughtBack, quantity, 0, 0, m.invoice};
            }
            moves << m;
        }
        days << moves;
    }
    return days;
}

struct Walked {
    State state;
    QList<qint64> taken;       // what each sale or adjustment down took out, in order
    QList<qint64> changes;     // each day's change of the value
    qint64 difference = 0;     // what no move carried, added up
    bool withinPrices = true;  // the units held were never worth outside the prices paid
};

Walked walk(const QList<QList<Move>>& days, bool reversed) {
    Walked w;
    QHash<qint64, Worth> sold;  // invoice → what its sale took out
    qint64 cheapest = std::numeric_limits<qint64>::max(), dearest = 0;  // paise a unit, seen
    for (QList<Move> moves : days) {
        if (reversed)
            std::reverse(moves.begin(), moves.end());
        const Day day = srv::stock::workDay(w.state, moves, [&](qint64 invoice) {
            return sold.contains(invoice) ? std::optional<Worth>(sold.value(invoice))
                                          : std::nullopt;
        });
        QHash<qint64, qint64> values;
        for (const auto& [id, value] : day.values) values.insert(id, value);
        QList<Move> inOrder = moves;
        std::sort(inOrder.begin(), inOrder.end(),
                  [](const Move& a, const Move& b) { return a.id < b.id; });
        for (const Move& m : inOrder) {
            if (m.step == Step::OutAtAverage) {
                w.taken << -values.value(m.id);
                if (m.invoice > 0) {
                    sold[m.invoice].paise -= values.value(m.id);
                    sold[m.invoice].micro -= m.quantity;
                }
            }
            if (m.quantity > 0 && m.step != Step::OutAtCost) {
                const qint64 unit = values.value(m.id) * kUnit / m.quantity;
                cheapest = std::min(cheapest, unit);
                dearest = std::max(dearest, unit);
            }
        }
        w.state = day.after;
        // A debit note by value cheapens what is held.
        for (const Move& m : inOrder)
            if (m.step == Step::CostOnly && values.value(m.id) != 0 && w.state.held > 0)
                cheapest = std::min<qint64>(cheapest, w.state.value * kUnit / w.state.held);
        w.changes << day.change;
        w.difference += day.difference;
        const qint64 held = w.state.held;
        if (held > 0 && dearest > 0 &&
            (w.state.value < (__int128(held) * cheapest) / kUnit - 1 ||
             w.state.value > (__int128(held) * dearest) / kUnit + 1))
            w.withinPrices = false;
    }
    return w;
}

}  // namespace

class StockRuleTest : public QObject {
    Q_OBJECT

private slots:
    void aProductsDaysAreWorthWhatTheirUnitsCost_data() {
        QTest::addColumn<QString>("days");
        QTest::addColumn<QList<qint64>>("taken");  // paise each issue took out
        QTest::addColumn<qint64>("held");          // micro-units at the end
        QTest::addColumn<qint64>("value");         // paise at the end
        QTest::addColumn<qint64>("difference");    // paise no move carried, in all
        QTest::newRow("a sale of the day meets the bill of the day, typed either way")
            << "in 10 1000 | out 5 0, in 10 3000" << QList<qint64>{1000'00} << 15 * kUnit
            << qint64(3000'00) << qint64(0);
        QTest::newRow("the bill of a slip corrected: the sale of its day takes the right price")
            << "in 10 1000 | out 5 0, in 10 1000" << QList<qint64>{500'00} << 15 * kUnit
            << qint64(1500'00) << qint64(0);
        QTest::newRow("sold before bought: the second sale costs 1,000, not 40,000")
            << "out 9.75 100 | in 10 1000 | out 10 100 | in 20 2000"
            << QList<qint64>{975'00, 1000'00} << qint64(10'250'000) << qint64(1025'00) << qint64(0);
        QTest::newRow("a shortfall filled by a dearer bill: the difference is a cost")
            << "out 4 50 | in 10 800" << QList<qint64>{200'00} << 6 * kUnit << qint64(480'00)
            << qint64(-120'00);
        QTest::newRow("a shortfall filled by a cheaper bill: the difference comes back")
            << "out 4 100 | in 10 600" << QList<qint64>{400'00} << 6 * kUnit << qint64(360'00)
            << qint64(160'00);
        QTest::newRow("a shortfall partly filled keeps its own price; the rest fills later")
            << "out 4 100 | in 1 80 | in 10 600" << QList<qint64>{400'00} << 7 * kUnit
            << qint64(420'00) << qint64(20'00 + 120'00);
        QTest::newRow("none held and none ever: the product's purchase price")
            << "out 2 35.50" << QList<qint64>{71'00} << -2 * kUnit << qint64(-71'00) << qint64(0);
        QTest::newRow("sold out, then sold short: at the last average held")
            << "in 4 100 | out 4 999 | out 1 999" << QList<qint64>{100'00, 25'00} << -kUnit
            << qint64(-25'00) << qint64(0);
        QTest::newRow("thirds sold a day apart leave nothing behind")
            << "in 3 100 | out 1 0 | out 1 0 | out 1 0" << QList<qint64>{33'33, 33'34, 33'33}
            << qint64(0) << qint64(0) << qint64(0);
        QTest::newRow("thirds sold on one day: the paisa rounding leaves is no invoice's")
            << "in 3 100 | out 1 0, out 1 0, out 1 0" << QList<qint64>{33'33, 33'33, 33'33}
            << qint64(0) << qint64(0) << qint64(-1);
        QTest::newRow("decimal quantities keep the units held within the price paid")
            << "in 2.345 23.45 | out 2.344 0 | out 0.0005 0" << QList<qint64>{23'44, 1}
            << qint64(500) << qint64(0) << qint64(0);
        QTest::newRow("an adjustment up comes in at the average, one down leaves at it")
            << "in 10 1000, in 10 2000 | up 2 0 | out 7 0" << QList<qint64>{1050'00} << 15 * kUnit
            << qint64(2250'00) << qint64(0);
        QTest::newRow("an adjustment up with none ever held: the purchase price")
            << "up 5 40 | out 2 0" << QList<qint64>{80'00} << 3 * kUnit << qint64(120'00)
            << qint64(0);
        QTest::newRow("goods brought back at what their sale took, after a dearer bill")
            << "in 10 1000 | out 5 0 7 | in 10 4000 | ret 5 0 7" << QList<qint64>{500'00}
            << 20 * kUnit << qint64(5000'00) << qint64(0);
        QTest::newRow("goods sold and brought back the same day")
            << "in 10 1000 | in 10 3000, out 5 0 7, ret 5 0 7" << QList<qint64>{1000'00}
            << 20 * kUnit << qint64(4000'00) << qint64(0);
        QTest::newRow("goods sent back at their own price")
            << "in 10 1000, in 10 2000 | back 1 100" << QList<qint64>{} << 19 * kUnit
            << qint64(2900'00) << qint64(0);
        QTest::newRow("goods sent back at the price of the dearer units")
            << "in 10 1000 | out 9 0 | in 1 200 | back 1 200" << QList<qint64>{900'00} << kUnit
            << qint64(100'00) << qint64(0);
        QTest::newRow("more sent back than the stock is worth stays within the prices")
            << "in 10 1000, in 1 200 | back 10 2000" << QList<qint64>{} << kUnit << qint64(100'00)
            << qint64(900'00);
        QTest::newRow("a debit note by value lowers what is held; with none held, nothing")
            << "in 10 1000 | cost 0 -100 | out 10 0 | cost 0 -50" << QList<qint64>{900'00}
            << qint64(0) << qint64(0) << qint64(0);
    }
    void aProductsDaysAreWorthWhatTheirUnitsCost() {
        QFETCH(QString, days);
        QFETCH(QList<qint64>, taken);
        QFETCH(qint64, held);
        QFETCH(qint64, value);
        QFETCH(qint64, difference);
        const QList<QList<Move>> moves = daysOf(days);
        const Walked forward = walk(moves, false);
        QCOMPARE(forward.taken, taken);
        QCOMPARE(forward.state.held, held);
        QCOMPARE(forward.state.value, value);
        QCOMPARE(forward.difference, difference);
        QVERIFY(forward.withinPrices);
        // Typed the other way round, day by day: the same figures.
        const Walked backward = walk(moves, true);
        QCOMPARE(backward.taken, forward.taken);
        QCOMPARE(backward.state, forward.state);
        QCOMPARE(backward.changes, forward.changes);
        QCOMPARE(backward.difference, forward.difference);
    }
};

QTEST_APPLESS_MAIN(StockRuleTest)

}  // namespace test_stock_rule

#include "test_stock_rule.moc"
