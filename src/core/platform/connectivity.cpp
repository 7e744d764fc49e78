/*
 * Keeps one process-wide connectivity object, made from the network module when first needed, and
 * turns that module's change callbacks into the kindsChanged signal.
 */
#include "core/platform/connectivity.h"

#include "core/platform/app_modules.h"
#include "core/transport/http_transport.h"

#include <QPointer>

namespace {
std::unique_ptr<Connectivity>& slot() {
    static std::unique_ptr<Connectivity> c;
    return c;
}
}  // namespace

QCoro::Task<Connectivity*> Connectivity::instance() {
    if (!slot()) {
        QCoro::Task<NetworkState*> loading =
            AppModules::load<NetworkState>(QString::fromLatin1(NetworkState::kModule));
        NetworkState* state = co_await std::move(loading);
        // Another caller may have installed one meanwhile.
        if (!slot())
            slot() = std::make_unique<SystemConnectivity>(*state);
    }
    // The slot keeps ownership: a later install() destroys this object, so a pointer held across
    // one dangles.
    co_return slot().get();
}

void Connectivity::install(std::unique_ptr<Connectivity> c) { slot() = std::move(c); }

SystemConnectivity::SystemConnectivity(NetworkState& state) : m_state(state) {
    // The watch outlives this object when tests install another.
    m_state.watch([self = QPointer<SystemConnectivity>(this)] {
        // The callback carries no data, so the kinds are read again at each call.
        if (self)
            emit self->kindsChanged(self->m_state.currentKinds());
    });
}

QStringList SystemConnectivity::currentKinds() { return m_state.currentKinds(); }
