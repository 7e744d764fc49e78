/*
 * Reads recurring invoice templates from server JSON, words them for display, and builds the
 * request that creates a new one. Reading leaves the defaults of RecurringTemplate in place where
 * a key is missing, and the display functions rely on the empty texts and zero counts this
 * produces to decide whether to show anything. The draft half works on the form's lines: choose()
 * fills a line from a product, totals() and grandTotal() add the lines up, and createBody() writes
 * them out as text.
 */
#include "core/models/recurring_template.h"

#include "core/models/json_fields.h"
#include "core/utils/decimal_text.h"

#include <QJsonArray>
#include <algorithm>

namespace {

// An integer given as a number or its text; none otherwise.
std::optional<int> wholeNumber(const QJsonValue& v) {
    // A JSON 3.0 is accepted as 3, while 2.5 gives none. Text is left to readWholeNumber, and a
    // boolean, null or missing value gives none, so each caller picks its own fallback with
    // value_or.
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (d == double(qint64(d)) && d >= INT_MIN && d <= INT_MAX)
            return int(d);
        return std::nullopt;
    }
    if (v.isString())
        return readWholeNumber(v.toString());
    return std::nullopt;
}

QString textOf(const QJsonValue& v) {
    return v.isString() ? v.toString() : jsonTextForm(v);
}

}  // namespace

RecurringTemplate RecurringTemplate::fromJson(const QJsonObject& o) {
    RecurringTemplate t;
    t.id = o.value(QStringLiteral("id"));
    t.title = textOf(o.value(QStringLiteral("title")));
    t.customerName = textOf(o.value(QStringLiteral("customer_name")));
    const QJsonValue frequency = o.value(QStringLiteral("frequency"));
    // Assigned just when something was sent, so a missing or null value keeps the default
    // "monthly". An empty text is kept as it is, and frequencyLabel shows it as Monthly.
    if (!frequency.isUndefined() && !frequency.isNull())
        t.frequency = textOf(frequency);
    // A missing or unreadable flag counts as active. Since active() tests for exactly 1, a value
    // such as 2 is inactive.
    t.isActive = wholeNumber(o.value(QStringLiteral("is_active"))).value_or(1);
    t.itemCount = wholeNumber(o.value(QStringLiteral("item_count"))).value_or(0);
    t.totalAmount = parseMoney(o.value(QStringLiteral("total_amount")));
    const QJsonValue next = o.value(QStringLiteral("next_date"));
    if (!next.isUndefined() && !next.isNull())
        t.nextDate = textOf(next);
    const QJsonValue last = o.value(QStringLiteral("last_generated"));
    if (!last.isUndefined() && !last.isNull())
        t.lastGenerated = textOf(last);
    const QJsonValue error = o.value(QStringLiteral("last_error"));
    // Error and date fields accept text alone; any other type leaves them empty. Trimming makes a
    // blank error empty, which failureText takes as no failure.
    if (error.isString())
        t.lastError = error.toString().trimmed();
    const QJsonValue errorDate = o.value(QStringLiteral("last_error_date"));
    if (errorDate.isString())
        t.lastErrorDate = errorDate.toString().trimmed();
    // A negative count is raised to 0, so it reads as nothing skipped.
    t.skippedRuns = std::max(0, wholeNumber(o.value(QStringLiteral("skipped_runs"))).value_or(0));
    const QJsonValue skippedFrom = o.value(QStringLiteral("skipped_from"));
    if (skippedFrom.isString())
        t.skippedFrom = skippedFrom.toString().trimmed();
    const QJsonValue skippedTo = o.value(QStringLiteral("skipped_to"));
    if (skippedTo.isString())
        t.skippedTo = skippedTo.toString().trimmed();
    return t;
}

namespace RecurringDisplay {

QString failureText(const RecurringTemplate& t) {
    if (t.lastError.isEmpty())
        return {};
    if (t.lastErrorDate.isEmpty())
        return QStringLiteral("Last run failed: ") + t.lastError;
    // Both values go into one arg() call, which replaces the markers in a single pass, so a "%1"
    // inside the server's error text stays as it is. The date is shown as received, not
    // reformatted as in skippedText.
    return QStringLiteral("Last run failed on %1: %2").arg(t.lastErrorDate, t.lastError);
}

QString skippedText(const RecurringTemplate& t) {
    if (t.skippedRuns <= 0)
        return {};
    const QString count = QStringLiteral("%1 run%2 skipped")
                              .arg(t.skippedRuns)
                              .arg(t.skippedRuns == 1 ? QString() : QStringLiteral("s"));
    // An empty or unreadable date becomes empty text, which the cases below treat as not known.
    const auto shown = [](const QString& iso) {
        const QDate d = QDate::fromString(iso, Qt::ISODate);
        return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
    };
    const QString from = shown(t.skippedFrom);
    const QString to = shown(t.skippedTo);
    if (from.isEmpty() && to.isEmpty())
        return count;
    // At least one date is known here, as the case with neither has returned. A single known date,
    // or the same day twice, is shown once: 12 runs with no readable start and an end of
    // 2026-03-30 give "12 runs skipped (30/03/2026)".
    if (from.isEmpty() || to.isEmpty() || from == to)
        return QStringLiteral("%1 (%2)").arg(count, from.isEmpty() ? to : from);
    return QStringLiteral("%1 (%2 – %3)").arg(count, from, to);
}

// The match is exact and case-sensitive, so "Weekly" with a capital falls through to Monthly.
// frequencyColor tests the same values; a new frequency needs a case in both and an entry in
// kFrequencies.
QString frequencyLabel(const QString& frequency) {
    if (frequency == QLatin1String("weekly"))
        return QStringLiteral("Weekly");
    if (frequency == QLatin1String("quarterly"))
        return QStringLiteral("Quarterly");
    if (frequency == QLatin1String("yearly"))
        return QStringLiteral("Yearly");
    return QStringLiteral("Monthly");
}

QColor frequencyColor(const QString& frequency) {
    if (frequency == QLatin1String("weekly"))
        return QColor::fromRgba(0xFFFF9800);
    if (frequency == QLatin1String("quarterly"))
        return QColor::fromRgba(0xFF9C27B0);
    if (frequency == QLatin1String("yearly"))
        return QColor::fromRgba(0xFF009688);
    return QColor::fromRgba(0xFF1A6EFF);
}

QString itemCountText(int count) {
    return QStringLiteral("%1 item%2").arg(count).arg(count == 1 ? QString() : QStringLiteral("s"));
}

QString dateTileText(const QDate& date) {
    return QStringLiteral("%1/%2/%3").arg(date.day()).arg(date.month()).arg(date.year());
}

}  // namespace RecurringDisplay

// Overwrites the price text and GST rate along with the product, so a price typed earlier is lost;
// quantity and discount are not touched. Passing no product clears the line's choice.
void RecurringDraft::choose(DocumentLine& line, const std::optional<Product>& chosen) {
    line.product = chosen;
    line.priceText = decimalText(chosen ? chosen->salePrice : Money());
    line.gstRate = chosen ? chosen->gstRate : Money(18);
}

void RecurringDraft::applyProduct(int line, const Product& product) {
    if (DocumentLine* l = lineAt(line))
        choose(*l, product);
}

InvoiceTotals RecurringDraft::totals() const {
    InvoiceTotalsInput in;
    for (const DocumentLine& line : items) in.lines << line.mathInput();
    in.interState = isInterState;
    InvoiceTotals t = InvoiceMath::invoice(in);
    // Replaces the grand total computed by InvoiceMath with the plain sum, so both ways of asking
    // for it give the same figure. The other figures stay as InvoiceMath returned them.
    t.grandTotal = grandTotal();
    return t;
}

// Lines with taxable 200 and GST 36, then taxable 50 and GST 2.5, add up to 288.5. Without lines
// the result is a default Money.
Money RecurringDraft::grandTotal() const {
    Money total;
    for (const DocumentLine& line : items) total = total + line.taxable() + line.gstAmount();
    return total;
}

QJsonObject RecurringDraft::createBody() const {
    QJsonArray lines;
    for (const DocumentLine& line : items) {
        // A line without a product is still sent, with product id "0", and a missing customer
        // below is written the same way.
        lines.append(QJsonObject{
            {QStringLiteral("product_id"), QString::number(line.product ? line.product->id : 0)},
            {QStringLiteral("quantity"), decimalText(line.qty())},
            {QStringLiteral("price"), decimalText(line.price())},
            {QStringLiteral("discount"), decimalText(line.discount())},
            {QStringLiteral("gst_rate"), decimalText(line.gstRate)},
        });
    }
    return {
        {QStringLiteral("customer_id"), QString::number(customer ? customer->id : 0)},
        {QStringLiteral("title"), title.trimmed()},
        {QStringLiteral("frequency"), frequency},
        {QStringLiteral("next_date"), nextDate.toString(Qt::ISODate)},
        {QStringLiteral("end_date"), endDate ? endDate->toString(Qt::ISODate) : QString()},
        {QStringLiteral("payment_mode"), paymentMode},
        {QStringLiteral("is_inter_state"),
         isInterState ? QStringLiteral("1") : QStringLiteral("0")},
        {QStringLiteral("is_inter_state_manual"),
         interStateManual ? QStringLiteral("1") : QStringLiteral("0")},
        {QStringLiteral("notes"), notesText.trimmed()},
        {QStringLiteral("items"), lines},
    };
}

QJsonObject RecurringDraft::draftState() const {
    QJsonObject state = DocumentEntry::draftState();
    // insert() replaces an existing key, so a name already used by DocumentEntry would overwrite
    // the entry's own value. The title goes in untrimmed, so even an added space changes the
    // state.
    state.insert(QStringLiteral("title"), title);
    state.insert(QStringLiteral("frequency"), frequency);
    state.insert(QStringLiteral("paymentMode"), paymentMode);
    state.insert(QStringLiteral("nextDate"), nextDate.toString(Qt::ISODate));
    state.insert(QStringLiteral("endDate"), endDate ? endDate->toString(Qt::ISODate) : QString());
    state.insert(QStringLiteral("manualGst"), interStateManual);
    return state;
}
