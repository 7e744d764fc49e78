#pragma once

#include <QStringList>
#include <QVariantMap>

struct sqlite3_stmt;

// The row a statement stands on as SqliteDb::query gives each: its columns
// by name, valued qint64, double, QString, QByteArray or null. `names` keeps
// the column names from one row to the next.
QVariantMap sqliteRow(sqlite3_stmt* statement, QStringList& names);
