#pragma once

#include <functional>

// Waits until done() holds, running the event loop meanwhile. Unlike
// QTest::qWaitFor it never sleeps while events are pending, which keeps the
// many round trips of a web page load fast. Objects deleted later from the
// caller's level stay until the caller's own level runs: use QTRY_ for those.
bool waitFor(const std::function<bool()>& done, int timeoutMs = 30000);
