/*
 * Checks a business's settings, turns them into the text kept in business_settings and reads them
 * back. validated() holds each given key and value against kKeys and builds a new object in stored
 * form; merge() writes an object as it gets it, so values have to pass validated() first. Reading
 * goes the other way: stored() and storedValue() decode rows, and effective() lays them over
 * defaults(). encoded() and decoded() must change together, or rows already written no longer read
 * back.
 */
#include "store/business_settings.h"

#include "base/reply.h"
#include "base/request_values.h"
#include "core/database/sqlite_db.h"
#include "core/models/json_fields.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <limits>

namespace srv {

namespace {

// Counted in QString units (UTF-16), so a character outside the basic plane, such as an emoji,
// counts as two.
constexpr int kMaxTextLength = 100;
constexpr int kMaxRates = 50;

// Picks the branch of validated() that checks a value. The switch there has no default, so a kind
// added here without a case would let its keys fall out of the result unnoticed.
enum class Kind {
    Text,      // trimmed text
    Flag,      // "1" or "0"
    RateList,  // list of numbers from 0 to 100
    Template,  // the stored name of an invoice layout
};

// maxLength is read for Kind::Text only; a row of kKeys that leaves it out gets kMaxTextLength.
struct Key {
    const char* name;
    Kind kind;
    const char* label;  // for messages
    int maxLength = kMaxTextLength;
};

// Payment terms and the footer are sentences printed on every invoice.
constexpr int kMaxInvoiceTextLength = 500;

// Compared exactly, case included: "gstPro" is taken, "gstpro" is refused.
const char* const kTemplateNames[] = {"classic", "modern", "minimal", "executive",
                                      "compact", "tally",  "gstPro",  "violet"};

// The list of what may be saved: validated() refuses a key that has no row here. Keep the labels
// plain ASCII, since validated() reads them as Latin-1 and label() as UTF-8, and only ASCII comes
// out the same both ways.
const Key kKeys[] = {
    {"currency_code", Kind::Text, "Currency code"},
    {"currency_symbol", Kind::Text, "Currency symbol"},
    {"currency_locale", Kind::Text, "Locale"},
    {"tax_rates", Kind::RateList, "Tax rates"},
    {"round_off_enabled", Kind::Flag, "Round off"},
    {"upi_id", Kind::Text, "UPI ID"},
    {"financial_year_start", Kind::Text, "Financial year start"},
    {"financial_year_end", Kind::Text, "Financial year end"},
    {"notification_low_stock", Kind::Flag, "Low stock alert"},
    {"notification_payment_due", Kind::Flag, "Payment due alert"},
    {"language_code", Kind::Text, "Language"},
    // The invoice settings: numbering prefixes, printed texts, bank details
    // and the layout (saved by their own screen, carried by settings files).
    {"invoice_prefix", Kind::Text, "Invoice prefix"},
    {"quotation_prefix", Kind::Text, "Quotation prefix"},
    {"proforma_prefix", Kind::Text, "Proforma prefix"},
    {"invoice_terms", Kind::Text, "Payment terms", kMaxInvoiceTextLength},
    {"invoice_footer", Kind::Text, "Invoice footer", kMaxInvoiceTextLength},
    {"bank_name", Kind::Text, "Bank name"},
    {"bank_account", Kind::Text, "Account number"},
    {"bank_ifsc", Kind::Text, "IFSC code"},
    {"bank_branch", Kind::Text, "Branch"},
    {"invoice_template", Kind::Template, "Invoice template"},
};

// The pointer leads into the constant table, so it stays valid; null means the key is unknown. The
// match is exact, case included.
const Key* findKey(const QString& name) {
    for (const Key& key : kKeys) {
        if (name == QLatin1String(key.name))
            return &key;
    }
    return nullptr;
}

// Kept as "1" or "0", read as every yes-or-no value is (RequestValues::flag).
QJsonValue flag(const QJsonValue& value, const QString& label) {
    std::optional<bool> on;
    try {
        on = RequestValues::flag(value, label);
    } catch (const ApiError&) {
    }
    // Reached with `on` empty both when the reader raised and when it found no value, so either
    // way the client gets this one message, with the setting's label.
    if (!on)
        throw ApiError(422, label + QStringLiteral(" must be 1 or 0"));
    return *on ? QStringLiteral("1") : QStringLiteral("0");
}

// Order and duplicates are kept as sent, and an empty list passes.
QJsonValue rateList(const QJsonValue& value, const QString& label) {
    const QString invalid = label + QStringLiteral(" must be a list of numbers from 0 to 100");
    if (!value.isArray())
        throw ApiError(422, invalid);
    const QJsonArray in = value.toArray();
    if (in.size() > kMaxRates)
        throw ApiError(422, label + QStringLiteral(" may hold at most %1 rates").arg(kMaxRates));
    QJsonArray out;
    for (const QJsonValue& item : in) {
        // Anything that does not read as a number is NaN, which no bound admits.
        const double rate = parseDouble(item, std::numeric_limits<double>::quiet_NaN());
        // Written as a negated range because every comparison with NaN is false: `rate < 0 || rate
        // > 100` would let NaN through. The ends count as valid, so 0 and 100 pass.
        if (!(rate >= 0 && rate <= 100))
            throw ApiError(422, invalid);
        out.append(rate);
    }
    return out;
}

// Text that does not parse gives an empty array, whose at(0) is Undefined rather than an error.
QJsonValue decoded(const QString& json) {
    // Stored as a one-element list, since a bare scalar is not a JSON document.
    return QJsonDocument::fromJson(json.toUtf8()).array().at(0);
}

// The text INR is stored as ["INR"] and the list 5, 12 as [[5,12]]; decoded() takes off the outer
// list only, so a list comes back as a list.
QString encoded(const QJsonValue& value) {
    return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
}

}  // namespace

// Built once, on the first call, and shared by reference. The values are in stored form already
// (flags as text, rates as numbers), because effective() mixes them with stored ones unconverted.
const QJsonObject& BusinessSettings::defaults() {
    static const QJsonObject values{
        {QStringLiteral("currency_code"), QStringLiteral("INR")},
        {QStringLiteral("currency_symbol"), QStringLiteral("₹")},
        {QStringLiteral("currency_locale"), QStringLiteral("en_IN")},
        {QStringLiteral("tax_rates"), QJsonArray{0, 5, 12, 18, 28}},
        {QStringLiteral("round_off_enabled"), QStringLiteral("1")},
        {QStringLiteral("upi_id"), QString()},
        {QStringLiteral("financial_year_start"), QStringLiteral("April 1")},
        {QStringLiteral("financial_year_end"), QStringLiteral("March 31")},
        // Off, as the settings screens show a switch nobody has set.
        {QStringLiteral("notification_low_stock"), QStringLiteral("0")},
        {QStringLiteral("notification_payment_due"), QStringLiteral("0")},
        {QStringLiteral("language_code"), QStringLiteral("en")},
    };
    return values;
}

QJsonObject BusinessSettings::stored(SqliteDb& db, qint64 businessId) {
    QJsonObject out;
    const auto rows =
        db.query(QStringLiteral("SELECT key, value FROM business_settings WHERE business_id = ? "
                                "ORDER BY key"),
                 {businessId});
    // Inserting Undefined into a QJsonObject leaves the key out, so a row decoded() cannot read is
    // absent here and effective() falls back to the default, if there is one.
    for (const QVariantMap& row : rows) {
        out.insert(row.value(QStringLiteral("key")).toString(),
                   decoded(row.value(QStringLiteral("value")).toString()));
    }
    return out;
}

QJsonValue BusinessSettings::storedValue(SqliteDb& db, qint64 businessId, const QString& key) {
    const QVariant value = db.scalar(
        QStringLiteral("SELECT value FROM business_settings WHERE business_id = ? AND key = ?"),
        {businessId, key});
    return value.isNull() ? QJsonValue(QJsonValue::Undefined) : decoded(value.toString());
}

QJsonObject BusinessSettings::effective(SqliteDb& db, qint64 businessId) {
    QJsonObject out = defaults();
    const QJsonObject saved = stored(db, businessId);
    // Works on a copy, so the shared defaults stay untouched. A stored key that has no default,
    // such as invoice_prefix, is added.
    for (auto it = saved.begin(); it != saved.end(); ++it) out.insert(it.key(), it.value());
    return out;
}

// Returns just the keys it was given, with no defaults filled in, so a partial save stays partial.
// The first bad entry raises, and the object built so far is lost with it.
QJsonObject BusinessSettings::validated(const QJsonObject& values) {
    QJsonObject out;
    for (auto it = values.begin(); it != values.end(); ++it) {
        const Key* key = findKey(it.key());
        if (!key) {
            // The name comes from the request, so no more than 60 characters of it are echoed.
            throw ApiError(422, QStringLiteral("Unknown setting: %1").arg(it.key().left(60)));
        }
        const QString label = QString::fromLatin1(key->label);
        switch (key->kind) {
            case Kind::Text: {
                QString text = RequestValues::text(it.value(), label).trimmed();
                // Measured after trimming: 100 letters with spaces around them still fit a limit
                // of 100.
                if (text.size() > key->maxLength) {
                    throw ApiError(
                        422,
                        label +
                            QStringLiteral(" may be at most %1 characters").arg(key->maxLength));
                }
                // Bank codes are kept in capitals however they were typed: "abcd0123456" is stored
                // as "ABCD0123456".
                if (it.key() == QLatin1String("bank_ifsc"))
                    text = text.toUpper();
                out.insert(it.key(), text);
                break;
            }
            case Kind::Template: {
                const QString name = RequestValues::text(it.value(), label).trimmed();
                bool known = false;
                for (const char* t : kTemplateNames) known = known || name == QLatin1String(t);
                if (!known)
                    throw ApiError(
                        422, QStringLiteral("Unknown invoice template: %1").arg(name.left(60)));
                out.insert(it.key(), name);
                break;
            }
            case Kind::Flag:
                out.insert(it.key(), flag(it.value(), label));
                break;
            case Kind::RateList:
                out.insert(it.key(), rateList(it.value(), label));
                break;
        }
    }
    return out;
}

// Opens no transaction of its own: whether several keys are written together or not at all rests
// on the caller's.
void BusinessSettings::merge(SqliteDb& db, qint64 businessId, const QJsonObject& values) {
    for (auto it = values.begin(); it != values.end(); ++it) {
        // The upsert needs a unique index over (business_id, key). `excluded` is the row the
        // INSERT offered, so the new value replaces the old; updated_at is set here only for a row
        // that already existed.
        db.execute(QStringLiteral("INSERT INTO business_settings (business_id, key, value) "
                                  "VALUES (?, ?, ?) ON CONFLICT (business_id, key) DO UPDATE SET "
                                  "value = excluded.value, "
                                  "updated_at = strftime('%Y-%m-%dT%H:%M:%SZ', 'now')"),
                   {businessId, it.key(), encoded(it.value())});
    }
}

// Answers from kKeys, so the invoice settings have labels too.
QString BusinessSettings::label(const QString& key) {
    const Key* known = findKey(key);
    return known ? QString::fromUtf8(known->label) : QString();
}

}  // namespace srv
