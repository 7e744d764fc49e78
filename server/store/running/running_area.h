#pragma once

// What an area of running figures is made of (running_figures.h): each area
// file of this folder defines one, and RunningFigures creates, digests and
// rebuilds them.

#include <QList>
#include <QString>

#include <functional>

class SqliteDb;

namespace srv {

struct RunningArea {
    // A table (or figure columns of one) the area keeps, as the rebuild check
    // reads it for one business (?1). Rows whose `figures` are all 0 count as
    // absent: triggers leave a row that fell to nothing where a rebuild writes
    // none.
    struct Kept {
        QString name;     // how a difference names it
        QString from;     // the FROM clause
        QString columns;  // what is compared
        QString scope;    // the business's rows, with ?1
        QString figures;  // comma-separated; empty: every row counts
    };

    QString name;
    // CREATE TRIGGER statements, each starting at the start of a line and
    // ending with "END;"; comments may stand between them.
    QString triggers;
    // Statements that recompute the area for business ?1 from the documents,
    // each ending with ";" at the end of a line. Empty for guards.
    QString rebuild;
    QList<Kept> kept;
    // What the start runs for every business in place of `rebuild` when the
    // area's definition changed (the same when empty): the stock chain puts
    // its products among those waiting, its rows of values being there.
    QString restart;
    // Work the rebuild leaves to C++, for business ?1, after its statements
    // (the stock chain: store/stock_chain.h). Empty for most areas.
    std::function<void(SqliteDb&, qint64)> work;
    // A mark of what `work` does, in the digest: changed with its rule, so
    // a changed rule rebuilds the area at the next start.
    QString version;
};

}  // namespace srv
