#pragma once

#include <functional>
#include <memory>

// Tasks run one after another, in the order they were posted, on the
// application's thread pool, which the application waits for when it ends.
// Copies post to the same queue; a task keeps alive what it needs itself.
class WorkerQueue final {
public:
    WorkerQueue();

    void post(std::function<void()> task);
    // Drops the tasks that have not started; the one running ends as it will.
    void clear();

private:
    struct State;
    std::shared_ptr<State> m_state;
};
