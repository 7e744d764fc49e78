#pragma once

#include "core/models/invoice_settings.h"

#include <qcoro/qcorotask.h>
#include <QString>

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
// an object or a file that cannot be written raises.
QCoro::Task<FileWritten> backupToFile();
QCoro::Task<FileWritten> exportToFile();
// The file read as one JSON object (anything else raises before a request
// is made), then POST restore / import_settings with it.
QCoro::Task<SettingsWriteResult> restoreFromFile(QString file);
QCoro::Task<SettingsWriteResult> importFromFile(QString file);

}  // namespace settings_transfer
