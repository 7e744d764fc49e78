#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace srv::transport_detail {

// The system calls the transport makes on a client's socket, each with its
// result checked: a failure the transport can act on is answered to the
// caller, any other is logged once and the socket treated as gone.

// Reads what the socket holds without waiting, at most `size` bytes: the
// bytes read, 0 when the peer has closed, -1 when nothing is there (or on an
// error, with errno).
ssize_t readNow(int sock, char* buf, size_t size);

// Sends the bytes without waiting; true when all of them went. A short
// answer to a fresh connection fits its socket's buffer, so false means the
// client cannot be told anything more.
bool sendNow(int sock, std::string_view bytes);

// Ends the socket: `how` as shutdown() takes it, then closed (when `close`).
void shutdownSocket(int sock, int how);
void closeSocket(int sock);

// The peer's or the local address and port of a connected socket; false
// when the system cannot tell (the peer has gone).
bool remoteAddress(int sock, std::string& ip, int& port);
bool localAddress(int sock, std::string& ip, int& port);

// Writes "veltrona-server: <what>: <the error's text>" to the log, at most
// once a second for the same `what`, so a fault that repeats on every turn
// of a loop does not flood the log.
void logFault(const char* what, int error);

}  // namespace srv::transport_detail
