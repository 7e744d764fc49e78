#pragma once

#include "core/services/api_reply.h"

#include <qcoro/qcorotask.h>

class QNetworkReply;

namespace api_reply {

// Awaits `reply` with two time-outs that QNetworkReply alone cannot tell
// apart: `connectMs` until the peer is seen to take the request, then
// `receiveMs` (0: no limit) while the answer is awaited, restarted on every
// sign of data. A reply that went over either is aborted. The reply stays
// the caller's.
QCoro::Task<HttpResult> awaitWithTimeouts(QNetworkReply* r, int connectMs, int receiveMs);

}  // namespace api_reply
