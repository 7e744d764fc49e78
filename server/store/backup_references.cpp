/*
 * Works out which columns of a backup hold ids of other rows, and translates old ids into new
 * ones. The BackupReferences constructor reads the live schema once, adds the hand-kept lists to
 * what it finds, and fills the maps that the other methods read without going back to the
 * database. From those maps loadOrder derives an order in which the tables can be filled, and
 * unknownColumns reports id columns that nothing explains. IdMap is separate state with its own
 * order of calls: ids of a table are added, the table is sealed, and only then can it be searched,
 * because find relies on sorted pairs.
 */
#include "store/backup_references.h"

#include "core/database/sqlite_db.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <stdexcept>

namespace srv {

namespace {

// The constructor turns an entry into a Reference with declared left false, so the row it names
// may be absent from the backup.
struct Named {
    const char* table;
    const char* column;
    const char* target;
};

// Columns that name a row of another table without a foreign key.
const Named kNamed[] = {
    {"sales_invoices", "salesman_id", "salesmen"},
    {"invoice_payments", "customer_id", "parties"},
    {"credit_note_items", "product_id", "products"},
    {"debit_note_items", "product_id", "products"},
    {"debit_note_items", "order_item_id", "purchase_order_items"},
    {"delivery_challans", "invoice_id", "sales_invoices"},
    {"batch_allocations", "product_id", "products"},
    {"purchase_bill_items", "product_id", "products"},
    {"purchase_bill_items", "order_item_id", "purchase_order_items"},
    {"purchase_order_items", "product_id", "products"},
    {"quotation_items", "product_id", "products"},
    {"sales_invoice_items", "product_id", "products"},
    {"sales_order_items", "product_id", "products"},
    {"sales_orders", "invoice_id", "sales_invoices"},
    {"recurring_runs", "invoice_id", "sales_invoices"},
    {"recurring_template_items", "product_id", "products"},
    {"recurring_templates", "customer_id", "parties"},
    {"stock_transfers", "from_godown_id", "godowns"},
    {"stock_transfers", "to_godown_id", "godowns"},
};

// One column can point at a different table from row to row: a stock_moves row with ref_id 7 means
// sales invoice 7 under the kind "sale", but purchase bill 7 under the kind "purchase".
struct ByKind {
    const char* table;
    const char* column;
    const char* kindColumn;
    QList<std::pair<const char*, const char*>> kinds;
    QList<const char*> namesNone;  // the kinds that name no row (their value is 0)
};

// Columns whose table another column names. Every kind a row may carry is
// listed, with its table or among those that name none: a restore refuses a
// row whose kind is neither (BackupReferences::Reference::knows), so a new
// kind cannot lose what it names unnoticed.
const QList<ByKind>& byKind() {
    // Built on the first call and kept for the life of the process, so the returned reference
    // stays valid.
    static const QList<ByKind> all = {
        {"stock_moves",
         "ref_id",
         "kind",
         {{"purchase", "purchase_bills"},
          {"purchase_return", "debit_notes"},
          // What a debit note by value took off its bill's goods.
          {"debit_note", "debit_notes"},
          // The invoice whose goods a sale took out.
          {"sale", "sales_invoices"},
          // The credit note whose goods came back.
          {"return", "credit_notes"}},
         {"opening", "adjustment"}},
        {"payment_allocations",
         "doc_id",
         "doc_type",
         {{"sales", "sales_invoices"}, {"purchase", "purchase_bills"}},
         {}},
        {"tally_imports",
         "doc_id",
         "kind",
         {{"sales_invoice", "sales_invoices"},
          {"credit_note", "credit_notes"},
          {"debit_note", "debit_notes"},
          {"purchase_bill", "purchase_bills"},
          {"receipt", "payments"},
          {"payment", "payments"}},
         {}},
    };
    return all;
}

// A journal entry's document, by its source: each kind of document the
// ledger posts queues itself under its source (store/running/ledger_postings.cpp),
// as the schema's triggers tell.
QHash<QString, QString> journalSources(SqliteDb& db) {
    // SQLite keeps a trigger's text as it was typed, and the pattern is literal apart from the
    // white space after BEGIN. A trigger with a WHEN clause or a quoted table name does not match,
    // so its source stays out of the map and Reference::knows answers false for it.
    static const QRegularExpression queued(
        QStringLiteral(R"(AFTER INSERT ON (\w+) BEGIN\s+INSERT INTO ledger_post_queue )"
                       R"(\(source, source_id\) VALUES \('(\w+)', NEW\.id\))"));
    QHash<QString, QString> out;
    for (const QVariantMap& row : db.query(
             QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'trigger' AND sql LIKE "
                            "'%INSERT INTO ledger_post_queue%'"))) {
        const QRegularExpressionMatch m = queued.match(row.value(QStringLiteral("sql")).toString());
        // The second capture, the source, becomes the key and the first, the table, the value. A
        // trigger that fills the queue after an update or a delete passes the LIKE above but not
        // the pattern, and is passed over here.
        if (m.hasMatch())
            out.insert(m.captured(2), m.captured(1));
    }
    return out;
}

}  // namespace

BackupReferences::BackupReferences(SqliteDb& db) {
    // An underscore is a wildcard in LIKE, so it is escaped; otherwise a table whose name merely
    // starts with "sqlite" would be dropped along with SQLite's own.
    const auto tables =
        db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"));
    for (const QVariantMap& row : tables) {
        const QString table = row.value(QStringLiteral("name")).toString();
        const auto columns =
            db.query(QStringLiteral("SELECT name, type, pk FROM pragma_table_info(?)"), {table});
        QStringList key;
        for (const QVariantMap& c : columns) {
            const QString name = c.value(QStringLiteral("name")).toString();
            const QString type = c.value(QStringLiteral("type")).toString().toUpper();
            // Only a single column declared exactly INTEGER is an alias of the rowid. A key of
            // another type adds an empty entry and a composite key adds several, so both fail the
            // test after the loop and the table gets no own id.
            if (c.value(QStringLiteral("pk")).toInt() > 0)
                key << (type == QLatin1String("INTEGER") ? name : QString());
            // Integer affinity (INT, BIGINT, …) as SQLite reads a type.
            if (type.contains(QLatin1String("INT")) && name.endsWith(QLatin1String("_id")) &&
                name != QLatin1String("business_id"))
                m_idColumns[table] << name;
        }
        if (key.size() == 1 && !key.first().isEmpty())
            m_ownIds.insert(table, key.first());
        const auto keys =
            db.query(QStringLiteral("SELECT \"from\", \"table\" FROM pragma_foreign_key_list(?) "
                                    "WHERE id IN (SELECT id FROM pragma_foreign_key_list(?) "
                                    "GROUP BY id HAVING COUNT(*) = 1)"),
                     {table, table});
        for (const QVariantMap& k : keys) {
            // The skip goes by the parent table and not by the column's name, so a key to
            // businesses is left out whatever its column is called.
            const QString parent = k.value(QStringLiteral("table")).toString();
            if (parent == QLatin1String("businesses"))
                continue;
            Reference r;
            r.column = k.value(QStringLiteral("from")).toString();
            r.target = parent;
            r.declared = true;
            m_references[table] << r;
        }
    }
    // These entries are appended without a look at what the schema gave. A column that gains a
    // real foreign key should lose its entry in the list, or it is held twice, once declared and
    // once not.
    for (const Named& n : kNamed) {
        Reference r;
        r.column = QLatin1String(n.column);
        r.target = QLatin1String(n.target);
        m_references[QLatin1String(n.table)] << r;
    }
    // The target stays empty here: the table is found per row, by looking up the value of
    // kindColumn in kinds.
    for (const ByKind& k : byKind()) {
        Reference r;
        r.column = QLatin1String(k.column);
        r.kindColumn = QLatin1String(k.kindColumn);
        for (const auto& [kind, table] : k.kinds)
            r.kinds.insert(QLatin1String(kind), QLatin1String(table));
        for (const char* kind : k.namesNone) r.namesNone.insert(QLatin1String(kind));
        m_references[QLatin1String(k.table)] << r;
    }
    // The kinds come from the triggers, so a new document type whose trigger has the expected form
    // is known here without a change to this code.
    Reference journal;
    journal.column = QStringLiteral("source_id");
    journal.kindColumn = QStringLiteral("source");
    journal.kinds = journalSources(db);
    // A voucher typed by hand is no document's.
    journal.namesNone.insert(QStringLiteral("manual"));
    m_references[QStringLiteral("journal_entries")] << journal;
}

// Goes over the tables again and again, placing those whose needs are already placed. With items
// listed before invoices and pointing at them, the first pass places invoices and the second
// items. The list must not repeat a name: a repeat is never placed twice, so the sizes could not
// meet and the cycle error would be thrown.
QStringList BackupReferences::loadOrder(const QStringList& tables) const {
    const QSet<QString> known(tables.cbegin(), tables.cend());
    QHash<QString, QSet<QString>> needs;
    for (const QString& table : tables) {
        QSet<QString>& mine = needs[table];
        for (const Reference& r : m_references.value(table)) {
            // Every table a by-kind column could name counts as a need, whichever kinds the rows
            // really carry, because only the schema is looked at and not the data.
            QStringList targets = r.kinds.values();
            if (!r.target.isEmpty())
                targets << r.target;
            for (const QString& target : targets) {
                // A target outside the given list is ignored, since it would never be placed and
                // would block this table for good.
                if (target != table && known.contains(target))
                    mine.insert(target);
                // A table pointing at itself would need an order among its rows, which an order of
                // tables cannot give.
                if (target == table)
                    throw std::logic_error("a restore cannot order rows of " + table.toStdString() +
                                           " that point at each other");
            }
        }
    }
    QStringList ordered;
    QSet<QString> placed;
    while (ordered.size() < tables.size()) {
        bool progressed = false;
        for (const QString& table : tables) {
            if (placed.contains(table))
                continue;
            if (std::all_of(needs[table].cbegin(), needs[table].cend(),
                            [&](const QString& t) { return placed.contains(t); })) {
                ordered << table;
                placed.insert(table);
                progressed = true;
            }
        }
        // A whole pass without progress means each table left waits for another one left, so
        // further passes would change nothing.
        if (!progressed)
            throw std::logic_error("a restore cannot order tables that point at each other");
    }
    return ordered;
}

QStringList BackupReferences::unknownColumns(const QStringList& tables) const {
    QStringList out;
    for (const QString& table : tables) {
        for (const QString& column : m_idColumns.value(table)) {
            const QList<Reference> refs = m_references.value(table);
            // Any reference on the column explains it, whether from the schema, from the named
            // list or by kind. Names are compared exactly, including case.
            if (std::none_of(refs.cbegin(), refs.cend(),
                             [&](const Reference& r) { return r.column == column; }))
                out << table + QLatin1Char('.') + column;
        }
    }
    return out;
}

void IdMap::reserve(const QString& table, qint64 rows) {
    // A negative count is raised to 0 first, because the cast to size_t would turn -1 into an
    // enormous size that reserve refuses with an exception.
    m_ids[table].reserve(size_t(std::max<qint64>(0, rows)));
}

void IdMap::add(const QString& table, qint64 oldId, qint64 newId) {
    // Appends without sorting or checking, so a table that gets more ids after seal has to be
    // sealed again before find is used.
    m_ids[table].emplace_back(oldId, newId);
}

bool IdMap::seal(const QString& table) {
    auto& ids = m_ids[table];
    // Sorting brings equal old ids side by side: (5,90), (3,91), (5,92) becomes (3,91), (5,90),
    // (5,92), and the two fives give false. A table without ids gives true.
    std::sort(ids.begin(), ids.end());
    return std::adjacent_find(ids.cbegin(), ids.cend(), [](const auto& a, const auto& b) {
               return a.first == b.first;
           }) == ids.cend();
}

qint64 IdMap::find(const QString& table, qint64 oldId) const {
    const auto it = m_ids.constFind(table);
    if (it == m_ids.cend())
        return 0;
    // The search finds the first pair whose old id is not below the wanted one, so the id itself
    // must still be compared. Looking for 4 among 3 and 5 lands on 5 and gives 0. As 0 stands for
    // "no such row", no new id may be 0.
    const auto at =
        std::lower_bound(it->cbegin(), it->cend(), std::pair<qint64, qint64>(oldId, 0),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    return at != it->cend() && at->first == oldId ? at->second : 0;
}

}  // namespace srv
