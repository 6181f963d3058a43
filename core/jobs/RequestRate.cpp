/*
 * Limits how many requests and bytes go out within a sliding window: record notes each request's
 * time and size, and waitFor says how long a new request must wait to fit; both first drop the
 * entries that have left the window.
 */
#include "RequestRate.h"

#include <utility>

RequestRate::RequestRate(int maxRequests, qint64 maxBytes, std::chrono::milliseconds window, Clock clock)
    : m_maxRequests(maxRequests)
    , m_maxBytes(maxBytes)
    , m_window(window)
    , m_clock(std::move(clock))
{
    // When no clock is given, the milliseconds of the steady clock are used.
    if (!m_clock) {
        m_clock = [] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now().time_since_epoch());
        };
    }
}

void RequestRate::forgetOld(std::chrono::milliseconds now) const
{
    while (!m_sent.empty() && m_sent.front().at + m_window <= now)
        m_sent.pop_front();
}

std::chrono::milliseconds RequestRate::waitFor(qint64 bytes) const
{
    const std::chrono::milliseconds now = m_clock();
    forgetOld(now);
    qint64 total = 0;
    for (const Sent& s : m_sent)
        total += s.bytes;
    // The oldest requests leave the window one by one until the new one
    // fits; one larger than the whole volume waits for an empty window.
    qsizetype count = qsizetype(m_sent.size());
    std::chrono::milliseconds until = now;
    // With at most 2 requests per 1000 ms, sent at 0 and 300, and now at 500: the one at 0 must
    // leave, so the wait is 1000 - 500 = 500 ms.
    for (const Sent& s : m_sent) {
        if (count < m_maxRequests && total + bytes <= m_maxBytes)
            break;
        until = s.at + m_window;
        --count;
        total -= s.bytes;
    }
    return until - now;
}

void RequestRate::record(qint64 bytes)
{
    const std::chrono::milliseconds now = m_clock();
    forgetOld(now);
    m_sent.push_back({ now, bytes });
}
