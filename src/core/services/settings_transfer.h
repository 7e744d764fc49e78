#pragma once

#include "core/models/backup_restore.h"
#include "core/models/invoice_settings.h"

#include <qcoro/qcorotask.h>
#include <QString>
#include <functional>

// The server's backup and settings carried to and from files: a reply's
// object written as a new file (SettingsFileService), or a saved file read
// and sent back. The objects pass through unchanged; nothing here shows
// anything.
namespace settings_transfer {

// A write the server answered: the new file when it said yes.
struct FileWritten {
    bool success = false;
    QString message;  // the reply's "message" when it said no
    QString file;     // full path; empty when nothing was written
};

// GET backup / export_settings, then the object under "backup" / "config"
// (missing: empty) into a new file. A failed request, a member that is not
// an object or a file that cannot be written raises. A backup goes from the
// reply to its file a piece at a time (a temporary file holds the reply
// meanwhile), so its size does not matter.
QCoro::Task<FileWritten> backupToFile();
QCoro::Task<FileWritten> exportToFile();
// The file read as one JSON object (anything else raises before a request
// is made), then POST import_settings with it.
QCoro::Task<SettingsWriteResult> importFromFile(QString file);

// A saved backup put back, whatever its size: the file is checked (one JSON
// object, or it raises and sends nothing), sent gzip-compressed in pieces of
// at most kPieceBytes, and restored by the server, which is asked how far it
// got every kPollMs; `progress` hears of each step on the calling thread.
// A piece whose request got no answer is sent again (up to kAttempts
// times), and so is a status request. A restore the server could not do
// answers success false with its reason; a failed request raises ApiError.
using ProgressFn = std::function<void(const RestoreProgress&)>;
QCoro::Task<SettingsWriteResult> restoreFromFile(QString file, ProgressFn progress = {});

constexpr qint64 kPieceBytes = qint64(2) << 20;
constexpr int kPollMs = 500;
constexpr int kAttempts = 4;

}  // namespace settings_transfer
