/*
 * Keeps one thread posting parties and records how long each post took, so that a benchmark can
 * see what its own work cost another client. mark() empties the record and window() sums it up,
 * both sharing it with run() under m_mutex. The destructor sets the stop flag and joins the
 * thread, which first finishes the write in hand.
 */
#include "support/other_writer.h"

#include "support/http_client.h"

#include <QJsonObject>
#include <algorithm>
#include <cstdio>

namespace bench {

OtherWriter::OtherWriter(int port, QString token) : m_port(port), m_token(std::move(token)) {
    // Started in the body, once the members run() uses are initialised.
    m_thread = std::thread([this] { run(); });
}

OtherWriter::~OtherWriter() {
    m_stop = true;
    m_thread.join();
}

void OtherWriter::mark() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ms.clear();
    m_failed = 0;
}

OtherWriter::Window OtherWriter::window() {
    const auto asked = Clock::now();
    std::unique_lock<std::mutex> lock(m_mutex);
    // The one thread writes in turn, so once a write begun after this call has ended, those before
    // it are recorded too. After 30 seconds the summary is made from what there is.
    m_ended.wait_for(lock, std::chrono::seconds(30), [&] { return m_lastStart > asked; });
    Window w;
    w.writes = int(m_ms.size());
    w.failed = m_failed;
    if (!m_ms.empty()) {
        std::vector<double> sorted = m_ms;
        std::sort(sorted.begin(), sorted.end());
        w.p50 = sorted[sorted.size() / 2];
        // 200 writes give index 198. With 100 or fewer this is the largest time, as 50 give index
        // 49.
        w.p99 = sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)];
        w.max = sorted.back();
        w.over100 =
            int(std::count_if(sorted.cbegin(), sorted.cend(), [](double ms) { return ms >= 100; }));
    }
    return w;
}

void OtherWriter::run() {
    for (int i = 0; !m_stop; ++i) {
        const auto start = Clock::now();
        const HttpReply r = post(m_port, QStringLiteral("/parties.php?action=add"),
                                 {{QStringLiteral("type"), QStringLiteral("customer")},
                                  {QStringLiteral("name"), QStringLiteral("Walk-in %1").arg(i)}},
                                 m_token);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_ms.push_back(ms);
            if (r.status != 200)
                ++m_failed;
            // Set under the same lock as the time, so a window() that sees this start also finds
            // its write counted.
            m_lastStart = start;
        }
        m_ended.notify_all();
        // The pause follows the reply, so starts lie 10 ms plus the write's own time apart.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void reportBeside(const char* what, double ms, const OtherWriter::Window& w) {
    std::fprintf(stderr,
                 "%-34s %9.0f ms   other business: %4d writes, p50 %6.1f ms, p99 %7.1f ms, "
                 "max %8.1f ms, %d over 100 ms%s\n",
                 what, ms, w.writes, w.p50, w.p99, w.max, w.over100,
                 w.failed ? qPrintable(QStringLiteral(", %1 FAILED").arg(w.failed)) : "");
}

}  // namespace bench
