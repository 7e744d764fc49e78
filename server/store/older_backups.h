#pragma once

// What a backup made before a schema step lacks, put right for the business
// it is restored into as the step put the server's own data right: the
// figures the step derived from the documents, and numbers used twice.

#include <QStringList>

class SqliteDb;

namespace srv {

class OlderBackups {
public:
    // A backup from before numbers were unique per business may hold one
    // twice: while its rows go in, the unique indexes of the numbers step
    // aside; done() numbers the later documents of a number as the upgrade
    // did (their id after a dash) and makes the indexes again.
    class NumbersUnchecked {
    public:
        NumbersUnchecked(SqliteDb& db, int schema);
        void done(qint64 businessId);

    private:
        SqliteDb& m_db;
        QStringList m_indexes;  // their CREATE statements
    };

    // Derives what the steps after `schema` derive from the documents, for
    // the business's rows (before its running figures are rebuilt).
    static void derive(SqliteDb& db, qint64 businessId, int schema);
};

}  // namespace srv
