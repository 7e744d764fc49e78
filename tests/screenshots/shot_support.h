#pragma once

// What the screenshot programs share: the output folder from the command
// line, preferences kept away from the user's own, and saving a grab.

#include "core/platform/preferences.h"

#include <QDir>
#include <QSize>
#include <QString>
#include <QTextStream>
#include <QWidget>
#include <memory>

namespace shots {

// The screen of the small laptop the window must fit on: 1366 × 768.
inline const QSize kLaptop(1366, 768);

// Reads the output folder (the first argument) and creates it, and installs
// in-memory preferences so that nothing of the user's own is read or
// written. Answers 0, or the exit code after saying what went wrong.
inline int prepare(int argc, char** argv, const char* program, QDir* out) {
    if (argc < 2) {
        QTextStream(stderr) << "usage: " << program << " OUTPUT_FOLDER\n";
        return 2;
    }
    *out = QDir(QString::fromLocal8Bit(argv[1]));
    if (!out->mkpath(QStringLiteral("."))) {
        QTextStream(stderr) << "cannot create " << out->path() << "\n";
        return 1;
    }
    Preferences::install(std::make_unique<MemoryPreferences>());
    return 0;
}

// Saves a picture of `page` as `name` in `out` and prints the file's path;
// false, with a message, when it could not be written.
inline bool save(QWidget* page, const QDir& out, const QString& name) {
    const QString file = out.filePath(name);
    if (!page->grab().save(file)) {
        QTextStream(stderr) << "cannot write " << file << "\n";
        return false;
    }
    QTextStream(stdout) << file << "\n";
    return true;
}

}  // namespace shots
