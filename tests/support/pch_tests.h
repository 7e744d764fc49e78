#pragma once
#include <QtCore>
#include <QtNetwork>
#include <QtWidgets>
#include <QtTest>
#include <qcoro/qcorotask.h>
