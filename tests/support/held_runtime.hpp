#pragma once

// A runtime whose one blocking thread is held until the test lets it go: whatever a UI callback hands the
// blocking pool waits, so the test sees what the callback did itself before the pool does the rest.
//
//   HeldRuntime held;
//   context.runtime = &held.runtime();
//   win().library().uninstall_game();   // returns; the files are still there
//   held.release();                     // now the pool deletes them

#include "base/runtime.hpp"

#include <atomic>

namespace halvenport::test {

class HeldRuntime {
public:
    HeldRuntime() {
        m_runtime.spawn_blocking([this] {
            m_holding = true;
            m_holding.notify_all();
            m_released.wait(false);
        });
        m_holding.wait(false);
    }
    HeldRuntime(const HeldRuntime&) = delete;
    HeldRuntime& operator=(const HeldRuntime&) = delete;
    ~HeldRuntime() {
        release();
        m_runtime.shutdown();
    }

    base::Runtime& runtime() { return m_runtime; }

    // The jobs handed to the pool run from now on.
    void release() {
        m_released = true;
        m_released.notify_all();
    }

private:
    // Declared before the runtime, whose end waits for the holding job.
    std::atomic<bool> m_holding{false};
    std::atomic<bool> m_released{false};
    base::Runtime m_runtime{base::Runtime::Options{.worker_threads = 1, .max_blocking_threads = 1}};
};

}  // namespace halvenport::test
