#pragma once

#include "core/models/business_profile.h"
#include "core/models/settings_hub.h"
#include "core/repositories/repository_base.h"

#include <qcoro/qcorotask.h>
#include <QJsonObject>
#include <QString>

// The client's access to the server module "/settings.php". Its writes need
// a live server: they are never queued offline.
class SettingsRepository : public RepositoryBase {
public:
    static SettingsRepository& instance();

    // Creates or updates the business: POST setup_business with the profile
    // fields, then "logo_base64" and "signature_base64" when not empty. A
    // reply that says no is answered (accepted false), not raised; a failed
    // request raises ApiError.
    QCoro::Task<BusinessSetupResult> setupBusiness(BusinessSetupFields fields, QString logoBase64,
                                                   QString signatureBase64);

    static QJsonObject setupBusinessBody(const BusinessSetupFields& fields,
                                         const QString& logoBase64, const QString& signatureBase64);

    // --- Settings hub: the user's password and the business's branches ---
    // POST change_password with both texts as typed. A reply is answered
    // (success or the server's message); a failed request raises.
    QCoro::Task<PasswordChangeResult> changePassword(QString currentPassword, QString newPassword);
    // Every branch, page after page; a missing `data` is none.
    QCoro::Task<QList<Branch>> listBranches();
    // POST save_branch with the trimmed name and address; raises on failure.
    QCoro::Task<> saveBranch(QString name, QString address);

private:
    explicit SettingsRepository(ApiService& api) : RepositoryBase(api) {}
};
