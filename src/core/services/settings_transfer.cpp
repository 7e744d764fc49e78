#include "core/services/settings_transfer.h"

#include "core/repositories/settings_repository.h"
#include "core/services/settings_file_service.h"

namespace settings_transfer {

QCoro::Task<FileWritten> backupToFile() {
    const SettingsFileReply reply = co_await SettingsRepository::instance().backup();
    if (!reply.success)
        co_return FileWritten{false, reply.message, {}};
    const QString file = co_await SettingsFileService::instance().saveBackup(reply.content);
    co_return FileWritten{true, reply.message, file};
}

QCoro::Task<FileWritten> exportToFile() {
    const SettingsFileReply reply = co_await SettingsRepository::instance().exportSettings();
    if (!reply.success)
        co_return FileWritten{false, reply.message, {}};
    const QString file = co_await SettingsFileService::instance().saveSettingsConfig(reply.content);
    co_return FileWritten{true, reply.message, file};
}

QCoro::Task<SettingsWriteResult> restoreFromFile(QString file) {
    const QJsonObject backup = co_await SettingsFileService::instance().readJson(file);
    co_return co_await SettingsRepository::instance().restore(backup);
}

QCoro::Task<SettingsWriteResult> importFromFile(QString file) {
    const QJsonObject config = co_await SettingsFileService::instance().readJson(file);
    co_return co_await SettingsRepository::instance().importSettings(config);
}

}  // namespace settings_transfer
