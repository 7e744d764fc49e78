#pragma once
#include <QtCore>
#include <QtNetwork>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorocore.h>
#include <qcoro/qcoronetwork.h>
