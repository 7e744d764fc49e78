/*
 * Counts connections per address and the places of whole requests, each class under its own mutex.
 * BodyGate::admit tries take() and on refusal registers the request as waiting; giveBack() then
 * runs the callback that lets waiting requests try again. Places must be given back with the
 * address and account they were taken with.
 */
#include "http/body_places.h"

namespace srv::transport_detail {

// Callers ask capped() first: with a cap of 0 this would refuse every address.
bool AddressSlots::take(const std::string& address) {
    std::lock_guard<std::mutex> lock(m_mutex);
    int& held = m_held[address];
    if (held >= m_cap)
        return false;
    ++held;
    return true;
}

void AddressSlots::giveBack(const std::string& address) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_held.find(address);
    if (it != m_held.end() && --it->second <= 0)
        m_held.erase(it);
}

void BodyPlaces::onFreed(std::function<void()> freed) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_freed = std::move(freed);
}

bool BodyPlaces::take(const std::string& address, std::int64_t account, bool waiting) {
    // A newcomer is refused while others wait, even if a place is free.
    if (!waiting && m_waiting.load() > 0)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_total > 0 && m_taken >= m_total)
        return false;
    const bool perAddress = m_perAddress > 0 && address != m_uncapped;
    if (perAddress && m_held[address] >= m_perAddress)
        return false;
    const bool perAccount = m_perAccount > 0 && account > 0;
    if (perAccount && m_byAccount[account] >= m_perAccount)
        return false;
    if (perAddress)
        ++m_held[address];
    if (perAccount)
        ++m_byAccount[account];
    ++m_taken;
    return true;
}

void BodyPlaces::giveBack(const std::string& address, std::int64_t account) {
    std::function<void()> freed;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        --m_taken;
        const auto it = m_held.find(address);
        if (it != m_held.end() && --it->second <= 0)
            m_held.erase(it);
        const auto of = m_byAccount.find(account);
        if (of != m_byAccount.end() && --of->second <= 0)
            m_byAccount.erase(of);
        freed = m_freed;
    }
    // Called on a copy after the lock is released, since a callback that came back to take() would
    // otherwise deadlock on the mutex.
    if (freed)
        freed();
}

}  // namespace srv::transport_detail
