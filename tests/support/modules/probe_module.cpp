// A module the loader's tests open: it provides ProbeGreeter and nothing else.
#include "core/platform/module_entry.h"
#include "support/modules/probe_interface.h"

#include <cstring>

namespace {
class Greeter : public ProbeGreeter {
public:
    QString greet(const QString& name) const override { return QStringLiteral("Namaste, ") + name; }
};
}  // namespace

void* veltrona_module_entry(const char* interfaceId) {
    static Greeter greeter;
    if (std::strcmp(interfaceId, ProbeGreeter::kInterfaceId) == 0)
        return static_cast<ProbeGreeter*>(&greeter);
    return nullptr;
}
