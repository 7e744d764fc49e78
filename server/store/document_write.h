#pragma once

#include <QString>
#include <QVariantList>
#include <QtGlobal>

#include <functional>

class SqliteDb;

namespace srv {

// The lines of one document written as a whole (a save, an edit): figures
// that running triggers derive from all of a document's lines at once are
// worked out once, when the lines are all written, instead of once a line,
// so a save of n lines costs time in proportion to n.
//
//     DocumentWrite::lines(db, DocumentWrite::kSalesInvoice, id, [&] {
//         ... delete and insert the invoice's lines ...
//     });
//
// Every line the document holds when `write` ends must have been written
// inside it (a save, or an edit that deletes the old lines first): the
// figures summed from its lines are added once, whole, at the end.
//
// Inside the writing transaction: a failure of `write` is raised as it is
// and the caller's rollback takes the mark back with everything else.
class DocumentWrite {
public:
    static constexpr const char* kSalesInvoice = "sales_invoice";
    static constexpr const char* kPurchaseBill = "purchase_bill";

    template <typename Write>
    static void lines(SqliteDb& db, const char* source, qint64 id, Write&& write) {
        begin(db, source, id);
        write();
        end(db, source, id);
    }

    // Inserts `count` rows with `insert` (the statement up to and with
    // VALUES, naming `columns` columns): kRowsAtOnce rows to a statement, the
    // rest one at a time, so a long document's lines take a few hundred
    // statements, not one a line. `row(i, params)` appends row i's values.
    static constexpr qsizetype kRowsAtOnce = 64;
    static void insertRows(SqliteDb& db, const QString& insert, int columns, qsizetype count,
                           const std::function<void(qsizetype, QVariantList&)>& row);

    // insertRows for lines of the document being written (inside lines()):
    // while they go in, the SQL function lines_of_written_document() is 1,
    // so a trigger on a line's insert (running::notWriting) knows the line
    // waits for the save's end without looking the document up, a lookup a
    // line would otherwise pay once for each of its triggers.
    static void insertLines(SqliteDb& db, const QString& insert, int columns, qsizetype count,
                            const std::function<void(qsizetype, QVariantList&)>& row);

    // Defines lines_of_written_document() on a connection of the store, and
    // on every connection the process opens after: every connection that
    // writes lines needs it (their triggers call it).
    static void install(SqliteDb& db);

private:
    static void begin(SqliteDb& db, const char* source, qint64 id);
    // The figures are derived here.
    static void end(SqliteDb& db, const char* source, qint64 id);
};

}  // namespace srv
