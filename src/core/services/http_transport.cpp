#include "core/services/http_transport.h"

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
