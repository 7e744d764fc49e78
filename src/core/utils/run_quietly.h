#pragma once

#include <qcoro/qcorotask.h>

// Lets `task` run on its own, awaited by nobody: it never raises (whatever
// it throws is dropped), so it suits work that touches no screen, such as a
// push to Tally after a save.
inline void runQuietly(QCoro::Task<> task) {
    [](QCoro::Task<> t) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (...) {
        }
    }(std::move(task));
}
