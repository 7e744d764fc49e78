/*
 * Cleans and checks the base URL of a server. validate normalises the text, parses it strictly,
 * then limits the scheme, asking isLocalOrPrivateHost only for plain http. It returns just a
 * message, so a caller wanting the cleaned URL must call normalize as well.
 */
#include "core/utils/server_url_utils.h"

#include <QStringList>
#include <QUrl>

namespace {

// A part of a dotted IPv4 address: one to three digits, 0 to 255.
std::optional<int> octet(const QString& part) {
    // The limit of three digits also keeps toInt within range.
    if (part.isEmpty() || part.size() > 3)
        return std::nullopt;
    for (const QChar c : part) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    const int value = part.toInt();
    if (value > 255)
        return std::nullopt;
    return value;
}

}  // namespace

QString ServerUrlUtils::normalize(const QString& text) {
    QString url = text.trimmed();
    if (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}

std::optional<QString> ServerUrlUtils::validate(const QString& text) {
    const QString url = normalize(text);
    if (url.isEmpty())
        return QStringLiteral("Please enter a server URL");
    const QUrl parsed(url, QUrl::StrictMode);
    // "localhost:8080" fails here: it parses as the scheme "localhost" with no host.
    if (!parsed.isValid() || parsed.scheme().isEmpty() || parsed.host().isEmpty())
        return QStringLiteral("Enter a valid server URL");
    // QUrl reports the scheme in lower case, so "HTTP://" counts as http.
    const QString scheme = parsed.scheme();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return QStringLiteral("URL must start with http:// or https://");
    if (scheme == QLatin1String("http") && !isLocalOrPrivateHost(parsed.host()))
        return QStringLiteral(
            "Use https:// for public servers. http:// is allowed only for localhost or private "
            "LAN servers.");
    return std::nullopt;
}

bool ServerUrlUtils::isLocalOrPrivateHost(const QString& host) {
    const QString h = host.trimmed().toLower();
    if (h == QLatin1String("localhost") || h == QLatin1String("127.0.0.1") ||
        h == QLatin1String("::1"))
        return true;
    if (h.endsWith(QLatin1String(".local")))
        return true;
    // Names that merely begin like an address do not pass: "10.0.0.5.example.com" splits into six
    // parts.
    const QStringList parts = h.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    int n[4];
    for (int i = 0; i < 4; ++i) {
        const auto value = octet(parts[i]);
        if (!value)
            return false;
        n[i] = *value;
    }
    const int a = n[0];
    const int b = n[1];
    return a == 10 || a == 127 || (a == 192 && b == 168) || (a == 172 && b >= 16 && b <= 31) ||
           (a == 169 && b == 254);
}
