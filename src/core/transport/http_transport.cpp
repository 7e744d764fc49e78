/*
 * Opens the network module's transport once and sends requests through it. A first open() made
 * during a hold parks its coroutine in a list shared with the hold functions; releaseOpening()
 * queues the parked ones on the event loop in order, and each then loads or reuses the transport.
 */
#include "core/transport/http_transport.h"

#include "core/platform/app_modules.h"

#include <QCoreApplication>
#include <QTimer>
#include <coroutine>
#include <utility>
#include <vector>

namespace {

// The UI thread's only, as open() is.
struct OpeningHold {
    bool held = false;
    std::vector<std::coroutine_handle<>> waiting;  // in the order they came
};

OpeningHold& openingHold() {
    static OpeningHold hold;
    return hold;
}

struct UntilReleased {
    bool await_ready() const noexcept { return !openingHold().held; }
    void await_suspend(std::coroutine_handle<> waiter) { openingHold().waiting.push_back(waiter); }
    void await_resume() const noexcept {}
};

}  // namespace

void HttpTransport::holdOpening() {
    openingHold().held = true;
}

void HttpTransport::releaseOpening() {
    OpeningHold& hold = openingHold();
    // A resumed waiter does not look at this flag again, so a new hold set before its timer fires
    // does not stop it.
    hold.held = false;
    // Each from the event loop, not inside the caller.
    for (std::coroutine_handle<> waiter : std::exchange(hold.waiting, {}))
        QTimer::singleShot(0, QCoreApplication::instance(), [waiter] { waiter.resume(); });
}

QCoro::Task<HttpTransport*> HttpTransport::open() {
    // The UI thread's only: AppModules keeps its table there.
    static HttpTransport* transport = nullptr;
    if (!transport)
        co_await UntilReleased{};
    // Checked again after the wait: a request resumed earlier may have stored the transport by
    // now.
    if (!transport) {
        QCoro::Task<HttpTransport*> loading =
            AppModules::load<HttpTransport>(QString::fromLatin1(kModule));
        transport = co_await std::move(loading);
    }
    co_return transport;
}

QCoro::Task<api_reply::HttpResult> HttpTransport::perform(HttpRequest request) {
    QCoro::Task<HttpTransport*> opening = open();
    HttpTransport* transport = co_await std::move(opening);
    QCoro::Task<api_reply::HttpResult> answer = transport->send(std::move(request));
    co_return co_await std::move(answer);
}
