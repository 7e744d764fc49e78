#pragma once

// What the machine was doing while a benchmark ran, printed beside its
// figures: on a shared machine a figure means little without the load and
// the time the disk takes to flush.

#include <QString>

namespace bench {

// "load 7.91 4.90 2.11, fsync 2.04 ms (median of 21 in FOLDER)": the load
// averages now and the median time of an fsync of a small write to a file
// in `folder` (the disk the database is on).
QString machineNote(const QString& folder);

// Prints machineNote(folder) to stderr, after `what`.
void printMachineNote(const char* what, const QString& folder);

}  // namespace bench
