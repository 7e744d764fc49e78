#pragma once

#include "core/models/item_field_def.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QStringList>
#include <functional>
#include <optional>

// The custom item field definitions of the current business, fetched once
// and kept for the product form, sales invoicing and the document renderer.
//
// The cache belongs to one business: it goes back to "not loaded" (and the
// printable names to none) whenever the signed-in user or business changes,
// and a fetch that started before such a change stores nothing.
class ItemFieldDefs {
public:
    // Where definitions come from: the repository in the application, a
    // stand-in in tests.
    struct Source {
        std::function<QCoro::Task<QList<ItemFieldDef>>()> fetch;
        std::function<QCoro::Task<std::optional<QList<ItemFieldDef>>>(QList<ItemFieldDef>)> save;
    };

    // The cached definitions; fetched only while nothing is cached. Never
    // fails: a failed fetch caches (and yields) an empty list for the rest of
    // the session. Definitions with an empty name are dropped.
    static QCoro::Task<QList<ItemFieldDef>> load();
    // Posts the whole new set and caches what the server answered. A write
    // kept offline (no set in the reply) leaves the cache as it was. A failed
    // request raises and changes nothing.
    static QCoro::Task<> save(QList<ItemFieldDef> defs);

    static bool isLoaded();
    static QList<ItemFieldDef> cached();
    // The names of the cached definitions printed on invoices; none while
    // nothing is cached.
    static QStringList printable();
    // The set the document renderer prints under an item's name: replaced by
    // every fetch and every save with `data`.
    static QStringList printableItemFields();

    // Back to "not loaded"; the session change does this by itself.
    static void clear();
    // Tests: the source to use from now on (none: the repository).
    static void setSource(std::optional<Source> source);
};
