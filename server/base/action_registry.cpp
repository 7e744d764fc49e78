/*
 * Holds a hash of actions keyed by module, name and whether the action is a read. Registration
 * completes each entry with its role table row and body limit, so a lookup returns everything
 * needed to check and run a request. Lookups and the sorted listing return pointers into the hash,
 * so register every action before keeping any of them.
 */
#include "base/action_registry.h"

#include "base/body_limits.h"
#include "base/role_policy.h"

#include <algorithm>
#include <stdexcept>
#include <tuple>

namespace srv {

QString methodText(Method method) {
    switch (method) {
        case Method::Get:
            return QStringLiteral("GET");
        case Method::Post:
            return QStringLiteral("POST");
        case Method::Put:
            return QStringLiteral("PUT");
        case Method::Delete:
            return QStringLiteral("DELETE");
    }
    return {};
}

namespace {

// A read and a write may share one action name (a list and its edits); each
// is kept under its own key.
QString keyOf(const QString& module, const QString& action, bool isRead) {
    // A GET "items" in "foo" gets "foo/items", a POST gets "foo/items write". POST, PUT and DELETE
    // share the suffix, so one name holds at most one write.
    return module + QLatin1Char('/') + action + (isRead ? QString() : QStringLiteral(" write"));
}

}  // namespace

void ActionRegistry::add(const char* module, std::initializer_list<ActionSpec> actions) {
    for (const ActionSpec& entry : actions) {
        Action action{.module = QString::fromLatin1(module),
                      .action = QString::fromLatin1(entry.action),
                      .method = entry.method,
                      .access = entry.access,
                      .handler = entry.handler,
                      .ownLocking = entry.ownLocking,
                      .prepare = entry.prepare};
        const QString key = keyOf(action.module, action.action, action.isRead());
        // A throw here keeps the entries already inserted from the same list.
        if (m_actions.contains(key))
            throw std::logic_error(("action registered twice: " + key).toStdString());
        if (!action.handler)
            throw std::logic_error(("action without handler: " + key).toStdString());
        // Without a row the flag stays false, which refuses the action to every role.
        if (const auto row =
                RolePolicy::requirementFor(action.module, action.action, action.method)) {
            action.listedInRoleTable = true;
            action.permission = RolePolicy::centralPermission(*row);
        }
        // Must precede the insert, which moves the action away.
        action.maxBodyBytes = body_limits::forAction(action);
        m_actions.insert(key, std::move(action));
    }
}

void ActionRegistry::setDefaultAction(const QString& module, const QString& action) {
    m_defaults.insert(module, action);
}

const Action* ActionRegistry::find(const QString& module, const QString& action) const {
    auto it = m_actions.constFind(keyOf(module, action, true));
    if (it == m_actions.constEnd())
        it = m_actions.constFind(keyOf(module, action, false));
    return it == m_actions.constEnd() ? nullptr : &it.value();
}

const Action* ActionRegistry::find(const QString& module, const QString& action,
                                   Method method) const {
    // The fallback can return an action of another method, as can the shared write key: a PUT
    // finds an action registered as POST. Compare Action::method where the exact one matters.
    const auto it = m_actions.constFind(keyOf(module, action, method == Method::Get));
    return it == m_actions.constEnd() ? find(module, action) : &it.value();
}

QString ActionRegistry::defaultAction(const QString& module) const {
    // Empty when the module has no default.
    return m_defaults.value(module);
}

QList<const Action*> ActionRegistry::actions() const {
    QList<const Action*> out;
    out.reserve(m_actions.size());
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it) out.append(&it.value());
    std::sort(out.begin(), out.end(), [](const Action* a, const Action* b) {
        // Named variables because std::tie binds only to lvalues; false sorts first, putting a
        // read before its write.
        const bool aWrite = !a->isRead(), bWrite = !b->isRead();
        return std::tie(a->module, a->action, aWrite) < std::tie(b->module, b->action, bWrite);
    });
    return out;
}

}  // namespace srv
