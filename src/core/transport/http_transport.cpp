#include "core/transport/http_transport.h"

#include "core/platform/app_modules.h"

QCoro::Task<HttpTransport*> HttpTransport::open() {
    // The UI thread's only: AppModules keeps its table there.
    static HttpTransport* transport = nullptr;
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
