/*
 * Turns entry values, invoices and settings into the short texts a screen shows, and decides which
 * invoices pass a list's filter. Nothing here keeps state between calls, so the functions can be
 * used in any order. Missing text mostly becomes a placeholder, while an invoice whose date cannot
 * be read stays in the list.
 */
#include "core/models/invoice_entry_display.h"

#include "core/utils/money.h"

#include <QRegularExpression>
#include <QStringList>

namespace invoice_display {

std::optional<QString> stepQuantity(const QString& text, int delta) {
    const Money value = Money::parse(QStringView(text).trimmed()).value_or(Money(1));
    // The test is on the value before the step: with a delta of -1, 1.5 passes and becomes 0.5,
    // while 1 and 0.5 are refused, so a minus never reaches 0.
    if (delta < 0 && !(value > 1))
        return std::nullopt;
    return (value + Money(delta)).toString();
}

QString dateTileText(const std::optional<QDate>& date) {
    // An optional that holds an invalid date counts as not set too.
    if (!date || !date->isValid())
        return QStringLiteral("Not set");
    return QStringLiteral("%1/%2/%3").arg(date->day()).arg(date->month()).arg(date->year());
}

QString previewDateText(const QDate& date) {
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}

QString paymentModeLabel(const QString& mode) {
    return mode == QLatin1String("Credit") ? QStringLiteral("Credit (Create unpaid invoice)")
                                           : mode;
}

QString unitInUse(const InvoiceEntryLine& line) {
    return line.product ? line.unitUsed() : QStringLiteral("Pcs");
}

QString priceSourceNote(const InvoiceEntryLine& line) {
    if (line.priceSource == PriceSource::Party)
        return QStringLiteral("Party rate");
    // Wholesale is recognised by comparing texts, so the line's price must be written with two
    // decimals: a wholesale price of 90 matches "90.00" but not "90".
    if (line.priceSource == PriceSource::Level && line.product && line.product->wholesalePrice &&
        *line.product->wholesalePrice > 0 &&
        line.priceText == line.product->wholesalePrice->toString(2))
        return QStringLiteral("Wholesale");
    return {};
}

QString gstRateText(double rate) {
    return Money::fromDouble(rate).toString() + QLatin1Char('%');
}

QString previewQuantity(const InvoiceEntryLine& line) {
    const Money qty = line.qty();
    if (!(qty > 0))
        return QStringLiteral("—");
    return qty.toString() + QLatin1Char(' ') + line.unitUsed();
}

QString productPickerSubtitle(const Product& product) {
    QString text = QStringLiteral("GST: %1% • Stock: %2 %3")
                       .arg(product.gstRate.toString(0), product.stock.toString(0), product.unit);
    // The conversion is the number of primary units in one alternate unit: 24 in stock with a
    // conversion of 12 shows as 2.0.
    if (product.hasAltUnit())
        text += QStringLiteral(" (%1 %2)")
                    .arg(Money::fromDouble(product.stock.toDouble() /
                                           product.altUnitConversion.toDouble())
                             .toString(1),
                         product.altUnit);
    return text;
}

QString purchasePickerSubtitle(const Product& product) {
    return QStringLiteral("HSN: %1 • GST: %2% • Stock: %3 %4")
        .arg(product.hsnCode.isEmpty() ? QStringLiteral("-") : product.hsnCode,
             product.gstRate.toString(0), product.stock.toString(0), product.unit);
}

}  // namespace invoice_display

bool InvoiceListFilter::accepts(const Invoice& invoice) const {
    const QString q = search.trimmed().toLower();
    // Both sides are in lower case, and a match in either the party name or the number is enough.
    if (!q.isEmpty() && !invoice.partyName.toLower().contains(q) &&
        !invoice.invoiceNumber.toLower().contains(q))
        return false;
    // With only one end of the range set, dates are not filtered at all.
    if (!hasRange())
        return true;
    const QStringList parts = invoice.date.split(QLatin1Char('-'));
    if (parts.size() != 3)
        return true;
    bool okY = false, okM = false, okD = false;
    const QDate date(parts[0].toInt(&okY), parts[1].toInt(&okM), parts[2].toInt(&okD));
    // A date that is not three whole numbers forming a real year-month-day keeps the invoice
    // visible. "2024-04-01T10" passes whatever the range, because "01T10" is no number.
    if (!okY || !okM || !okD || !date.isValid())
        return true;
    // Both ends can be dereferenced here because hasRange() has returned true.
    return date >= *from && date <= *to;
}

QList<Invoice> InvoiceListFilter::apply(const QList<Invoice>& invoices) const {
    QList<Invoice> out;
    for (const Invoice& invoice : invoices)
        if (accepts(invoice))
            out.append(invoice);
    return out;
}

QString partyInitials(const QString& name) {
    const QStringList words =
        name.trimmed().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return QStringLiteral("?");
    QString out = words[0].left(1).toUpper();
    // Words after the second are ignored: "city general stores" gives "CG".
    if (words.size() > 1)
        out += words[1].left(1).toUpper();
    return out;
}

PreviewBusiness PreviewBusiness::fromSettings(const QJsonObject& settings) {
    const auto settingText = [](const QJsonValue& v) -> QString {
        if (v.isUndefined() || v.isNull())
            return {};
        if (v.isString())
            return v.toString();
        // A phone number sent as a JSON number still becomes text.
        return v.toVariant().toString();
    };
    PreviewBusiness b;
    const QJsonValue name = settings.value(QStringLiteral("business_name"));
    // A missing or null name must not be assigned, or it would replace the default with an empty
    // text.
    if (!name.isUndefined() && !name.isNull())
        b.name = settingText(name);
    b.gstin = settingText(settings.value(QStringLiteral("gstin")));
    b.phone = settingText(settings.value(QStringLiteral("phone")));
    b.address = settingText(settings.value(QStringLiteral("address")));
    return b;
}
