/*
 * Folds three payment tables into one table of sums, through triggers that follow each written row
 * and a rebuild that reads the tables afresh. Invoice payments are counted under the fixed
 * direction 'receipt' and vendor payments under 'payment', while rows of the payments table bring
 * their own direction, so different sources can add to the same total. Adding goes through an
 * upsert, as the first payment of a key has no row yet; taking away is a plain update, as the row
 * was made when the payment was counted. The filters on deleted_at and kind must stay the same in
 * the triggers and the rebuild.
 */
#include "store/running/areas.h"

namespace srv::running {

// payment_list_totals keeps, per business, direction and party (0: a payment
// by name only), the sum of every payment the payment lists show: payments
// recorded on their own, invoice payments, and bill payments and advances to
// vendors, so the lists' totals read a row per party.
RunningArea paymentLists() {
    // A missing party becomes 0 because NULLs are distinct in a unique key: ON CONFLICT would not
    // match them, and each such payment would get its own row. The update triggers subtract OLD
    // and add NEW under separate conditions, so a vendor payment whose kind leaves 'bill' and
    // 'advance' is only subtracted. In the rebuild, UNION ALL keeps equal rows: two receipts of
    // 500 from one customer give 1000, where UNION would give 500. GROUP BY 2, 3 means direction
    // and party_id. Naming amount_paise as the figure makes the check pass over rows left at 0,
    // such as after a lone payment is deleted.
    return {
        QStringLiteral("payment lists"),
        QString::fromUtf8(R"SQL(
CREATE TRIGGER payments_list_insert AFTER INSERT ON payments BEGIN
    INSERT INTO payment_list_totals (business_id, direction, party_id, amount_paise)
        VALUES (NEW.business_id, NEW.direction, COALESCE(NEW.party_id, 0), NEW.amount_paise)
        ON CONFLICT (business_id, direction, party_id) DO UPDATE
        SET amount_paise = amount_paise + excluded.amount_paise;
END;
CREATE TRIGGER payments_list_delete AFTER DELETE ON payments BEGIN
    UPDATE payment_list_totals SET amount_paise = amount_paise - OLD.amount_paise
     WHERE business_id = OLD.business_id AND direction = OLD.direction
       AND party_id = COALESCE(OLD.party_id, 0);
END;
CREATE TRIGGER invoice_payments_list_insert AFTER INSERT ON invoice_payments
WHEN NEW.deleted_at IS NULL BEGIN
    INSERT INTO payment_list_totals (business_id, direction, party_id, amount_paise)
        VALUES (NEW.business_id, 'receipt', NEW.customer_id, NEW.amount_paise)
        ON CONFLICT (business_id, direction, party_id) DO UPDATE
        SET amount_paise = amount_paise + excluded.amount_paise;
END;
CREATE TRIGGER invoice_payments_list_delete AFTER DELETE ON invoice_payments
WHEN OLD.deleted_at IS NULL BEGIN
    UPDATE payment_list_totals SET amount_paise = amount_paise - OLD.amount_paise
     WHERE business_id = OLD.business_id AND direction = 'receipt' AND party_id = OLD.customer_id;
END;
CREATE TRIGGER invoice_payments_list_update
AFTER UPDATE OF business_id, customer_id, amount_paise, deleted_at ON invoice_payments BEGIN
    UPDATE payment_list_totals SET amount_paise = amount_paise - OLD.amount_paise
     WHERE OLD.deleted_at IS NULL AND business_id = OLD.business_id AND direction = 'receipt'
       AND party_id = OLD.customer_id;
    INSERT INTO payment_list_totals (business_id, direction, party_id, amount_paise)
        SELECT NEW.business_id, 'receipt', NEW.customer_id, NEW.amount_paise
         WHERE NEW.deleted_at IS NULL
        ON CONFLICT (business_id, direction, party_id) DO UPDATE
        SET amount_paise = amount_paise + excluded.amount_paise;
END;
CREATE TRIGGER vendor_payments_list_insert AFTER INSERT ON vendor_payments
WHEN NEW.deleted_at IS NULL AND NEW.kind IN ('bill', 'advance') BEGIN
    INSERT INTO payment_list_totals (business_id, direction, party_id, amount_paise)
        VALUES (NEW.business_id, 'payment', NEW.vendor_id, NEW.amount_paise)
        ON CONFLICT (business_id, direction, party_id) DO UPDATE
        SET amount_paise = amount_paise + excluded.amount_paise;
END;
CREATE TRIGGER vendor_payments_list_delete AFTER DELETE ON vendor_payments
WHEN OLD.deleted_at IS NULL AND OLD.kind IN ('bill', 'advance') BEGIN
    UPDATE payment_list_totals SET amount_paise = amount_paise - OLD.amount_paise
     WHERE business_id = OLD.business_id AND direction = 'payment' AND party_id = OLD.vendor_id;
END;
CREATE TRIGGER vendor_payments_list_update
AFTER UPDATE OF business_id, vendor_id, kind, amount_paise, deleted_at ON vendor_payments BEGIN
    UPDATE payment_list_totals SET amount_paise = amount_paise - OLD.amount_paise
     WHERE OLD.deleted_at IS NULL AND OLD.kind IN ('bill', 'advance')
       AND business_id = OLD.business_id AND direction = 'payment' AND party_id = OLD.vendor_id;
    INSERT INTO payment_list_totals (business_id, direction, party_id, amount_paise)
        SELECT NEW.business_id, 'payment', NEW.vendor_id, NEW.amount_paise
         WHERE NEW.deleted_at IS NULL AND NEW.kind IN ('bill', 'advance')
        ON CONFLICT (business_id, direction, party_id) DO UPDATE
        SET amount_paise = amount_paise + excluded.amount_paise;
END;
)SQL"),
        QString::fromUtf8(R"SQL(
DELETE FROM payment_list_totals WHERE business_id = ?1;
INSERT INTO payment_list_totals (business_id, direction, party_id, amount_paise)
    SELECT ?1, direction, party_id, SUM(amount) FROM (
        SELECT 'receipt' AS direction, customer_id AS party_id, amount_paise AS amount
          FROM invoice_payments WHERE business_id = ?1 AND deleted_at IS NULL
        UNION ALL
        SELECT 'payment', vendor_id, amount_paise FROM vendor_payments
         WHERE business_id = ?1 AND deleted_at IS NULL AND kind IN ('bill', 'advance')
        UNION ALL
        SELECT direction, COALESCE(party_id, 0), amount_paise FROM payments
         WHERE business_id = ?1
    ) GROUP BY 2, 3;
)SQL"),
        {
            {QStringLiteral("payment_list_totals"), QStringLiteral("payment_list_totals"),
             QStringLiteral("direction, party_id, amount_paise"),
             QStringLiteral("business_id = ?1"), QStringLiteral("amount_paise")},
        },
    };
}

}  // namespace srv::running
