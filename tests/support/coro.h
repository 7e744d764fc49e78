#pragma once

#include "core/utils/app_error.h"

#include <qcoro/qcorotask.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <algorithm>
#include <exception>
#include <initializer_list>
#include <optional>
#include <vector>

// Runs a task to its end on a nested event loop and hands back its value,
// re-throwing its exception here. QCoro::waitFor never returns when the
// awaited task throws, so every test awaits through these helpers.
// (A Task whose value is a std::variant also hangs waitFor in QCoro 0.8,
// hence the plain structs.)
namespace test {

template <typename T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
};

struct VoidOutcome {
    std::exception_ptr error;
};

template <typename T>
QCoro::Task<Outcome<T>> catching(QCoro::Task<T> task) {
    Outcome<T> out;
    try {
        out.value.emplace(co_await std::move(task));
    } catch (...) {
        out.error = std::current_exception();
    }
    co_return out;
}

inline QCoro::Task<VoidOutcome> catchingVoid(QCoro::Task<> task) {
    VoidOutcome out;
    try {
        co_await std::move(task);
    } catch (...) {
        out.error = std::current_exception();
    }
    co_return out;
}

template <typename T>
T run(QCoro::Task<T> task) {
    auto out = QCoro::waitFor(catching(std::move(task)));
    if (out.error) std::rethrow_exception(out.error);
    return std::move(*out.value);
}

inline void run(QCoro::Task<> task) {
    auto out = QCoro::waitFor(catchingVoid(std::move(task)));
    if (out.error) std::rethrow_exception(out.error);
}

// The text of the exception the task raised, or an empty text when it raised none.
template <typename T>
QString errorOf(QCoro::Task<T> task) {
    try {
        if constexpr (std::is_void_v<T>) {
            run(std::move(task));
        } else {
            (void)run(std::move(task));
        }
    } catch (const AppError& e) {
        return e.text();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// Spins the event loop until pred() holds or timeoutMs passes. The default is
// generous: a passing test returns as soon as pred() holds, and CI machines
// run the suite in parallel under load, where a reply that takes 50 ms alone
// can take several seconds.
template <typename Pred>
bool waitUntil(Pred pred, int timeoutMs = 30000) {
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Waits as above while reading widgets or objects the product may delete
// meanwhile (a dialog's deleteLater once it is accepted, a screen the
// navigator drops): each object in `watched` is held through a QPointer and
// looked at before every call of pred, and one deleted ends the wait with
// false, where a poll through a raw pointer would read freed memory. Every
// wait whose predicate reads an object through a raw pointer names it here
// (tests/checks/wait_predicates.cpp holds the rule):
//     test::waitUntil({screen}, [&] { return screen->isReady(); })
template <typename Pred>
bool waitUntil(std::initializer_list<const QObject*> watched, Pred pred, int timeoutMs = 30000) {
    const std::vector<QPointer<const QObject>> held(watched.begin(), watched.end());
    const auto alive = [&] {
        return std::all_of(held.begin(), held.end(), [](const auto& p) { return !p.isNull(); });
    };
    return waitUntil([&] { return !alive() || pred(); }, timeoutMs) && alive();
}

// Waits until `widget` is hidden or deleted: a dialog that closes may delete
// itself in the same turn of the event loop.
template <typename Widget>
bool waitClosed(Widget* widget, int timeoutMs = 30000) {
    const QPointer<Widget> held(widget);
    return waitUntil([&] { return held.isNull() || !held->isVisible(); }, timeoutMs);
}

}  // namespace test
