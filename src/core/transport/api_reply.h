#pragma once

#include "core/transport/http_transport.h"
#include "core/utils/error_utils.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>

// How ApiService turns what came back for a request into data or an error,
// apart from the network: the status and body are outside input here.
namespace api_reply {

// The server could not be asked: a write may be queued offline.
bool isUnreachable(Outcome o);
// No reply came back in time or at all.
bool isTransportFailure(Outcome o);

// The user's text for a failed request: the reply's `message` when it has
// one, else a sentence for the failure or its status.
QString errorText(const HttpResult& r);

// The reply of get/post/del: its JSON object. Raises ApiError for a failed
// request, AppError for a body that is not a JSON object.
QJsonObject readReply(const HttpResult& r);

// The reply to a replayed queued write: its JSON object (an empty one when
// the body is not an object). Raises ReplayException when the server said
// no (`success` false or a failed status) or could not be reached.
QJsonObject readReplayReply(const HttpResult& r);

}  // namespace api_reply
