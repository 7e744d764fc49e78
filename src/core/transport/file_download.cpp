/*
 * Loads the network module's downloader on first use and passes each request to it; a load that
 * throws leaves the pointer null, so the next call tries again.
 */
#include "core/transport/file_download.h"

#include "core/platform/app_modules.h"

QCoro::Task<bool> FileDownload::perform(DownloadRequest request) {
    // The UI thread's only: AppModules keeps its table there.
    static FileDownload* downloader = nullptr;
    if (!downloader) {
        QCoro::Task<FileDownload*> loading =
            AppModules::load<FileDownload>(QString::fromLatin1(kModule));
        downloader = co_await std::move(loading);
    }
    QCoro::Task<bool> done = downloader->download(std::move(request));
    co_return co_await std::move(done);
}
