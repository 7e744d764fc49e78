#include "store/running/areas.h"

namespace srv::running {

// What the debit notes took back on each bill (Figures::billDue), kept on
// the bill row by triggers on what each note takes off the bills it names
// (debit_note_bills): purchase_bills.debited_paise, the notes' amounts.
RunningArea billDebits() {
    const QString addNew = QString::fromUtf8(
        R"SQL(    UPDATE purchase_bills SET debited_paise = debited_paise + NEW.amount_paise
     WHERE id = NEW.bill_id;
)SQL");
    const QString takeOld = QString::fromUtf8(
        R"SQL(    UPDATE purchase_bills SET debited_paise = debited_paise - OLD.amount_paise
     WHERE id = OLD.bill_id;
)SQL");
    return {
        QStringLiteral("bill debits"),
        QString::fromUtf8(R"SQL(
CREATE TRIGGER debit_note_bills_insert AFTER INSERT ON debit_note_bills BEGIN
%1END;
CREATE TRIGGER debit_note_bills_delete AFTER DELETE ON debit_note_bills BEGIN
%2END;
CREATE TRIGGER debit_note_bills_update
AFTER UPDATE OF bill_id, amount_paise ON debit_note_bills BEGIN
%2%1END;
)SQL")
            .arg(addNew, takeOld),
        QString::fromUtf8(R"SQL(
UPDATE purchase_bills SET debited_paise = x.debited
  FROM (SELECT b.id AS id, COALESCE(SUM(n.amount_paise), 0) AS debited
          FROM purchase_bills b LEFT JOIN debit_note_bills n ON n.bill_id = b.id
         WHERE b.business_id = ?1 GROUP BY b.id) AS x
 WHERE purchase_bills.id = x.id AND purchase_bills.debited_paise IS NOT x.debited;
)SQL"),
        {
            {QStringLiteral("purchase_bills.debited_paise"), QStringLiteral("purchase_bills"),
             QStringLiteral("id, debited_paise"), QStringLiteral("business_id = ?1"),
             QStringLiteral("")},
        },
    };
}

}  // namespace srv::running
