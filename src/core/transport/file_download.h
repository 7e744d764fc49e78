#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <QUrl>
#include <functional>

// One download for FileDownload::download.
struct DownloadRequest {
    QUrl url;
    // The file the answer's body is written to as it comes, created or
    // emptied first.
    QString path;
    // No sign of data for this long cuts the download off (0: no limit). No
    // other time-out applies.
    int receiveMs = 0;
    // Called on the UI thread as bytes arrive: received so far and the
    // announced size (0 or less when the server gives none).
    std::function<void(qint64 received, qint64 total)> progress;
};

// HTTP downloads streamed to disk, implemented by the network module (see
// HttpTransport for why HTTP lives there).
class FileDownload {
public:
    static constexpr char kInterfaceId[] = "veltrona.FileDownload/1";
    static constexpr char kModule[] = "network";

    virtual ~FileDownload() = default;
    // True once the whole body of a 200 answer is in the file; false on any
    // other status, a cut or timed-out transfer, or a write that failed. A
    // redirect is followed unless it leads from https to plain http. Never
    // throws.
    virtual QCoro::Task<bool> download(DownloadRequest request) = 0;

    // The module's downloader, then download(): throws AppError only when the
    // module is missing or unusable.
    static QCoro::Task<bool> perform(DownloadRequest request);
};
