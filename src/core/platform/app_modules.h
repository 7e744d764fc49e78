#pragma once

#include "core/platform/module_entry.h"

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QString>
#include <QStringList>

// Libraries the first page does not need (HTTP, PDF writing and preview, printing,
// spreadsheets, barcodes) stay out of the executable's link, so a start does
// not pay for loading them. Code that needs one lives in a module: a shared
// library `veltrona_<name>` made with veltrona_add_module()
// (cmake/VeltronaTarget.cmake), opened on first use and kept open.
//
// A module links Qt and its third-party library only and exports one C entry,
// veltrona_module_entry (module_entry.h), which returns its implementation of
// the interface named `interfaceId`, or null when it has none. The interface is an abstract class
// declared in core beside its callers, with a `static constexpr char kInterfaceId[]` that changes
// whenever the class does. A module receives prepared data through its interface and includes no
// core service: it has no copies of their instances.
class AppModules {
public:
    // Opens module `name` (off the UI thread, once) and returns its
    // implementation of Interface. Throws AppError naming the module and what
    // is wrong when it is not installed, cannot be loaded or lacks Interface.
    template <class Interface>
    static QCoro::Task<Interface*> load(QString name) {
        const auto interfaceId = QByteArray(Interface::kInterfaceId);
        void* found = co_await entry(name, interfaceId);
        co_return static_cast<Interface*>(found);
    }

    // The untyped form of load(): the entry's answer for `interfaceId`.
    static QCoro::Task<void*> entry(QString name, QByteArray interfaceId);

    // The file of module `name`, named as the build names modules
    // (libveltrona_<name>.so here).
    static QString fileName(const QString& name);
    // Folders searched in order: the folder the build puts the modules in
    // (found from the executable's folder), then `lib/veltrona-erp` beside an
    // installed executable's folder.
    static QStringList searchPaths();
    // Tests point the search elsewhere; an empty list restores the default.
    static void setSearchPathsForTesting(const QStringList& paths);
};
