/*
 * Turns the server's GST figures into amounts, summary rows, a CSV report and the GSTR-1 file to
 * save. Each figures struct keeps two readings of the same object: Money fields for showing, and
 * the object itself in sent, from which reportCsv takes its amounts at their full precision. The
 * list from summaryRates ties the rate code together, as fromJson fills byRate in its order and
 * rateRows reads byRate by the same index. The GSTR-1 file takes a separate path through
 * readGstr1Reply, which is strict and throws where the figures would fall back to zero.
 */
#include "core/models/gst_returns.h"

#include "core/export/export_format.h"
#include "core/models/json_fields.h"
#include "core/utils/error_utils.h"

#include <QStringList>

double ReportsOverview::figure(const char* key) const {
    return gst_returns::amount(figures, key);
}

// A missing figure counts as 0, so the result can be off without any error. It goes negative on a
// loss: sales 100, purchase 80 and expenses 30 give -10.
double ReportsOverview::netProfit() const {
    return figure("total_sales") - figure("total_purchase") - figure("total_expenses");
}

double ReportsOverview::totalBalance() const {
    return figure("cash_balance") + figure("bank_balance");
}

namespace gst_returns {

QString monthAbbreviation(int month) {
    static const char* const names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // A month outside 1 to 12 gives an empty string, which keeps the index inside the array.
    return month >= 1 && month <= 12 ? QString::fromLatin1(names[month - 1]) : QString();
}

double amount(const QJsonObject& o, const char* key) {
    return parseDouble(o.value(QLatin1String(key)));
}

namespace {

// A count as its own text ("0" when missing).
QString count(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    // The count stays text and is not parsed, so whatever the server wrote reaches the screen and
    // the CSV.
    return v.isUndefined() || v.isNull() ? QStringLiteral("0") : jsonTextForm(v);
}

Money money(const QJsonObject& o, const char* key) {
    return parseMoney(o.value(QLatin1String(key)));
}

}  // namespace

// The order matters beyond display, because byRate holds its amounts by position in this list.
// Adding a rate here also makes fromJson look for a new rate_ key.
const QList<double>& summaryRates() {
    static const QList<double> rates{0.25, 3, 5, 12, 18, 28, 40};
    return rates;
}

QString rateLabel(double rate) {
    // Format g drops trailing zeros, so 18 gives "18" and 0.25 gives "0.25".
    // Gstr1Figures::fromJson builds its keys from this text, so another format here would make it
    // look for keys such as rate_18.00 and read zeros.
    return QString::number(rate, 'g', 15);
}

QList<RateRow> rateRows(const Gstr1Figures& gstr1) {
    QList<RateRow> rows;
    const QList<double>& rates = summaryRates();
    for (qsizetype i = 0; i < rates.size(); ++i) {
        const double rate = rates[i];
        // Figures that did not come from fromJson have an empty byRate; the missing amounts then
        // count as zero instead of being read past the end.
        const Money value = i < gstr1.byRate.size() ? gstr1.byRate[i] : Money();
        // Comparing doubles with == is exact here, since these rates are whole numbers written as
        // literals in summaryRates. With sales at 18 and 40 percent only, the rows are 5, 12, 18,
        // 28 and 40.
        const bool always = rate == 5 || rate == 12 || rate == 18 || rate == 28;
        if (always || !value.isZero())
            rows.append({rateLabel(rate) + QStringLiteral("% GST Sales"), value});
    }
    return rows;
}

QByteArray reportCsv(const GstReturnFigures& f) {
    const Gstr1Figures& a = f.gstr1;
    const Gstr3bFigures& b = f.gstr3b;
    // Amounts come from the object as sent and not from the Money fields, so a value with more
    // than two decimals is not cut. The key must be spelled as in fromJson: a wrong one gives 0
    // without an error.
    const auto one = [&](const char* key) {
        return ExportFormat::numberText(amount(a.sent, key));
    };
    const auto three = [&](const char* key) {
        return ExportFormat::numberText(amount(b.sent, key));
    };
    // Two blocks with their own header line, parted by an empty line. Since readers go by line, a
    // changed order or an added line shifts what they find.
    const QStringList lines{
        QStringLiteral("Veltrona ERP - GST Report - %1 %2")
            .arg(monthAbbreviation(f.month))
            .arg(f.year),
        QString(),
        QStringLiteral("GSTR-1 (Outward Supplies)"),
        QStringLiteral("Section,Value"),
        QStringLiteral("B2B Invoices,") + a.b2bCount,
        QStringLiteral("B2B Taxable Amount,") + one("b2b_taxable"),
        QStringLiteral("B2B IGST,") + one("b2b_igst"),
        QStringLiteral("B2B CGST,") + one("b2b_cgst"),
        QStringLiteral("B2B SGST,") + one("b2b_sgst"),
        QStringLiteral("B2C Invoices,") + a.b2cCount,
        QStringLiteral("B2C Large Invoices (B2CL),") + a.b2clCount,
        QStringLiteral("B2C Taxable Amount,") + one("b2c_taxable"),
        QStringLiteral("B2C Total GST,") + one("b2c_gst"),
        QStringLiteral("Nil Rated Supplies,") + one("nil"),
        QStringLiteral("Credit Notes,") + a.cdnCount,
        QStringLiteral("Credit Note Value,") + one("cdn_value"),
        QString(),
        QStringLiteral("GSTR-3B (Summary)"),
        QStringLiteral("Section,Value"),
        QStringLiteral("Outward Taxable Value,") + three("outward_taxable"),
        QStringLiteral("Outward IGST,") + three("outward_igst"),
        QStringLiteral("Outward CGST,") + three("outward_cgst"),
        QStringLiteral("Outward SGST,") + three("outward_sgst"),
        QStringLiteral("Inward Taxable Value,") + three("inward_taxable"),
        QStringLiteral("ITC IGST,") + three("itc_igst"),
        QStringLiteral("ITC CGST,") + three("itc_cgst"),
        QStringLiteral("ITC SGST,") + three("itc_sgst"),
        QStringLiteral("Output GST,") + three("output_gst"),
        QStringLiteral("Total ITC,") + three("total_itc"),
        QStringLiteral("Net Tax Payable,") + three("net_tax"),
    };
    // The mark is put in front as raw bytes after the text is encoded; it lets spreadsheet
    // programs recognise the file as UTF-8.
    return QByteArrayLiteral("\xEF\xBB\xBF") + lines.join(QStringLiteral("\r\n")).toUtf8();
}

QString reportCsvFileName(const GstReturnFigures& f) {
    return QStringLiteral("GST_Report_%1_%2.csv").arg(monthAbbreviation(f.month)).arg(f.year);
}

// Works in place on UTF-16 units, so the length stays the same: "27/A b" becomes "27_A_b", and a
// character made of two units becomes two underscores. Dots are replaced too, so the extension has
// to be added afterwards.
QString fileNamePart(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        const bool keep = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') ||
                          (u >= '0' && u <= '9') || u == '_' || u == '-';
        if (!keep)
            c = QLatin1Char('_');
    }
    return out;
}

// A missing and an empty gstin both become NOGSTIN. A missing fp leaves its place empty, as in
// GSTR1_NOGSTIN_.json.
QString Gstr1File::fileName() const {
    const OrderedJson* gstin = json.member(u"gstin");
    const OrderedJson* fp = json.member(u"fp");
    const QString gstinText = gstin ? gstin->text() : QString();
    return QStringLiteral("GSTR1_%1_%2.json")
        .arg(gstinText.isEmpty() ? QStringLiteral("NOGSTIN") : fileNamePart(gstinText),
             fp ? fileNamePart(fp->text()) : QString());
}

Gstr1File readGstr1Reply(const QByteArray& body) {
    QString error;
    const std::optional<OrderedJson> reply = OrderedJson::parse(body, &error);
    if (!reply || !reply->isObject())
        throw ParseError(QStringLiteral("The GSTR-1 reply is not a JSON object: ") + error);
    Gstr1File file;
    // Missing is empty; anything else, null included, must be what it
    // should: a null `json` is no return, and written as one it would be
    // an empty file the portal refuses.
    if (const OrderedJson* json = reply->member(u"json")) {
        if (!json->isObject())
            throw ParseError(QStringLiteral("The GSTR-1 `json` is not an object."));
        file.json = *json;
    }
    if (const OrderedJson* warnings = reply->member(u"warnings")) {
        if (!warnings->isArray())
            throw ParseError(QStringLiteral("The GSTR-1 `warnings` is not a list."));
        // A warning that is itself an object or list is shown as indented JSON, so its content is
        // kept; other values are shown as their text.
        for (const OrderedJson& w : warnings->items())
            file.warnings.append(w.isObject() || w.isArray() ? QString::fromUtf8(w.toIndentedJson())
                                                             : w.text());
    }
    return file;
}

QString warningsTitle(int warnings) {
    // Only exactly 1 is singular, so zero reads "0 issues found".
    return QStringLiteral("%1 issue%2 found")
        .arg(warnings)
        .arg(warnings == 1 ? QString() : QStringLiteral("s"));
}

}  // namespace gst_returns

Gstr1Figures Gstr1Figures::fromJson(const QJsonObject& o) {
    using namespace gst_returns;
    Gstr1Figures f;
    // Kept whole because reportCsv looks its amounts up here again by key.
    f.sent = o;
    f.b2bCount = count(o, "b2b_count");
    f.b2bTaxable = money(o, "b2b_taxable");
    f.b2bIgst = money(o, "b2b_igst");
    f.b2bCgst = money(o, "b2b_cgst");
    f.b2bSgst = money(o, "b2b_sgst");
    f.b2cCount = count(o, "b2c_count");
    f.b2clCount = count(o, "b2cl_count");
    f.b2cTaxable = money(o, "b2c_taxable");
    f.b2cGst = money(o, "b2c_gst");
    f.nilRated = money(o, "nil");
    f.cdnCount = count(o, "cdn_count");
    f.cdnValue = money(o, "cdn_value");
    // One amount is appended for each rate even when its key is missing, which keeps the positions
    // in step with summaryRates.
    for (const double rate : summaryRates())
        f.byRate.append(parseMoney(o.value(QStringLiteral("rate_") + rateLabel(rate))));
    return f;
}

Gstr3bFigures Gstr3bFigures::fromJson(const QJsonObject& o) {
    using namespace gst_returns;
    Gstr3bFigures f;
    f.sent = o;
    f.outwardTaxable = money(o, "outward_taxable");
    f.outwardIgst = money(o, "outward_igst");
    f.outwardCgst = money(o, "outward_cgst");
    f.outwardSgst = money(o, "outward_sgst");
    // This amount and the four carried ones at the end are not written by reportCsv.
    f.outwardNilExempt = money(o, "outward_nil_exempt");
    f.inwardTaxable = money(o, "inward_taxable");
    f.itcIgst = money(o, "itc_igst");
    f.itcCgst = money(o, "itc_cgst");
    f.itcSgst = money(o, "itc_sgst");
    f.outputGst = money(o, "output_gst");
    f.totalItc = money(o, "total_itc");
    f.netTax = money(o, "net_tax");
    f.itcBroughtForward = money(o, "itc_brought_forward");
    f.itcCarriedForward = money(o, "itc_carried_forward");
    f.negativeBroughtForward = money(o, "negative_brought_forward");
    f.negativeCarriedForward = money(o, "negative_carried_forward");
    return f;
}
