#pragma once

#include "ui_base/app_stores.h"

// The application's one store of type Store. Frames built without one (a
// shell put together in part) get one added, so a party screen always has
// a store to read; with no AppStores at all, one for the whole process.
template <class Store>
Store& partyStore() {
    if (AppStores* all = AppStores::current()) {
        if (Store* store = all->find<Store>())
            return *store;
        return *all->add(new Store);
    }
    static Store* fallback = new Store;
    return *fallback;
}
