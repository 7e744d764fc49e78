#pragma once

#include "store/schema/schema_steps.h"

#include <QString>
#include <vector>

class SqliteDb;

namespace srv {

class Migrations {
public:
    // Every step, oldest first. Append only: never edit, reorder or remove a
    // step that has shipped, since databases out there are already past it.
    static const std::vector<Migration>& all();
    static int latestVersion();
    // The version a database is at once the step named `name` is applied;
    // 0 when no step has that name.
    static int versionWith(const char* name);
    // Brings the open database to the latest version, then makes its triggers
    // and running figures those of store/running (RunningFigures::sync).
    // Throws std::runtime_error naming the step when one fails (that step is
    // rolled back) and when the file was made by a newer server than this one.
    static void apply(SqliteDb& db);
};

}  // namespace srv
