#include "core/platform/connectivity.h"

#include <QNetworkInformation>

namespace {
std::unique_ptr<Connectivity>& slot() {
    static std::unique_ptr<Connectivity> c;
    return c;
}

QStringList kindsOf(QNetworkInformation* info) {
    if (!info) return {QStringLiteral("other")};
    if (info->reachability() == QNetworkInformation::Reachability::Disconnected) {
        return {QStringLiteral("none")};
    }
    switch (info->transportMedium()) {
        case QNetworkInformation::TransportMedium::Ethernet: return {QStringLiteral("ethernet")};
        case QNetworkInformation::TransportMedium::WiFi: return {QStringLiteral("wifi")};
        case QNetworkInformation::TransportMedium::Cellular: return {QStringLiteral("mobile")};
        case QNetworkInformation::TransportMedium::Bluetooth: return {QStringLiteral("bluetooth")};
        default: return {QStringLiteral("other")};
    }
}
}  // namespace

Connectivity& Connectivity::instance() {
    auto& c = slot();
    if (!c) c = std::make_unique<SystemConnectivity>();
    return *c;
}

void Connectivity::install(std::unique_ptr<Connectivity> c) { slot() = std::move(c); }

SystemConnectivity::SystemConnectivity() {
    if (!QNetworkInformation::loadDefaultBackend()) {
        QNetworkInformation::loadBackendByName(u"glib");
    }
    if (auto* info = QNetworkInformation::instance()) {
        const auto report = [this, info] { emit kindsChanged(kindsOf(info)); };
        connect(info, &QNetworkInformation::reachabilityChanged, this, report);
        connect(info, &QNetworkInformation::transportMediumChanged, this, report);
    }
}

QStringList SystemConnectivity::currentKinds() { return kindsOf(QNetworkInformation::instance()); }
