#include "core/services/auth_service.h"

#include "core/config/preference_keys.h"
#include "core/models/json_fields.h"
#include "core/platform/preferences.h"
#include "core/services/auth_storage.h"
#include "core/services/business_settings_service.h"
#include "core/services/session_scope.h"
#include "core/transport/api_service.h"
#include "core/transport/offline_queue_service.h"
#include "core/utils/app_error.h"
#include "core/utils/error_utils.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QPointer>
#include <QtDebug>

namespace {

const QString kLegacyToken = QString(PreferenceKeys::authToken);
const QString kUserData = QString(PreferenceKeys::userData);
const QString kBusinessData = QString(PreferenceKeys::businessData);
const QString kRole = QStringLiteral("role");

bool isTrue(const QJsonValue& v) {
    return v.isBool() && v.toBool();
}

// The reply's `token` when it is a non-empty text.
std::optional<QString> tokenOf(const QJsonObject& reply) {
    const QJsonValue token = reply.value(QStringLiteral("token"));
    if (!token.isString() || token.toString().isEmpty())
        return std::nullopt;
    return token.toString();
}

// A record is only taken when it is a JSON object; anything else counts as
// no record.
std::optional<QJsonObject> objectOf(const QJsonValue& v) {
    if (!v.isObject())
        return std::nullopt;
    return v.toObject();
}

std::optional<QJsonObject> decodeObject(const QString& text) {
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isObject())
        return std::nullopt;
    return doc.object();
}

QString encode(const std::optional<QJsonObject>& record) {
    if (!record)
        return QStringLiteral("null");
    return QString::fromUtf8(QJsonDocument(*record).toJson(QJsonDocument::Compact));
}

// The reply's `message` as text, or `fallback` when it has none.
QString messageOr(const QJsonObject& reply, const QString& fallback) {
    const QJsonValue m = reply.value(QStringLiteral("message"));
    if (m.isUndefined() || m.isNull())
        return fallback;
    const QString text = jsonTextForm(m);
    return text.isEmpty() ? fallback : text;
}

QString idText(const std::optional<QJsonObject>& record) {
    return record ? jsonTextForm(record->value(QStringLiteral("id"))) : QString();
}

// Posts a write whose only answer is success or a sentence for the user.
QCoro::Task<std::optional<QString>> postForOutcome(QString path, QJsonObject body,
                                                   QString fallback) {
    try {
        const QJsonObject reply = co_await ApiService::instance().post(path, body);
        if (isTrue(reply.value(QStringLiteral("success"))))
            co_return std::nullopt;
        co_return messageOr(reply, fallback);
    } catch (...) {
        co_return friendlyError(std::current_exception());
    }
}

}  // namespace

AuthService::AuthService(QObject* parent) : QObject(parent) {}

AuthService::~AuthService() = default;

QString AuthService::businessId() const {
    return m_business ? jsonfields::textForm(*m_business, QLatin1String("id")) : QString();
}

std::optional<BusinessProfile> AuthService::businessProfile() const {
    if (!m_business)
        return std::nullopt;
    return BusinessProfile::fromJson(*m_business);
}

QString AuthService::userName() const {
    return m_user ? jsonfields::textForm(*m_user, QLatin1String("name")) : QString();
}

QString AuthService::userEmail() const {
    return m_user ? jsonfields::textForm(*m_user, QLatin1String("email")) : QString();
}

std::optional<QString> AuthService::role() const {
    if (!m_user)
        return std::nullopt;
    const QJsonValue v = m_user->value(kRole);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    return jsonTextForm(v);
}

void AuthService::storeUser(const std::optional<QJsonObject>& user) {
    Preferences::instance().setString(kUserData, encode(user));
    m_user = user;
}

void AuthService::setUserRole(const QString& role) {
    // A copy with the new entry, never an edit of the record in place.
    QJsonObject copy = *m_user;
    copy.insert(kRole, role);
    storeUser(copy);
}

void AuthService::setBusiness(const std::optional<QJsonObject>& business) {
    const bool other = idText(m_business) != idText(business) || !m_business || !business;
    m_business = business;
    if (other)
        BusinessSettingsService::instance().clear();
}

void AuthService::updateScope() const {
    if (!m_isAuthenticated) {
        SessionScope::setCurrent({});
        return;
    }
    SessionScope::setCurrent(
        {idText(m_business),
         m_user ? jsonTextForm(m_user->value(QStringLiteral("id"))) : QString()});
}

QCoro::Task<> AuthService::loadBusinessSettings() {
    // A refresh still under way would write its business's settings over
    // these when it ends.
    if (m_settingsRefresh) {
        QCoro::Task<> running = std::move(*m_settingsRefresh);
        m_settingsRefresh.reset();
        co_await std::move(running);
    }
    co_await fetchBusinessSettings();
}

QCoro::Task<> AuthService::fetchBusinessSettings() {
    auto& settings = BusinessSettingsService::instance();
    bool loaded = false;
    try {
        co_await settings.loadRemote();
        loaded = true;
    } catch (...) {
        loaded = false;
    }
    if (!loaded)
        co_await settings.init();
}

QCoro::Task<> AuthService::checkAuthState() {
    Preferences& prefs = Preferences::instance();
    AuthStorage& storage = AuthStorage::instance();
    // Without a stored user there is no session to restore, whatever the
    // secure store holds: the user is signed out at once, and any token left
    // behind is cleared a little later. The start does not wait on the
    // keyring (the system's secret service can take a good part of a second
    // to answer first), and a failed clear is tried again at the next start.
    if (!prefs.getString(kUserData)) {
        prefs.remove(kUserData);
        prefs.remove(kLegacyToken);
        prefs.remove(kBusinessData);
        m_isAuthenticated = false;
        m_user.reset();
        m_business.reset();
        updateScope();
        m_isLoading = false;
        notifyListeners();
        storage.clearLeftoverLater();
        co_return;
    }
    try {
        std::optional<QString> token = co_await storage.reloadToken();
        const std::optional<QString> legacy = prefs.getString(kLegacyToken);

        // A token kept in plain preferences by an older version moves into
        // the secure store once, and is gone from the preferences for good.
        if ((!token || token->isEmpty()) && legacy && !legacy->isEmpty()) {
            const QString moved = *legacy;
            co_await storage.writeToken(moved);
            prefs.remove(kLegacyToken);
            token = moved;
        }
        // A legacy token that was not needed is stale, but still a secret in
        // plain preferences: it goes too.
        if (legacy)
            prefs.remove(kLegacyToken);

        const std::optional<QString> userData = prefs.getString(kUserData);
        const std::optional<QString> businessData = prefs.getString(kBusinessData);
        if (!token || !userData) {
            co_await storage.clear();
            prefs.remove(kUserData);
            prefs.remove(kBusinessData);
        } else {
            m_user = decodeObject(*userData);
            m_business = businessData ? decodeObject(*businessData) : std::nullopt;
            m_isAuthenticated = true;
            updateScope();
            // The first page is built from the settings this machine kept,
            // without waiting for the server; its copy replaces them after.
            co_await BusinessSettingsService::instance().init();
            m_settingsRefresh.emplace(fetchBusinessSettings());
        }
    } catch (...) {
        // A secure store that cannot be read leaves the user signed out with
        // the reason to show; the stored copies stay for a later attempt.
        m_restoreError = friendlyError(std::current_exception());
        m_isAuthenticated = false;
        m_user.reset();
        m_business.reset();
        updateScope();
    }
    m_isLoading = false;
    notifyListeners();
}

QCoro::Task<std::optional<QString>> AuthService::login(QString email, QString password) {
    try {
        const QString path = QStringLiteral("/auth.php?action=login");
        const QJsonObject body{{QStringLiteral("email"), email},
                               {QStringLiteral("password"), password}};
        const QJsonObject reply = co_await ApiService::instance().post(path, body);
        const std::optional<QString> token = tokenOf(reply);
        if (!isTrue(reply.value(QStringLiteral("success"))) || !token)
            co_return messageOr(reply, QStringLiteral("Login failed"));

        co_await AuthStorage::instance().writeToken(*token);
        Preferences& prefs = Preferences::instance();
        prefs.remove(kLegacyToken);
        const std::optional<QJsonObject> user = objectOf(reply.value(QStringLiteral("user")));
        prefs.setString(kUserData, encode(user));
        if (const std::optional<QJsonObject> business =
                objectOf(reply.value(QStringLiteral("business")))) {
            prefs.setString(kBusinessData, encode(business));
            setBusiness(business);
        }
        m_user = user;
        m_isAuthenticated = true;
        m_restoreError.clear();
        updateScope();
        co_await loadBusinessSettings();
        notifyListeners();
        co_return std::nullopt;
    } catch (...) {
        co_return friendlyError(std::current_exception());
    }
}

QCoro::Task<std::optional<QString>> AuthService::registerUser(QString name, QString email,
                                                              QString password) {
    try {
        const QString path = QStringLiteral("/auth.php?action=register");
        const QJsonObject body{{QStringLiteral("name"), name},
                               {QStringLiteral("email"), email},
                               {QStringLiteral("password"), password}};
        const QJsonObject reply = co_await ApiService::instance().post(path, body);
        const std::optional<QString> token = tokenOf(reply);
        if (!isTrue(reply.value(QStringLiteral("success"))) || !token)
            co_return messageOr(reply, QStringLiteral("Registration failed"));

        co_await AuthStorage::instance().writeToken(*token);
        Preferences::instance().remove(kLegacyToken);
        storeUser(objectOf(reply.value(QStringLiteral("user"))));
        m_isAuthenticated = true;
        m_restoreError.clear();
        updateScope();
        notifyListeners();
        co_return std::nullopt;
    } catch (...) {
        co_return friendlyError(std::current_exception());
    }
}

QCoro::Task<std::optional<QString>> AuthService::forgotPassword(QString email) {
    const QJsonObject body{{QStringLiteral("email"), email}};
    co_return co_await postForOutcome(QStringLiteral("/auth.php?action=forgot_password"), body,
                                      QStringLiteral("Something went wrong"));
}

QCoro::Task<std::optional<QString>> AuthService::resetPassword(QString email, QString otp,
                                                               QString newPassword) {
    const QJsonObject body{{QStringLiteral("email"), email},
                           {QStringLiteral("otp"), otp},
                           {QStringLiteral("new_password"), newPassword}};
    co_return co_await postForOutcome(QStringLiteral("/auth.php?action=reset_password"), body,
                                      QStringLiteral("Reset failed"));
}

QCoro::Task<> AuthService::logout() {
    // A replay pass of this session ends before the session does.
    co_await OfflineQueueService::instance().stopReplay();
    // Sent while the token is still stored, so that the server revokes it.
    try {
        const QString path = QStringLiteral("/auth.php?action=logout");
        const QJsonObject body;
        co_await ApiService::instance().post(path, body);
    } catch (...) {
        // The session ends here whatever the server does.
    }
    bool cleared = true;
    try {
        co_await AuthStorage::instance().clear();
    } catch (...) {
        cleared = false;
    }
    if (!cleared) {
        // Without "user_data" the next start removes the token anyway.
        qWarning("Sign-out: the secure store could not remove the session token");
    }
    Preferences& prefs = Preferences::instance();
    prefs.remove(kLegacyToken);
    prefs.remove(kUserData);
    prefs.remove(kBusinessData);
    m_isAuthenticated = false;
    m_user.reset();
    setBusiness(std::nullopt);
    updateScope();
    notifyListeners();
}

QCoro::Task<QList<QJsonObject>> AuthService::getCompanies() {
    QList<QJsonObject> rows;
    try {
        const QString path = QStringLiteral("/auth.php?action=list_companies");
        const QJsonObject reply = co_await ApiService::instance().get(path);
        for (const QJsonValue& row : reply.value(QStringLiteral("data")).toArray()) {
            if (row.isObject())
                rows.append(row.toObject());
        }
    } catch (...) {
        throw AppError(QStringLiteral("Unable to load businesses: ") +
                       friendlyError(std::current_exception()));
    }
    co_return rows;
}

QCoro::Task<QList<BusinessProfile>> AuthService::listBusinesses() {
    auto request = getCompanies();
    const QList<QJsonObject> rows = co_await std::move(request);
    QList<BusinessProfile> businesses;
    businesses.reserve(rows.size());
    for (const QJsonObject& row : rows) businesses.append(BusinessProfile::fromJson(row));
    co_return businesses;
}

QCoro::Task<std::optional<QString>> AuthService::switchCompany(qint64 companyId) {
    try {
        // Writes of the business being left are not sent once it is left.
        co_await OfflineQueueService::instance().stopReplay();
        const QString path = QStringLiteral("/auth.php?action=switch_company");
        const QJsonObject body{{QStringLiteral("company_id"), companyId}};
        const QJsonObject reply = co_await ApiService::instance().post(path, body);
        if (!isTrue(reply.value(QStringLiteral("success"))))
            co_return messageOr(reply, QStringLiteral("Switch failed"));
        const std::optional<QString> token = tokenOf(reply);
        if (!token)
            co_return QStringLiteral("Switch failed: missing token.");

        co_await AuthStorage::instance().writeToken(*token);
        Preferences& prefs = Preferences::instance();
        prefs.remove(kLegacyToken);
        const QJsonValue role = reply.value(kRole);
        if (m_user && !role.isUndefined() && !role.isNull())
            setUserRole(jsonTextForm(role));
        // The settings of the business left behind must not show in the new one,
        // even for a moment or when its settings cannot be fetched.
        BusinessSettingsService::instance().clear();
        if (const std::optional<QJsonObject> business =
                objectOf(reply.value(QStringLiteral("business")))) {
            prefs.setString(kBusinessData, encode(business));
            setBusiness(business);
        }
        updateScope();
        co_await loadBusinessSettings();
        notifyListeners();
        co_return std::nullopt;
    } catch (...) {
        co_return friendlyError(std::current_exception());
    }
}

QCoro::Task<> AuthService::refreshBusinessFromServer() {
    if (!m_business)
        co_return;
    // The root view may close (and this store go) while the list is read.
    QPointer<AuthService> self(this);
    try {
        const QList<QJsonObject> companies = co_await getCompanies();
        if (!self || !m_business)
            co_return;
        if (companies.isEmpty()) {
            Preferences::instance().remove(kBusinessData);
            setBusiness(std::nullopt);
            updateScope();
            notifyListeners();
            co_return;
        }
        const QString current = idText(m_business);
        QString role;
        for (const QJsonObject& row : companies) {
            if (jsonTextForm(row.value(QStringLiteral("id"))) == current) {
                role = jsonTextForm(row.value(kRole));
                break;
            }
        }
        if (m_user && !role.isEmpty() && role != jsonTextForm(m_user->value(kRole))) {
            setUserRole(role);
            notifyListeners();
        }
    } catch (...) {
        // The home router goes on with the business as it was restored.
    }
}

QCoro::Task<> AuthService::saveBusiness(BusinessProfile business, std::optional<QString> token,
                                        std::optional<QString> role) {
    const QJsonObject record = business.toJson();
    co_await saveBusiness(record, token, role);
}

QCoro::Task<> AuthService::saveBusiness(QJsonObject business, std::optional<QString> token,
                                        std::optional<QString> role) {
    co_await OfflineQueueService::instance().stopReplay();
    Preferences& prefs = Preferences::instance();
    prefs.setString(kBusinessData, encode(business));
    if (token) {
        const QString newToken = *token;
        co_await AuthStorage::instance().writeToken(newToken);
        prefs.remove(kLegacyToken);
    }
    if (m_user && (role || !m_user->contains(kRole)))
        setUserRole(role.value_or(QStringLiteral("owner")));
    setBusiness(business);
    updateScope();
    co_await loadBusinessSettings();
    notifyListeners();
}
