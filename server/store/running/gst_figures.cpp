/*
 * Builds the SQL that keeps gst_month_figures (document counts and amounts) and gst_month_rates
 * (taxable value by rate) in step with invoices, their lines, bills and notes. Fragments for one
 * line, a whole invoice's lines and one note are written once and put into the trigger texts, and
 * withSegments then turns the segment markers into SQL. Each trigger adds a document's share,
 * takes it out, or does both. The rebuild SQL works the same figures out from the source tables,
 * so a change to what counts has to be made in the triggers and in the rebuild alike.
 */
#include "store/figures.h"
#include "store/running/areas.h"

namespace srv::running {

// Running GST figures per business and month ('YYYY-MM'), read by
// Figures::gstMonth and Figures::gstLedger: per segment the live invoices
// that ask for payment (Figures::gstSegment: b2b when the customer's GSTIN is
// set; b2cl with no GSTIN, inter-state and a total above
// Figures::kB2clThresholdPaise; b2c every other one, written below as
// "{segment of ROW}" for Figures::gstSegmentSql of that row), the
// live purchase bills (bills) and the notes that reverse GST (credit_notes,
// debit_notes; store/note_gst.h): how many, their taxable value and their
// IGST, CGST and SGST; per segment and rate the taxable value of the
// invoices' lines. An invoice's lines move with its month and segment and
// leave with it (before an invoice row itself goes, its lines are taken out
// while they are still there).
namespace {

// The text with each "{segment of ROW}" made the GST segment of that
// invoice row (Figures::gstSegmentSql; "row": unqualified columns).
QString withSegments(QString sql) {
    // These are the names an invoice goes by in the SQL below: the alias i in joins, and NEW and
    // OLD in triggers. The closing brace is part of the marker searched for, so a short name such
    // as i cannot match the start of a longer one. A marker with a name not handled here would
    // stay in the text and make the SQL invalid.
    for (const char* row : {"i", "NEW", "OLD"}) {
        // Replaces every occurrence of the marker, in place, in the function's own copy of the
        // text. The callers fill their %1 to %4 first, so the markers inside the inserted
        // fragments are resolved too, and the segment SQL itself never passes through arg().
        sql.replace(QStringLiteral("{segment of %1}").arg(QLatin1String(row)),
                    Figures::gstSegmentSql(QLatin1String(row)));
    }
    // For queries that read sales_invoices without an alias: the rebuild's first SELECT and the
    // subquery of lineOut. There "row" is no table name, so the default form is used instead of
    // one prefixed with it.
    return sql.replace(QStringLiteral("{segment of row}"), Figures::gstSegmentSql());
}

}  // namespace

// An update is handled as taking the OLD document out and putting the NEW one in, so one path
// covers changed amounts, a new month, another segment, deletion and restoring. Take an invoice
// with lines of 60000 and 40000 paise at two rates, moved from March to April: March loses one
// document and 100000 taxable, and 60000 and 40000 from its two rate rows; April gains the same.
// Only live invoices that are not proforma take part, and each half tests this on its own row.
RunningArea gstFigures() {
    // An invoice line's taxable value into its month, segment and rate while
    // its invoice counts (NEW), or out of it (OLD).
    const QString lineIn = QString::fromUtf8(
        R"SQL(    INSERT INTO gst_month_rates (business_id, month, segment, rate_micro, taxable_paise)
        SELECT i.business_id, substr(i.date, 1, 7),
               {segment of i},
               NEW.gst_rate_micro, NEW.taxable_paise
          FROM sales_invoices i
         WHERE i.id = NEW.invoice_id AND i.deleted_at IS NULL AND i.invoice_type <> 'PROFORMA'
        ON CONFLICT (business_id, month, segment, rate_micro) DO UPDATE
        SET taxable_paise = taxable_paise + excluded.taxable_paise;
)SQL");
    // The lines of an invoice written as a whole, once they all are.
    const QString linesIn = QString::fromUtf8(
        R"SQL(    INSERT INTO gst_month_rates (business_id, month, segment, rate_micro, taxable_paise)
        SELECT i.business_id, substr(i.date, 1, 7),
               {segment of i},
               l.gst_rate_micro, SUM(l.taxable_paise)
          FROM sales_invoices i JOIN sales_invoice_items l ON l.invoice_id = i.id
         WHERE i.id = OLD.source_id AND i.deleted_at IS NULL AND i.invoice_type <> 'PROFORMA'
         GROUP BY l.gst_rate_micro
        ON CONFLICT (business_id, month, segment, rate_micro) DO UPDATE
        SET taxable_paise = taxable_paise + excluded.taxable_paise;
)SQL");
    // The line's month and segment are looked up from its invoice as it stands now, so the figure
    // leaves the row where the invoice's lines are held. If the invoice row is already gone, is
    // marked deleted or is proforma, the subquery is empty and nothing is subtracted. That matters
    // when lines are deleted after their invoice: the invoice's own BEFORE DELETE trigger has
    // already taken them out, and a second subtraction would make the rate row too low.
    const QString lineOut = QString::fromUtf8(
        R"SQL(    UPDATE gst_month_rates SET taxable_paise = taxable_paise - OLD.taxable_paise
     WHERE rate_micro = OLD.gst_rate_micro
       AND (business_id, month, segment) IN (
           SELECT business_id, substr(date, 1, 7),
                  {segment of row}
             FROM sales_invoices
            WHERE id = OLD.invoice_id AND deleted_at IS NULL AND invoice_type <> 'PROFORMA');
)SQL");
    // A note that reverses GST into its month (NEW), or out of it (OLD), as
    // NoteGst reads the notes: a credit note naming its invoice, a debit
    // note naming its bill or goods, with its taxable value set.
    const QString noteIn = QString::fromUtf8(
        R"SQL(    INSERT INTO gst_month_figures (business_id, month, segment, documents, taxable_paise,
                                   igst_paise, cgst_paise, sgst_paise)
        SELECT NEW.business_id, substr(NEW.date, 1, 7), '@', 1, NEW.taxable_paise,
               NEW.igst_paise, NEW.cgst_paise, NEW.sgst_paise
         WHERE NEW.taxable_paise IS NOT NULL %1
        ON CONFLICT (business_id, month, segment) DO UPDATE
        SET documents = documents + 1, taxable_paise = taxable_paise + excluded.taxable_paise,
            igst_paise = igst_paise + excluded.igst_paise,
            cgst_paise = cgst_paise + excluded.cgst_paise,
            sgst_paise = sgst_paise + excluded.sgst_paise;
)SQL");
    // The tests on OLD stand in the WHERE and not in a trigger's WHEN, because the update trigger
    // must still add NEW when OLD did not count. A note whose taxable value was null and becomes
    // 5000 takes nothing out and adds one document of 5000. Without the null test the subtraction
    // would turn the month's sum into NULL.
    const QString noteOut = QString::fromUtf8(
        R"SQL(    UPDATE gst_month_figures
       SET documents = documents - 1, taxable_paise = taxable_paise - OLD.taxable_paise,
           igst_paise = igst_paise - OLD.igst_paise, cgst_paise = cgst_paise - OLD.cgst_paise,
           sgst_paise = sgst_paise - OLD.sgst_paise
     WHERE OLD.taxable_paise IS NOT NULL %1 AND business_id = OLD.business_id
       AND month = substr(OLD.date, 1, 7) AND segment = '@';
)SQL");
    // Makes the insert, delete and update triggers of one note table. The condition comes in two
    // spellings, `named` on NEW and `namedOld` on OLD, because an insert trigger has no OLD row
    // and a delete trigger no NEW row. Both must state the same rule, or a note would enter the
    // figures and not leave them. `columns` has to list every column that noteIn and noteOut read
    // for that table; a change to one left out would not fire the update trigger.
    const auto notes = [&](const char* table, const char* segment, const char* named,
                           const char* namedOld, const QString& columns) {
        // The condition fills %1 and then each "@" becomes the segment name, so '@' ends up as
        // 'credit_notes', say. Neither the template nor the condition may hold another "@". An
        // empty condition leaves the null test on the taxable value as the whole WHERE.
        const QString in = QString(noteIn)
                               .arg(QLatin1String(named))
                               .replace(QLatin1Char('@'), QLatin1String(segment));
        // Here %1 sits in the middle of the WHERE, before AND business_id, so a condition has to
        // begin with its own AND and an empty one still leaves valid SQL. The segment must be the
        // one given to noteIn, as it is part of the key that finds the row to reduce.
        const QString out = QString(noteOut)
                                .arg(QLatin1String(namedOld))
                                .replace(QLatin1Char('@'), QLatin1String(segment));
        // The update trigger runs %3 and then %2: out with the old values, in with the new. A note
        // edited from 5000 to 4000 within a month takes documents from 1 to 0 and back to 1, and
        // the taxable value from 5000 to 0 and then 4000. The row stays when it reaches 0, so the
        // second step meets the conflict and adds to it.
        return QStringLiteral(
                   "CREATE TRIGGER %1_gst_insert AFTER INSERT ON %1 BEGIN\n%2END;\n"
                   "CREATE TRIGGER %1_gst_delete AFTER DELETE ON %1 BEGIN\n%3END;\n"
                   "CREATE TRIGGER %1_gst_update\nAFTER UPDATE OF %4 ON %1 BEGIN\n%3%2END;\n")
            .arg(QLatin1String(table), in, out, columns);
    };
    // A credit note counts only while it names an invoice, so settles_invoice_id is among its
    // watched columns: setting it on a note with a taxable value brings the note in, clearing it
    // takes the note out. Debit notes pass no extra condition, and their taxable value alone
    // decides. The rebuild's two note queries carry these same tests.
    const QString noteTriggers =
        notes("credit_notes", "credit_notes", "AND NEW.settles_invoice_id IS NOT NULL",
              "AND OLD.settles_invoice_id IS NOT NULL",
              QStringLiteral("business_id, date, settles_invoice_id, taxable_paise, igst_paise, "
                             "cgst_paise, sgst_paise")) +
        notes("debit_notes", "debit_notes", "", "",
              QStringLiteral("business_id, date, taxable_paise, igst_paise, cgst_paise, "
                             "sgst_paise"));
    // The invoice update trigger watches total_paise, though it is never summed, because the total
    // helps decide the segment. Where an invoice's lines are taken out, the test on rate_micro
    // limits the update to rates the invoice has; for another rate the SUM would be NULL and wipe
    // the figure. Lines inserted while the invoice is written as a whole are held back by %3 and
    // added once by %4, when the document_writes row goes. %4 adds every line then present, so a
    // line already counted by %1 would count twice.
    return {
        QStringLiteral("gst figures"),
        withSegments(QString::fromUtf8(R"SQL(
CREATE TRIGGER sales_invoices_gst_insert AFTER INSERT ON sales_invoices
WHEN NEW.deleted_at IS NULL AND NEW.invoice_type <> 'PROFORMA' BEGIN
    INSERT INTO gst_month_figures (business_id, month, segment, documents, taxable_paise,
                                   igst_paise, cgst_paise, sgst_paise)
        VALUES (NEW.business_id, substr(NEW.date, 1, 7),
                {segment of NEW},
                1, NEW.subtotal_paise, NEW.igst_paise, NEW.cgst_paise, NEW.sgst_paise)
        ON CONFLICT (business_id, month, segment) DO UPDATE
        SET documents = documents + 1, taxable_paise = taxable_paise + excluded.taxable_paise,
            igst_paise = igst_paise + excluded.igst_paise,
            cgst_paise = cgst_paise + excluded.cgst_paise,
            sgst_paise = sgst_paise + excluded.sgst_paise;
END;
CREATE TRIGGER sales_invoices_gst_delete BEFORE DELETE ON sales_invoices
WHEN OLD.deleted_at IS NULL AND OLD.invoice_type <> 'PROFORMA' BEGIN
    UPDATE gst_month_figures
       SET documents = documents - 1, taxable_paise = taxable_paise - OLD.subtotal_paise,
           igst_paise = igst_paise - OLD.igst_paise, cgst_paise = cgst_paise - OLD.cgst_paise,
           sgst_paise = sgst_paise - OLD.sgst_paise
     WHERE business_id = OLD.business_id AND month = substr(OLD.date, 1, 7)
       AND segment = {segment of OLD};
    UPDATE gst_month_rates SET taxable_paise = taxable_paise -
           (SELECT SUM(taxable_paise) FROM sales_invoice_items
             WHERE invoice_id = OLD.id AND gst_rate_micro = gst_month_rates.rate_micro)
     WHERE business_id = OLD.business_id AND month = substr(OLD.date, 1, 7)
       AND segment = {segment of OLD}
       AND rate_micro IN (SELECT gst_rate_micro FROM sales_invoice_items WHERE invoice_id = OLD.id);
END;
CREATE TRIGGER sales_invoices_gst_update
AFTER UPDATE OF business_id, invoice_type, date, party_gstin, is_inter_state, subtotal_paise,
                igst_paise, cgst_paise, sgst_paise, total_paise, deleted_at ON sales_invoices
BEGIN
    UPDATE gst_month_figures
       SET documents = documents - 1, taxable_paise = taxable_paise - OLD.subtotal_paise,
           igst_paise = igst_paise - OLD.igst_paise, cgst_paise = cgst_paise - OLD.cgst_paise,
           sgst_paise = sgst_paise - OLD.sgst_paise
     WHERE OLD.deleted_at IS NULL AND OLD.invoice_type <> 'PROFORMA'
       AND business_id = OLD.business_id AND month = substr(OLD.date, 1, 7)
       AND segment = {segment of OLD};
    UPDATE gst_month_rates SET taxable_paise = taxable_paise -
           (SELECT SUM(taxable_paise) FROM sales_invoice_items
             WHERE invoice_id = OLD.id AND gst_rate_micro = gst_month_rates.rate_micro)
     WHERE OLD.deleted_at IS NULL AND OLD.invoice_type <> 'PROFORMA'
       AND business_id = OLD.business_id AND month = substr(OLD.date, 1, 7)
       AND segment = {segment of OLD}
       AND rate_micro IN (SELECT gst_rate_micro FROM sales_invoice_items WHERE invoice_id = OLD.id);
    INSERT INTO gst_month_figures (business_id, month, segment, documents, taxable_paise,
                                   igst_paise, cgst_paise, sgst_paise)
        SELECT NEW.business_id, substr(NEW.date, 1, 7),
               {segment of NEW},
               1, NEW.subtotal_paise, NEW.igst_paise, NEW.cgst_paise, NEW.sgst_paise
         WHERE NEW.deleted_at IS NULL AND NEW.invoice_type <> 'PROFORMA'
        ON CONFLICT (business_id, month, segment) DO UPDATE
        SET documents = documents + 1, taxable_paise = taxable_paise + excluded.taxable_paise,
            igst_paise = igst_paise + excluded.igst_paise,
            cgst_paise = cgst_paise + excluded.cgst_paise,
            sgst_paise = sgst_paise + excluded.sgst_paise;
    INSERT INTO gst_month_rates (business_id, month, segment, rate_micro, taxable_paise)
        SELECT NEW.business_id, substr(NEW.date, 1, 7),
               {segment of NEW},
               gst_rate_micro, SUM(taxable_paise)
          FROM sales_invoice_items
         WHERE invoice_id = NEW.id AND NEW.deleted_at IS NULL AND NEW.invoice_type <> 'PROFORMA'
         GROUP BY gst_rate_micro
        ON CONFLICT (business_id, month, segment, rate_micro) DO UPDATE
        SET taxable_paise = taxable_paise + excluded.taxable_paise;
END;
CREATE TRIGGER sales_invoice_items_gst_insert AFTER INSERT ON sales_invoice_items
WHEN %3 BEGIN
%1END;
CREATE TRIGGER document_writes_gst AFTER DELETE ON document_writes
WHEN OLD.source = 'sales_invoice' BEGIN
%4END;
CREATE TRIGGER sales_invoice_items_gst_delete AFTER DELETE ON sales_invoice_items BEGIN
%2END;
CREATE TRIGGER sales_invoice_items_gst_update
AFTER UPDATE OF invoice_id, gst_rate_micro, taxable_paise ON sales_invoice_items BEGIN
%2%1END;
CREATE TRIGGER purchase_bills_gst_insert AFTER INSERT ON purchase_bills
WHEN NEW.deleted_at IS NULL BEGIN
    INSERT INTO gst_month_figures (business_id, month, segment, documents, taxable_paise,
                                   igst_paise, cgst_paise, sgst_paise)
        VALUES (NEW.business_id, substr(NEW.date, 1, 7), 'bills', 1, NEW.subtotal_paise,
                NEW.igst_paise, NEW.cgst_paise, NEW.sgst_paise)
        ON CONFLICT (business_id, month, segment) DO UPDATE
        SET documents = documents + 1, taxable_paise = taxable_paise + excluded.taxable_paise,
            igst_paise = igst_paise + excluded.igst_paise,
            cgst_paise = cgst_paise + excluded.cgst_paise,
            sgst_paise = sgst_paise + excluded.sgst_paise;
END;
CREATE TRIGGER purchase_bills_gst_delete AFTER DELETE ON purchase_bills
WHEN OLD.deleted_at IS NULL BEGIN
    UPDATE gst_month_figures
       SET documents = documents - 1, taxable_paise = taxable_paise - OLD.subtotal_paise,
           igst_paise = igst_paise - OLD.igst_paise, cgst_paise = cgst_paise - OLD.cgst_paise,
           sgst_paise = sgst_paise - OLD.sgst_paise
     WHERE business_id = OLD.business_id AND month = substr(OLD.date, 1, 7)
       AND segment = 'bills';
END;
CREATE TRIGGER purchase_bills_gst_update
AFTER UPDATE OF business_id, date, subtotal_paise, igst_paise, cgst_paise, sgst_paise,
                deleted_at ON purchase_bills BEGIN
    UPDATE gst_month_figures
       SET documents = documents - 1, taxable_paise = taxable_paise - OLD.subtotal_paise,
           igst_paise = igst_paise - OLD.igst_paise, cgst_paise = cgst_paise - OLD.cgst_paise,
           sgst_paise = sgst_paise - OLD.sgst_paise
     WHERE OLD.deleted_at IS NULL AND business_id = OLD.business_id
       AND month = substr(OLD.date, 1, 7) AND segment = 'bills';
    INSERT INTO gst_month_figures (business_id, month, segment, documents, taxable_paise,
                                   igst_paise, cgst_paise, sgst_paise)
        SELECT NEW.business_id, substr(NEW.date, 1, 7), 'bills', 1, NEW.subtotal_paise,
               NEW.igst_paise, NEW.cgst_paise, NEW.sgst_paise
         WHERE NEW.deleted_at IS NULL
        ON CONFLICT (business_id, month, segment) DO UPDATE
        SET documents = documents + 1, taxable_paise = taxable_paise + excluded.taxable_paise,
            igst_paise = igst_paise + excluded.igst_paise,
            cgst_paise = cgst_paise + excluded.cgst_paise,
            sgst_paise = sgst_paise + excluded.sgst_paise;
END;
)SQL")
                .arg(lineIn, lineOut, notWriting(QStringLiteral("NEW.invoice_id")), linesIn) +
            noteTriggers),
        withSegments(QString::fromUtf8(R"SQL(
DELETE FROM gst_month_figures WHERE business_id = ?1;
INSERT INTO gst_month_figures (business_id, month, segment, documents, taxable_paise,
                               igst_paise, cgst_paise, sgst_paise)
    SELECT business_id, substr(date, 1, 7),
           {segment of row},
           COUNT(*), SUM(subtotal_paise), SUM(igst_paise), SUM(cgst_paise), SUM(sgst_paise)
      FROM sales_invoices
     WHERE business_id = ?1 AND deleted_at IS NULL AND invoice_type <> 'PROFORMA'
     GROUP BY 1, 2, 3;
INSERT INTO gst_month_figures (business_id, month, segment, documents, taxable_paise,
                               igst_paise, cgst_paise, sgst_paise)
    SELECT business_id, substr(date, 1, 7), 'bills', COUNT(*), SUM(subtotal_paise),
           SUM(igst_paise), SUM(cgst_paise), SUM(sgst_paise)
      FROM purchase_bills WHERE business_id = ?1 AND deleted_at IS NULL GROUP BY 1, 2;
INSERT INTO gst_month_figures (business_id, month, segment, documents, taxable_paise,
                               igst_paise, cgst_paise, sgst_paise)
    SELECT business_id, substr(date, 1, 7), 'credit_notes', COUNT(*), SUM(taxable_paise),
           SUM(igst_paise), SUM(cgst_paise), SUM(sgst_paise)
      FROM credit_notes
     WHERE business_id = ?1 AND taxable_paise IS NOT NULL AND settles_invoice_id IS NOT NULL
     GROUP BY 1, 2;
INSERT INTO gst_month_figures (business_id, month, segment, documents, taxable_paise,
                               igst_paise, cgst_paise, sgst_paise)
    SELECT business_id, substr(date, 1, 7), 'debit_notes', COUNT(*), SUM(taxable_paise),
           SUM(igst_paise), SUM(cgst_paise), SUM(sgst_paise)
      FROM debit_notes WHERE business_id = ?1 AND taxable_paise IS NOT NULL GROUP BY 1, 2;
DELETE FROM gst_month_rates WHERE business_id = ?1;
INSERT INTO gst_month_rates (business_id, month, segment, rate_micro, taxable_paise)
    SELECT i.business_id, substr(i.date, 1, 7),
           {segment of i},
           it.gst_rate_micro, SUM(it.taxable_paise)
      FROM sales_invoice_items it JOIN sales_invoices i ON i.id = it.invoice_id
     WHERE i.business_id = ?1 AND i.deleted_at IS NULL AND i.invoice_type <> 'PROFORMA'
     GROUP BY 1, 2, 3, 4;
)SQL")),
        {
            {QStringLiteral("gst_month_figures"), QStringLiteral("gst_month_figures"),
             QStringLiteral(
                 "month, segment, documents, taxable_paise, igst_paise, cgst_paise, sgst_paise"),
             QStringLiteral("business_id = ?1"),
             QStringLiteral("documents, taxable_paise, igst_paise, cgst_paise, sgst_paise")},
            {QStringLiteral("gst_month_rates"), QStringLiteral("gst_month_rates"),
             QStringLiteral("month, segment, rate_micro, taxable_paise"),
             QStringLiteral("business_id = ?1"), QStringLiteral("taxable_paise")},
        },
    };
}

}  // namespace srv::running
