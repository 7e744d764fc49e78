#pragma once

#include <QString>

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
};
