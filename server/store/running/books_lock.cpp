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

// The books lock (store/books_lock.h): nothing dated on or before a
// business's locked_until is added, changed, deleted or restored, nor moved
// onto or before it. Enforced here, under every write of every module; the
// dispatcher turns the abort into the refusal a person reads. A guard keeps
// no figure: nothing to rebuild.
RunningArea booksLock() {
    return {QStringLiteral("books lock"), guards(), {}, {}};
}

}  // namespace srv::running
