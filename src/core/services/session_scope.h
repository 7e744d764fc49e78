#pragma once

#include <QString>
#include <functional>

// Who is signed in, in which business, on which server. The offline queue
// stamps every write with it and replays only the writes of the current
// scope, so a queued write never reaches another business, user or server.
// The session store sets it on sign-in, business switch and sign-out.
struct SessionScope {
    QString businessId;
    QString userId;

    bool isEmpty() const { return businessId.isEmpty() && userId.isEmpty(); }
    bool operator==(const SessionScope&) const = default;

    static SessionScope current();
    static void setCurrent(const SessionScope& scope);
    // Called on the caller's thread after every change of the current scope
    // (the queue counts shown follow the session). Kept for the whole run.
    static void addChangeListener(std::function<void()> listener);
};
