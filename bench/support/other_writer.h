#pragma once

// Another business writing beside the work a benchmark times, through real
// sockets: a party added every 10 ms by a client of its own, each write
// timed from connect to the reply's end. What it waited is what the work
// timed cost the server's other businesses.

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace bench {

class OtherWriter {
public:
    using Clock = std::chrono::steady_clock;

    // Writes to the server program on 127.0.0.1:port with the token of a
    // business of its own (newBusiness) until it goes.
    OtherWriter(int port, QString token);
    ~OtherWriter();
    OtherWriter(const OtherWriter&) = delete;
    OtherWriter& operator=(const OtherWriter&) = delete;

    struct Window {
        int writes = 0;
        int failed = 0;
        int over100 = 0;  // writes that waited 100 ms or more
        double p50 = 0;
        double p99 = 0;
        double max = 0;
    };
    // The writes that ended after `mark()`, once one begun after window()
    // was called has ended too: a write held up by the work just timed ends
    // after it.
    void mark();
    Window window();

private:
    void run();

    int m_port;
    QString m_token;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::condition_variable m_ended;
    std::vector<double> m_ms;
    Clock::time_point m_lastStart;  // of the last write that ended
    int m_failed = 0;
    std::thread m_thread;
};

// "what   1234 ms   other business: 80 writes, p50 …": a line on stderr.
void reportBeside(const char* what, double ms, const OtherWriter::Window& w);

}  // namespace bench
