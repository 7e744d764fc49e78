/*
 * Builds one payment row from a JSON object, filling gaps with defaults, and joins its fields into
 * the line shown under the party name.
 */
#include "core/models/payment_record.h"

#include "core/models/json_fields.h"

PaymentRecord PaymentRecord::fromJson(const QJsonObject& o) {
    PaymentRecord r;
    r.partyName = jsonfields::text(o, QLatin1String("party_name"), QStringLiteral("Unknown Party"));
    r.paymentMode = jsonfields::text(o, QLatin1String("payment_mode"), QStringLiteral("Cash"));
    r.date = jsonfields::textForm(o, QLatin1String("date"));
    r.reference = jsonfields::textForm(o, QLatin1String("reference"));
    r.amount = parseMoney(o.value(QLatin1String("amount")));
    return r;
}

QString PaymentRecord::subtitle() const {
    // This separator is written even when the date is empty; the reference brings its own.
    QString text = paymentMode + QStringLiteral(" • ") + date;
    if (!reference.isEmpty())
        text += QStringLiteral(" • Ref: ") + reference;
    return text;
}
