/*
 * Prepares the data of three GST and TDS tools: the match of the GSTR-2B portal file against the
 * books, the GSTR-9 annual summary, and the TDS register and receivable reports. Replies are first
 * read into plain structs, and the table functions then turn those into columns and cells. Several
 * tables hold two sets of columns side by side, one shown on screen and one written to the file,
 * so their rows carry cells for both sets in column order. Match statuses are handled by their
 * position in kMatchStatuses, which labels, tones and counts share.
 */
#include "core/models/gst_tools.h"

#include "core/export/export_format.h"
#include "core/models/json_fields.h"
#include "core/utils/app_error.h"
#include "core/utils/currency_utils.h"
#include "core/utils/date_utils.h"
#include "core/utils/error_utils.h"
#include "core/utils/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringDecoder>

namespace gst_tools {

// The order is a contract: statusLabel and statusTone index their own lists by the position found
// here, and MatchResult::counts is filled in this order. A new status needs a label and a tone at
// the same place, or the lookup reads past the end of those lists.
const QStringList kMatchStatuses{
    QStringLiteral("matched"), QStringLiteral("mismatch"), QStringLiteral("tax_head_differs"),
    QStringLiteral("missing_in_books"), QStringLiteral("missing_in_2b")};
const QString kNotJson = QStringLiteral("That file is not valid JSON.");

namespace {

constexpr Qt::Alignment kRight = TableColumn::kRight;

// The column is left out of exports. Rows still need a cell for it, as cells are matched to
// columns by position.
TableColumn screenOnly(const QString& header, bool numeric = false) {
    TableColumn c{header};
    if (numeric)
        c.alignment = kRight;
    c.exported = false;
    return c;
}

// The counterpart of screenOnly: hidden on screen but exported, so a file can hold plainer values
// under the same heading.
TableColumn fileOnly(const QString& header) {
    TableColumn c{header};
    c.onScreen = false;
    return c;
}

TableColumn shown(const QString& header, bool numeric = false) {
    TableColumn c{header};
    if (numeric)
        c.alignment = kRight;
    return c;
}

// A figure of a reply as a file cell: a number as an amount, text as sent,
// nothing when missing.
TableCell sentCell(const QJsonValue& value) {
    if (value.isDouble()) {
        // A number that cannot be read as Money is kept as a plain double, so it still reaches the
        // file as a number. Booleans, null, lists and objects fall through to the empty cell.
        if (const auto m = tryParseMoney(value))
            return *m;
        return value.toDouble();
    }
    if (value.isString())
        return value.toString();
    return {};
}

// Keeps "not sent" apart from zero, which lets matchTable show a dash for an invoice that one side
// does not have.
std::optional<Money> optionalMoney(const QJsonObject& o, const char* key) {
    const QJsonValue v = jsonfields::at(o, key);
    if (jsonfields::isAbsent(v))
        return std::nullopt;
    return parseMoney(v);
}

QString textOf(const QJsonObject& o, const char* key) {
    return jsonTextForm(jsonfields::at(o, key));
}

QJsonObject objectAt(const QJsonObject& o, const char* key) {
    return jsonfields::at(o, key).toObject();
}

// Adds the three tax heads, so IGST 0, CGST 90 and SGST 90 give 180, formatted as currency. Other
// members of the object, such as the taxable value, are not counted.
QString taxSum(const QJsonObject& heads) {
    const double sum = numOf(heads.value(QLatin1String("igst"))) +
                       numOf(heads.value(QLatin1String("cgst"))) +
                       numOf(heads.value(QLatin1String("sgst")));
    return CurrencyUtils::format(sum);
}

QList<HsnRow> hsnRows(const QJsonValue& list) {
    QList<HsnRow> rows;
    // A value that is not a list gives no rows, and elements that are not objects are skipped, so
    // there can be fewer rows than elements.
    for (const QJsonValue& v : list.toArray()) {
        if (!v.isObject())
            continue;
        const QJsonObject o = v.toObject();
        HsnRow r;
        r.hsn = textOf(o, "hsn");
        r.uqc = textOf(o, "uqc");
        r.qty = numOf(o.value(QLatin1String("qty")));
        r.rate = numOf(o.value(QLatin1String("rate")));
        r.taxable = parseMoney(o.value(QLatin1String("taxable")));
        // Each head is read as Money before adding, so the sum is made of amounts and not of raw
        // doubles.
        r.tax = parseMoney(o.value(QLatin1String("igst"))) +
                parseMoney(o.value(QLatin1String("cgst"))) +
                parseMoney(o.value(QLatin1String("sgst")));
        rows << r;
    }
    return rows;
}

double numberOf(const OrderedJson& value) {
    // Going through the text form gives a number and the same number in quotes one reading.
    return numOf(QJsonValue(value.text()));
}

}  // namespace

// --- GSTR-2B ----------------------------------------------------------------------

QString statusLabel(const QString& status) {
    static const QStringList labels{QStringLiteral("Matched"), QStringLiteral("Amount differs"),
                                    QStringLiteral("Tax head differs"),
                                    QStringLiteral("Not in your books"),
                                    QStringLiteral("Not in 2B (ITC at risk)")};
    const qsizetype at = kMatchStatuses.indexOf(status);
    // An unknown status is shown by its own code, so a status added on the server still appears in
    // the table.
    return at < 0 ? status : labels[at];
}

std::optional<StatusTone> statusTone(const QString& status) {
    static const StatusTone tones[] = {StatusTone::Success, StatusTone::Warning,
                                       StatusTone::Warning, StatusTone::Brand, StatusTone::Danger};
    const qsizetype at = kMatchStatuses.indexOf(status);
    // No tone is given for an unknown status, since there is no position to look up.
    if (at < 0)
        return std::nullopt;
    return tones[at];
}

QJsonValue readPortalFile(const QByteArray& bytes) {
    // Strict first: bytes that are not UTF-8 are not the portal's file, even
    // where a lenient reader would pass them on with replacement characters.
    if (!OrderedJson::parse(bytes))
        throw AppError(kNotJson);
    QJsonParseError error;
    // QJsonDocument takes an object or a list at the top level, so the bytes are wrapped in
    // brackets to let a bare value such as 5 through as well.
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray("[") + bytes + "]", &error);
    // The size check insists on exactly one value, because the wrapping would also turn 1,2 into a
    // valid list of two.
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        throw AppError(kNotJson);
    return doc.array().first();
}

MatchResult MatchResult::fromReply(const QJsonObject& reply) {
    MatchResult r;
    r.period = textOf(reply, "period");
    const QJsonObject summary = objectAt(reply, "summary");
    // One count is added per status even when the summary lacks it, so a position in counts always
    // means the same status. The counts are the server's and are not derived from the rows.
    for (const QString& status : kMatchStatuses) {
        const QJsonValue v = summary.value(status);
        r.counts << (jsonfields::isAbsent(v) ? QStringLiteral("0") : jsonTextForm(v));
    }
    r.itcAtRisk = parseMoney(summary.value(QLatin1String("itc_at_risk")));
    for (const QJsonValue& v : jsonfields::at(reply, "data").toArray()) {
        if (!v.isObject())
            continue;
        const QJsonObject o = v.toObject();
        MatchRow row;
        row.status = textOf(o, "status");
        row.supplier = textOf(o, "supplier");
        row.gstin = textOf(o, "gstin");
        row.invoiceNo = textOf(o, "invoice_no");
        // billNo stays unset when the key is absent, and matchTable then shows the invoice number
        // alone.
        if (!jsonfields::isAbsent(jsonfields::at(o, "bill_no")))
            row.billNo = textOf(o, "bill_no");
        row.date = textOf(o, "date");
        // The tax is read twice on purpose: as Money here for the screen, and as sentTax below for
        // the file, where text stays as the server wrote it and a missing value stays empty.
        row.tax = optionalMoney(o, "tax");
        row.bookTax = optionalMoney(o, "book_tax");
        row.difference = parseMoney(o.value(QLatin1String("difference")));
        row.sentTaxable = sentCell(o.value(QLatin1String("taxable")));
        row.sentTax = sentCell(o.value(QLatin1String("tax")));
        row.sentBookTaxable = sentCell(o.value(QLatin1String("book_taxable")));
        row.sentBookTax = sentCell(o.value(QLatin1String("book_tax")));
        row.sentDifference = sentCell(o.value(QLatin1String("difference")));
        row.note = textOf(o, "note");
        r.rows << row;
    }
    return r;
}

// Builds six screen columns followed by eleven file columns, and every row adds its seventeen
// cells in that order. Adding a column means adding a cell at the same place in the loop below.
void matchTable(TableModel& model, const MatchResult& result, const QString& filter) {
    QList<TableColumn> columns{
        screenOnly(QStringLiteral("Status")),
        screenOnly(QStringLiteral("Supplier")),
        screenOnly(QStringLiteral("Invoice")),
        screenOnly(QStringLiteral("Portal tax"), true),
        screenOnly(QStringLiteral("Books tax"), true),
        screenOnly(QStringLiteral("Diff"), true),
        fileOnly(QStringLiteral("Status")),
        fileOnly(QStringLiteral("Supplier GSTIN")),
        fileOnly(QStringLiteral("Supplier")),
        fileOnly(QStringLiteral("Invoice no.")),
        fileOnly(QStringLiteral("Date")),
        fileOnly(QStringLiteral("Portal taxable")),
        fileOnly(QStringLiteral("Portal tax")),
        fileOnly(QStringLiteral("Books taxable")),
        fileOnly(QStringLiteral("Books tax")),
        fileOnly(QStringLiteral("Difference")),
        fileOnly(QStringLiteral("Note")),
    };
    const QString dash = QStringLiteral("—");
    QList<TableRow> rows;
    for (const MatchRow& m : result.rows) {
        // Rows the filter turns away are left out of the model altogether, so they are missing
        // from an export of this table too.
        if (!result.passes(m, filter))
            continue;
        TableRow row;
        const QString label = statusLabel(m.status);
        row.add(label);
        row.add(QString(m.supplier + QLatin1Char('\n') + m.gstin));
        // When the books know the invoice under another number it follows in brackets: invoice 15
        // with bill number A-15 reads "15 (A-15)".
        row.add(m.billNo
                    ? QString(m.invoiceNo + QStringLiteral(" (") + *m.billNo + QLatin1Char(')'))
                    : m.invoiceNo);
        // The dash is passed beside an empty cell and not as its value, so the cell does not hold
        // text in a column of amounts.
        row.add(m.tax ? TableCell(*m.tax) : TableCell(),
                m.tax ? std::nullopt : std::optional(dash));
        row.add(m.bookTax ? TableCell(*m.bookTax) : TableCell(),
                m.bookTax ? std::nullopt : std::optional(dash));
        row.add(m.difference);
        // The file half follows the fileOnly columns one by one, with GSTIN and supplier in
        // separate cells where the screen joins them in one.
        for (const TableCell& c :
             {TableCell(label), TableCell(m.gstin), TableCell(m.supplier), TableCell(m.invoiceNo),
              TableCell(m.date), m.sentTaxable, m.sentTax, m.sentBookTaxable, m.sentBookTax,
              m.sentDifference, TableCell(m.note)})
            row.add(c);
        row.tone = statusTone(m.status);
        rows << row;
    }
    model.setTable(columns, rows);
}

QString matchExportTitle(const QString& period) {
    return QStringLiteral("GSTR-2B Reconciliation ") + period;
}

// --- GSTR-9 -----------------------------------------------------------------------

int defaultGstr9Year(const QDate& today) {
    // From January to June this steps one back from the financial year that fyStartYear gives, and
    // from July on it keeps it. If fyStartYear gives 2025, a day in May 2025 yields 2024 and a day
    // in August 2025 yields 2025.
    return fyStartYear(today) - (today.month() <= 6 ? 1 : 0);
}

QList<int> gstr9Years(const QDate& today) {
    const int start = fyStartYear(today);
    // Five years, newest first. The default year is either the first or the second of them, so it
    // can be selected in this list.
    return {start, start - 1, start - 2, start - 3, start - 4};
}

QString fyLabel(int startYear) {
    // The second part is the last two digits of the following year: 2024 gives 2025 % 100 = 25, so
    // "FY 2024-25".
    return QStringLiteral("FY %1-%2").arg(startYear).arg((startYear + 1) % 100);
}

// A figure sent as text is passed on untouched, without currency formatting; anything else is read
// as a number and formatted.
QString figureText(const QJsonValue& value) {
    if (value.isString())
        return value.toString();
    return CurrencyUtils::format(numOf(value));
}

QString decimalText(double value) {
    return ExportFormat::numberText(value);
}

// A missing table reads as an empty object, so the nested lookups below need no checks of their
// own. Taxable values are shown as the server gave them, while the two outward tax figures are
// added up here by taxSum.
AnnualSummary AnnualSummary::fromData(const QJsonObject& data) {
    AnnualSummary s;
    const QJsonObject t4 = objectAt(data, "table4");
    const QJsonObject b2b = objectAt(t4, "b2b");
    const QJsonObject b2c = objectAt(t4, "b2c");
    s.b2bTaxable = figureText(b2b.value(QLatin1String("taxable")));
    s.b2bTax = taxSum(b2b);
    s.b2cTaxable = figureText(b2c.value(QLatin1String("taxable")));
    s.b2cTax = taxSum(b2c);
    s.totalTaxable = figureText(t4.value(QLatin1String("total_taxable")));
    s.nilRated = figureText(objectAt(data, "table5").value(QLatin1String("nil_rated")));
    const QJsonObject credits = objectAt(data, "credit_notes");
    const QJsonObject debits = objectAt(data, "debit_notes");
    // A missing count shows as "0", in line with the other counts of the tool, where the bare text
    // form would not promise a digit.
    const auto countText = [](const QJsonObject& o) {
        const QJsonValue v = o.value(QLatin1String("count"));
        return jsonfields::isAbsent(v) ? QStringLiteral("0") : jsonTextForm(v);
    };
    s.creditCount = countText(credits);
    s.creditAmount = figureText(credits.value(QLatin1String("amount")));
    s.debitCount = countText(debits);
    s.debitAmount = figureText(debits.value(QLatin1String("amount")));
    const QJsonObject t6 = objectAt(data, "table6");
    s.inwardTaxable = figureText(t6.value(QLatin1String("taxable")));
    s.inwardIgst = figureText(t6.value(QLatin1String("igst")));
    s.inwardCgst = figureText(t6.value(QLatin1String("cgst")));
    s.inwardSgst = figureText(t6.value(QLatin1String("sgst")));
    const QJsonObject t9 = objectAt(data, "table9");
    const QJsonObject pay = objectAt(t9, "payable");
    const QJsonObject net = objectAt(t9, "net");
    s.payableIgst = figureText(pay.value(QLatin1String("igst")));
    s.payableCgst = figureText(pay.value(QLatin1String("cgst")));
    s.payableSgst = figureText(pay.value(QLatin1String("sgst")));
    s.netIgst = figureText(net.value(QLatin1String("igst")));
    s.netCgst = figureText(net.value(QLatin1String("cgst")));
    s.netSgst = figureText(net.value(QLatin1String("sgst")));
    s.outwardHsn = hsnRows(jsonfields::at(data, "table17"));
    s.inwardHsn = hsnRows(jsonfields::at(data, "table18"));
    return s;
}

// Serves both the outward and the inward HSN list. Its columns are used on screen and in the file
// alike, so a row needs just six cells, and the file gets the same formatted text as the screen.
void hsnTable(TableModel& model, const QList<HsnRow>& rows) {
    const QList<TableColumn> columns{
        shown(QStringLiteral("HSN")),           shown(QStringLiteral("UQC")),
        shown(QStringLiteral("Qty"), true),     shown(QStringLiteral("Rate")),
        shown(QStringLiteral("Taxable"), true), shown(QStringLiteral("Tax"), true)};
    QList<TableRow> out;
    for (const HsnRow& r : rows) {
        TableRow row;
        row.add(r.hsn);
        row.add(r.uqc);
        row.add(decimalText(r.qty));
        row.add(QString(decimalText(r.rate) + QLatin1Char('%')));
        row.add(CurrencyUtils::format(r.taxable.toDouble()));
        row.add(CurrencyUtils::format(r.tax.toDouble()));
        out << row;
    }
    model.setTable(columns, out);
}

// --- TDS --------------------------------------------------------------------------

QPair<QDate, QDate> defaultTdsPeriod(const QDate& today) {
    // Runs from 1 April of the current financial year up to today: with a start year of 2025, 15
    // August 2025 gives 1 April to 15 August 2025.
    return {QDate(fyStartYear(today), 4, 1), today};
}

// Takes the raw bytes because it reads through OrderedJson, which keeps members in the order sent,
// where a QJsonObject would sort them by key. A reply that is not an object throws; a part that is
// missing or of the wrong kind leaves its field at the default.
TdsReport TdsReport::fromReply(const QByteArray& body) {
    QString error;
    const std::optional<OrderedJson> reply = OrderedJson::parse(body, &error);
    if (!reply || !reply->isObject())
        throw ParseError(QStringLiteral("The TDS reply is not a JSON object: ") + error);
    TdsReport r;
    // The sections land in a list of pairs and not in a map, so they can be shown in the server's
    // order.
    if (const OrderedJson* sections = reply->member(u"by_section");
        sections && sections->isObject())
        for (const auto& [key, value] : sections->members())
            r.bySection << QPair<QString, double>(key, numberOf(value));
    if (const OrderedJson* total = reply->member(u"total"))
        r.total = numberOf(*total);
    if (const OrderedJson* data = reply->member(u"data"); data && data->isArray()) {
        const auto text = [](const OrderedJson& o, QStringView key) {
            const OrderedJson* v = o.member(key);
            return v ? v->text() : QString();
        };
        const auto number = [](const OrderedJson& o, QStringView key) {
            const OrderedJson* v = o.member(key);
            return v ? numberOf(*v) : 0.0;
        };
        for (const OrderedJson& o : data->items()) {
            if (!o.isObject())
                continue;
            TdsRow row;
            row.date = text(o, u"date");
            row.invoiceNumber = text(o, u"invoice_number");
            row.vendorInvoice = text(o, u"vendor_invoice");
            // One reader serves both TDS reports: a row with a vendor key is taken as a purchase,
            // any other as a receipt from a customer. The presence of the key decides, so an empty
            // vendor does not fall back to customer.
            row.party = o.member(u"vendor") ? text(o, u"vendor") : text(o, u"customer");
            row.pan = text(o, u"pan");
            row.reference = text(o, u"reference");
            row.section = text(o, u"tds_section");
            row.rate = number(o, u"tds_rate");
            // Chosen in the same way: the subtotal when the row has that key, otherwise the
            // amount.
            row.base = o.member(u"subtotal") ? number(o, u"subtotal") : number(o, u"amount");
            row.tds = number(o, u"tds_amount");
            row.gross = number(o, u"gross");
            r.rows << row;
        }
    }
    return r;
}

QString sectionAtRate(const QString& section, double rate) {
    // The rate keeps its decimal, so section 194J at 10 reads "194J @ 10.0%".
    return section + QStringLiteral(" @ ") + decimalText(rate) + QLatin1Char('%');
}

namespace {

// For screen cells; the file cells take the PAN itself, so an empty one stays empty there.
QString panText(const QString& pan) {
    return pan.isEmpty() ? QStringLiteral("—") : pan;
}

Money moneyOf(double value) {
    // A double that Money cannot hold shows as zero on screen, while the file cells still carry
    // the double.
    return Money::tryFromDouble(value).value_or(Money());
}

}  // namespace

// Seven screen columns come first, then nine file columns, and the cells below follow the same
// order. The screen joins section and rate in one cell and formats the date; the file keeps them
// apart and as sent.
void tdsRegisterTable(TableModel& model, const TdsReport& report) {
    const QList<TableColumn> columns{
        screenOnly(QStringLiteral("Date")),      screenOnly(QStringLiteral("Bill")),
        screenOnly(QStringLiteral("Vendor")),    screenOnly(QStringLiteral("PAN")),
        screenOnly(QStringLiteral("Section")),   screenOnly(QStringLiteral("Taxable"), true),
        screenOnly(QStringLiteral("TDS"), true), fileOnly(QStringLiteral("Date")),
        fileOnly(QStringLiteral("Bill")),        fileOnly(QStringLiteral("Vendor bill")),
        fileOnly(QStringLiteral("Vendor")),      fileOnly(QStringLiteral("PAN")),
        fileOnly(QStringLiteral("Section")),     fileOnly(QStringLiteral("Rate %")),
        fileOnly(QStringLiteral("Taxable")),     fileOnly(QStringLiteral("TDS")),
    };
    QList<TableRow> rows;
    for (const TdsRow& r : report.rows) {
        TableRow row;
        row.add(showDate(r.date));
        row.add(r.invoiceNumber);
        row.add(r.party);
        row.add(panText(r.pan));
        row.add(sectionAtRate(r.section, r.rate));
        row.add(moneyOf(r.base));
        row.add(moneyOf(r.tds));
        for (const TableCell& c :
             {TableCell(r.date), TableCell(r.invoiceNumber), TableCell(r.vendorInvoice),
              TableCell(r.party), TableCell(r.pan), TableCell(r.section), TableCell(r.rate),
              TableCell(r.base), TableCell(r.tds)})
            row.add(c);
        rows << row;
    }
    model.setTable(columns, rows);
}

// Six screen columns, then nine file columns, filled in that order. It differs from the register
// in that the screen shows the section without its rate, and the rate is found in the file alone.
void tdsReceivableTable(TableModel& model, const TdsReport& report) {
    const QList<TableColumn> columns{
        screenOnly(QStringLiteral("Date")),
        screenOnly(QStringLiteral("Customer")),
        screenOnly(QStringLiteral("PAN")),
        screenOnly(QStringLiteral("Section")),
        screenOnly(QStringLiteral("Received"), true),
        screenOnly(QStringLiteral("TDS"), true),
        fileOnly(QStringLiteral("Date")),
        fileOnly(QStringLiteral("Customer")),
        fileOnly(QStringLiteral("PAN")),
        fileOnly(QStringLiteral("Reference")),
        fileOnly(QStringLiteral("Section")),
        fileOnly(QStringLiteral("Rate %")),
        fileOnly(QStringLiteral("Received")),
        fileOnly(QStringLiteral("TDS")),
        fileOnly(QStringLiteral("Settled")),
    };
    QList<TableRow> rows;
    for (const TdsRow& r : report.rows) {
        TableRow row;
        row.add(showDate(r.date));
        row.add(r.party);
        row.add(panText(r.pan));
        row.add(r.section.isEmpty() ? QStringLiteral("—") : r.section);
        row.add(moneyOf(r.base));
        row.add(moneyOf(r.tds));
        // The last cell, gross, goes under the heading Settled, so the order here must not be
        // changed without the columns above.
        for (const TableCell& c : {TableCell(r.date), TableCell(r.party), TableCell(r.pan),
                                   TableCell(r.reference), TableCell(r.section), TableCell(r.rate),
                                   TableCell(r.base), TableCell(r.tds), TableCell(r.gross)})
            row.add(c);
        rows << row;
    }
    model.setTable(columns, rows);
}

}  // namespace gst_tools
