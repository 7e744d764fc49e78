/*
 * Offers a saved file through a replaceable sheet kept in one static slot; the system sheet opens
 * the file's folder with the URL launcher, the memory sheet records the offer, and both report
 * trouble by throwing.
 */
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

// The base is built before m_folder, so the message reads `folder` before it is moved from.
FolderNotShown::FolderNotShown(QString folder)
    : AppError(
          QStringLiteral("%1 was saved, but no program here could show its folder.").arg(folder)),
      m_folder(std::move(folder)) {}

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
        throw FolderNotShown(folder);
    co_return;
}

QCoro::Task<> MemoryShareSheet::shareFile(QString path, QString text) {
    if (!m_failure.isEmpty())
        throw AppError(m_failure);
    // Recorded between the two checks: a set failure leaves no entry, an offer whose folder was
    // not shown does.
    m_shared.append({path, text});
    if (m_folderNotShown)
        throw FolderNotShown(QFileInfo(path).absolutePath());
    co_return;
}
