/*
 * Keeps one process-wide set of item field definitions in memory, together with the names to
 * print. Loading fills it from a replaceable source and saving replaces it with the server's
 * reply. Both note a generation number before they wait and compare it afterwards, so a reply that
 * arrives after a session change is dropped.
 */
#include "core/services/item_field_defs.h"

#include "core/repositories/item_fields_repository.h"
#include "core/services/session_scope.h"

namespace {

struct State {
    std::optional<QList<ItemFieldDef>> cache;
    QStringList printable;
    quint64 generation = 0;  // raised by clear(): older fetches store nothing
    std::optional<ItemFieldDefs::Source> source;
    bool listening = false;
};

State& state() {
    static State s;
    if (!s.listening) {
        // Set before registering, so that a nested call through clear() cannot add a second
        // listener.
        s.listening = true;
        SessionScope::addChangeListener([] { ItemFieldDefs::clear(); });
    }
    return s;
}

ItemFieldDefs::Source source() {
    if (state().source)
        return *state().source;
    return {[]() { return ItemFieldsRepository::instance().fetch(); },
            [](QList<ItemFieldDef> defs) {
                return ItemFieldsRepository::instance().save(defs);
            }};
}

}  // namespace

QCoro::Task<QList<ItemFieldDef>> ItemFieldDefs::load() {
    // Copies: co_return may move from what it is given.
    if (state().cache) {
        QList<ItemFieldDef> cached = *state().cache;
        co_return cached;
    }
    const quint64 generation = state().generation;
    // A copy held by the coroutine, so the function being awaited outlives a setSource() made
    // meanwhile.
    const Source from = source();
    std::optional<QList<ItemFieldDef>> fetched;
    try {
        fetched = co_await from.fetch();
    } catch (...) {
        fetched.reset();
    }
    State& s = state();
    // If the fetch began at generation 3 and clear() ran meanwhile, the state now says 4 and the
    // cache stays untouched.
    if (generation != s.generation)
        co_return QList<ItemFieldDef>();  // another business by now
    if (fetched) {
        QList<ItemFieldDef> named;
        for (const ItemFieldDef& d : *fetched)
            if (!d.name.isEmpty())
                named.append(d);
        s.cache = named;
    } else if (!s.cache) {
        // Reached only when nothing else filled the cache during the wait; a set saved meanwhile
        // survives a failed fetch.
        s.cache = QList<ItemFieldDef>();
    }
    // Must follow the cache assignment, because printable() reads the cache.
    s.printable = printable();
    QList<ItemFieldDef> result = *s.cache;
    co_return result;
}

QCoro::Task<> ItemFieldDefs::save(QList<ItemFieldDef> defs) {
    const quint64 generation = state().generation;
    const Source from = source();
    const std::optional<QList<ItemFieldDef>> saved = co_await from.save(defs);
    State& s = state();
    if (!saved || generation != s.generation)
        co_return;
    s.cache = *saved;
    s.printable = printable();
}

bool ItemFieldDefs::isLoaded() {
    return state().cache.has_value();
}

QList<ItemFieldDef> ItemFieldDefs::cached() {
    return state().cache.value_or(QList<ItemFieldDef>());
}

QStringList ItemFieldDefs::printable() {
    return state().cache ? printableNames(*state().cache) : QStringList();
}

QStringList ItemFieldDefs::printableItemFields() {
    return state().printable;
}

void ItemFieldDefs::clear() {
    State& s = state();
    s.cache.reset();
    s.printable.clear();
    ++s.generation;
}

void ItemFieldDefs::setSource(std::optional<Source> source) {
    state().source = std::move(source);
}
