/*
 * Sends the password change and the branch reads and writes to "/settings.php", naming the wanted
 * action for each. Nothing is kept between calls: a method builds its request, awaits the server
 * and turns the reply into its result.
 */
#include "core/repositories/settings_repository.h"
#include "core/repositories/whole_list.h"

namespace {

const QString kSettings = QStringLiteral("/settings.php");

}  // namespace

QCoro::Task<PasswordChangeResult> SettingsRepository::changePassword(QString currentPassword,
                                                                     QString newPassword) {
    const QJsonObject body{{QStringLiteral("current_password"), currentPassword},
                           {QStringLiteral("new_password"), newPassword}};
    const QString path = actionPath(kSettings, QStringLiteral("change_password"));
    const QJsonObject reply = co_await api().post(path, body);
    co_return PasswordChangeResult::fromJson(reply);
}

QCoro::Task<QList<Branch>> SettingsRepository::listBranches() {
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("action"), QStringLiteral("list_branches"));
    // The query holds only the action; `read` adds page and limit to a copy for each request and
    // joins the pages into one list.
    co_return co_await whole_list::read<Branch>(api(), kSettings, query, "branches");
}

QCoro::Task<> SettingsRepository::saveBranch(QString name, QString address) {
    const QJsonObject body{{QStringLiteral("name"), name.trimmed()},
                           {QStringLiteral("address"), address.trimmed()}};
    const QString path = actionPath(kSettings, QStringLiteral("save_branch"));
    const QJsonObject reply = co_await api().post(path, body);
    // The task returns no value, so this check is the only use made of the reply.
    checkAccepted(reply);
}
