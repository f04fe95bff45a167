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

}  // namespace halvenport::test
