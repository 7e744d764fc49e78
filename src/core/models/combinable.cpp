/*
 * Reads pending orders and challans, groups them by customer, and merges the chosen ones into the
 * source of a single invoice. parties counts the documents per customer id, ordersOf and
 * challansOf narrow them to one customer, and the ids picked from those go to buildSource. Numbers
 * are read leniently, with 0 for an unreadable id, and buildSource later drops lines whose product
 * id is 0.
 */
#include "core/models/combinable.h"

#include "core/models/json_fields.h"
#include "core/utils/currency_utils.h"
#include "core/utils/date_utils.h"

#include <QJsonArray>
#include <algorithm>

using namespace jsonfields;

namespace {

// A whole number read from the value's text form; 0 otherwise.
qint64 wholeId(const QJsonValue& v) {
    return readWholeNumber(jsonTextForm(v)).value_or(0);
}

// The text form comes first so that a number and a numeric text take the same route.
Money amount(const QJsonValue& v) {
    return parseMoney(QJsonValue(jsonTextForm(v)));
}

// 2 → "2.0", 1.5 → "1.5".
QString quantityText(Money q) {
    QString text = q.toString();
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

}  // namespace

PendingOrder PendingOrder::fromJson(const QJsonObject& o) {
    PendingOrder p;
    p.id = wholeId(at(o, "id"));
    p.customerId = wholeId(at(o, "customer_id"));
    p.partyName = text(o, QLatin1String("party_name"), QStringLiteral("Customer"));
    p.orderNumber = textForm(o, QLatin1String("order_number"));
    p.total = amount(at(o, "total"));
    p.date = textForm(o, QLatin1String("date"));
    p.status = textForm(o, QLatin1String("status"));
    // Kept as text because buildSource compares it with "1"; any other text counts as not
    // inter-state.
    p.interStateText = textForm(o, QLatin1String("is_inter_state"));
    const QJsonValue items = at(o, "items");
    if (items.isArray()) {
        for (const QJsonValue& v : items.toArray()) {
            // Only objects are lines; anything else has nothing to bill.
            if (!v.isObject())
                continue;
            const QJsonObject i = v.toObject();
            PendingOrderItem item;
            // A missing or unreadable product reads 0, and the line is still kept for the subtitle
            // though it will not be billed.
            item.productId = int(wholeId(at(i, "product_id")));
            item.productName = textForm(i, QLatin1String("product_name"));
            item.quantity = amount(at(i, "quantity"));
            item.price = amount(at(i, "price"));
            item.discountPercent = amount(at(i, "discount"));
            item.gstRate = amount(at(i, "gst_rate"));
            p.items << item;
        }
    }
    return p;
}

PendingChallan PendingChallan::fromJson(const QJsonObject& o) {
    PendingChallan c;
    c.id = wholeId(at(o, "id"));
    c.customerId = wholeId(at(o, "customer_id"));
    c.partyName = text(o, QLatin1String("party_name"), QStringLiteral("Customer"));
    c.challanNumber = textForm(o, QLatin1String("challan_number"));
    c.date = textForm(o, QLatin1String("date"));
    c.notes = textForm(o, QLatin1String("notes"));
    return c;
}

namespace CombineRules {

// Groups by customer id, not by name, so two customers with the same name stay apart. Two orders
// and one challan of customer 7 give one entry with counts 2 and 1.
QList<PendingParty> parties(const CombinableDocuments& docs) {
    QList<PendingParty> out;  // first-insertion order
    // The returned reference points into the list and may dangle after the next append, so it is
    // used at once and not held.
    auto entry = [&out](qint64 id, const QString& name) -> PendingParty& {
        for (PendingParty& p : out) {
            if (p.customerId == id) {
                // The latest name wins; since challans are counted after orders, a challan's name
                // replaces an order's.
                p.name = name;
                return p;
            }
        }
        out.append(PendingParty{id, name, 0, 0});
        return out.last();
    };
    for (const PendingOrder& o : docs.orders) ++entry(o.customerId, o.partyName).orders;
    for (const PendingChallan& c : docs.challans) ++entry(c.customerId, c.partyName).challans;
    // Case is ignored, and the stable sort leaves equal names in the order they were first met.
    std::stable_sort(out.begin(), out.end(), [](const PendingParty& a, const PendingParty& b) {
        return a.name.toLower() < b.name.toLower();
    });
    return out;
}

QString partyLabel(const PendingParty& party) {
    auto count = [](int n, const char* noun) {
        return QStringLiteral("%1 %2%3")
            .arg(n)
            .arg(QLatin1String(noun))
            .arg(n == 1 ? QString() : QStringLiteral("s"));
    };
    // Passing all texts in one call fills the places in a single pass, so a party name containing
    // "%2" is not taken for a placeholder. The result reads like "ABC Traders  (2 orders, 1
    // challan)".
    return QStringLiteral("%1  (%2, %3)")
        .arg(party.name, count(party.orders, "order"), count(party.challans, "challan"));
}

// Matches on the same id that parties groups by, so the list is as long as the count in the
// party's label.
QList<PendingOrder> ordersOf(const CombinableDocuments& docs, qint64 customerId) {
    QList<PendingOrder> out;
    for (const PendingOrder& o : docs.orders)
        if (o.customerId == customerId)
            out << o;
    return out;
}

QList<PendingChallan> challansOf(const CombinableDocuments& docs, qint64 customerId) {
    QList<PendingChallan> out;
    for (const PendingChallan& c : docs.challans)
        if (c.customerId == customerId)
            out << c;
    return out;
}

QString orderTitle(const PendingOrder& order) {
    return order.orderNumber + QStringLiteral(" • ") +
           CurrencyUtils::format(order.total.toDouble());
}

QString orderSubtitle(const PendingOrder& order) {
    QStringList items;
    for (const PendingOrderItem& i : order.items)
        items << i.productName + QStringLiteral(" × ") + quantityText(i.quantity);
    return showDate(order.date) + QStringLiteral(" • ") + order.status + QLatin1Char('\n') +
           items.join(QStringLiteral(", "));
}

// Without notes the separator is left out too, so the line does not end in a dangling bullet.
QString challanSubtitle(const PendingChallan& challan) {
    QString text = showDate(challan.date);
    if (!challan.notes.isEmpty())
        text += QStringLiteral(" • ") + challan.notes;
    return text;
}

QString createButtonText(int selected) {
    if (selected <= 0)
        return QStringLiteral("Select orders / challans");
    return QStringLiteral("Create invoice from %1 document(s)").arg(selected);
}

// The customer id is only copied to the result and filters nothing, so the caller must pass
// document ids that belong to that customer. The output follows the order of docs, since the sets
// of chosen ids have no order of their own.
CombinedInvoiceSource buildSource(const CombinableDocuments& docs, qint64 customerId,
                                  const QSet<qint64>& orderIds, const QSet<qint64>& challanIds) {
    CombinedInvoiceSource source;
    source.customerId = int(customerId);
    QStringList orderNumbers;
    QStringList challanNumbers;
    for (const PendingOrder& o : docs.orders) {
        if (!orderIds.contains(o.id))
            continue;
        source.orderIds << o.id;
        orderNumbers << o.orderNumber;
        // Once one chosen order is inter-state the whole invoice is, and later orders cannot turn
        // it back.
        if (!source.isInterState)
            source.isInterState = o.interStateText == QLatin1String("1");
        for (const PendingOrderItem& i : o.items) {
            // Lines without a product or a positive quantity are skipped, but their order's id and
            // number stay listed.
            if (i.productId <= 0 || !i.quantity.isPositive())
                continue;
            source.lines << CombinedLine{i.productId, i.quantity, i.price, i.discountPercent,
                                         i.gstRate};
        }
    }
    // Challans add their ids and numbers to the result, but no invoice lines.
    for (const PendingChallan& c : docs.challans) {
        if (!challanIds.contains(c.id))
            continue;
        source.challanIds << c.id;
        challanNumbers << c.challanNumber;
    }
    QStringList parts;
    // Each part is added only when it has numbers, so no stray separator appears: "Orders: 11, 12
    // | Challans: 4", or just "Challans: 4".
    if (!orderNumbers.isEmpty())
        parts << QStringLiteral("Orders: ") + orderNumbers.join(QStringLiteral(", "));
    if (!challanNumbers.isEmpty())
        parts << QStringLiteral("Challans: ") + challanNumbers.join(QStringLiteral(", "));
    source.notes = parts.join(QStringLiteral(" | "));
    return source;
}

}  // namespace CombineRules
