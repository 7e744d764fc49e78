#pragma once

#include <QString>
#include <optional>

// The rules a business-server base URL must meet. Trying an address and
// putting it to use is ServerAddress's (core/transport/server_address.h).
//
// Plain http is allowed only towards the user's own machine or a private
// network, so passwords and tokens never cross the internet unencrypted.
class ServerUrlUtils {
public:
    // Trimmed, without one trailing "/" (only one).
    static QString normalize(const QString& text);
    // A message when the URL is not acceptable, nothing when it is.
    static std::optional<QString> validate(const QString& text);
    // True when plain http may be used towards `host`: localhost, the IPv4
    // and IPv6 loopback, ".local" names and private IPv4 ranges. An address
    // whose four parts are not all 0..255 is no address at all, so not private.
    static bool isLocalOrPrivateHost(const QString& host);
};
