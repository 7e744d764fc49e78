#pragma once
#include <httplib.h>
#include <QtCore>
