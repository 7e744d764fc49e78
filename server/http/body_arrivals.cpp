#include "http/body_arrivals.h"

namespace srv::transport_detail {

bool Arrivals::takeSender(std::int64_t user) {
    std::lock_guard<std::mutex> lock(m_mutex);
    int& sending = m_senders[user];
    if (m_bounds.perSender > 0 && sending >= m_bounds.perSender)
        return false;
    ++sending;
    return true;
}

void Arrivals::giveBackSender(std::int64_t user) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_senders.find(user);
    if (it != m_senders.end() && --it->second <= 0)
        m_senders.erase(it);
}

Arrivals::Room Arrivals::take(const std::string& address, std::int64_t bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const bool capped = m_bounds.perAddress > 0 && address != m_bounds.uncapped;
    std::int64_t& held = m_byAddress[address];
    if (capped && held + bytes > m_bounds.perAddress) {
        if (held == 0)
            m_byAddress.erase(address);
        return Room::AddressFull;
    }
    if (m_bounds.total > 0 && m_bytes + bytes > m_bounds.total) {
        if (held == 0)
            m_byAddress.erase(address);
        return Room::Full;
    }
    held += bytes;
    m_bytes += bytes;
    return Room::Given;
}

void Arrivals::giveBack(const std::string& address, std::int64_t bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bytes -= bytes;
    const auto it = m_byAddress.find(address);
    if (it != m_byAddress.end() && (it->second -= bytes) <= 0)
        m_byAddress.erase(it);
}

std::int64_t Arrivals::bytes() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bytes;
}

}  // namespace srv::transport_detail
