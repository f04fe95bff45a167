#pragma once

// Waiting in tests for something another thread or process brings about, without an event loop.

#include <signal.h>
#include <sys/types.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace halvenport::test {

// Checks `done` until it holds or `limit` has passed. Generous: a loaded machine is slow, and a wait
// that succeeds returns within a millisecond of the condition.
template <class F>
bool poll_until(F done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Whether a process has ended and been reaped.
inline bool process_gone(pid_t pid) {
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

}  // namespace halvenport::test
