#include "core/platform/share_sheet.h"

#include "core/platform/url_launcher.h"
#include "core/utils/app_error.h"

#include <QFileInfo>
#include <QUrl>

namespace {

std::unique_ptr<ShareSheet>& installed() {
    static std::unique_ptr<ShareSheet> sheet;
    return sheet;
}

}  // namespace

ShareSheet& ShareSheet::instance() {
    static SystemShareSheet system;
    return installed() ? *installed() : system;
}

void ShareSheet::install(std::unique_ptr<ShareSheet> sheet) {
    installed() = std::move(sheet);
}

QCoro::Task<> SystemShareSheet::shareFile(QString path, QString text) {
    Q_UNUSED(text);
    const QString folder = QFileInfo(path).absolutePath();
    if (!UrlLauncher::instance().open(QUrl::fromLocalFile(folder)))
        throw AppError(
            QStringLiteral("%1 was saved, but no program here could show its folder.").arg(path));
    co_return;
}

QCoro::Task<> MemoryShareSheet::shareFile(QString path, QString text) {
    if (!m_failure.isEmpty())
        throw AppError(m_failure);
    m_shared.append({path, text});
    co_return;
}
