#pragma once

#include <QtGlobal>
#include <chrono>
#include <deque>
#include <functional>

// Keeps the requests to one service within a number and a volume per time
// window, as a public service asks of each address: says how long the next
// request must wait and remembers the ones sent.
class RequestRate {
public:
    // Monotonic time; the default is the steady clock.
    using Clock = std::function<std::chrono::milliseconds()>;

    RequestRate(int maxRequests, qint64 maxBytes, std::chrono::milliseconds window, Clock clock = {});

    // How long from now a request of `bytes` must wait; zero: it may go.
    std::chrono::milliseconds waitFor(qint64 bytes) const;
    // A request of `bytes` goes now.
    void record(qint64 bytes);

    int maxRequests() const { return m_maxRequests; }
    qint64 maxBytes() const { return m_maxBytes; }
    std::chrono::milliseconds window() const { return m_window; }

private:
    struct Sent {
        std::chrono::milliseconds at;
        qint64 bytes;
    };
    void forgetOld(std::chrono::milliseconds now) const;

    int m_maxRequests;
    qint64 m_maxBytes;
    std::chrono::milliseconds m_window;
    Clock m_clock;
    mutable std::deque<Sent> m_sent; // within the window, oldest first
};
