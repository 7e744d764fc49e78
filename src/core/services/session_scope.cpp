#include "core/services/session_scope.h"

namespace {
SessionScope& slot() {
    static SessionScope scope;
    return scope;
}
}  // namespace

SessionScope SessionScope::current() { return slot(); }
void SessionScope::setCurrent(const SessionScope& scope) { slot() = scope; }
