#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

class SqliteDb;

namespace srv {

// What the rows of a backup point at, column by column, so a restore can give
// every row an id of this server's own and every reference the id of the row
// it names: the schema's foreign keys, the columns that name a row without a
// foreign key (a line's product, an invoice's salesman), and the columns whose
// table another column tells (a journal entry's document, by its source).
class BackupReferences {
public:
    struct Reference {
        QString column;
        QString target;                 // the table whose id it holds; empty: by kind
        QString kindColumn;             // the column that tells the table
        QHash<QString, QString> kinds;  // its value → the table
        QSet<QString> namesNone;        // the values under which it names no row
        // A foreign key of the schema: a row it names must be in the backup.
        // The others may name a row long gone (a salesman removed from the
        // list), as the live data may: such a value names nothing after.
        bool declared = false;

        // Whether a row of this kind (the value of kindColumn) may be
        // restored: its kind is known, naming a table or none. A reference
        // of a kind not known would lose the row it names.
        bool knows(const QString& kind) const {
            return kindColumn.isEmpty() || kinds.contains(kind) || namesNone.contains(kind);
        }
    };

    explicit BackupReferences(SqliteDb& db);

    // The columns of `table` that point at rows (business_id aside: it is
    // the business's).
    QList<Reference> of(const QString& table) const { return m_references.value(table); }
    // The table's own id: its INTEGER PRIMARY KEY column; empty when none.
    QString ownId(const QString& table) const { return m_ownIds.value(table); }
    // The tables in an order where each comes after every table it points
    // at. Throws std::logic_error on a cycle.
    QStringList loadOrder(const QStringList& tables) const;
    // The integer columns of these tables named as references ("…_id") that
    // are none of the above: a restore cannot give them their new ids, and
    // refuses to run while there are any.
    QStringList unknownColumns(const QStringList& tables) const;

private:
    QHash<QString, QList<Reference>> m_references;
    QHash<QString, QString> m_ownIds;
    QHash<QString, QStringList> m_idColumns;  // integer "…_id" columns, by table
};

// Old ids of a table → new ones, as a restore gives them.
class IdMap {
public:
    // Room for a table's `rows` ids, taken at once.
    void reserve(const QString& table, qint64 rows);
    void add(const QString& table, qint64 oldId, qint64 newId);
    // Sorts the table's ids for lookups; false when an old id came twice.
    bool seal(const QString& table);
    // The new id of a row of `table`; 0 when the backup holds no such row.
    qint64 find(const QString& table, qint64 oldId) const;

private:
    QHash<QString, std::vector<std::pair<qint64, qint64>>> m_ids;
};

}  // namespace srv
