#pragma once
#include <QtCore>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorocore.h>
