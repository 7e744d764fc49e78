#include "core/models/gst_returns.h"

#include "core/export/export_format.h"
#include "core/models/json_fields.h"
#include "core/utils/error_utils.h"

#include <QStringList>

double ReportsOverview::figure(const char* key) const {
    return gst_returns::amount(figures, key);
}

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
    return month >= 1 && month <= 12 ? QString::fromLatin1(names[month - 1]) : QString();
}

double amount(const QJsonObject& o, const char* key) {
    return parseDouble(o.value(QLatin1String(key)));
}

QString count(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isUndefined() || v.isNull() ? QStringLiteral("0") : jsonTextForm(v);
}

const QList<double>& summaryRates() {
    static const QList<double> rates{0.25, 3, 5, 12, 18, 28, 40};
    return rates;
}

QString rateLabel(double rate) {
    return QString::number(rate, 'g', 15);
}

QList<RateRow> rateRows(const QJsonObject& gstr1) {
    QList<RateRow> rows;
    for (const double rate : summaryRates()) {
        const QString label = rateLabel(rate);
        const double value = parseDouble(gstr1.value(QStringLiteral("rate_") + label));
        const bool always = rate == 5 || rate == 12 || rate == 18 || rate == 28;
        if (always || value != 0)
            rows.append({label + QStringLiteral("% GST Sales"), value});
    }
    return rows;
}

QByteArray reportCsv(const GstReturnFigures& f) {
    const auto number = [](const QJsonObject& o, const char* key) {
        return ExportFormat::numberText(amount(o, key));
    };
    const QJsonObject& a = f.gstr1;
    const QJsonObject& b = f.gstr3b;
    const QStringList lines{
        QStringLiteral("Veltrona ERP - GST Report - %1 %2")
            .arg(monthAbbreviation(f.month))
            .arg(f.year),
        QString(),
        QStringLiteral("GSTR-1 (Outward Supplies)"),
        QStringLiteral("Section,Value"),
        QStringLiteral("B2B Invoices,") + count(a, "b2b_count"),
        QStringLiteral("B2B Taxable Amount,") + number(a, "b2b_taxable"),
        QStringLiteral("B2B IGST,") + number(a, "b2b_igst"),
        QStringLiteral("B2B CGST,") + number(a, "b2b_cgst"),
        QStringLiteral("B2B SGST,") + number(a, "b2b_sgst"),
        QStringLiteral("B2C Invoices,") + count(a, "b2c_count"),
        QStringLiteral("B2C Large Invoices (B2CL),") + count(a, "b2cl_count"),
        QStringLiteral("B2C Taxable Amount,") + number(a, "b2c_taxable"),
        QStringLiteral("B2C Total GST,") + number(a, "b2c_gst"),
        QStringLiteral("Nil Rated Supplies,") + number(a, "nil"),
        QStringLiteral("Credit Notes,") + count(a, "cdn_count"),
        QStringLiteral("Credit Note Value,") + number(a, "cdn_value"),
        QString(),
        QStringLiteral("GSTR-3B (Summary)"),
        QStringLiteral("Section,Value"),
        QStringLiteral("Outward Taxable Value,") + number(b, "outward_taxable"),
        QStringLiteral("Outward IGST,") + number(b, "outward_igst"),
        QStringLiteral("Outward CGST,") + number(b, "outward_cgst"),
        QStringLiteral("Outward SGST,") + number(b, "outward_sgst"),
        QStringLiteral("Inward Taxable Value,") + number(b, "inward_taxable"),
        QStringLiteral("ITC IGST,") + number(b, "itc_igst"),
        QStringLiteral("ITC CGST,") + number(b, "itc_cgst"),
        QStringLiteral("ITC SGST,") + number(b, "itc_sgst"),
        QStringLiteral("Output GST,") + number(b, "output_gst"),
        QStringLiteral("Total ITC,") + number(b, "total_itc"),
        QStringLiteral("Net Tax Payable,") + number(b, "net_tax"),
    };
    return QByteArrayLiteral("\xEF\xBB\xBF") + lines.join(QStringLiteral("\r\n")).toUtf8();
}

QString reportCsvFileName(const GstReturnFigures& f) {
    return QStringLiteral("GST_Report_%1_%2.csv").arg(monthAbbreviation(f.month)).arg(f.year);
}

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
    if (const OrderedJson* json = reply->member(u"json");
        json && json->kind() != OrderedJson::Kind::Null) {
        if (!json->isObject())
            throw ParseError(QStringLiteral("The GSTR-1 `json` is not an object."));
        file.json = *json;
    }
    if (const OrderedJson* warnings = reply->member(u"warnings");
        warnings && warnings->kind() != OrderedJson::Kind::Null) {
        if (!warnings->isArray())
            throw ParseError(QStringLiteral("The GSTR-1 `warnings` is not a list."));
        for (const OrderedJson& w : warnings->items())
            file.warnings.append(w.isObject() || w.isArray() ? QString::fromUtf8(w.toIndentedJson())
                                                             : w.text());
    }
    return file;
}

QString warningsTitle(int warnings) {
    return QStringLiteral("%1 issue%2 found")
        .arg(warnings)
        .arg(warnings == 1 ? QString() : QStringLiteral("s"));
}

}  // namespace gst_returns
