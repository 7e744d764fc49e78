#pragma once

#include "base/action_registry.h"

#include <QtGlobal>

namespace srv {

// How large a body each action takes, so a request that declares far more
// is refused before any of it is read, and a body held open at the least
// rate the server allows holds its place only as long as a real one of its
// kind would take to arrive.
namespace body_limits {

// Sign-in, registration and a reset: a few short texts.
constexpr qint64 kPublicBytes = 16 * 1024;
// One record's form (a party, a cheque, a user, a branch): a few KB, with
// room for long addresses and notes.
constexpr qint64 kFormBytes = 64 * 1024;
// Documents with their lines, imports, files and images (a business's logo
// and signature of at most 1 MB each, Base64): the largest real request.
constexpr qint64 kLargeBytes = 4 * 1024 * 1024;

// The most a body of this action may hold.
qint64 forAction(const Action& action);

}  // namespace body_limits

}  // namespace srv
