// The month's GSTR-1 in the GST portal's upload form with the rules it
// breaks (/accounting.php?action=gstr1_json): the month read once, then
// each section of the file from that reading (gstr1_month.h).

#include "base/json_text.h"
#include "core/database/sqlite_db.h"
#include "modules/gst_books.h"
#include "modules/gst_month.h"
#include "modules/gstr1_month.h"

#include <QDate>
#include <QHash>
#include <string>

namespace srv {

Reply gst_month::gstr1Json(ActionContext& ctx) {
    const Month m = monthOf(ctx);
    SqliteDb& db = ctx.db();
    const qint64 business = ctx.caller.businessId;
    gstr1::Reading reading(supplierOf(db, business), m);
    gstr1::readMonth(db, business, reading);
    std::string warnings = gstr1::warnings(db, business, reading);

    // The reply is written as text: a busy month's is megabytes, most of it
    // the invoices of its sections.
    std::string text = "{\"json\":{\"b2b\":";
    gstr1::b2bSection(reading, text);
    text += ",\"b2cl\":";
    gstr1::b2clSection(reading, text);
    text += ",\"b2cs\":";
    text += gstr1::b2csSection(reading);
    text += ",\"cdnr\":";
    gstr1::cdnrSection(reading, text);
    text += ",\"cdnur\":";
    text += gstr1::cdnurSection(reading);
    text += ",\"doc_issue\":";
    text += gstr1::docIssueSection(db, business, reading);
    text += ",\"fp\":";
    json_text::putString(text, m.first.toString(QStringLiteral("MMyyyy")));
    text += ",\"gstin\":";
    json_text::putString(text, reading.supplier.gstin);
    text += ",\"hsn\":";
    text += gstr1::hsnSection(reading);
    text += ",\"nil\":";
    text += gstr1::nilSection(reading);
    text += "},\"message\":\"OK\",\"success\":true,\"warnings\":[";
    // The warnings (megabytes when each invoice breaks a rule) follow as they
    // are, not copied after the rest.
    warnings += "]}";
    return Reply::texts({std::move(text), std::move(warnings)});
}

namespace gst_books {

// The unit quantity codes of the return for the units the app offers; any
// other unit is "OTH".
QString uqcOf(const QString& unit) {
    static const QHash<QString, QString> codes{
        {QStringLiteral("PCS"), QStringLiteral("PCS")},
        {QStringLiteral("NOS"), QStringLiteral("NOS")},
        {QStringLiteral("KG"), QStringLiteral("KGS")},
        {QStringLiteral("KGS"), QStringLiteral("KGS")},
        {QStringLiteral("G"), QStringLiteral("GMS")},
        {QStringLiteral("GM"), QStringLiteral("GMS")},
        {QStringLiteral("GMS"), QStringLiteral("GMS")},
        {QStringLiteral("L"), QStringLiteral("LTR")},
        {QStringLiteral("LTR"), QStringLiteral("LTR")},
        {QStringLiteral("ML"), QStringLiteral("MLT")},
        {QStringLiteral("M"), QStringLiteral("MTR")},
        {QStringLiteral("MTR"), QStringLiteral("MTR")},
        {QStringLiteral("BOX"), QStringLiteral("BOX")},
        {QStringLiteral("DOZ"), QStringLiteral("DOZ")},
        {QStringLiteral("PAC"), QStringLiteral("PAC")},
        {QStringLiteral("SET"), QStringLiteral("SET")},
        {QStringLiteral("BAG"), QStringLiteral("BAG")},
        {QStringLiteral("PAIR"), QStringLiteral("PRS")},
    };
    return codes.value(unit.trimmed().toUpper(), QStringLiteral("OTH"));
}

double rateNumber(qint64 micro) {
    return double(micro) / 1'000'000.0;
}

QString portalDate(const QString& iso) {
    const QDate d = QDate::fromString(iso, Qt::ISODate);
    return d.isValid() ? d.toString(QStringLiteral("dd-MM-yyyy")) : iso;
}

}  // namespace gst_books

}  // namespace srv
