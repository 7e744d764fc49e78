#include "store/figures.h"
#include "store/running/areas.h"

namespace srv::running {

// What the GST return file (gstr1_json) reads instead of every invoice of
// its month. Both tables cover the live invoices that ask for payment.
// - gst_return_invoices: a row for each invoice the file must look at. It
//   is `listed` (the file reads the invoice and its lines) when it is B2B or
//   B2CL (as Figures::gstSegment tells them apart, in SQL), has no lines, or
//   has a line whose GST gap (GST × 10^8 − taxable × rate) is too large to
//   be summed exactly or whose HSN code holds char(31). The other rows are
//   the B2CS invoices that may break a rule: a number not of 1 to 16
//   letters, digits, "/" or "-", lines whose GST as a whole is more than a
//   paisa a line away from taxable × rate (the file's rule: one line alone
//   may be two paise away on an invoice the server worked, its CGST and SGST
//   each a share of the invoice's rounded once), or a line with an HSN code
//   not of 4, 6 or 8 digits, IGST on an invoice within the state or
//   CGST/SGST on one across states. Such a row
//   holds what the file's warnings need: the number, the customer's state,
//   whether the lines' GST as a whole is more than a paisa a line away from
//   taxable × rate (1), whether any line charges IGST (2) or CGST/SGST (4),
//   and each HSN code not shaped with its first line's position. A row is
//   worked out afresh from the invoice and its lines on every change to
//   either; while the invoice's lines are written as a whole (a save), once
//   when they all are.
// - gst_month_b2c: the B2CS invoices' lines summed per month, customer's
//   state as stored, the invoice's inter-state flag and rate: the file's
//   B2CS and nil-rated figures, and, from the state and flag, whether each
//   of those invoices has a known place of supply whose heads the flag
//   checked as the file does.
namespace {

QString live(const char* row) {
    return QStringLiteral("%1.deleted_at IS NULL AND %1.invoice_type <> 'PROFORMA'")
        .arg(QLatin1String(row));
}

// A B2B or B2CL invoice (Figures::gstSegmentSql).
QString listed(const char* row) {
    return QStringLiteral("(%1 <> 'b2c')").arg(Figures::gstSegmentSql(QLatin1String(row)));
}

// A line's GST against taxable × rate, in paise × 10^8, and whether that is
// exact and small enough to be summed over any invoice's lines.
const char* const kGap = "(l.gst_paise * 100000000 - l.taxable_paise * l.gst_rate_micro)";
QString summed() {
    return QStringLiteral(
               "(abs(l.gst_paise) < 10000000000 AND abs(l.taxable_paise) < 10000000000 AND "
               "abs(l.gst_rate_micro) < 500000000 AND abs(%1) <= 1000000000000 AND "
               "instr(l.hsn_code, char(31)) = 0)")
        .arg(QLatin1String(kGap));
}
QString badHsn(const char* row) {
    return QStringLiteral(
               "NOT (length(trim(%1hsn_code)) IN (4, 6, 8) AND trim(%1hsn_code) NOT GLOB "
               "'*[^0-9]*')")
        .arg(QLatin1String(row));
}

// The rows of the invoices `scope` picks (their alias is i). What a line
// may break is asked of the aggregates the row's columns already take
// (identical ones are worked out once), so each line's checks run once or
// twice, not three times: a save's end reads all of a long invoice's lines.
QString record(const QString& scope) {
    return QStringLiteral(
               "    INSERT INTO gst_return_invoices (business_id, listed, date, invoice_id, "
               "invoice_number, party_state, faults, bad_hsn)\n"
               "        SELECT i.business_id,\n"
               "               %2 OR COUNT(l.id) = 0 OR COALESCE(SUM(NOT %3), 0) > 0,\n"
               "               i.date, i.id, i.invoice_number, i.party_state,\n"
               "               (abs(COALESCE(SUM(CASE WHEN %3 THEN %4 END), 0))\n"
               "                    > COUNT(l.id) * 100000000)\n"
               "               + 2 * COALESCE(MAX(l.igst_paise <> 0), 0)\n"
               "               + 4 * COALESCE(MAX(l.cgst_paise <> 0 OR l.sgst_paise <> 0), 0),\n"
               "               (SELECT group_concat(position || ':' || trim(hsn_code), char(31))\n"
               "                  FROM sales_invoice_items WHERE invoice_id = i.id AND %5)\n"
               "          FROM sales_invoices i\n"
               "          LEFT JOIN sales_invoice_items l ON l.invoice_id = i.id\n"
               "         WHERE %1 AND %6\n"
               "         GROUP BY i.id\n"
               "        HAVING %2 OR NOT (length(i.invoice_number) BETWEEN 1 AND 16 AND\n"
               "                          i.invoice_number NOT GLOB '*[^A-Za-z0-9/-]*')\n"
               "            OR COUNT(l.id) = 0\n"
               "            OR abs(COALESCE(SUM(CASE WHEN %3 THEN %4 END), 0))\n"
               "                   > COUNT(l.id) * 100000000\n"
               "            OR COALESCE(SUM(NOT %3), 0) > 0\n"
               "            OR COALESCE(MAX(%7), 0)\n"
               "            OR (COALESCE(MAX(l.igst_paise <> 0), 0) AND i.is_inter_state = 0)\n"
               "            OR (COALESCE(MAX(l.cgst_paise <> 0 OR l.sgst_paise <> 0), 0)\n"
               "                AND i.is_inter_state <> 0);\n")
        .arg(scope, listed("i"), summed(), QLatin1String(kGap), badHsn(""), live("i"),
             badHsn("l."));
}

// The row of invoice `id` (an expression) worked out afresh. A line's
// change leaves it alone while its invoice's lines are being written
// (document_writes): the row is worked out once when they all are.
QString recordAfresh(const QString& id, bool unlessWriting = false) {
    const QString when = unlessWriting
                             ? QStringLiteral(
                                   "\n       AND NOT EXISTS (SELECT 1 FROM document_writes\n"
                                   "                        WHERE source = 'sales_invoice' AND "
                                   "source_id = %1)")
                                   .arg(id)
                             : QString();
    return QStringLiteral(
               "    DELETE FROM gst_return_invoices\n"
               "     WHERE business_id = (SELECT business_id FROM sales_invoices WHERE id = %1)\n"
               "       AND listed IN (0, 1)\n"
               "       AND date = (SELECT date FROM sales_invoices WHERE id = %1)\n"
               "       AND invoice_id = %1%2;\n")
               .arg(id, when) +
           record(QStringLiteral("i.id = %1%2").arg(id, when));
}

// One statement adding a B2CS invoice's or line's sums into gst_month_b2c:
// `ref` is the row the trigger sees (OLD or NEW), `sign` "-" to take them
// out. In the templates "@" stands for the row and "~" for the sign.
QString upsert(const QString& select, const QString& ref, const QString& sign) {
    return QStringLiteral(
               "    INSERT INTO gst_month_b2c (business_id, month, party_state, inter, "
               "rate_micro, lines, taxable_paise, igst_paise, cgst_paise, sgst_paise)\n") +
           QString(select).replace(QLatin1Char('@'), ref).replace(QLatin1Char('~'), sign) +
           QStringLiteral(
               "        ON CONFLICT (business_id, month, party_state, inter, rate_micro) DO "
               "UPDATE\n"
               "        SET lines = lines + excluded.lines,\n"
               "            taxable_paise = taxable_paise + excluded.taxable_paise,\n"
               "            igst_paise = igst_paise + excluded.igst_paise,\n"
               "            cgst_paise = cgst_paise + excluded.cgst_paise,\n"
               "            sgst_paise = sgst_paise + excluded.sgst_paise;\n");
}

// A whole invoice's lines, grouped as the rows are.
QString b2cInvoice() {
    return QStringLiteral(
               "        SELECT @.business_id, substr(@.date, 1, 7), @.party_state,\n"
               "               @.is_inter_state <> 0, gst_rate_micro, ~COUNT(*),\n"
               "               ~SUM(taxable_paise), ~SUM(igst_paise), ~SUM(cgst_paise),\n"
               "               ~SUM(sgst_paise)\n"
               "          FROM sales_invoice_items\n"
               "         WHERE invoice_id = @.id AND %1 AND NOT %2\n"
               "         GROUP BY gst_rate_micro\n")
        .arg(live("@"), listed("@"));
}
// One line, while its invoice counts.
QString b2cLine() {
    return QStringLiteral(
               "        SELECT i.business_id, substr(i.date, 1, 7), i.party_state,\n"
               "               i.is_inter_state <> 0, @.gst_rate_micro, ~1, ~@.taxable_paise,\n"
               "               ~@.igst_paise, ~@.cgst_paise, ~@.sgst_paise\n"
               "          FROM sales_invoices i\n"
               "         WHERE i.id = @.invoice_id AND %1 AND NOT %2\n")
        .arg(live("i"), listed("i"));
}

// The lines of an invoice written as a whole, once they all are.
QString b2cWrittenLines() {
    return QStringLiteral(
               "        SELECT i.business_id, substr(i.date, 1, 7), i.party_state,\n"
               "               i.is_inter_state <> 0, l.gst_rate_micro, COUNT(*),\n"
               "               SUM(l.taxable_paise), SUM(l.igst_paise), SUM(l.cgst_paise),\n"
               "               SUM(l.sgst_paise)\n"
               "          FROM sales_invoices i JOIN sales_invoice_items l ON l.invoice_id = i.id\n"
               "         WHERE i.id = OLD.source_id AND %1 AND NOT %2\n"
               "         GROUP BY l.gst_rate_micro\n")
        .arg(live("i"), listed("i"));
}

QString takeOld(const QString& select) {
    return upsert(select, QStringLiteral("OLD"), QStringLiteral("-"));
}
QString addNew(const QString& select) {
    return upsert(select, QStringLiteral("NEW"), QString());
}

}  // namespace

RunningArea gstReturn() {
    const QString oldRow = QStringLiteral(
        "    DELETE FROM gst_return_invoices\n"
        "     WHERE business_id = OLD.business_id AND listed IN (0, 1) AND date = OLD.date\n"
        "       AND invoice_id = OLD.id;\n");
    QString triggers = QStringLiteral(
        "CREATE TRIGGER sales_invoices_gst_return_insert AFTER INSERT ON sales_invoices\n"
        "WHEN NEW.deleted_at IS NULL AND NEW.invoice_type <> 'PROFORMA' BEGIN\n%1END;\n"
        "CREATE TRIGGER sales_invoices_gst_return_delete BEFORE DELETE ON sales_invoices\n"
        "WHEN OLD.deleted_at IS NULL AND OLD.invoice_type <> 'PROFORMA' BEGIN\n%2%3END;\n"
        "CREATE TRIGGER sales_invoices_gst_return_update\n"
        "AFTER UPDATE OF business_id, invoice_type, date, deleted_at, invoice_number, "
        "party_gstin,\n"
        "                party_state, is_inter_state, total_paise ON sales_invoices BEGIN\n"
        "%2%5%3%4END;\n");
    // A new invoice has no lines yet: it is read whole until it has.
    const QString bare = QStringLiteral(
        "    INSERT INTO gst_return_invoices (business_id, listed, date, invoice_id, "
        "invoice_number, party_state, faults, bad_hsn)\n"
        "        VALUES (NEW.business_id, 1, NEW.date, NEW.id, NEW.invoice_number, "
        "NEW.party_state, 0, NULL);\n");
    triggers = triggers.arg(bare, oldRow, takeOld(b2cInvoice()), addNew(b2cInvoice()),
                            record(QStringLiteral("i.id = NEW.id")));
    triggers += QStringLiteral(
                    "CREATE TRIGGER sales_invoice_items_gst_return_insert AFTER INSERT ON "
                    "sales_invoice_items\n"
                    "WHEN %6 BEGIN\n%1%2END;\n"
                    "CREATE TRIGGER sales_invoice_items_gst_return_delete AFTER DELETE ON "
                    "sales_invoice_items\n"
                    "BEGIN\n%3%4END;\n"
                    "CREATE TRIGGER sales_invoice_items_gst_return_update\n"
                    "AFTER UPDATE OF invoice_id, position, hsn_code, gst_rate_micro, "
                    "taxable_paise, gst_paise,\n"
                    "                igst_paise, cgst_paise, sgst_paise ON sales_invoice_items "
                    "BEGIN\n%3%5%4%2END;\n")
                    .arg(recordAfresh(QStringLiteral("NEW.invoice_id")), addNew(b2cLine()),
                         recordAfresh(QStringLiteral("OLD.invoice_id"), true), takeOld(b2cLine()),
                         recordAfresh(QStringLiteral("NEW.invoice_id"), true),
                         notWriting(QStringLiteral("NEW.invoice_id")));
    triggers += QStringLiteral(
                    "CREATE TRIGGER document_writes_gst_return AFTER DELETE ON document_writes\n"
                    "WHEN OLD.source = 'sales_invoice' BEGIN\n%1%2END;\n")
                    .arg(recordAfresh(QStringLiteral("OLD.source_id")),
                         upsert(b2cWrittenLines(), QString(), QString()));
    const QString rebuild =
        QStringLiteral("DELETE FROM gst_return_invoices WHERE business_id = ?1;\n") +
        record(QStringLiteral("i.business_id = ?1")) +
        QStringLiteral(
            "DELETE FROM gst_month_b2c WHERE business_id = ?1;\n"
            "INSERT INTO gst_month_b2c (business_id, month, party_state, inter, rate_micro, "
            "lines,\n"
            "                           taxable_paise, igst_paise, cgst_paise, sgst_paise)\n"
            "    SELECT i.business_id, substr(i.date, 1, 7), i.party_state, i.is_inter_state <> "
            "0,\n"
            "           l.gst_rate_micro, COUNT(*), SUM(l.taxable_paise), SUM(l.igst_paise),\n"
            "           SUM(l.cgst_paise), SUM(l.sgst_paise)\n"
            "      FROM sales_invoice_items l JOIN sales_invoices i ON i.id = l.invoice_id\n"
            "     WHERE i.business_id = ?1 AND %1 AND NOT %2\n"
            "     GROUP BY 1, 2, 3, 4, 5;\n")
            .arg(live("i"), listed("i"));
    return {
        QStringLiteral("gst return"),
        triggers,
        rebuild,
        {
            {QStringLiteral("gst_return_invoices"), QStringLiteral("gst_return_invoices"),
             QStringLiteral("listed, date, invoice_id, invoice_number, party_state, faults, "
                            "bad_hsn"),
             QStringLiteral("business_id = ?1"), QString()},
            {QStringLiteral("gst_month_b2c"), QStringLiteral("gst_month_b2c"),
             QStringLiteral("month, party_state, inter, rate_micro, lines, taxable_paise, "
                            "igst_paise, cgst_paise, sgst_paise"),
             QStringLiteral("business_id = ?1"),
             QStringLiteral("lines, taxable_paise, igst_paise, cgst_paise, sgst_paise")},
        },
    };
}

}  // namespace srv::running
