#pragma once

// The running figures and the other triggers of the schema, defined once.
//
// A running figure is a table (or a column of one) that triggers keep in the
// transaction of every write, so a read of any period costs the same whatever
// the history (README.md in store/). Each area of them is one file of this
// folder, next to the rule it follows (store/figures.h): its triggers, the SQL
// that rebuilds it for a business from the documents, and what it keeps (the
// rows the rebuild check compares). Guards (the books lock) and the rows every
// new business starts with are areas too, with nothing to rebuild.
//
// The schema steps make the tables; the triggers come from here. At start-up,
// after the steps, sync() makes the database's triggers exactly the defined
// ones: when a definition differs from the digest the database holds, every
// trigger is dropped, the defined ones are created and each area whose
// definition changed (with the areas that sum its rows) is rebuilt for every
// business, in one transaction.

#include "store/running/running_area.h"

#include <QList>
#include <QString>
#include <QStringList>

class SqliteDb;

namespace srv {

class RunningFigures {
public:
    // Every area, in the order they are rebuilt: an area comes after those
    // whose figures its rebuild reads.
    static const QList<RunningArea>& areas();

    struct Trigger {
        QString name;
        QString sql;  // as sqlite_master keeps it: "CREATE TRIGGER … END"
    };
    static QList<Trigger> triggersOf(const RunningArea& area);
    // A digest of the area's definition (its triggers and its rebuild).
    static QString digest(const RunningArea& area);
    // A digest of every area's, for files derived from the schema (bench caches).
    static QString digest();

    // Makes the database's triggers the defined ones and rebuilds (an area
    // with a restart: restarts, its work left to the store), for every
    // business, each area whose definition differs from the one the database
    // was built with (its digest in running_definitions) or whose triggers were
    // not all there as defined. An area whose triggers are there exactly as
    // defined and that has no digest yet is taken as it is: those triggers
    // kept it. One transaction; nothing is written when all agree. Returns the
    // names of the areas rebuilt.
    static QStringList sync(SqliteDb& db);

    // Rebuilds the areas (every one when `which` is empty) of one business from
    // its documents, in the caller's transaction, with the triggers in place.
    static void rebuild(SqliteDb& db, qint64 businessId, const QStringList& which = {});
};

}  // namespace srv
