/*
 * Tracks the most recently constructed AppStores and forgets it when that same object is
 * destroyed.
 */
#include "ui_base/app_stores.h"

namespace {
AppStores* g_current = nullptr;
}

AppStores::AppStores(QObject* parent) : QObject(parent) {
    g_current = this;
}

AppStores::~AppStores() {
    if (g_current == this)
        g_current = nullptr;
}

AppStores* AppStores::current() {
    return g_current;
}
