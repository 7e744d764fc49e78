/*
 * Reads single request values into checked types: texts, money, paise, whole numbers, flags, dates
 * and record ids. The number, money and flag readers give none for a blank value and throw
 * ApiError 422 for a malformed one, while the record id readers give none for both. Amounts pass
 * through money, which bounds them, before toPaise makes them integers. Text limits and labels
 * come from one table, looked up by key.
 */
#include "base/request_values.h"

#include "base/reply.h"
#include "core/models/json_fields.h"

#include <QDate>
#include <QRegularExpression>
#include <cmath>

namespace srv {

namespace {
// Money's internal units in one paisa, as kScale units make one rupee.
constexpr qint64 kUnitsPerPaisa = Money::kScale / 100;

// One field's rule: its JSON key, the label used in messages, and its limit in QString characters
// (UTF-16 units), not bytes.
struct TextLimit {
    const char* key;
    const char* label;
    qsizetype max;
    bool multiLine = false;  // line breaks allowed (typed in a box of several lines)
};

// Known text fields of the write actions. Labels are the field as a person
// reads it on the form.
constexpr TextLimit kTextLimits[] = {
    {"name", "Name", 200},
    {"email", "Email", 254},
    {"phone", "Phone", 30},
    {"gstin", "GSTIN", 20},
    {"address", "Address", 500, true},
    {"city", "City", 100},
    {"state", "State", 100},
    {"pincode", "Pincode", 10},
    {"notes", "Note", 2000, true},
    {"description", "Description", 1000, true},
    {"reason", "Reason", 500, true},
    {"narration", "Narration", 2000, true},
    {"billing_address", "Billing address", 500, true},
    {"shipping_address", "Shipping address", 500, true},
    {"party_address", "Address", 500, true},
    {"invoice_ref", "Invoice reference", 100},
    {"vendor_invoice", "Vendor invoice number", 100},
    {"payment_mode", "Payment mode", 50},
    {"mode", "Payment mode", 50},
    {"serial_nos", "Serial number list", 2000, true},  // one per line, or by commas
    {"unit", "Unit", 30},
    {"unit_used", "Unit", 30},
    {"alt_unit", "Alternate unit", 30},
    {"hsn_code", "HSN code", 20},
    {"barcode", "Barcode", 100},
    {"batch_no", "Batch number", 50},
    {"category", "Category", 100},
    {"tcs_section", "TCS section", 50},
    {"tds_section", "TDS section", 50},
    {"invoice_type", "Invoice type", 30},
    {"type", "Type", 50},
    {"status", "Status", 30},
    {"price_level", "Price level", 30},
    {"balance_type", "Balance type", 30},
    {"password", "Password", 256},
    {"new_password", "Password", 256},
    {"otp", "Code", 20},
};
// Bounds the fields that have no row in the table.
constexpr qsizetype kDefaultTextLimit = 1000;

// The largest figure any amount, rate or quantity may have: ₹10,000 crore,
// a hundred times below what the stored arithmetic holds, so that sums and
// quantity × price stay exact.
const Money kLargestFigure(100'000'000'000LL);

// Whether `c` is a control character a text may not hold: every C0 and C1
// control but tab, and line breaks outside multi-line fields.
bool forbiddenControl(QChar c, bool multiLine) {
    const char16_t u = c.unicode();
    if (u == u'\t')
        return false;
    if (u == u'\n' || u == u'\r')
        return !multiLine;
    return u < 0x20 || (u >= 0x7F && u <= 0x9F);
}

// Matches the key exactly; null means the key has no row, and each caller then falls back to a
// default.
const TextLimit* knownLimit(const QString& key) {
    for (const TextLimit& l : kTextLimits)
        if (key == QLatin1String(l.key))
            return &l;
    return nullptr;
}

// "vendor_invoice" → "Vendor invoice" for a key without a label of its own.
QString labelOf(const QString& key) {
    if (const TextLimit* l = knownLimit(key))
        return QString::fromLatin1(l->label);
    // A long key is cut so it cannot swell the message; the empty test below guards label[0].
    QString label = key.left(60);
    label.replace(QLatin1Char('_'), QLatin1Char(' '));
    if (!label.isEmpty())
        label[0] = label[0].toUpper();
    return label;
}

// A string of spaces is blank, but 0 and false are values.
bool isBlank(const QJsonValue& value) {
    return value.isNull() || value.isUndefined() ||
           (value.isString() && value.toString().trimmed().isEmpty());
}
}  // namespace

qint64 toPaise(Money amount) {
    // Rounding to two decimals first leaves a whole multiple of kUnitsPerPaisa, so the division
    // drops nothing: 12.34 gives 1234.
    return amount.round(2).units() / kUnitsPerPaisa;
}

Money fromPaise(qint64 paise) {
    // Divides as Money, not as double, so 1234 paise are exactly 12.34.
    return Money(paise) / Money(100);
}

double rupees(qint64 paise) {
    return double(paise) / 100.0;
}

QString RequestValues::text(const QJsonObject& body, const QString& key) {
    return text(body.value(key), key);
}

QString RequestValues::text(const QJsonValue& value, const QString& key) {
    // Numbers and booleans go on to jsonTextForm; only arrays and objects are refused here.
    if (value.isArray() || value.isObject())
        throw ApiError(422, QStringLiteral("%1 must be text").arg(key));
    QString text = jsonTextForm(value);
    const qsizetype max = maxLength(key);
    // Surrounding spaces do not count against the limit: 205 characters, 10 of them trailing
    // spaces, pass a limit of 200. The text is still returned with its spaces.
    if (text.size() > max && QStringView(text).trimmed().size() > max)
        throw ApiError(
            422, QStringLiteral("%1 is too long (max %2 characters).").arg(labelOf(key)).arg(max));
    // Texts are printed, exported and sent on to other programs: they hold
    // no control characters (a line break only where several lines are typed).
    const TextLimit* known = knownLimit(key);
    // A key without a row counts as a one-line field.
    const bool multiLine = known && known->multiLine;
    // A line break in a one-line field gets a message of its own; in a multi-line field it never
    // reaches the throw.
    for (const QChar c : std::as_const(text))
        if (forbiddenControl(c, multiLine))
            throw ApiError(422,
                           multiLine || (c != QLatin1Char('\n') && c != QLatin1Char('\r'))
                               ? QStringLiteral("%1 holds a control character.").arg(labelOf(key))
                               : QStringLiteral("%1 must be one line.").arg(labelOf(key)));
    return text;
}

qsizetype RequestValues::maxLength(const QString& key) {
    const TextLimit* l = knownLimit(key);
    return l ? l->max : kDefaultTextLimit;
}

Money RequestValues::largestFigure() {
    return kLargestFigure;
}

bool RequestValues::isDate(const QString& text) {
    // The length test is needed because Qt's ISO parsing can accept text that runs on after the
    // day. 2026-02-30 has the right length but is not a valid date.
    return text.size() == 10 && QDate::fromString(text, Qt::ISODate).isValid();
}

std::optional<qint64> RequestValues::nonNegativePaise(const QJsonValue& value,
                                                      const QString& invalidMessage,
                                                      const QString& negativeMessage) {
    // Form and size are checked first, so -5 gets the negative message, but -200,000,000,000 gets
    // the one about the largest figure.
    const auto amount = money(value, invalidMessage);
    if (!amount)
        return std::nullopt;
    if (amount->isNegative())
        throw ApiError(422, negativeMessage);
    // Turns a failure of the arithmetic into the field's own 422.
    try {
        return toPaise(*amount);
    } catch (const MoneyError&) {
        throw ApiError(422, invalidMessage);
    }
}

std::optional<Money> RequestValues::money(const QJsonValue& value, const QString& invalidMessage) {
    if (isBlank(value))
        return std::nullopt;
    const auto amount = tryParseMoney(value);
    if (!amount)
        throw ApiError(422, invalidMessage);
    // The largest figure itself is allowed, with either sign. A closing full stop is taken off the
    // message so the bound fits inside the sentence: "Invalid amount." becomes "Invalid amount (at
    // most 100,000,000,000)."
    if (*amount > kLargestFigure || *amount < -kLargestFigure)
        throw ApiError(
            422, QStringLiteral("%1 (at most 100,000,000,000).")
                     .arg(invalidMessage.endsWith(QLatin1Char('.')) ? invalidMessage.chopped(1)
                                                                    : invalidMessage));
    return amount;
}

// Works as nonNegativePaise does, but lets an amount below zero through.
std::optional<qint64> RequestValues::paise(const QJsonValue& value, const QString& invalidMessage) {
    const auto amount = money(value, invalidMessage);
    if (!amount)
        return std::nullopt;
    try {
        return toPaise(*amount);
    } catch (const MoneyError&) {
        throw ApiError(422, invalidMessage);
    }
}

std::optional<qint64> RequestValues::integer(const QJsonValue& value,
                                             const QString& invalidMessage) {
    switch (value.type()) {
        case QJsonValue::Null:
        case QJsonValue::Undefined:
            return std::nullopt;
        case QJsonValue::String:
            return integerFromText(value.toString(), invalidMessage);
        case QJsonValue::Double: {
            const double d = value.toDouble();
            // 9e15 lies below 2^53 (about 9.007e15), so each whole number let through is exact as
            // a double and fits a qint64.
            if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 9e15)
                throw ApiError(422, invalidMessage);
            return qint64(d);
        }
        // Booleans, arrays and objects end here, so true is not read as 1.
        default:
            throw ApiError(422, invalidMessage);
    }
}

std::optional<qint64> RequestValues::integerFromText(const QString& text,
                                                     const QString& invalidMessage) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // Allows a sign, 1 to 15 digits, and a point followed only by zeros: "12.00" is 12, "12.5" is
    // refused. Fifteen digits always fit a qint64, which is why the conversion below has no
    // failure check.
    static const QRegularExpression pattern(QStringLiteral("^[+-]?\\d{1,15}(?:\\.0*)?$"));
    if (!pattern.match(t).hasMatch())
        throw ApiError(422, invalidMessage);
    // Only the part before the point is converted, since toLongLong fails on "12.00".
    return t.section(QLatin1Char('.'), 0, 0).toLongLong();
}

std::optional<bool> RequestValues::flag(const QJsonValue& value, const QString& key) {
    if (isBlank(value))
        return std::nullopt;
    if (value.isBool())
        return value.toBool();
    // Any other number falls through to the refusal, so 2 is not taken as true.
    if (value.isDouble() && (value.toDouble() == 0 || value.toDouble() == 1))
        return value.toDouble() == 1;
    if (value.isString()) {
        const QString t = value.toString().trimmed().toLower();
        if (t == QLatin1String("1") || t == QLatin1String("true"))
            return true;
        if (t == QLatin1String("0") || t == QLatin1String("false"))
            return false;
    }
    throw ApiError(422, QStringLiteral("%1 must be true or false.").arg(labelOf(key)));
}

// Never throws: a missing, malformed or non-positive id gives none, and the caller decides what
// that means.
std::optional<qint64> RequestValues::recordId(const QJsonValue& value) {
    if (value.isDouble()) {
        const double d = value.toDouble();
        // The round trip through qint64 rejects fractions: 7.5 becomes 7, which no longer equals
        // it.
        if (d >= 1 && d == double(qint64(d)))
            return qint64(d);
        return std::nullopt;
    }
    // toString gives an empty text for a value that is not a string, so null, booleans and objects
    // fail the conversion.
    bool ok = false;
    const qint64 id = value.toString().trimmed().toLongLong(&ok);
    return ok && id > 0 ? std::optional<qint64>(id) : std::nullopt;
}

std::optional<qint64> RequestValues::namedRecordId(const QJsonObject& body,
                                                   const QHash<QString, QString>& query,
                                                   const QStringList& keys) {
    std::optional<qint64> id;
    // Keys are tried in the order given, each in the body before the query, and the first usable
    // id wins. An unusable one does not end the search: 0 in the body and 7 in the query under the
    // same key gives 7.
    for (const QString& key : keys) {
        if (!id)
            id = recordId(body.value(key));
        if (!id && query.contains(key))
            id = recordId(QJsonValue(query.value(key)));
    }
    return id;
}

}  // namespace srv
