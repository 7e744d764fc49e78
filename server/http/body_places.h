#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace srv::transport_detail {

// How many connections each client address holds.
class AddressSlots {
public:
    AddressSlots(int cap, std::string uncapped) : m_cap(cap), m_uncapped(std::move(uncapped)) {}

    bool capped(const std::string& address) const { return m_cap > 0 && address != m_uncapped; }
    // Takes one of the address's slots; false when it holds them all.
    bool take(const std::string& address);
    void giveBack(const std::string& address);

private:
    const int m_cap;
    const std::string m_uncapped;
    std::mutex m_mutex;
    std::unordered_map<std::string, int> m_held;
};

// The places of whole requests with a body being acted on: so many in all,
// so many per address (the uncapped address only counts in all) and per
// account (0: none, not counted). `freed` runs whenever one is given back.
class BodyPlaces {
public:
    BodyPlaces(int total, int perAddress, int perAccount, std::string uncapped)
        : m_total(total),
          m_perAddress(perAddress),
          m_perAccount(perAccount),
          m_uncapped(std::move(uncapped)) {}

    void onFreed(std::function<void()> freed);
    // Takes a place; false when there is none. Unless `waiting`, a request
    // never passes those that wait for a place already.
    bool take(const std::string& address, std::int64_t account, bool waiting);
    void giveBack(const std::string& address, std::int64_t account);
    // A request starts or stops waiting for a place.
    void wait() { ++m_waiting; }
    void stopWaiting() { --m_waiting; }

private:
    const int m_total;
    const int m_perAddress;
    const int m_perAccount;
    const std::string m_uncapped;
    std::mutex m_mutex;
    int m_taken = 0;
    std::unordered_map<std::string, int> m_held;
    std::unordered_map<std::int64_t, int> m_byAccount;
    std::function<void()> m_freed;
    std::atomic<int> m_waiting{0};
};

}  // namespace srv::transport_detail
