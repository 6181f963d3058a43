#include "WorkerQueue.h"

#include <QMutex>
#include <QThreadPool>
#include <deque>

struct WorkerQueue::State {
    QMutex lock;
    std::deque<std::function<void()>> tasks;
    bool running = false;
};

WorkerQueue::WorkerQueue()
    : m_state(std::make_shared<State>())
{
}

void WorkerQueue::post(std::function<void()> task)
{
    {
        const QMutexLocker locked(&m_state->lock);
        m_state->tasks.push_back(std::move(task));
        if (m_state->running)
            return;
        m_state->running = true;
    }
    // One pool thread at a time drains the queue, so tasks never overlap.
    QThreadPool::globalInstance()->start([state = m_state] {
        for (;;) {
            std::function<void()> next;
            {
                const QMutexLocker locked(&state->lock);
                if (state->tasks.empty()) {
                    state->running = false;
                    return;
                }
                next = std::move(state->tasks.front());
                state->tasks.pop_front();
            }
            next();
        }
    });
}

void WorkerQueue::clear()
{
    std::deque<std::function<void()>> dropped;
    const QMutexLocker locked(&m_state->lock);
    dropped.swap(m_state->tasks);
    // What the dropped tasks hold goes when `dropped` does, after the lock.
}
