#pragma once

// Whether the running figures the triggers kept for a business are what a
// rebuild from its documents makes (store/running): every table of every
// area is read, the areas are rebuilt inside a transaction that is rolled
// back, and the same rows are read again. Rows whose figures are all 0 count
// as absent on both sides.

#include <QString>
#include <QStringList>

class SqliteDb;

namespace test {

// One line per table that differs ("sales_month_totals: kept … | rebuilt …", the
// first rows that differ on each side); empty when every figure agrees.
// `areas` names the areas to check (RunningArea::name); empty: all of them.
// For a business of a few dozen documents the whole check takes a few
// milliseconds, most of them re-posting the ledger ("ledger postings"); the
// other areas' names make a cheaper check for a test that runs it often.
// The connection may be inside a transaction (a savepoint is used) or not
// (the write lock is taken for the check); nothing it changes is kept.
QStringList runningFiguresDrift(SqliteDb& db, qint64 businessId, const QStringList& areas = {});
// The same on a connection of its own to the database file.
QStringList runningFiguresDrift(const QString& dbPath, qint64 businessId,
                                const QStringList& areas = {});

}  // namespace test
