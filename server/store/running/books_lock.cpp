#include "store/books_lock.h"
#include "store/running/areas.h"

namespace srv::running {

namespace {

// A table whose rows are dated (its `date` column) and belong to a business.
struct Dated {
    const char* table;
    // The columns an update may not change on a row dated in a closed period,
    // nor onto a date in it; nullptr: updates are not guarded.
    const char* changes;
    bool deletes;      // whether deleting such a row is refused
    const char* only;  // the rows guarded, by a column of their own; "" for all
};

// Updates that only settle or annotate a document (amounts paid, costs,
// links) stay allowed, and the journal entries a document posts follow their
// document: only manual entries are checked for themselves.
constexpr Dated kDated[] = {
    {"sales_invoices", "date, deleted_at, customer_id, invoice_type, total_paise", true, ""},
    {"invoice_payments", "date, deleted_at, amount_paise", true, ""},
    {"delivery_challans", "date, customer_id", true, ""},
    {"credit_notes", "date, customer_id, amount_paise", true, ""},
    {"purchase_bills", "date, deleted_at, vendor_id, total_paise", true, ""},
    {"vendor_payments", "date, deleted_at, amount_paise", true, ""},
    {"debit_notes", "date, vendor_id, amount_paise", true, ""},
    {"expenses", "date, deleted_at, amount_paise", true, ""},
    {"payments", "date, party_id, amount_paise", true, ""},
    {"journal_entries", "date, total_paise", true, "source = 'manual'"},
    {"stock_transfers", "date, quantity_micro", false, ""},
    {"stock_moves", nullptr, false, "kind = 'adjustment'"},
};

// Whether the row (NEW or OLD) is dated on or before its business's lock.
QString inClosedPeriod(const char* row) {
    return QStringLiteral(
               "EXISTS (SELECT 1 FROM businesses b WHERE b.id = %1.business_id AND "
               "b.locked_until <> ''\n           AND substr(%1.date, 1, 10) <= b.locked_until)")
        .arg(QLatin1String(row));
}

QString guards() {
    const QString refuse = QStringLiteral("\nBEGIN SELECT RAISE(ABORT, '%1'); END;\n")
                               .arg(QLatin1String(BooksLock::kAbortMessage));
    QString out;
    for (const Dated& d : kDated) {
        const QString table = QLatin1String(d.table);
        const QString only = QLatin1String(d.only);
        const auto when = [&](const char* row) {
            return only.isEmpty()
                       ? QString()
                       : QLatin1String(row) + QLatin1Char('.') + only + QStringLiteral(" AND ");
        };
        out += QStringLiteral("CREATE TRIGGER %1_books_lock_insert BEFORE INSERT ON %1\nWHEN ")
                   .arg(table) +
               when("NEW") + inClosedPeriod("NEW") + refuse;
        if (d.changes) {
            const QString either =
                inClosedPeriod("OLD") + QStringLiteral("\n  OR ") + inClosedPeriod("NEW");
            out += QStringLiteral(
                       "CREATE TRIGGER %1_books_lock_update BEFORE UPDATE OF %2 ON %1\n"
                       "WHEN ")
                       .arg(table, QLatin1String(d.changes)) +
                   (only.isEmpty() ? either
                                   : when("OLD") + QLatin1Char('(') + either + QLatin1Char(')')) +
                   refuse;
        }
        if (d.deletes)
            out += QStringLiteral("CREATE TRIGGER %1_books_lock_delete BEFORE DELETE ON %1\nWHEN ")
                       .arg(table) +
                   when("OLD") + inClosedPeriod("OLD") + refuse;
    }
    return out;
}

}  // namespace

// Rows whose dates are not a `date` column, and openings.
// - The fixed asset register: the statements charge an asset's cost and
//   depreciation from its purchase date, so one bought in a closed period is
//   neither added, edited, moved into one nor deleted; a sale counts on its
//   own date, so one in a closed period is neither made nor undone (a sale
//   after the lock of an asset bought before it is taken).
// - Opening balances of parties and banks and opening stock stand before the
//   first period: while any period is closed none is set, changed or taken
//   away (with its party, bank or product), and no product goes with moves
//   of a closed period.
QString otherGuards() {
    const QString refuse = QStringLiteral("\nBEGIN SELECT RAISE(ABORT, '%1'); END;\n")
                               .arg(QLatin1String(BooksLock::kAbortMessage));
    const QString locked = QStringLiteral(
        "EXISTS (SELECT 1 FROM businesses b WHERE b.id = %1.business_id AND b.locked_until <> '')");
    const auto closed = [](const char* row, const char* column) {
        return QStringLiteral(
                   "EXISTS (SELECT 1 FROM businesses b WHERE b.id = %1.business_id "
                   "AND b.locked_until <> ''\n           AND %1.%2 <> '' AND "
                   "substr(%1.%2, 1, 10) <= b.locked_until)")
            .arg(QLatin1String(row), QLatin1String(column));
    };
    QString out;
    out += QStringLiteral(
               "CREATE TRIGGER fixed_assets_books_lock_insert BEFORE INSERT ON "
               "fixed_assets\nWHEN ") +
           closed("NEW", "purchase_date") + refuse;
    out += QStringLiteral(
               "CREATE TRIGGER fixed_assets_books_lock_update BEFORE UPDATE OF name, "
               "category, purchase_date, cost_paise, paid_from, depreciation_method, "
               "depreciation_rate_micro, salvage_paise, notes ON fixed_assets\nWHEN ") +
           closed("OLD", "purchase_date") + QStringLiteral("\n  OR ") +
           closed("NEW", "purchase_date") + refuse;
    out += QStringLiteral(
               "CREATE TRIGGER fixed_assets_books_lock_sale BEFORE UPDATE OF "
               "disposed_date, disposal_amount_paise ON fixed_assets\nWHEN ") +
           closed("OLD", "disposed_date") + QStringLiteral("\n  OR ") +
           closed("NEW", "disposed_date") + refuse;
    out += QStringLiteral(
               "CREATE TRIGGER fixed_assets_books_lock_delete BEFORE DELETE ON "
               "fixed_assets\nWHEN ") +
           closed("OLD", "purchase_date") + refuse;
    struct Opening {
        const char* table;
        const char* column;
    };
    for (const Opening& o :
         {Opening{"parties", "opening_balance_paise"}, Opening{"bank_accounts", "opening_paise"}}) {
        const QString table = QLatin1String(o.table);
        const QString column = QLatin1String(o.column);
        out += QStringLiteral(
                   "CREATE TRIGGER %1_opening_lock_insert BEFORE INSERT ON %1\nWHEN "
                   "NEW.%2 <> 0 AND ")
                   .arg(table, column) +
               locked.arg(QStringLiteral("NEW")) + refuse;
        out += QStringLiteral(
                   "CREATE TRIGGER %1_opening_lock_update BEFORE UPDATE OF %2 ON %1\n"
                   "WHEN NEW.%2 IS NOT OLD.%2 AND ")
                   .arg(table, column) +
               locked.arg(QStringLiteral("OLD")) + refuse;
        out += QStringLiteral(
                   "CREATE TRIGGER %1_opening_lock_delete BEFORE DELETE ON %1\nWHEN "
                   "OLD.%2 <> 0 AND ")
                   .arg(table, column) +
               locked.arg(QStringLiteral("OLD")) + refuse;
    }
    out += QStringLiteral(
               "CREATE TRIGGER stock_moves_opening_lock_insert BEFORE INSERT ON "
               "stock_moves\nWHEN NEW.kind = 'opening' AND NEW.quantity_micro <> 0 "
               "AND ") +
           locked.arg(QStringLiteral("NEW")) + refuse;
    out += QStringLiteral(
               "CREATE TRIGGER stock_moves_books_lock_delete BEFORE DELETE ON "
               "stock_moves\nWHEN OLD.quantity_micro <> 0 AND (OLD.kind = 'opening' "
               "AND ") +
           locked.arg(QStringLiteral("OLD")) + QStringLiteral("\n  OR ") + closed("OLD", "date") +
           QLatin1Char(')') + refuse;
    return out;
}

// The books lock (store/books_lock.h): nothing dated on or before a
// business's locked_until is added, changed, deleted or restored, nor moved
// onto or before it. Enforced here, under every write of every module; the
// dispatcher turns the abort into the refusal a person reads. A guard keeps
// no figure: nothing to rebuild.
RunningArea booksLock() {
    return {QStringLiteral("books lock"), guards() + otherGuards(), {}, {}};
}

}  // namespace srv::running
