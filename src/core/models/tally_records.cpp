/*
 * Builds the ledgers, stock items and vouchers sent to Tally out of loosely typed JSON maps. Text
 * and amounts go through tallyTextForm, which gives text or nothing, and the reader then puts its
 * fallback in place of nothing. Amounts are parsed from that text, so 118 and "118" read alike.
 * Each voucher lists the account entries first and the party last, on opposite sides. No state is
 * kept between calls.
 */
#include "core/models/tally_records.h"

#include "core/models/json_fields.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <cmath>

namespace {

QJsonValue valueAt(const QJsonObject& map, const char* key) {
    return map.value(QLatin1String(key));
}

bool isAbsent(const QJsonValue& v) {
    return v.isUndefined() || v.isNull();
}

// The fallback replaces only a missing or null value. An empty string counts as present and is
// kept, so a product whose unit is "" does not become "Nos".
QString textOr(const QJsonValue& v, const QString& fallback = QString()) {
    return tallyTextForm(v).value_or(fallback);
}

// The value under `first`, or under `second` when `first` is absent.
QJsonValue either(const QJsonObject& map, const char* first, const char* second) {
    // Presence decides, not content: an empty "product_name" still wins over a filled "name".
    const QJsonValue v = valueAt(map, first);
    return isAbsent(v) ? valueAt(map, second) : v;
}

// A number read from the value's text form; none when absent or not a number.
std::optional<Money> numberOf(const QJsonValue& v) {
    // Returns none rather than zero, so a caller can tell a figure that was not given from a real
    // 0; the subtotal in fromInvoiceMap depends on this.
    const std::optional<QString> text = tallyTextForm(v);
    if (!text)
        return std::nullopt;
    return tryParseMoney(QJsonValue(*text));
}

// Quantities and rates: the saves hand over real numbers, and a JSON number
// does not remember whether it was one, so every number is written as a real
// number is: its shortest decimal form with at least one decimal digit (10
// as 10.0, 2.5 as 2.5). Text is written as it stands.
std::optional<QString> realTextForm(const QJsonValue& v) {
    if (!v.isDouble())
        return tallyTextForm(v);
    QString text = QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    // 10 comes out as "10" and becomes "10.0". A form with an exponent, such as 1e+21, is left
    // alone, since ".0" after the exponent would spoil the number.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QLatin1String(".0");
    return text;
}

QString withoutHyphens(QString date) {
    // Turns 2024-04-01 into 20240401. Only the hyphens go; the order of the parts is kept, so the
    // year must already come first.
    return date.remove(QLatin1Char('-'));
}

}  // namespace

std::optional<QString> tallyTextForm(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::Null:
        case QJsonValue::Undefined:
            return std::nullopt;
        case QJsonValue::String:
            return value.toString();
        case QJsonValue::Bool:
            return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        case QJsonValue::Double: {
            const double d = value.toDouble();
            // Below 1e15 a whole double is exact and fits a qint64, so the cast loses nothing and
            // gives plain digits. The bound also keeps huge values away from a cast that would
            // overflow; they take the shortest form below.
            if (std::trunc(d) == d && std::abs(d) < 1e15)
                return QString::number(qint64(d));
            return QString::number(d, 'g', QLocale::FloatingPointShortest);
        }
        case QJsonValue::Array:
            return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
        case QJsonValue::Object:
            return QString::fromUtf8(
                QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    return std::nullopt;
}

QString tallyCashOrBankLedger(const QString& mode) {
    // The comparison is exact, case included: "cash" goes to "Bank".
    return mode == QLatin1String("Cash") ? QStringLiteral("Cash") : QStringLiteral("Bank");
}

TallyLedger TallyLedger::fromMap(const QJsonObject& party, bool isCustomer) {
    TallyLedger ledger;
    ledger.name = textOr(valueAt(party, "name"));
    ledger.gstin = textOr(valueAt(party, "gstin"));
    ledger.phone = textOr(valueAt(party, "phone"));
    ledger.email = textOr(valueAt(party, "email"));
    ledger.isCustomer = isCustomer;
    return ledger;
}

TallyStockItem TallyStockItem::fromMap(const QJsonObject& product) {
    TallyStockItem item;
    item.name = textOr(valueAt(product, "name"));
    item.category = textOr(valueAt(product, "category"));
    item.unit = textOr(valueAt(product, "unit"), QStringLiteral("Nos"));
    item.hsnCode = textOr(valueAt(product, "hsn_code"));
    item.gstRate = numberOf(valueAt(product, "gst_rate")).value_or(Money());
    return item;
}

QJsonObject tallyProductOfLine(const QJsonObject& line) {
    QJsonObject product;
    // The keys are ones that TallyStockItem::fromMap reads, so the result can be passed to it. It
    // carries no "hsn_code", which that reader then takes as empty.
    product.insert(QStringLiteral("name"),
                   QJsonValue(textOr(either(line, "product_name", "name"))));
    const QJsonValue category = valueAt(line, "category");
    // Category, unit and rate keep their own JSON type; only a missing or null one is replaced, so
    // the product holds no null.
    product.insert(QStringLiteral("category"),
                   isAbsent(category) ? QJsonValue(QString()) : category);
    const QJsonValue unit = valueAt(line, "unit");
    product.insert(QStringLiteral("unit"),
                   isAbsent(unit) ? QJsonValue(QStringLiteral("Nos")) : unit);
    const QJsonValue rate = valueAt(line, "gst_rate");
    product.insert(QStringLiteral("gst_rate"), isAbsent(rate) ? QJsonValue(0) : rate);
    return product;
}

TallyVoucher TallyVoucher::fromInvoiceMap(const QJsonObject& invoice, bool isSales) {
    TallyVoucher v;
    v.type = isSales ? QStringLiteral("Sales") : QStringLiteral("Purchase");
    const QString party = textOr(valueAt(invoice, "party_name"));
    // Set even when the invoice names no party: the optional then holds an empty name, which
    // differs from the missing value that paymentVoucher leaves.
    v.partyLedger = party;
    v.date = withoutHyphens(textOr(valueAt(invoice, "date")));
    v.narration = textOr(valueAt(invoice, "notes"));

    const Money total = numberOf(valueAt(invoice, "total")).value_or(Money());
    const Money cgst = numberOf(valueAt(invoice, "cgst")).value_or(Money());
    const Money sgst = numberOf(valueAt(invoice, "sgst")).value_or(Money());
    const Money igst = numberOf(valueAt(invoice, "igst")).value_or(Money());
    // Worked out from the figures above, so they must be read first: total 118 with CGST 9 and
    // SGST 9 gives 100. A subtotal given as 0 is kept as 0.
    const Money subtotal =
        numberOf(valueAt(invoice, "subtotal")).value_or(total - cgst - sgst - igst);

    // Sales credit the sales and tax ledgers and debit the party; a purchase
    // the other way round.
    const bool accountsDebit = !isSales;
    // A sale of 118 with 9 and 9 of tax credits 100, 9 and 9 and debits the party 118. The sides
    // are equal when subtotal and taxes make up the total.
    v.ledgerEntries.append(
        {isSales ? QStringLiteral("Sales Account") : QStringLiteral("Purchase Account"),
         accountsDebit, subtotal});
    // The array fixes the order in which the tax entries follow the account entry.
    const std::pair<const char*, Money> taxes[] = {{"CGST", cgst}, {"SGST", sgst}, {"IGST", igst}};
    for (const auto& [name, amount] : taxes) {
        if (amount.isPositive())
            v.ledgerEntries.append({QString::fromLatin1(name), accountsDebit, amount});
    }
    v.ledgerEntries.append({party, !accountsDebit, total});

    // The goods stand on the same side as the sales or purchase account, opposite the party.
    v.inventoryDebit = accountsDebit;
    const QJsonValue items = valueAt(invoice, "items");
    // A missing or non-array "items" gives a voucher with ledger entries only.
    if (items.isArray()) {
        for (const QJsonValue& entry : items.toArray()) {
            const QJsonObject line = entry.toObject();
            TallyInventoryEntry goods;
            goods.item = textOr(either(line, "product_name", "name"));
            goods.quantity = realTextForm(valueAt(line, "quantity")).value_or(QStringLiteral("1"));
            goods.rate = realTextForm(either(line, "rate", "price")).value_or(QStringLiteral("0"));
            // The line's own total is used, not quantity times rate, so a line whose total differs
            // from that product keeps its given amount.
            goods.amount = numberOf(valueAt(line, "total")).value_or(Money());
            v.inventoryEntries.append(goods);
        }
    }
    return v;
}

TallyVoucher TallyVoucher::returnNote(const QString& isoDate, bool isCredit,
                                      const QString& narration, const QString& party,
                                      Money amount) {
    TallyVoucher v;
    v.type = isCredit ? QStringLiteral("Credit Note") : QStringLiteral("Debit Note");
    v.date = withoutHyphens(isoDate);
    v.partyLedger = party;
    v.narration = narration;
    // A credit note reverses a sale: it debits the return account and credits the party. A debit
    // note does the opposite. One amount serves both entries, so the note balances.
    v.ledgerEntries.append(
        {isCredit ? QStringLiteral("Sales Return") : QStringLiteral("Purchase Return"), isCredit,
         amount});
    v.ledgerEntries.append({party, !isCredit, amount});
    return v;
}

TallyVoucher TallyVoucher::paymentVoucher(const QString& cashOrBankLedger, const QString& isoDate,
                                          bool isReceipt, const QString& narration,
                                          const QString& party, Money amount) {
    TallyVoucher v;
    v.type = isReceipt ? QStringLiteral("Receipt") : QStringLiteral("Payment");
    v.date = withoutHyphens(isoDate);
    v.narration = narration;
    // Money received debits cash or bank and credits the party; a payment swaps the sides. Both
    // entries carry the same amount.
    v.ledgerEntries.append({cashOrBankLedger, isReceipt, amount});
    v.ledgerEntries.append({party, !isReceipt, amount});
    return v;
}
