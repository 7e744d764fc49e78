#pragma once
#include <QtCore>
#include <QtNetwork>
#include <QtWidgets>
#include <QtTest>
#include <qcoro/qcorotask.h>
// After <QtTest>: registers test classes with the area's shared main.
#include "support/test_registry.h"
