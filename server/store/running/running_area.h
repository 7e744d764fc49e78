#pragma once

// What an area of running figures is made of (running_figures.h): each area
// file of this folder defines one, and RunningFigures creates, digests and
// rebuilds them.

#include <QList>
#include <QString>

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
};

}  // namespace srv
