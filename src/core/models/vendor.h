#pragma once

#include "core/models/party.h"

#include <QJsonObject>

// A vendor (supplier): the party fields alone, written back by Party::toJson.
// The defaults are those of a vendor made in code.
struct Vendor : Party {
    // Never fails: every field has a lenient reading.
    static Vendor fromJson(const QJsonObject& o) { return Vendor{Party::fromJson(o)}; }

    friend bool operator==(const Vendor&, const Vendor&) = default;
};
