#include "store/stock_rule.h"

#include <QHash>

#include <algorithm>

namespace srv::stock {

namespace {

constexpr qint64 kUnit = 1'000'000;  // micro-units in one unit

__int128 abs128(__int128 v) {
    return v < 0 ? -v : v;
}

// n ÷ d rounded down and up (d > 0).
qint64 floorDiv(__int128 n, __int128 d) {
    const __int128 q = n / d;
    return qint64(q * d > n ? q - 1 : q);
}
qint64 ceilDiv(__int128 n, __int128 d) {
    const __int128 q = n / d;
    return qint64(q * d < n ? q + 1 : q);
}

// Whether a ÷ a.micro is below b ÷ b.micro (both with micro above 0).
bool cheaper(const Worth& a, const Worth& b) {
    return __int128(a.paise) * b.micro < __int128(b.paise) * a.micro;
}

// What `units` are worth at `price` a unit: at the average `worth` when it
// is known, else at the purchase price a unit.
qint64 at(const Worth& worth, qint64 units, qint64 pricePaise) {
    if (worth.known())
        return share(__int128(worth.paise) * units, worth.micro);
    return share(__int128(pricePaise) * units, kUnit);
}

// The stock of one product through one day.
class Walk {
public:
    explicit Walk(const State& s) : m_s(s) {}

    const State& state() const { return m_s; }

    // The average goods leave at or come in at without a cost of their own:
    // of the stock held, or short, or the last held.
    Worth average() const { return m_s.held != 0 ? Worth{m_s.value, m_s.held} : m_s.last; }

    // Goods in, together `quantity` above 0 worth `cost`, at `prices` (each
    // receipt's own: the units held keep within the cheapest and dearest).
    void receive(qint64 quantity, qint64 cost, const QList<Worth>& prices) {
        State& s = m_s;
        if (s.held < 0 && quantity < -s.held) {
            // The shortfall shrinks and stays valued as it was.
            const qint64 shortBy = -s.held;
            s.value = share(__int128(s.value) * (shortBy - quantity), shortBy);
            s.held += quantity;
            settle();
            return;
        }
        if (s.held > 0) {
            s.value += cost;
        } else {
            // From none, or filling a shortfall at the receipt's price: what
            // is left over is worth what it cost.
            const qint64 left = s.held + quantity;
            s.value = left == 0 ? 0 : share(__int128(cost) * left, quantity);
            s.cheapest = s.dearest = {};
        }
        s.held += quantity;
        for (const Worth& price : prices) {
            if (price.micro <= 0)
                continue;
            if (!s.cheapest.known() || cheaper(price, s.cheapest))
                s.cheapest = price;
            if (!s.dearest.known() || cheaper(s.dearest, price))
                s.dearest = price;
        }
        settle();
    }

    // A cost with no goods: the value held changes while any is held.
    qint64 cost(qint64 paise) {
        State& s = m_s;
        if (s.held <= 0 || paise == 0)
            return 0;
        s.value += paise;
        // What it cheapens (or makes dearer) is a price of the units held.
        const Worth now{s.value, s.held};
        if (cheaper(now, s.cheapest))
            s.cheapest = now;
        if (cheaper(s.dearest, now))
            s.dearest = now;
        settle();
        return paise;
    }

    // Goods out, `quantity` above 0, taking `value` of the stock's worth.
    void release(qint64 quantity, qint64 value) {
        m_s.held -= quantity;
        m_s.value -= value;
        settle();
    }

    // Goods out at a cost of their own, together `quantity` above 0 and
    // `ownCost`: that cost while the stock holds more, the last of it all
    // that is left; beyond it (or with none held) each at the average, as
    // goods that leave with none held do. Answers what they took out.
    qint64 releaseAtCost(const QList<const Move*>& out, qint64 quantity, qint64 ownCost) {
        const State& s = m_s;
        qint64 taken = 0;
        if (s.held > 0 && quantity < s.held) {
            taken = ownCost;
        } else if (s.held > 0 && quantity == s.held) {
            taken = s.value;
        } else {
            const Worth here = average();
            for (const Move* m : out) taken += at(here, -m->quantity, m->pricePaise);
        }
        release(quantity, taken);
        return taken;
    }

private:
    // The bounds after every step: none is worth nothing, a shortfall never
    // more than nothing, the units held within the prices they came in at;
    // and the average to fall back on.
    void settle() {
        State& s = m_s;
        if (s.held == 0) {
            s.value = 0;
            s.cheapest = s.dearest = {};
            return;
        }
        if (s.held < 0) {
            s.value = std::min<qint64>(s.value, 0);
            s.cheapest = s.dearest = {};
        } else if (s.cheapest.known()) {
            const qint64 low = floorDiv(__int128(s.held) * s.cheapest.paise, s.cheapest.micro);
            const qint64 high = ceilDiv(__int128(s.held) * s.dearest.paise, s.dearest.micro);
            s.value = std::clamp(s.value, std::max<qint64>(low, 0), std::max<qint64>(high, 0));
        } else {
            s.value = std::max<qint64>(s.value, 0);
        }
        s.last = {s.value, s.held};
    }

    State m_s;
};

}  // namespace

qint64 share(__int128 n, __int128 d) {
    const bool negative = (n < 0) != (d < 0);
    const __int128 a = abs128(n), b = abs128(d);
    const qint64 q = qint64((2 * a + b) / (2 * b));
    return negative ? -q : q;
}

Step stepOf(qint64 quantity, bool hasCost, bool broughtBack) {
    if (quantity == 0)
        return Step::CostOnly;
    if (quantity > 0) {
        if (broughtBack)
            return Step::BroughtBack;
        return hasCost ? Step::InAtCost : Step::InAtAverage;
    }
    return hasCost ? Step::OutAtCost : Step::OutAtAverage;
}

Day workDay(const State& before, const QList<Move>& moves, const SaleOf& saleOf) {
    Walk walk(before);
    Day day;
    qint64 carried = 0;  // what the moves carried, added up
    const auto value = [&](const Move& m, qint64 paise) {
        day.values.append({m.id, paise});
        carried += paise;
    };
    const auto each = [&](Step step, const auto& fn) {
        for (const Move& m : moves)
            if (m.step == step)
                fn(m);
    };

    // 1. Goods in at their own cost, as one receipt.
    qint64 in = 0, inCost = 0;
    QList<Worth> prices;
    each(Step::InAtCost, [&](const Move& m) {
        in += m.quantity;
        inCost += m.cost;
        prices << Worth{m.cost, m.quantity};
        value(m, m.cost);
    });
    if (in > 0)
        walk.receive(in, inCost, prices);

    // 2. Costs with no goods.
    each(Step::CostOnly, [&](const Move& m) { value(m, walk.cost(m.cost)); });

    // 3. Goods in at the average held now.
    const Worth inAt = walk.average();
    in = inCost = 0;
    prices.clear();
    each(Step::InAtAverage, [&](const Move& m) {
        const qint64 worth = at(inAt, m.quantity, m.pricePaise);
        in += m.quantity;
        inCost += worth;
        prices << Worth{worth, m.quantity};
        value(m, worth);
    });
    if (in > 0)
        walk.receive(in, inCost, prices);

    // 4. Goods out at their own cost, together.
    QList<const Move*> back;
    qint64 backQuantity = 0, backCost = 0;
    each(Step::OutAtCost, [&](const Move& m) {
        back << &m;
        backQuantity -= m.quantity;
        backCost -= m.cost;
        value(m, m.cost);
    });
    if (backQuantity > 0)
        walk.releaseAtCost(back, backQuantity, backCost);

    // 5. Goods out at the average held now, each its share.
    const Worth outAt = walk.average();
    qint64 out = 0, outValue = 0;
    QHash<qint64, Worth> soldToday;  // invoice → what its sale took out, this day
    each(Step::OutAtAverage, [&](const Move& m) {
        const qint64 worth = at(outAt, -m.quantity, m.pricePaise);
        out -= m.quantity;
        outValue += worth;
        value(m, -worth);
        if (m.invoice > 0) {
            Worth& sold = soldToday[m.invoice];
            sold.paise += worth;
            sold.micro -= m.quantity;
        }
    });
    if (out > 0)
        walk.release(out, outValue);

    // 6. Goods brought back, at what their sale took them out at (that day's
    // or an earlier one's; at the average held now when it is not known).
    const Worth backAt = walk.average();
    in = inCost = 0;
    prices.clear();
    each(Step::BroughtBack, [&](const Move& m) {
        std::optional<Worth> sold;
        if (m.invoice > 0)
            sold = soldToday.contains(m.invoice) ? soldToday.value(m.invoice) : saleOf(m.invoice);
        const qint64 worth = !sold || !sold->known() ? at(backAt, m.quantity, m.pricePaise)
                             : sold->micro == m.quantity
                                 ? sold->paise
                                 : share(__int128(sold->paise) * m.quantity, sold->micro);
        in += m.quantity;
        inCost += worth;
        prices << Worth{worth, m.quantity};
        value(m, worth);
    });
    if (in > 0)
        walk.receive(in, inCost, prices);

    day.after = walk.state();
    day.change = day.after.value - before.value;
    day.difference = day.change - carried;
    return day;
}

}  // namespace srv::stock
