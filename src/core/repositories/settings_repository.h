#pragma once

#include "core/models/audit_event.h"
#include "core/models/backup_restore.h"
#include "core/models/business_profile.h"
#include "core/models/business_user.h"
#include "core/models/invoice_settings.h"
#include "core/models/paginated_result.h"
#include "core/models/settings_hub.h"
#include "core/repositories/repository_base.h"

#include <qcoro/qcorotask.h>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>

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

    // Users of the business and the audit log (settings_repository_users.cpp).
    static constexpr int kUsersPerPage = 50;
    static constexpr int kAuditEvents = 200;
    // GET list_users with page, limit 50 and the query (URL-encoded, empty
    // when there is no search), all in the path. Page and total fall back to
    // the page asked and the rows received.
    QCoro::Task<PaginatedResult<BusinessUser>> listUsers(int page, QString query);
    static QString listUsersPath(int page, const QString& query);
    // The three writes answer the server's verdict; a reply that refused
    // (success false or an error status) is a result, not raised. Only a
    // request that got no reply raises.
    QCoro::Task<UserWriteResult> inviteUser(QString name, QString email, QString password,
                                            QString role);
    QCoro::Task<UserWriteResult> updateUserRole(QString userId, QString role);
    QCoro::Task<UserWriteResult> removeUser(QString userId);
    // The latest 200 events, newest first as the server orders them.
    QCoro::Task<QList<AuditEvent>> auditLog();

    // --- Invoice settings, backup, restore and settings files ---
    // (settings_repository_invoice.cpp) A reply is answered (success or the
    // server's message); a request that failed (no connection, an error
    // status) raises ApiError.
    QCoro::Task<InvoiceSettings> invoiceSettings();
    QCoro::Task<SettingsWriteResult> saveInvoiceSettings(InvoiceSettings settings,
                                                         QString logoBase64);
    // GET backup / export_settings: the object under "backup" / "config".
    QCoro::Task<SettingsFileReply> backup();
    QCoro::Task<SettingsFileReply> exportSettings();
    // GET backup, its reply written to `replyFile` as it comes instead
    // (a backup runs to hundreds of megabytes): {"backup", "message",
    // "success"}, for the caller to read from the file.
    QCoro::Task<> backupToFile(QString replyFile, std::function<void(qint64)> received = {});
    // POST restore {"backup": …} / import_settings {"config": …}. A restore
    // the server took drops every list snapshot of this computer.
    QCoro::Task<SettingsWriteResult> restore(QJsonObject backup);
    QCoro::Task<SettingsWriteResult> importSettings(QJsonObject config);

    // A backup of any size sent back in pieces (each a request under the
    // server's cap) and restored by the server while the app asks how it
    // goes. POST restore_upload {"upload_id" (not with the first piece),
    // "offset", "data" (Base64), "encoding" (with the first piece: "gzip" or
    // "identity")}; POST restore_start {"upload_id", "size"}; GET
    // restore_status with upload_id. Failed requests raise ApiError with the
    // server's message. A restore that ended well drops the list snapshots,
    // as restore() does.
    QCoro::Task<RestorePieceReply> restoreUpload(QString uploadId, qint64 offset, QByteArray piece,
                                                 bool gzip);
    QCoro::Task<> restoreStart(QString uploadId, qint64 size);
    QCoro::Task<RestoreStatus> restoreStatus(QString uploadId);

private:
    QCoro::Task<> dropSnapshotsAfterRestore();
    QCoro::Task<UserWriteResult> userWrite(QString action, QJsonObject body);

    explicit SettingsRepository(ApiService& api) : RepositoryBase(api) {}
};
