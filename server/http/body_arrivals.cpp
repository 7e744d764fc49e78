/*
 * Books body bytes and senders against the bounds, under one mutex so that a check and the count
 * it allows are one step. BodyGate::judge takes a sender's turn before the body is read, take()
 * adds bytes as the body grows, and Connection::leaveArrival gives both back. What is given back
 * must match what was taken, under the same address and account, or the counts drift.
 */
#include "http/body_arrivals.h"

#include <algorithm>

namespace srv::transport_detail {

namespace {
// Takes `bytes` off a count of the map, which forgets the key at nothing.
template <typename Map, typename Key>
void lower(Map& counts, const Key& key, std::int64_t bytes) {
    // An absent key is left alone, not created with a negative count.
    const auto it = counts.find(key);
    if (it != counts.end() && (it->second -= bytes) <= 0)
        counts.erase(it);
}
}  // namespace

bool Arrivals::takeSender(std::int64_t user) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A new user starts at 0 and a refusal needs at least 1, so refusing leaves no empty entry.
    int& sending = m_senders[user];
    if (m_bounds.perSender > 0 && sending >= m_bounds.perSender)
        return false;
    ++sending;
    return true;
}

void Arrivals::giveBackSender(std::int64_t user) {
    std::lock_guard<std::mutex> lock(m_mutex);
    lower(m_senders, user, 1);
}

std::int64_t Arrivals::largePart(std::int64_t held) const {
    return std::max<std::int64_t>(0, held - m_bounds.small);
}

// Tests the bounds before it changes a count, so a refusal has nothing to undo. A sum equal to its
// bound still fits.
Arrivals::Room Arrivals::take(const Holder& holder, std::int64_t held, std::int64_t bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto address = m_byAddress.find(holder.address);
    const std::int64_t byAddress = address == m_byAddress.end() ? 0 : address->second;
    if (m_bounds.perAddress > 0 && holder.address != m_bounds.uncapped &&
        byAddress + bytes > m_bounds.perAddress)
        return Room::AddressFull;
    const auto account = m_byAccount.find(holder.account);
    const std::int64_t byAccount = account == m_byAccount.end() ? 0 : account->second;
    if (m_bounds.perAccount > 0 && holder.account > 0 && byAccount + bytes > m_bounds.perAccount)
        return Room::AccountFull;
    // Only growth past `small` counts: with small at 64, going from 50 to 80 bytes adds 16, then
    // from 80 to 90 adds 10.
    const std::int64_t large = largePart(held + bytes) - largePart(held);
    if (m_bounds.large > 0 && large > 0 && m_large + large > m_bounds.large)
        return Room::LargeFull;
    if (m_bounds.total > 0 && m_bytes + bytes > m_bounds.total)
        return Room::Full;
    m_byAddress[holder.address] = byAddress + bytes;
    if (holder.account > 0)
        m_byAccount[holder.account] = byAccount + bytes;
    m_large += large;
    m_bytes += bytes;
    return Room::Given;
}

void Arrivals::giveBack(const Holder& holder, std::int64_t held) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bytes -= held;
    // The steps added by take() sum to the large part of the final size: 16 + 10 = 26 for 90
    // bytes.
    m_large -= largePart(held);
    lower(m_byAddress, holder.address, held);
    if (holder.account > 0)
        lower(m_byAccount, holder.account, held);
}

std::int64_t Arrivals::bytes() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bytes;
}

}  // namespace srv::transport_detail
