#pragma once

#include "core/models/business_profile.h"

#include <qcoro/qcorotask.h>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

// The session of the signed-in user: who, with which role, in which business.
//
// One instance lives as long as the root view; screens connect to changed()
// and re-read the state. The bearer token is never held here: it lives in the
// secure store (AuthStorage) and the REST client reads it per request.
//
// Operations that answer std::optional<QString> give nothing on success and a
// sentence ready for a message bar on failure; they never throw. Every change
// of the state is written to the stored copies first, then notified once.
//
// The session also keeps SessionScope (stamped on offline writes) and the
// business settings mirror in step with the current user and business: the
// mirror is loaded from the server after restore, sign-in, switch and
// business save (the local mirror when that fails) and cleared whenever the
// business changes or the user signs out.
class AuthService : public QObject {
    Q_OBJECT
public:
    explicit AuthService(QObject* parent = nullptr);
    ~AuthService() override;

    // True until checkAuthState has finished (the splash shows meanwhile).
    bool isLoading() const { return m_isLoading; }
    bool isAuthenticated() const { return m_isAuthenticated; }
    // The user's record as the server sent it; none when signed out or when
    // the server sent none.
    const std::optional<QJsonObject>& user() const { return m_user; }
    // The current business record; none for an account without a business.
    const std::optional<QJsonObject>& business() const { return m_business; }
    // The current business read as a profile; none without a business.
    std::optional<BusinessProfile> businessProfile() const;
    // The user's name and email as text; empty when signed out or without one.
    QString userName() const;
    QString userEmail() const;
    // The current business's id as text; empty without a business or id.
    QString businessId() const;
    // The `role` entry of user() as text; none without a user record or
    // without that entry. This is what Rbac::can takes.
    std::optional<QString> role() const;
    // Why the stored session could not be restored (the secure store failed);
    // empty otherwise. The user is then signed out and may sign in again.
    QString restoreError() const { return m_restoreError; }

    // Restores the stored session. Run once right after construction, without
    // waiting; ends with isLoading() false and one notification, whatever
    // happens.
    QCoro::Task<> checkAuthState();

    QCoro::Task<std::optional<QString>> login(QString email, QString password);
    QCoro::Task<std::optional<QString>> registerUser(QString name, QString email, QString password);
    QCoro::Task<std::optional<QString>> forgotPassword(QString email);
    QCoro::Task<std::optional<QString>> resetPassword(QString email, QString otp,
                                                      QString newPassword);
    // Ends the session locally whatever the server answers.
    QCoro::Task<> logout();

    // The user's businesses (`id`, `name`, `role`, ...). Raises AppError
    // "Unable to load businesses: ..." on failure.
    QCoro::Task<QList<QJsonObject>> getCompanies();
    // The same list read as profiles.
    QCoro::Task<QList<BusinessProfile>> listBusinesses();
    QCoro::Task<std::optional<QString>> switchCompany(qint64 companyId);
    // Re-checks the current business and the user's role in it against the
    // server's list. Never fails: any failure leaves everything as it was.
    QCoro::Task<> refreshBusinessFromServer();
    // Records the business that business setup saved, with the new token and
    // role when the server sent them. Store failures reach the caller.
    QCoro::Task<> saveBusiness(QJsonObject business, std::optional<QString> token,
                               std::optional<QString> role);
    QCoro::Task<> saveBusiness(BusinessProfile business, std::optional<QString> token,
                               std::optional<QString> role);

    void notifyListeners() { emit changed(); }

signals:
    void changed();

private:
    void storeUser(const std::optional<QJsonObject>& user);
    void setUserRole(const QString& role);
    // Makes `business` current; when it is another business than before, the
    // settings mirror of the old one is dropped.
    void setBusiness(const std::optional<QJsonObject>& business);
    void updateScope() const;
    // The business's settings from the server, or the local mirror when the
    // server cannot be read. Waits first for a refresh a restore left running.
    QCoro::Task<> loadBusinessSettings();
    static QCoro::Task<> fetchBusinessSettings();

    bool m_isLoading = true;
    bool m_isAuthenticated = false;
    std::optional<QJsonObject> m_user;
    std::optional<QJsonObject> m_business;
    QString m_restoreError;
    // A restored session starts from the mirror; the server's settings follow
    // in this refresh, which ends before any other load of the settings.
    std::optional<QCoro::Task<>> m_settingsRefresh;
};
