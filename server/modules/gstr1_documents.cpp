// The month's documents issued, the GSTR-1 file's doc_issue: per kind and
// number series the first and last number, how many were issued, how many
// of them were cancelled and how many stand. Invoices (tax invoices and
// bills of supply; a proforma is no GST document) come from the running
// series figures (store/running/gst_documents.cpp) and, for a series' first
// and last number, from the index on those series: a busy month's invoices
// are never read. Credit notes and delivery challans, a few a month, are read with their month.

#include "base/json_text.h"
#include "core/database/sqlite_db.h"
#include "modules/gstr1_month.h"

#include <algorithm>
#include <limits>

namespace srv::gstr1 {

namespace {

using json_text::putNumber;
using json_text::putString;

// One series of a kind of document: its first and last number, how many of
// it the month issued and how many of those were cancelled.
struct Series {
    QString first, last;
    qint64 firstValue = std::numeric_limits<qint64>::max();
    qint64 lastValue = std::numeric_limits<qint64>::min();
    qint64 issued = 0;
    qint64 cancelled = 0;
};
using SeriesMap = std::map<QString, Series>;  // by series, in order

// A number's series (the number without its trailing digits) and the value
// of those digits (0 when it has none), as the SQL of the running figures
// has them: rtrim(number, '0123456789') and the integer after it.
std::pair<QString, qint64> seriesOf(const QString& number) {
    qsizetype digits = number.size();
    while (digits > 0 && number[digits - 1] >= u'0' && number[digits - 1] <= u'9') --digits;
    qint64 value = 0;
    for (qsizetype i = digits; i < number.size(); ++i) {
        const int d = number[i].unicode() - u'0';
        if (value > (std::numeric_limits<qint64>::max() - d) / 10) {
            value = std::numeric_limits<qint64>::max();
            break;
        }
        value = value * 10 + d;
    }
    return {number.left(digits), value};
}

void addNumber(SeriesMap& map, const QString& number, bool cancelled) {
    const auto [series, value] = seriesOf(number);
    Series& s = map[series];
    ++s.issued;
    s.cancelled += cancelled ? 1 : 0;
    if (value < s.firstValue) {
        s.firstValue = value;
        s.first = number;
    }
    if (value > s.lastValue) {
        s.lastValue = value;
        s.last = number;
    }
}

// The invoices' series from the running figures, each one's first and last
// number through the index.
SeriesMap invoiceSeries(SqliteDb& db, qint64 business, const QString& month) {
    SeriesMap map;
    {
        SqlRows r(db,
                  QStringLiteral("SELECT series, invoices, cancelled FROM gst_month_invoice_series "
                                 "WHERE business_id = ? AND month = ? AND invoices > 0"),
                  {business, month});
        while (r.next()) {
            Series& s = map[r.text(0)];
            s.issued = r.integer(1);
            s.cancelled = r.integer(2);
        }
    }
    static const QString kEnd = QStringLiteral(
        "SELECT invoice_number FROM sales_invoices INDEXED BY sales_invoices_series "
        "WHERE business_id = ? AND rtrim(invoice_number, '0123456789') = ? "
        "AND substr(date, 1, 7) = ? AND invoice_type <> 'PROFORMA' "
        "ORDER BY CAST(substr(invoice_number, length(rtrim(invoice_number, '0123456789')) + 1) "
        "AS INTEGER) %1 LIMIT 1");
    static const QString kFirst = kEnd.arg(QLatin1String("ASC"));
    static const QString kLast = kEnd.arg(QLatin1String("DESC"));
    for (auto& [series, s] : map) {
        for (const bool first : {true, false}) {
            SqlRows r(db, first ? kFirst : kLast, {business, series, month});
            if (r.next())
                (first ? s.first : s.last) = r.text(0);
        }
    }
    return map;
}

// The documents of a table dated in the month: `number` and `cancelled`
// are its columns' SQL. With them the numbers of its `kind` issued in the
// month and withdrawn since (the document deleted), each as one issued and
// cancelled; a number a document of the table carries again counts once,
// as that document.
SeriesMap readSeries(SqliteDb& db, qint64 business, const Reading& r, const char* table,
                     const char* number, const char* cancelled, const char* kind) {
    SeriesMap map;
    SqlRows rows(
        db,
        QStringLiteral("SELECT %1, %2 FROM %3 WHERE business_id = ?1 AND date BETWEEN ?2 AND ?3 "
                       "UNION ALL "
                       "SELECT DISTINCT w.number, 1 FROM withdrawn_document_numbers w "
                       "WHERE w.business_id = ?1 AND w.kind = ?4 AND w.date BETWEEN ?2 AND ?3 "
                       "AND NOT EXISTS (SELECT 1 FROM %3 d WHERE d.business_id = ?1 "
                       "AND d.%1 = w.number COLLATE NOCASE)")
            .arg(QLatin1String(number), QLatin1String(cancelled), QLatin1String(table)),
        {business, r.from, r.to, QLatin1String(kind)});
    while (rows.next()) addNumber(map, rows.text(0), rows.integer(1) != 0);
    return map;
}

// A kind of document in the file's form, after any before it in `out`.
void putKind(std::string& out, int docNum, const char* type, const SeriesMap& map) {
    if (map.empty())
        return;
    if (out.size() > 1)
        out += ',';
    out += "{\"doc_num\":";
    putNumber(out, qint64(docNum));
    out += ",\"doc_typ\":";
    putString(out, std::string_view(type));
    out += ",\"docs\":[";
    qint64 n = 0;
    for (const auto& [series, s] : map) {
        if (n > 0)
            out += ',';
        out += "{\"num\":";
        putNumber(out, ++n);
        out += ",\"from\":";
        putString(out, s.first);
        out += ",\"to\":";
        putString(out, s.last);
        out += ",\"totnum\":";
        putNumber(out, s.issued);
        out += ",\"cancel\":";
        putNumber(out, s.cancelled);
        out += ",\"net_issue\":";
        putNumber(out, s.issued - s.cancelled);
        out += '}';
    }
    out += "]}";
}

}  // namespace

std::string docIssueSection(SqliteDb& db, qint64 business, const Reading& r) {
    std::string kinds = "[";
    putKind(kinds, 1, "Invoices for outward supply", invoiceSeries(db, business, r.month.key()));
    // The books' debit notes are a buyer's, raised on its vendors for goods
    // sent back: no document of an outward supply, so not listed here (the
    // vendor's own credit note is). A note or challan deleted leaves its
    // number issued and cancelled, so the range, the total, the cancelled
    // and the net always add up.
    putKind(kinds, 5, "Credit Note",
            readSeries(db, business, r, "credit_notes", "credit_number", "0", "credit_note"));
    putKind(kinds, 12, "Delivery Challan in cases other than by way of supply",
            readSeries(db, business, r, "delivery_challans", "challan_number",
                       "status = 'CANCELLED'", "challan"));
    kinds += ']';
    return "{\"doc_det\":" + kinds + '}';
}

}  // namespace srv::gstr1
