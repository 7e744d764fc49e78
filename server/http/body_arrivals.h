#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace srv::transport_detail {

// What bodies on their way hold: the bytes read of them, per address and in
// all, and how many each signed-in user is sending.
class Arrivals {
public:
    enum class Room { Given, AddressFull, Full };

    struct Bounds {
        int perSender = 0;            // bodies one user sends at once (0: no bound)
        std::int64_t perAddress = 0;  // bytes from one address (0: no bound)
        std::int64_t total = 0;       // bytes in all (0: no bound)
        std::string uncapped;         // the address held to no per-address bound
    };
    explicit Arrivals(Bounds bounds) : m_bounds(std::move(bounds)) {}

    // One more body from this user; false when they send as many as they may.
    bool takeSender(std::int64_t user);
    void giveBackSender(std::int64_t user);

    Room take(const std::string& address, std::int64_t bytes);
    void giveBack(const std::string& address, std::int64_t bytes);

    void arriving(int change) { m_arriving += change; }
    int bodies() const { return m_arriving.load(); }
    std::int64_t bytes() const;

private:
    const Bounds m_bounds;
    mutable std::mutex m_mutex;
    std::unordered_map<std::int64_t, int> m_senders;
    std::unordered_map<std::string, std::int64_t> m_byAddress;
    std::int64_t m_bytes = 0;
    std::atomic<int> m_arriving{0};
};

}  // namespace srv::transport_detail
