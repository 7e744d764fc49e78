#pragma once

#include <QString>

// The well-known per-user folders. Tests point them all at one temporary
// directory with setRootForTesting, so they never touch the user's folders.
class AppFolders {
public:
    static QString applicationSupport();
    static QString documents();
    static QString downloads();
    static QString temporary();

    // Every folder becomes a sub-folder of root; an empty root restores the
    // platform's folders.
    static void setRootForTesting(const QString& root);
};
