#pragma once

// How QCOMPARE prints the project's value types when a comparison fails
// (found by argument-dependent lookup). One definition for every test file.

#include "core/utils/money.h"

#include <QtTest>

inline char* toString(const Money& m) {
    return qstrdup(m.toString().toUtf8().constData());
}
