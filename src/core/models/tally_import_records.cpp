/*
 * Writes the records read from Tally as the JSON objects posted to the business server, and gives
 * each record the short name that the import log shows. Each toJson sets its fixed keys even when
 * a value is empty or zero. Party and invoice records then add a few optional keys only when these
 * carry something, so a missing optional key means there was nothing to send. The methods only
 * read their own record, so they can be called in any order and more than once.
 */
#include "core/models/tally_import_records.h"

#include <QJsonArray>

QJsonObject TallyPartyRecord::toJson() const {
    QJsonObject o{
        {QStringLiteral("name"), name},       {QStringLiteral("type"), type},
        {QStringLiteral("parent"), parent},   {QStringLiteral("gstin"), gstin},
        {QStringLiteral("phone"), phone},     {QStringLiteral("email"), email},
        {QStringLiteral("address"), address}, {QStringLiteral("opening_balance"), openingBalance},
    };
    if (!state.isEmpty())
        o.insert(QStringLiteral("state"), state);
    return o;
}

QJsonObject TallyProductRecord::toJson() const {
    return QJsonObject{
        {QStringLiteral("name"), name},
        {QStringLiteral("category"), category},
        {QStringLiteral("unit"), unit},
        {QStringLiteral("hsn_code"), hsnCode},
        {QStringLiteral("gst_rate"), gstRate},
        {QStringLiteral("opening_stock"), openingStock},
        {QStringLiteral("purchase_price"), purchasePrice},
        {QStringLiteral("sale_price"), salePrice},
    };
}

QJsonObject TallyInvoiceRecord::toJson() const {
    QJsonArray lines;
    for (const TallyItemLine& i : items) {
        QJsonObject line{{QStringLiteral("name"), i.name},
                         {QStringLiteral("qty"), i.qty},
                         {QStringLiteral("rate"), i.rate},
                         {QStringLiteral("amount"), i.amount}};
        // The test is whether a rate is held, not whether it is above zero: a line known to be at
        // 0 percent sends 0, while a line of unknown rate sends no key.
        if (i.gstRate)
            line.insert(QStringLiteral("gst_rate"), *i.gstRate);
        lines.append(line);
    }
    // "items" is written even for a voucher without goods lines, as an empty array.
    QJsonObject o{
        {QStringLiteral("type"), type},           {QStringLiteral("party"), party},
        {QStringLiteral("date"), date},           {QStringLiteral("voucher_no"), voucherNo},
        {QStringLiteral("narration"), narration}, {QStringLiteral("items"), lines},
        {QStringLiteral("subtotal"), subtotal},   {QStringLiteral("cgst"), cgst},
        {QStringLiteral("sgst"), sgst},           {QStringLiteral("igst"), igst},
        {QStringLiteral("total"), total},
    };
    if (discount != 0)
        o.insert(QStringLiteral("discount"), discount);
    if (cess != 0)
        o.insert(QStringLiteral("cess"), cess);
    // Compared with zero, not tested for being positive, because a round-off can take off the
    // total: -0.4 must be sent as -0.4.
    if (roundOff != 0)
        o.insert(QStringLiteral("round_off"), roundOff);
    if (!partyGstin.isEmpty())
        o.insert(QStringLiteral("party_gstin"), partyGstin);
    if (!placeOfSupply.isEmpty())
        o.insert(QStringLiteral("place_of_supply"), placeOfSupply);
    if (!reference.isEmpty())
        o.insert(QStringLiteral("reference"), reference);
    return o;
}

QJsonObject TallyPaymentRecord::toJson() const {
    return QJsonObject{
        {QStringLiteral("type"), receipt ? QStringLiteral("receipt") : QStringLiteral("payment")},
        {QStringLiteral("party_name"), partyName},
        {QStringLiteral("amount"), amount},
        {QStringLiteral("payment_mode"), paymentMode},
        {QStringLiteral("date"), date},
        {QStringLiteral("reference"), reference},
        {QStringLiteral("narration"), narration},
    };
}

QString TallyPartyRecord::label() const {
    return QStringLiteral("Ledger ") + name;
}

QString TallyProductRecord::label() const {
    return QStringLiteral("Stock item ") + name;
}

QString TallyInvoiceRecord::label() const {
    // Every later part brings its own leading space, so a part can drop out without leaving a gap:
    // no number gives "Sales (Ravi Traders)", and nothing at all gives "Voucher".
    QString text = type.isEmpty() ? QStringLiteral("Voucher") : type;
    if (!voucherNo.isEmpty())
        text += QLatin1Char(' ') + voucherNo;
    if (!party.isEmpty())
        text += QStringLiteral(" (") + party + QLatin1Char(')');
    return text;
}

QString TallyPaymentRecord::label() const {
    QString text = receipt ? QStringLiteral("Receipt") : QStringLiteral("Payment");
    // With neither a reference nor a date the name goes straight on to the party: "Receipt (Ravi
    // Traders)".
    const QString which = reference.isEmpty() ? date : reference;
    if (!which.isEmpty())
        text += QLatin1Char(' ') + which;
    if (!partyName.isEmpty())
        text += QStringLiteral(" (") + partyName + QLatin1Char(')');
    return text;
}
