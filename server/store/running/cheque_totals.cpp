#include "store/running/areas.h"

namespace srv::running {

// The cheque registers' totals: count and amount per business, register
// (received, issued) and status, which answer a register's total and its
// number of rows without reading the cheques. A cheque posts nothing to the
// books (the payment forms record the money).
RunningArea chequeTotals() {
    return {
        QStringLiteral("cheque totals"),
        QString::fromUtf8(R"SQL(
CREATE TRIGGER cheques_totals_insert AFTER INSERT ON cheques BEGIN
    INSERT INTO cheque_totals (business_id, type, status, count, paise)
        VALUES (NEW.business_id, NEW.type, NEW.status, 1, NEW.amount_paise)
        ON CONFLICT (business_id, type, status)
        DO UPDATE SET count = count + 1, paise = paise + excluded.paise;
END;
CREATE TRIGGER cheques_totals_delete AFTER DELETE ON cheques BEGIN
    UPDATE cheque_totals SET count = count - 1, paise = paise - OLD.amount_paise
     WHERE business_id = OLD.business_id AND type = OLD.type AND status = OLD.status;
END;
CREATE TRIGGER cheques_totals_update
AFTER UPDATE OF business_id, type, status, amount_paise ON cheques BEGIN
    UPDATE cheque_totals SET count = count - 1, paise = paise - OLD.amount_paise
     WHERE business_id = OLD.business_id AND type = OLD.type AND status = OLD.status;
    INSERT INTO cheque_totals (business_id, type, status, count, paise)
        VALUES (NEW.business_id, NEW.type, NEW.status, 1, NEW.amount_paise)
        ON CONFLICT (business_id, type, status)
        DO UPDATE SET count = count + 1, paise = paise + excluded.paise;
END;
)SQL"),
        QString::fromUtf8(R"SQL(
DELETE FROM cheque_totals WHERE business_id = ?1;
INSERT INTO cheque_totals (business_id, type, status, count, paise)
    SELECT business_id, type, status, COUNT(*), SUM(amount_paise) FROM cheques
     WHERE business_id = ?1 GROUP BY 1, 2, 3;
)SQL"),
        {
            {QStringLiteral("cheque_totals"), QStringLiteral("cheque_totals"),
             QStringLiteral("type, status, count, paise"), QStringLiteral("business_id = ?1"),
             QStringLiteral("count, paise")},
        },
    };
}

}  // namespace srv::running
