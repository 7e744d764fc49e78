#pragma once

#include "core/models/business_profile.h"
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

private:
    explicit SettingsRepository(ApiService& api) : RepositoryBase(api) {}
};
