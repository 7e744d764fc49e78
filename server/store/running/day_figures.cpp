#include "store/figures.h"
#include "store/running/areas.h"

namespace srv::running {

namespace {

// What an invoice row earned: its sale value (Figures::saleValue) less what
// its goods cost.
QString margin(const QString& row) {
    return QStringLiteral("%1 - %2.cost_paise").arg(Figures::saleValueSql(row), row);
}

// What a credit note row takes back of the margin. A note against an invoice
// brings its goods back: the invoice's margin. A standalone note returns no
// goods: the sale value it takes back (Figures::noteSaleValueSql). An invoice
// with a credit note can be neither edited nor deleted, so the margin a note
// took back stays the invoice's.
QString noteMargin(const QString& note) {
    return QStringLiteral(
               "COALESCE((SELECT %1 FROM sales_invoices i WHERE i.id = %2.invoice_id),\n"
               "                 %3)")
        .arg(margin(QStringLiteral("i")), note, Figures::noteSaleValueSql(note));
}

// A credit or debit note's taxable value; NULL stands for its amount.
QString noteTaxable(const QString& note) {
    return QStringLiteral("COALESCE(%1.taxable_paise, %1.amount_paise)").arg(note);
}

QString asksPayment(const char* row) {
    return Figures::asksPaymentSql(QLatin1String(row));
}

}  // namespace

// Per business and day, the figures of a period (Figures::period) and the
// net sales by day (Figures::netSalesByDay), so a report of a year reads 365
// rows whatever the number of documents:
// - net_sales_paise: the subtotal of the live invoices that ask for payment
//   (Figures::asksPayment), less the taxable value of the credit notes (a
//   note against a whole invoice takes back the invoice's subtotal, not its
//   total with GST);
// - net_purchase_paise: the subtotal of the live bills, less the taxable
//   value of the debit notes;
// - sales_margin_paise: what those invoices earned, their sale value less
//   what their goods cost (sales_invoices.cost_paise, area "invoice costs"),
//   less what the credit notes took back.
RunningArea dayFigures() {
    const QString invoices = QString::fromUtf8(R"SQL(
CREATE TRIGGER sales_invoices_day_figures_insert AFTER INSERT ON sales_invoices
WHEN NEW.deleted_at IS NULL AND %1 BEGIN
    INSERT INTO day_figures (business_id, day, net_sales_paise, sales_margin_paise)
        VALUES (NEW.business_id, NEW.date, NEW.subtotal_paise, %3)
        ON CONFLICT (business_id, day) DO UPDATE
        SET net_sales_paise = net_sales_paise + excluded.net_sales_paise,
            sales_margin_paise = sales_margin_paise + excluded.sales_margin_paise;
END;
CREATE TRIGGER sales_invoices_day_figures_delete AFTER DELETE ON sales_invoices
WHEN OLD.deleted_at IS NULL AND %2 BEGIN
    UPDATE day_figures SET net_sales_paise = net_sales_paise - OLD.subtotal_paise,
           sales_margin_paise = sales_margin_paise - (%4)
     WHERE business_id = OLD.business_id AND day = OLD.date;
END;
CREATE TRIGGER sales_invoices_day_figures_update
AFTER UPDATE OF business_id, invoice_type, date, subtotal_paise, total_tax_paise,
                flat_discount_paise, cost_paise, deleted_at ON sales_invoices BEGIN
    UPDATE day_figures SET net_sales_paise = net_sales_paise - OLD.subtotal_paise,
           sales_margin_paise = sales_margin_paise - (%4)
     WHERE OLD.deleted_at IS NULL AND %2
       AND business_id = OLD.business_id AND day = OLD.date;
    INSERT INTO day_figures (business_id, day, net_sales_paise, sales_margin_paise)
        SELECT NEW.business_id, NEW.date, NEW.subtotal_paise, %3
         WHERE NEW.deleted_at IS NULL AND %1
        ON CONFLICT (business_id, day) DO UPDATE
        SET net_sales_paise = net_sales_paise + excluded.net_sales_paise,
            sales_margin_paise = sales_margin_paise + excluded.sales_margin_paise;
END;
)SQL")
                                 .arg(asksPayment("NEW"), asksPayment("OLD"),
                                      margin(QStringLiteral("NEW")), margin(QStringLiteral("OLD")));
    const QString creditNotes =
        QString::fromUtf8(R"SQL(
CREATE TRIGGER credit_notes_day_figures_insert AFTER INSERT ON credit_notes BEGIN
    INSERT INTO day_figures (business_id, day, net_sales_paise, sales_margin_paise)
        SELECT NEW.business_id, NEW.date, -%1, -%3
         WHERE true
        ON CONFLICT (business_id, day) DO UPDATE
        SET net_sales_paise = net_sales_paise + excluded.net_sales_paise,
            sales_margin_paise = sales_margin_paise + excluded.sales_margin_paise;
END;
CREATE TRIGGER credit_notes_day_figures_delete AFTER DELETE ON credit_notes BEGIN
    UPDATE day_figures SET net_sales_paise = net_sales_paise + %2,
           sales_margin_paise = sales_margin_paise + %4
     WHERE business_id = OLD.business_id AND day = OLD.date;
END;
CREATE TRIGGER credit_notes_day_figures_update
AFTER UPDATE OF business_id, date, amount_paise, taxable_paise, igst_paise, cgst_paise,
                sgst_paise, discount_paise, invoice_id ON credit_notes BEGIN
    UPDATE day_figures SET net_sales_paise = net_sales_paise + %2,
           sales_margin_paise = sales_margin_paise + %4
     WHERE business_id = OLD.business_id AND day = OLD.date;
    INSERT INTO day_figures (business_id, day, net_sales_paise, sales_margin_paise)
        SELECT NEW.business_id, NEW.date, -%1, -%3
         WHERE true
        ON CONFLICT (business_id, day) DO UPDATE
        SET net_sales_paise = net_sales_paise + excluded.net_sales_paise,
            sales_margin_paise = sales_margin_paise + excluded.sales_margin_paise;
END;
)SQL")
            .arg(noteTaxable(QStringLiteral("NEW")), noteTaxable(QStringLiteral("OLD")),
                 noteMargin(QStringLiteral("NEW")), noteMargin(QStringLiteral("OLD")));
    const QString purchases = QString::fromUtf8(R"SQL(
CREATE TRIGGER purchase_bills_day_figures_insert AFTER INSERT ON purchase_bills
WHEN NEW.deleted_at IS NULL BEGIN
    INSERT INTO day_figures (business_id, day, net_purchase_paise)
        VALUES (NEW.business_id, NEW.date, NEW.subtotal_paise)
        ON CONFLICT (business_id, day) DO UPDATE
        SET net_purchase_paise = net_purchase_paise + excluded.net_purchase_paise;
END;
CREATE TRIGGER purchase_bills_day_figures_delete AFTER DELETE ON purchase_bills
WHEN OLD.deleted_at IS NULL BEGIN
    UPDATE day_figures SET net_purchase_paise = net_purchase_paise - OLD.subtotal_paise
     WHERE business_id = OLD.business_id AND day = OLD.date;
END;
CREATE TRIGGER purchase_bills_day_figures_update
AFTER UPDATE OF business_id, date, subtotal_paise, deleted_at ON purchase_bills BEGIN
    UPDATE day_figures SET net_purchase_paise = net_purchase_paise - OLD.subtotal_paise
     WHERE OLD.deleted_at IS NULL AND business_id = OLD.business_id AND day = OLD.date;
    INSERT INTO day_figures (business_id, day, net_purchase_paise)
        SELECT NEW.business_id, NEW.date, NEW.subtotal_paise WHERE NEW.deleted_at IS NULL
        ON CONFLICT (business_id, day) DO UPDATE
        SET net_purchase_paise = net_purchase_paise + excluded.net_purchase_paise;
END;
CREATE TRIGGER debit_notes_day_figures_insert AFTER INSERT ON debit_notes BEGIN
    INSERT INTO day_figures (business_id, day, net_purchase_paise)
        VALUES (NEW.business_id, NEW.date, -COALESCE(NEW.taxable_paise, NEW.amount_paise))
        ON CONFLICT (business_id, day) DO UPDATE
        SET net_purchase_paise = net_purchase_paise + excluded.net_purchase_paise;
END;
CREATE TRIGGER debit_notes_day_figures_delete AFTER DELETE ON debit_notes BEGIN
    UPDATE day_figures
       SET net_purchase_paise = net_purchase_paise + COALESCE(OLD.taxable_paise, OLD.amount_paise)
     WHERE business_id = OLD.business_id AND day = OLD.date;
END;
CREATE TRIGGER debit_notes_day_figures_update
AFTER UPDATE OF business_id, date, amount_paise, taxable_paise ON debit_notes BEGIN
    UPDATE day_figures
       SET net_purchase_paise = net_purchase_paise + COALESCE(OLD.taxable_paise, OLD.amount_paise)
     WHERE business_id = OLD.business_id AND day = OLD.date;
    INSERT INTO day_figures (business_id, day, net_purchase_paise)
        VALUES (NEW.business_id, NEW.date, -COALESCE(NEW.taxable_paise, NEW.amount_paise))
        ON CONFLICT (business_id, day) DO UPDATE
        SET net_purchase_paise = net_purchase_paise + excluded.net_purchase_paise;
END;
)SQL");
    const QString rebuild =
        QString::fromUtf8(R"SQL(
DELETE FROM day_figures WHERE business_id = ?1;
INSERT INTO day_figures (business_id, day, net_sales_paise, net_purchase_paise,
                         sales_margin_paise)
    SELECT ?1, day, SUM(sales), SUM(purchases), SUM(margin) FROM (
        SELECT d.date AS day, d.subtotal_paise AS sales, 0 AS purchases, %1 AS margin
          FROM sales_invoices d
         WHERE d.business_id = ?1 AND d.deleted_at IS NULL AND %2
        UNION ALL
        SELECT n.date, -%3, 0, -%4 FROM credit_notes n WHERE n.business_id = ?1
        UNION ALL
        SELECT date, 0, subtotal_paise, 0 FROM purchase_bills
         WHERE business_id = ?1 AND deleted_at IS NULL
        UNION ALL
        SELECT date, 0, -COALESCE(taxable_paise, amount_paise), 0 FROM debit_notes
         WHERE business_id = ?1
    ) GROUP BY day;
)SQL")
            .arg(margin(QStringLiteral("d")), asksPayment("d"), noteTaxable(QStringLiteral("n")),
                 noteMargin(QStringLiteral("n")));
    return {
        QStringLiteral("day figures"),
        invoices + creditNotes + purchases,
        rebuild,
        {
            {QStringLiteral("day_figures"), QStringLiteral("day_figures"),
             QStringLiteral("day, net_sales_paise, net_purchase_paise, sales_margin_paise"),
             QStringLiteral("business_id = ?1"),
             QStringLiteral("net_sales_paise, net_purchase_paise, sales_margin_paise")},
        },
    };
}

}  // namespace srv::running
