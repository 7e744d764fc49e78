/*
 * Returns what a connection holds, in pieces that can be called in any state: each clears its own
 * mark as it gives back, so a second call does nothing. The destructor and startDraining() build
 * on them, and nextRequest() readies the connection for another request.
 */
#include "http/connection.h"

#include "http/body_arrivals.h"
#include "http/body_places.h"
#include "http/socket_calls.h"

#include <sys/socket.h>

#include <algorithm>
#include <utility>

namespace srv::transport_detail {

Connection::~Connection() {
    leaveQueue();
    leaveArrival();
    leaveBodyPlace();
    if (addressSlot)
        addressSlot->giveBack(address);
    shutdownSocket(sock, SHUT_RDWR);
    closeSocket(sock);
}

void Connection::startDraining(milliseconds most) {
    leaveQueue();
    leaveArrival();
    // Swapping frees the buffer's memory; clear() would keep its capacity.
    std::string().swap(buffer);
    // Only the sending side closes, so the client sees the reply end while its remaining bytes can
    // still be read.
    shutdownSocket(sock, SHUT_WR);
    phase = Phase::Draining;
    drainEnd = Clock::now() + std::max(most, kLinger);
    deadline = Clock::now() + kLinger;
    drained = 0;
}

void Connection::leaveBodyPlace() {
    if (bodyPlace)
        std::exchange(bodyPlace, nullptr)->giveBack(address, account);
}

void Connection::leaveQueue() {
    if (waitingFor)
        std::exchange(waitingFor, nullptr)->stopWaiting();
}

void Connection::leaveSender() {
    if (sender > 0)
        arrivals->giveBackSender(std::exchange(sender, 0));
}

void Connection::leaveArrival() {
    if (!arrivals)
        return;
    leaveSender();
    if (counted > 0)
        arrivals->giveBack({address, account}, std::exchange(counted, 0));
    if (arriving) {
        arrivals->arriving(-1);
        arriving = false;
    }
}

void Connection::nextRequest() {
    // Must come before `account` is zeroed, as the bytes are given back under that account.
    leaveArrival();
    headBytes = 0;
    contentLength = 0;
    chunked = false;
    chunks = framing::ChunkedEnd();
    chunkScanned = 0;
    requestBytes = 0;
    maxBodyBytes = 0;
    anyone = false;
    account = 0;
    continued = false;
    // Bytes left over belong to a next request that has already begun.
    phase = buffer.empty() ? Phase::Idle : Phase::Head;
}

}  // namespace srv::transport_detail
