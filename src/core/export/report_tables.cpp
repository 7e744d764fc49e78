/*
 * Turns server replies, held as JSON objects, into the tables behind the report files and into an
 * XML import file for Tally. For the row reports, a list of columns pairs each header with a key
 * of the reply, and the fill functions walk that list to build one table row per object. The
 * profit and loss statement takes its own path: the reply is parsed into a struct, the struct
 * fills a model, and the CSV is then read back from that model, so the model must be filled first.
 * The Tally export uses no model; it appends one voucher per invoice to a string and counts in
 * whole paise. Nothing is kept between calls except the constant column lists, built on first use.
 */
#include "core/export/report_tables.h"

#include "core/models/table_model.h"
#include "core/utils/error_utils.h"
#include "core/utils/xml_text.h"

#include <QJsonArray>
#include <algorithm>
#include <cmath>

namespace ReportTables {

namespace {

// The header is decoded as UTF-8, so it may hold any script; the key is decoded as Latin-1 and
// must stay plain to match the reply.
Column text(const char* header, const char* key) {
    return {QString::fromUtf8(header), QString::fromLatin1(key), false};
}
Column amount(const char* header, const char* key) {
    return {QString::fromUtf8(header), QString::fromLatin1(key), true};
}

// QJsonObject::value() gives Undefined for an absent key, so a field left out and a field sent as
// null are treated alike.
bool missing(const QJsonValue& v) {
    return v.isUndefined() || v.isNull();
}

}  // namespace

// The order here is the order of the columns in the table. The list is a static local, so the
// returned reference stays valid for later callers.
const QList<Column>& salesInvoices() {
    static const QList<Column> columns{
        text("Invoice No", "invoice_number"),
        text("Date", "date"),
        text("Due Date", "due_date"),
        text("Customer", "party_name"),
        text("Phone", "party_phone"),
        text("GSTIN", "party_gstin"),
        amount("Subtotal", "subtotal"),
        amount("CGST", "cgst"),
        amount("SGST", "sgst"),
        amount("IGST", "igst"),
        amount("Total", "total"),
        amount("Paid", "paid_amount"),
        amount("Due", "due_amount"),
        text("Status", "payment_status"),
        text("Payment Mode", "payment_mode"),
    };
    return columns;
}

const QList<Column>& purchaseInvoices() {
    static const QList<Column> columns{
        text("Invoice No", "invoice_number"),
        text("Vendor Invoice", "vendor_invoice"),
        text("Date", "date"),
        text("Vendor", "party_name"),
        text("GSTIN", "party_gstin"),
        amount("Subtotal", "subtotal"),
        amount("CGST", "cgst"),
        amount("SGST", "sgst"),
        amount("IGST", "igst"),
        amount("Total", "total"),
        amount("Paid", "paid_amount"),
        amount("Due", "due_amount"),
        text("Status", "payment_status"),
    };
    return columns;
}

const QList<Column>& outstanding() {
    static const QList<Column> columns{
        text("Name", "name"),          text("Phone", "phone"),
        text("GSTIN", "gstin"),        amount("Total Invoiced", "total_invoiced"),
        amount("Paid", "paid_amount"), amount("Outstanding", "outstanding"),
    };
    return columns;
}

// The stock value is taken from the reply like the other fields; it is not worked out here from
// quantity and price.
const QList<Column>& stockSummary() {
    static const QList<Column> columns{
        text("Item Name", "name"),
        text("HSN Code", "hsn_code"),
        text("Category", "category"),
        text("Unit", "unit"),
        amount("Stock Qty", "stock"),
        amount("Purchase Price", "purchase_price"),
        amount("Sale Price", "sale_price"),
        amount("Stock Value", "stock_value"),
        amount("Low Stock Alert", "low_stock_alert"),
    };
    return columns;
}

// Debit and Credit both read the key "amount"; fillDayBook decides which of the two shows it. It
// finds them by position, 5 and 6 counted from zero, so moving, adding or removing a column before
// them means changing those indexes too.
const QList<Column>& dayBook() {
    static const QList<Column> columns{
        text("Date", "date"),
        text("Type", "type"),
        text("Reference", "reference"),
        text("Party", "party_name"),
        text("Narration", "description"),
        amount("Debit (Dr)", "amount"),
        amount("Credit (Cr)", "amount"),
        text("Mode", "payment_mode"),
    };
    return columns;
}

namespace {

// Amount columns are also marked numericText because their cells can be strings: tableCell passes
// a text value on as text.
QList<TableColumn> tableColumns(const QList<Column>& columns) {
    QList<TableColumn> out;
    for (const Column& c : columns) {
        TableColumn column{c.header};
        if (c.amount) {
            column.alignment = TableColumn::kRight;
            column.numericText = true;
        }
        out << column;
    }
    return out;
}

// Tries the alternatives of the variant in turn; a cell holding none of the three becomes an empty
// TableCell.
TableCell tableCell(const ExportCell& cell) {
    if (const auto* text = std::get_if<QString>(&cell))
        return *text;
    if (const auto* whole = std::get_if<qint64>(&cell))
        return *whole;
    if (const auto* number = std::get_if<double>(&cell))
        return *number;
    return {};
}

// A missing amount becomes a whole 0 and a missing text an empty string, so neither leaves a
// valueless cell. A value that is present keeps its type in an amount column, but is turned into
// text in a text column: a phone number sent as a JSON number is stored as a string.
TableCell cellOf(const Column& column, const QJsonValue& v) {
    if (missing(v))
        return column.amount ? TableCell(qint64(0)) : TableCell(QString());
    const ExportCell cell = ExportFormat::cellFromJson(v);
    return column.amount ? tableCell(cell) : TableCell(ExportFormat::cellText(cell));
}

}  // namespace

// Each record gets exactly one cell per column, in column order, even when the object lacks the
// key, so cells and headers stay aligned.
void fill(TableModel& model, const QList<Column>& columns, const QList<QJsonObject>& rows) {
    QList<TableRow> table;
    table.reserve(rows.size());
    for (const QJsonObject& row : rows) {
        TableRow record;
        record.cells.reserve(columns.size());
        for (const Column& c : columns) record.cells << cellOf(c, row.value(c.key));
        table << std::move(record);
    }
    model.setTable(tableColumns(columns), std::move(table));
}

// Splits the single amount of an entry over two columns by its type. An entry of type "debit" with
// amount 500 gives 500 under Debit and 0 under Credit. The match is exact, case included; any
// other type gives 0 in both columns.
void fillDayBook(TableModel& model, const QList<QJsonObject>& rows) {
    const QList<Column>& columns = dayBook();
    QList<TableRow> table;
    for (const QJsonObject& row : rows) {
        const QString type = row.value(QStringLiteral("type")).toString();
        TableRow record;
        for (int i = 0; i < columns.size(); ++i) {
            const bool debit = i == 5, credit = i == 6;
            if ((debit && type != QLatin1String("debit")) ||
                (credit && type != QLatin1String("credit")))
                record.cells << qint64(0);
            else
                record.cells << cellOf(columns[i], row.value(columns[i].key));
        }
        table << std::move(record);
    }
    model.setTable(tableColumns(columns), std::move(table));
}

// The totals are taken as the server sent them; gross and net profit are not recomputed from the
// other figures.
ProfitLoss ProfitLoss::fromJson(const QJsonObject& data) {
    ProfitLoss pl;
    pl.sales = ExportFormat::amountOf(data.value(QStringLiteral("sales")));
    pl.purchase = ExportFormat::amountOf(data.value(QStringLiteral("purchase")));
    pl.grossProfit = ExportFormat::amountOf(data.value(QStringLiteral("gross_profit")));
    pl.expenses = ExportFormat::amountOf(data.value(QStringLiteral("expenses")));
    pl.netProfit = ExportFormat::amountOf(data.value(QStringLiteral("net_profit")));
    pl.depreciation = ExportFormat::amountOf(data.value(QStringLiteral("depreciation")));
    const QJsonValue list = data.value(QStringLiteral("expense_categories"));
    // A reply whose category list is absent or not an array is accepted and leaves the categories
    // empty, but an element that is not an object rejects the whole reply.
    if (list.isArray()) {
        for (const QJsonValue& v : list.toArray()) {
            if (!v.isObject())
                throw ParseError(
                    QStringLiteral("An expense category of the profit and loss "
                                   "reply is not an object"));
            const QJsonObject o = v.toObject();
            const QJsonValue name = o.value(QStringLiteral("category"));
            // "Other" stands in only for a name that is absent or null.
            pl.categories.append({missing(name)
                                      ? QStringLiteral("Other")
                                      : ExportFormat::cellText(ExportFormat::cellFromJson(name)),
                                  ExportFormat::amountOf(o.value(QStringLiteral("total")))});
        }
    }
    return pl;
}

// The "(-)" in a label is only text: the figure beside it is written with the sign it came with.
// Amounts enter the model as formatted strings, hence the numericText mark on their column.
void fillProfitLoss(TableModel& model, const ProfitLoss& f) {
    using ExportFormat::amountText;
    const auto line = [](const QString& label, double value) {
        return TableRow{label, amountText(value)};
    };
    QList<TableRow> rows;
    rows << line(QStringLiteral("Sales Revenue"), f.sales);
    rows << line(QStringLiteral("(-) Cost of Goods (Purchases)"), f.purchase);
    rows << line(QStringLiteral("Gross Profit"), f.grossProfit);
    // A row without cells is the spacer that profitLossCsv later recognises.
    rows << TableRow{};
    // The heading carries an empty string, not an absent value, in its amount cell.
    rows << TableRow{QStringLiteral("Operating Expenses"), QString()};
    for (const auto& c : f.categories) rows << line(QStringLiteral("  ") + c.name, c.total);
    rows << line(QStringLiteral("(-) Total Expenses"), f.expenses);
    rows << TableRow{};
    rows << line(QStringLiteral("Net Profit / (Loss)"), f.netProfit);
    TableColumn amount{QStringLiteral("Amount (₹)"), TableColumn::kRight};
    amount.numericText = true;
    model.setTable({TableColumn{QStringLiteral("Section")}, amount}, std::move(rows));
}

// Writes the title and period, then the statement's records, then the margin. The lines come from
// the model, while `f` serves only for the margin, so both must stem from the same reply.
QList<ExportRow> profitLossCsv(const TableModel& statement, const ProfitLoss& f,
                               const QString& from, const QString& to) {
    QList<ExportRow> out;
    out << ExportRow{QStringLiteral("Veltrona ERP — Profit & Loss Statement")};
    out << ExportRow{QStringLiteral("Period"), from, QString(), to};
    out << ExportRow{};
    const ExportSheet sheet = ExportSheet::of(statement);
    for (ExportRow row : sheet.records()) {
        // A spacer row of the statement is an empty record.
        const bool blank = std::all_of(row.cbegin(), row.cend(), [](const ExportCell& c) {
            // Only cells without any value count as blank. The "Operating Expenses" row holds text
            // and is therefore kept.
            return std::holds_alternative<std::monostate>(c);
        });
        out << (blank ? ExportRow{} : row);
    }
    out << ExportRow{};
    // Sales of 2000 and a net profit of 250 give 12.5. Zero or negative sales give 0, which also
    // avoids dividing by zero.
    const double margin = f.sales > 0 ? f.netProfit / f.sales * 100 : 0;
    QString marginText = QString::number(margin, 'f', 1);
    // A tiny loss, such as a margin of -0.04, rounds to "-0.0"; the sign is dropped so that no
    // negative zero is printed.
    if (marginText == QLatin1String("-0.0"))
        marginText = QStringLiteral("0.0");
    out << ExportRow{QStringLiteral("Net Profit Margin"), marginText + QLatin1Char('%')};
    return out;
}

// --- Tally ------------------------------------------------------------------

QString xmlEscape(const QString& text) {
    const QString allowed = xmlAllowedText(text);
    QString out;
    out.reserve(allowed.size());
    // Works in a single pass over the filtered text, so the ampersand that starts an escape is
    // never escaped again.
    for (const QChar c : allowed) {
        switch (c.unicode()) {
            case '&':
                out += QLatin1String("&amp;");
                break;
            case '<':
                out += QLatin1String("&lt;");
                break;
            case '>':
                out += QLatin1String("&gt;");
                break;
            case '"':
                out += QLatin1String("&quot;");
                break;
            case '\'':
                out += QLatin1String("&apos;");
                break;
            default:
                out += c;
        }
    }
    return out;
}

namespace {

// Amounts in paise, so a voucher's entries add up exactly.
qint64 paiseOf(const QJsonValue& v) {
    // Rounds rather than truncates: 19.99 * 100 comes out just under 1999 in floating point, and a
    // plain cast would lose a paisa.
    return qint64(std::llround(ExportFormat::amountOf(v) * 100));
}

// The sign is written apart from the digits because integer division drops it for small amounts:
// -50 / 100 is 0, yet the text must be "-0.50". The remainder is padded to two digits, so -1205
// gives "-12.05".
QString paiseText(qint64 paise) {
    const qint64 a = paise < 0 ? -paise : paise;
    return QStringLiteral("%1%2.%3")
        .arg(paise < 0 ? QStringLiteral("-") : QString())
        .arg(a / 100)
        .arg(a % 100, 2, 10, QLatin1Char('0'));
}

// The result is not escaped; it must pass through xmlEscape before it goes into the XML.
QString textOf(const QJsonObject& row, const char* key) {
    const QJsonValue v = row.value(QLatin1String(key));
    return missing(v) ? QString() : ExportFormat::cellText(ExportFormat::cellFromJson(v));
}

// One ledger line of a voucher. The name is written out as it stands, so it must be a fixed name
// free of XML special characters or text already escaped.
struct Entry {
    QString ledger;  // already escaped
    qint64 paise;    // Tally's sign: debits negative
    bool debit;      // "deemed positive"
};

void writeVoucher(QString& out, bool sale, const QJsonObject& row) {
    QString date = textOf(row, "date");
    // A ten-character date such as YYYY-MM-DD becomes YYYYMMDD; text of any other length is passed
    // on unchanged.
    if (date.size() == 10)
        date.remove(QLatin1Char('-'));
    // Number and party are escaped once here and each written in more than one place below;
    // escaping them again there would garble names containing an ampersand.
    const QString number = xmlEscape(textOf(row, "invoice_number"));
    const QString party = xmlEscape(textOf(row, "party_name"));
    const qint64 subtotal = paiseOf(row.value(QStringLiteral("subtotal")));
    const qint64 cgst = paiseOf(row.value(QStringLiteral("cgst")));
    const qint64 sgst = paiseOf(row.value(QStringLiteral("sgst")));
    const qint64 igst = paiseOf(row.value(QStringLiteral("igst")));
    const qint64 tcs = paiseOf(row.value(QStringLiteral("tcs_amount")));
    const qint64 total = paiseOf(row.value(QStringLiteral("total")));

    // A sale credits sales and taxes against the party's debit; a purchase
    // debits them against the party's credit. `side` turns a sale's sign
    // into the purchase's.
    const qint64 side = sale ? 1 : -1;
    const bool bookSide = !sale;  // the side of sales/purchase, taxes and TCS
    QList<Entry> entries;
    const QString in = sale ? QString() : QStringLiteral(" Input");
    entries.append(
        {sale ? QStringLiteral("Sales") : QStringLiteral("Purchase"), side * subtotal, bookSide});
    // A tax of zero gets no entry, so an invoice with only IGST lists no CGST or SGST ledger.
    if (cgst > 0)
        entries.append({QStringLiteral("CGST") + in, side * cgst, bookSide});
    if (sgst > 0)
        entries.append({QStringLiteral("SGST") + in, side * sgst, bookSide});
    if (igst > 0)
        entries.append({QStringLiteral("IGST") + in, side * igst, bookSide});
    // TCS is subtracted from the rest below only when it is positive, the same condition under
    // which it gets its own entry here.
    if (tcs > 0)
        entries.append({sale ? QStringLiteral("TCS Payable") : QStringLiteral("TCS Receivable"),
                        side * tcs, bookSide});
    // Whatever the total holds beyond these (round-off, or a figure the
    // server keeps elsewhere) goes to one ledger, so debits equal credits.
    const qint64 rest = total - subtotal - cgst - sgst - igst - (tcs > 0 ? tcs : 0);
    // With subtotal 1000.40, no taxes and total 1000.00, the rest is -40 paise. A sale then gets
    // Round Off -0.40 as a debit, a purchase 0.40 as a credit. Whole paise make the comparison
    // with zero exact.
    if (rest != 0)
        entries.append({QStringLiteral("Round Off"), side * rest, side * rest < 0});
    // The party carries the full total with the sign opposite to the book side, and is the debit
    // only in a sale.
    const Entry partyEntry{party, -side * total, sale};
    if (sale)
        entries.prepend(partyEntry);
    else
        entries.append(partyEntry);

    out += QStringLiteral("      <TALLYMESSAGE xmlns:UDF=\"TallyUDF\">\n");
    out += QStringLiteral("        <VOUCHER VCHTYPE=\"%1\" ACTION=\"Create\">\n")
               .arg(sale ? QStringLiteral("Sales") : QStringLiteral("Purchase"));
    out += QStringLiteral("          <DATE>") + xmlEscape(date) + QStringLiteral("</DATE>\n");
    out +=
        QStringLiteral("          <VOUCHERNUMBER>") + number + QStringLiteral("</VOUCHERNUMBER>\n");
    out += QStringLiteral("          <PARTYLEDGERNAME>") + party +
           QStringLiteral("</PARTYLEDGERNAME>\n");
    out += QStringLiteral("          <NARRATION>") +
           (sale ? QStringLiteral("Sales Invoice ") : QStringLiteral("Purchase Invoice ")) +
           number + QStringLiteral("</NARRATION>\n");
    for (const Entry& e : entries) {
        out += QStringLiteral("          <ALLLEDGERENTRIES.LIST>\n");
        out += QStringLiteral("            <LEDGERNAME>") + e.ledger +
               QStringLiteral("</LEDGERNAME>\n");
        // The flag and the sign of the amount are stored separately in an entry, so code that adds
        // one must set both to agree: "Yes" goes with a negative amount.
        out += QStringLiteral("            <ISDEEMEDPOSITIVE>") +
               (e.debit ? QStringLiteral("Yes") : QStringLiteral("No")) +
               QStringLiteral("</ISDEEMEDPOSITIVE>\n");
        out += QStringLiteral("            <AMOUNT>") + paiseText(e.paise) +
               QStringLiteral("</AMOUNT>\n");
        out += QStringLiteral("          </ALLLEDGERENTRIES.LIST>\n");
    }
    out += QStringLiteral("        </VOUCHER>\n");
    out += QStringLiteral("      </TALLYMESSAGE>\n");
}

}  // namespace

// Sales come before purchases, each in the order given. Two empty lists still yield a complete
// envelope, with no vouchers inside.
QString tallyXml(const QList<QJsonObject>& sales, const QList<QJsonObject>& purchases) {
    QString out;
    out += QStringLiteral("<ENVELOPE>\n");
    out += QStringLiteral("  <HEADER><TALLYREQUEST>Import Data</TALLYREQUEST></HEADER>\n");
    out += QStringLiteral("  <BODY><IMPORTDATA>\n");
    out += QStringLiteral("    <REQUESTDESC><REPORTNAME>Vouchers</REPORTNAME></REQUESTDESC>\n");
    out += QStringLiteral("    <REQUESTDATA>\n");
    for (const QJsonObject& row : sales) writeVoucher(out, true, row);
    for (const QJsonObject& row : purchases) writeVoucher(out, false, row);
    out += QStringLiteral("    </REQUESTDATA>\n");
    out += QStringLiteral("  </IMPORTDATA></BODY>\n");
    out += QStringLiteral("</ENVELOPE>\n");
    return out;
}

}  // namespace ReportTables
