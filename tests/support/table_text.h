#pragma once

// What a person reads in a TableModel: the titles and texts of the columns
// a view shows (columns meant only for files left out), as data tables of
// the report models compare them.

#include "core/models/table_model.h"

#include <QStringList>

namespace test {

inline QStringList shownHeaders(const TableModel& model) {
    QStringList out;
    for (const TableColumn& c : model.columns())
        if (c.onScreen)
            out << c.header;
    return out;
}

inline QStringList shownRow(const TableModel& model, int row) {
    QStringList out;
    for (int c = 0; c < model.columns().size(); ++c)
        if (model.columns()[c].onScreen)
            out << model.text(row, c);
    return out;
}

}  // namespace test
