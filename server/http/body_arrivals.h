#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace srv::transport_detail {

// What bodies on their way hold: the bytes read of them, per address, per
// account and in all, and how many each signed-in user is sending. Each
// body's bytes beyond its first `small` are large bytes as well, bounded
// together apart: however many accounts and addresses send large bodies,
// they leave the rest of the room to the many small ones.
class Arrivals {
public:
    enum class Room { Given, AddressFull, AccountFull, LargeFull, Full };

    struct Bounds {
        int perSender = 0;            // bodies one user sends at once (0: no bound)
        std::int64_t perAddress = 0;  // bytes from one address (0: no bound)
        std::int64_t perAccount = 0;  // bytes for one account (0: no bound)
        std::int64_t total = 0;       // bytes in all (0: no bound)
        std::int64_t small = 0;       // the bytes of a body that are never large (0: all)
        std::int64_t large = 0;       // large bytes in all (0: no bound)
        std::string uncapped;         // the address held to no per-address bound
    };
    // Whose a body is, as its bytes are counted.
    struct Holder {
        std::string address;
        std::int64_t account = 0;  // 0: none, not counted
    };
    explicit Arrivals(Bounds bounds) : m_bounds(std::move(bounds)) {}

    // One more body from this user; false when they send as many as they may.
    bool takeSender(std::int64_t user);
    void giveBackSender(std::int64_t user);

    // Counts `bytes` more of a body that holds `held` already.
    Room take(const Holder& holder, std::int64_t held, std::int64_t bytes);
    // Gives back all that a body held.
    void giveBack(const Holder& holder, std::int64_t held);

    void arriving(int change) { m_arriving += change; }
    int bodies() const { return m_arriving.load(); }
    std::int64_t bytes() const;

private:
    std::int64_t largePart(std::int64_t held) const;

    const Bounds m_bounds;
    mutable std::mutex m_mutex;
    std::unordered_map<std::int64_t, int> m_senders;
    std::unordered_map<std::string, std::int64_t> m_byAddress;
    std::unordered_map<std::int64_t, std::int64_t> m_byAccount;
    std::int64_t m_bytes = 0;
    std::int64_t m_large = 0;
    std::atomic<int> m_arriving{0};
};

}  // namespace srv::transport_detail
