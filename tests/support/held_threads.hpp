#pragma once

// Holds threads of a runtime until opened, so that nothing the runtime runs there starts meanwhile:
// every thread of its blocking pool stands for a disk so slow that every writer waits on it (an
// install's writers, its clean-up), every worker thread for tasks that have not had their turn yet.
// The pool takes its jobs in order, so a job queued after the holders waits for open() even while a
// thread is still busy with an earlier one (that thread is held once its job ends).
//
//   base::Runtime runtime({.max_blocking_threads = 8});
//   HeldThreads writers(runtime, HeldThreads::Where::BlockingPool, 8);
//   ASSERT_TRUE(writers.all_held());
//   ...                      // nothing on the blocking pool runs here
//   writers.open();

#include "base/runtime.hpp"

#include <boost/asio/post.hpp>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace halvenport::test {

class HeldThreads {
public:
    enum class Where {
        BlockingPool,  // bounded by `threads`
        Workers,       // the runtime runs `threads` of them
    };

    HeldThreads(base::Runtime& runtime, Where where, unsigned threads) : m_threads(threads) {
        for (unsigned i = 0; i < threads; ++i) {
            auto hold = [state = m_state] {
                std::unique_lock lock(state->mutex);
                ++state->holding;
                state->changed.notify_all();
                state->changed.wait(lock, [&] { return state->open; });
            };
            if (where == Where::BlockingPool)
                runtime.spawn_blocking(std::move(hold));
            else
                boost::asio::post(runtime.executor(), std::move(hold));
        }
    }
    HeldThreads(const HeldThreads&) = delete;
    HeldThreads& operator=(const HeldThreads&) = delete;
    ~HeldThreads() { open(); }

    // True once every one of the threads is held (the jobs they were running have ended).
    bool all_held() {
        std::unique_lock lock(m_state->mutex);
        return m_state->changed.wait_for(lock, std::chrono::seconds(20),
                                         [this] { return m_state->holding == m_threads; });
    }
    void open() {
        std::lock_guard lock(m_state->mutex);
        m_state->open = true;
        m_state->changed.notify_all();
    }

private:
    // Shared with the holding jobs, which may start only after this object has gone.
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        unsigned holding = 0;
        bool open = false;
    };
    const unsigned m_threads;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// A runtime whose one blocking thread is held until the test lets it go: whatever a UI callback hands the
// blocking pool waits, so the test sees what the callback did itself before the pool does the rest.
//
//   HeldRuntime held;
//   context.runtime = &held.runtime();
//   win().library().uninstall_game();   // returns; the files are still there
//   held.release();                     // now the pool deletes them
class HeldRuntime {
public:
    HeldRuntime() { (void)m_pool.all_held(); }
    HeldRuntime(const HeldRuntime&) = delete;
    HeldRuntime& operator=(const HeldRuntime&) = delete;
    ~HeldRuntime() {
        release();
        m_runtime.shutdown();
    }

    base::Runtime& runtime() { return m_runtime; }
    // The jobs handed to the pool run from now on.
    void release() { m_pool.open(); }

private:
    base::Runtime m_runtime{base::Runtime::Options{.worker_threads = 1, .max_blocking_threads = 1}};
    HeldThreads m_pool{m_runtime, HeldThreads::Where::BlockingPool, 1};
};

}  // namespace halvenport::test
