#include "store/migrations.h"

#include "core/database/sqlite_db.h"
#include "store/running/running_figures.h"
#include "store/schema/schema_steps.h"

#include <stdexcept>

namespace srv {

// Conventions for every table:
// - money columns hold whole paise as INTEGER (exact; "…_paise" in the name);
// - text columns are NOT NULL with '' as default, so replies never carry null text;
// - business data carries business_id and every query filters on it;
// - ids of rows the client caches use AUTOINCREMENT, so an id is never reused after a delete;
// - timestamps are UTC ISO-8601 text.
//
// To change the schema, append a step at the end of the list below. Steps
// hold no triggers: those are defined in store/running and made after the
// steps; a step runs with the triggers the database had, so one that changes
// a column a trigger reads drops that trigger first.
const std::vector<Migration>& Migrations::all() {
    static const std::vector<Migration> steps = {
        schema::step01(), schema::step02(), schema::step03(), schema::step04(), schema::step05(),
        schema::step06(), schema::step07(), schema::step08(), schema::step09(), schema::step10(),
        schema::step11(), schema::step12(), schema::step13(), schema::step14(), schema::step15(),
        schema::step16(), schema::step17(), schema::step18(), schema::step19(), schema::step20(),
        schema::step21(), schema::step22(), schema::step23(), schema::step24(), schema::step25(),
        schema::step26(), schema::step27(), schema::step28(), schema::step29(), schema::step30(),
        schema::step31(), schema::step32(), schema::step33(), schema::step34(), schema::step35(),
        schema::step36(), schema::step37(), schema::step38(), schema::step39(), schema::step40(),
        schema::step41(), schema::step42(), schema::step43(), schema::step44(), schema::step45(),
        schema::step46(), schema::step47(), schema::step48(), schema::step49(), schema::step50(),
        schema::step51(), schema::step52(), schema::step53(), schema::step54(), schema::step55(),
        schema::step56(), schema::step57(), schema::step58(), schema::step59(), schema::step60(),
        schema::step61(), schema::step62(), schema::step63(), schema::step64(), schema::step65(),
        schema::step66(), schema::step67(),
        // Next step goes here: a new file step_NN_….cpp in schema/, declared in
        // schema/schema_steps.h.
    };
    return steps;
}

int Migrations::latestVersion() {
    return static_cast<int>(all().size());
}

int Migrations::versionWith(const char* name) {
    const std::vector<Migration>& steps = all();
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (qstrcmp(steps[i].name, name) == 0)
            return static_cast<int>(i) + 1;
    }
    return 0;
}

void Migrations::apply(SqliteDb& db) {
    const auto& steps = all();
    const int current = db.userVersion();
    if (current > latestVersion()) {
        throw std::runtime_error(
            QStringLiteral("The database is at schema version %1, newer than this server (%2).")
                .arg(current)
                .arg(latestVersion())
                .toStdString());
    }
    for (int v = current; v < latestVersion(); ++v) {
        try {
            db.transaction([&] {
                db.exec(QString::fromUtf8(steps[size_t(v)].sql));
                db.setUserVersion(v + 1);
            });
        } catch (const std::exception& e) {
            throw std::runtime_error(
                QStringLiteral("Schema step %1 (%2) failed: %3")
                    .arg(v + 1)
                    .arg(QString::fromUtf8(steps[size_t(v)].name), QString::fromUtf8(e.what()))
                    .toStdString());
        }
    }
    try {
        RunningFigures::sync(db);
    } catch (const std::exception& e) {
        throw std::runtime_error(QStringLiteral("Making the running figures failed: %1")
                                     .arg(QString::fromUtf8(e.what()))
                                     .toStdString());
    }
}

}  // namespace srv
