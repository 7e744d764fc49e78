/*
 * Keeps one scope for the whole process and runs the registered listeners when it changes; setting
 * an equal scope returns early without calling them.
 */
#include "core/services/session_scope.h"

#include <QList>

namespace {
SessionScope& slot() {
    static SessionScope scope;
    return scope;
}
QList<std::function<void()>>& listeners() {
    static QList<std::function<void()>> list;
    return list;
}
}  // namespace

SessionScope SessionScope::current() {
    return slot();
}

void SessionScope::setCurrent(const SessionScope& scope) {
    if (slot() == scope)
        return;
    // Stored before the listeners run, so one that reads current() sees the new scope.
    slot() = scope;
    // A copy: a listener may add another.
    const QList<std::function<void()>> toCall = listeners();
    for (const auto& listener : toCall) listener();
}

void SessionScope::addChangeListener(std::function<void()> listener) {
    listeners().append(std::move(listener));
}
