#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class SqliteDb;

namespace srv {

// Every table that holds rows of one business, found in the schema, with how
// a business's rows of it are found: by their `business_id`, through the row
// of another table they belong to (an invoice's lines through their invoice),
// or as a search index that copies a table's texts under that table's ids
// (store/running/search_copies.cpp). Documents, records and running figures
// alike. Not among them: the business's own row, its members and their
// sessions, its settings, its audit log (which only grows), and the rows that
// live only inside one transaction.
//
// A restore empties these of the business and fills them again from the
// backup as restored elsewhere (store/restore_jobs.h).
class BusinessTables {
public:
    struct Table {
        enum class Link { Business, Parent, Search };
        QString name;
        Link link = Link::Business;
        QString column;       // Parent: the column naming the parent's row
        QString parent;       // Parent, Search: the table of that row
        QStringList columns;  // what a copy of a row carries (Search: the indexed texts)
        QStringList key;      // a table without rowid: its primary key; empty otherwise
        bool ownId = false;   // an INTEGER PRIMARY KEY of its own (the rowid)
    };

    // Parents before the tables that point at them. Throws std::logic_error
    // when a table reaches its business through more than one other row.
    static QList<Table> all(SqliteDb& db);
};

}  // namespace srv
