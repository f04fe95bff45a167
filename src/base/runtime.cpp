#include "base/runtime.hpp"

#include "base/cpu_count.hpp"
#include "base/logging.hpp"
#include "base/process.hpp"
#include "base/runtime_exit.hpp"

#include <fmt/format.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <stop_token>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <pthread.h>

namespace halvenport::base {

namespace {

// An io_context whose queued handlers can be destroyed while the object itself stays valid, so that
// a late post is queued and dropped instead of touching freed memory.
class ClosableIoContext : public asio::io_context {
public:
    using asio::io_context::io_context;
    void close() { shutdown(); }
};

}  // namespace

struct Runtime::State {
    explicit State(Options opts) : options(opts), io(static_cast<int>(opts.worker_threads)) {}

    Options options;
    ClosableIoContext io;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work{io.get_executor()};

    std::mutex mutex;
    std::condition_variable wake;            // a blocking job arrived, or stopping
    std::condition_variable finished;        // a worker or blocking thread ended, or a job finished
    std::condition_variable stop_requested;  // stopping became true; for jobs in wait_for_stop()
    struct Job {
        std::move_only_function<void()> run;
        const char* what;
    };
    std::deque<Job> jobs;
    std::vector<const char*> running;  // what the busy blocking threads are running
    std::stop_source stop_source;      // requested once stopping is set, outside the lock
    std::stop_source quit_source;      // requested at the quit's request or the stop, outside the lock
    unsigned workers_running = 0;
    unsigned blocking_threads = 0;
    unsigned blocking_idle = 0;
    bool stopping = false;
    bool shut_down = false;
    bool joined = false;
    bool io_closed = false;

    // Destroys the queued handlers, once; the io_context itself stays valid for late posts.
    void close_io() {
        {
            std::lock_guard lock(mutex);
            if (std::exchange(io_closed, true)) return;
        }
        io.close();
    }

    // Every thread started, so shutdown can join them: the workers, and the blocking threads with the
    // ids of those that have ended (joined when the next one starts).
    std::vector<std::thread> workers;
    std::list<std::thread> blocking;
    std::vector<std::thread::id> blocking_ended;

    // Joins the blocking threads that have ended; called with the mutex held.
    void join_ended_blocking_threads() {
        for (const auto id : blocking_ended) {
            const auto it = std::ranges::find(blocking, id, &std::thread::get_id);
            if (it == blocking.end()) continue;
            it->join();  // it has left its loop: no wait
            blocking.erase(it);
        }
        blocking_ended.clear();
    }
};

namespace {

// Every thread holds the state, so threads left behind at shutdown never touch freed memory.
void run_worker(std::shared_ptr<Runtime::State> state) {
    while (true) {
        try {
            state->io.run();
            break;
        } catch (...) {
            log_escaped_exception(std::current_exception());
        }
    }
    std::lock_guard lock(state->mutex);
    --state->workers_running;
    state->finished.notify_all();
}

void run_blocking_thread(std::shared_ptr<Runtime::State> state) {
    std::unique_lock lock(state->mutex);
    while (true) {
        ++state->blocking_idle;
        const bool woke = state->wake.wait_for(lock, state->options.blocking_idle_timeout,
                                               [&] { return !state->jobs.empty() || state->stopping; });
        --state->blocking_idle;
        if (!woke || state->jobs.empty()) break;  // idle too long, or stopping with nothing queued
        auto job = std::move(state->jobs.front());
        state->jobs.pop_front();
        state->running.push_back(job.what);
        lock.unlock();
        try {
            job.run();
        } catch (...) {
            log_escaped_exception(std::current_exception());
        }
        job.run = nullptr;
        lock.lock();
        state->running.erase(std::ranges::find(state->running, job.what));
    }
    --state->blocking_threads;
    state->blocking_ended.push_back(std::this_thread::get_id());
    state->finished.notify_all();
}

void name_thread(const char* name) {
    ::pthread_setname_np(::pthread_self(), name);
}

// Every runtime of the process, for join_runtime_threads().
struct Runtimes {
    std::mutex mutex;
    std::vector<std::weak_ptr<Runtime::State>> states;
};

Runtimes& runtimes() {
    static auto* all = new Runtimes();  // never destroyed: runtimes may go during exit
    return *all;
}

// What still runs on `state` when a bound is reached: the quit's log line names it.
void log_still_running(Runtime::State& state) {
    std::vector<std::string_view> busy;
    {
        std::lock_guard lock(state.mutex);
        if (state.workers_running > 0) busy.emplace_back("a task on the workers");
        busy.insert(busy.end(), state.running.begin(), state.running.end());
    }
    if (busy.empty()) return;
    static const Logger log("halvenport::base::runtime");
    log.warn("Still running at the quit: {}", fmt::join(busy, ", "));
}

// Waits until `ended` holds; false once `deadline` has passed first, when the log names what still runs.
template <typename Ended>
bool wait_ended(Runtime::State& state, std::unique_lock<std::mutex>& lock,
                std::chrono::steady_clock::time_point deadline, Ended ended) {
    if (state.finished.wait_until(lock, deadline, ended)) return true;
    lock.unlock();
    log_still_running(state);
    return false;
}

// Sets the stop and wakes every job that waits for it; every step may be taken again.
void request_stop(Runtime::State& state, std::unique_lock<std::mutex>& lock) {
    state.stopping = true;
    state.jobs.clear();
    state.work.reset();
    state.io.stop();
    state.wake.notify_all();
    state.stop_requested.notify_all();
    // The callbacks may take locks of their own (a pipe's): never under this one.
    lock.unlock();
    state.quit_source.request_stop();
    state.stop_source.request_stop();
    lock.lock();
}

// Stops `state`'s threads and joins those that end by `deadline`; false when one was still busy then
// (it is left running on the state it shares, which it keeps alive).
bool join_threads_of(Runtime::State& state, std::chrono::steady_clock::time_point deadline) {
    std::vector<std::thread> workers;
    {
        std::unique_lock lock(state.mutex);
        if (!state.joined) {
            state.joined = true;
            request_stop(state, lock);
        }
        if (!wait_ended(state, lock, deadline, [&] { return state.workers_running == 0; })) return false;
        workers = std::move(state.workers);
    }
    for (auto& thread : workers)
        if (thread.joinable()) thread.join();
    // With no worker left, the queued handlers go now: a blocking job parked on a coroutine (block_on)
    // gets its broken promise instead of waiting for ever.
    state.close_io();
    std::list<std::thread> blocking;
    {
        std::unique_lock lock(state.mutex);
        if (!wait_ended(state, lock, deadline, [&] { return state.blocking_threads == 0; })) return false;
        blocking = std::move(state.blocking);
        state.blocking_ended.clear();
    }
    for (auto& thread : blocking)
        if (thread.joinable()) thread.join();
    return true;
}

}  // namespace

Runtime::Runtime() : Runtime(Options{}) {}

Runtime::Runtime(Options options) {
    if (options.worker_threads == 0) options.worker_threads = usable_cpu_count();
    if (options.max_blocking_threads == 0) options.max_blocking_threads = 1;
    m_state = std::make_shared<State>(options);
    {
        Runtimes& all = runtimes();
        std::lock_guard lock(all.mutex);
        std::erase_if(all.states, [](const auto& state) { return state.expired(); });
        all.states.push_back(m_state);
    }
    std::lock_guard lock(m_state->mutex);
    for (unsigned i = 0; i < options.worker_threads; ++i) {
        m_state->workers.emplace_back([state = m_state] {
            name_thread("runtime");
            run_worker(state);
        });
        ++m_state->workers_running;
    }
}

Runtime::~Runtime() {
    shutdown();
    {
        // join_runtime_threads() has the threads now, or they are left to end on their own.
        std::lock_guard lock(m_state->mutex);
        for (auto& thread : m_state->workers)
            if (thread.joinable()) thread.detach();
        for (auto& thread : m_state->blocking)
            if (thread.joinable()) thread.detach();
        m_state->workers.clear();
        m_state->blocking.clear();
    }
    // Executor copies outlive the runtime in work it does not own: an HTTP transfer that finishes on its
    // own thread posts its completion here. Pending handlers are destroyed now (closing what they hold),
    // but the io_context itself is kept until exit, so such a late post is queued and never run.
    bool idle = false;
    {
        std::lock_guard lock(m_state->mutex);
        idle = m_state->workers_running == 0;
    }
    if (idle) m_state->close_io();
    static auto* retired = new std::vector<std::shared_ptr<State>>();
    static std::mutex retired_mutex;
    std::lock_guard lock(retired_mutex);
    retired->push_back(std::move(m_state));
}

asio::any_io_executor Runtime::executor() const {
    return m_state->io.get_executor();
}

void Runtime::spawn(asio::awaitable<void> task) {
    asio::co_spawn(m_state->io, std::move(task), [](std::exception_ptr error) {
        if (error) log_escaped_exception(error);
    });
}

void Runtime::spawn_blocking(std::move_only_function<void()> job, const char* what) {
    std::lock_guard lock(m_state->mutex);
    if (m_state->stopping) return;
    m_state->jobs.push_back({std::move(job), what});
    // Grow only when every existing thread is busy.
    if (m_state->blocking_idle < m_state->jobs.size() &&
        m_state->blocking_threads < m_state->options.max_blocking_threads) {
        m_state->join_ended_blocking_threads();
        try {
            m_state->blocking.emplace_back([state = m_state] {
                name_thread("blocking");
                run_blocking_thread(state);
            });
            ++m_state->blocking_threads;
        } catch (const std::system_error&) {
            // The threads there are take the job when one is free.
        }
    }
    m_state->wake.notify_one();
}

void Runtime::shutdown(std::chrono::milliseconds grace) {
    std::unique_lock lock(m_state->mutex);
    if (m_state->shut_down) return;
    m_state->shut_down = true;
    request_stop(*m_state, lock);
    m_state->finished.wait_for(lock, grace,
                               [&] { return m_state->workers_running == 0 && m_state->blocking_threads == 0; });
}

bool join_runtime_threads(std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    // A blocking job may be waiting on a helper program; nobody needs its answer any more.
    stop_child_waits();
    std::vector<std::shared_ptr<Runtime::State>> states;
    {
        Runtimes& all = runtimes();
        std::lock_guard lock(all.mutex);
        for (const auto& weak : all.states)
            if (auto state = weak.lock()) states.push_back(std::move(state));
    }
    bool ended = true;
    for (const auto& state : states) ended = join_threads_of(*state, deadline) && ended;
    return ended;
}

std::stop_token Runtime::stop_token() const {
    return m_state->stop_source.get_token();
}

void Runtime::request_quit() {
    m_state->quit_source.request_stop();
}

std::stop_token Runtime::quit_token() const {
    return m_state->quit_source.get_token();
}

bool Runtime::stopping() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->stopping;
}

bool Runtime::wait_for_stop(std::chrono::milliseconds span) const {
    std::unique_lock lock(m_state->mutex);
    return m_state->stop_requested.wait_for(lock, span, [&] { return m_state->stopping; });
}

unsigned Runtime::worker_count() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->workers_running;
}

unsigned Runtime::blocking_thread_count() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->blocking_threads;
}

void log_escaped_exception(std::exception_ptr error) noexcept {
    try {
        std::string payload = "Unknown panic payload";
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            payload = e.what();
        } catch (const std::string& text) {
            payload = text;
        } catch (const char* text) {
            payload = text;
        } catch (...) {
        }
        log_panic("<unknown>", payload);
    } catch (...) {
    }
}

}  // namespace halvenport::base
