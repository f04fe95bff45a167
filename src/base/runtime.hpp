#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <type_traits>

namespace halvenport::base {

namespace asio = boost::asio;

// The process's async runtime: one io_context run by one thread per usable CPU for network work, and a
// blocking pool (threads made on demand, at most 512) for hashing, decompression and copying.
// An exception escaping a task is logged under "crash_handler" and the worker thread goes on.
class Runtime {
public:
    struct Options {
        unsigned worker_threads = 0;  // 0: one per CPU the process may use (usable_cpu_count)
        unsigned max_blocking_threads = 512;
        std::chrono::seconds blocking_idle_timeout{10};
    };

    Runtime();
    explicit Runtime(Options options);
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;
    // Shuts down with the default 2 s grace when shutdown() was not called.
    ~Runtime();

    asio::any_io_executor executor() const;

    // Runs a coroutine on the workers.
    void spawn(asio::awaitable<void> task);

    // Runs `job` on the blocking pool, fire and forget. `what` names it in the quit's log line when it
    // is still running at the bound (a string literal: it is kept, not copied).
    void spawn_blocking(std::move_only_function<void()> job, const char* what = "an unnamed blocking job");

    // Runs `job` on the blocking pool and resumes the awaiting coroutine with its result
    // (or its exception) on the coroutine's own executor.
    template <typename F>
    auto run_blocking(F job, const char* what = "an unnamed blocking job") -> asio::awaitable<std::invoke_result_t<F&>>;

    // Stops the workers, waits up to `grace` for running tasks and blocking jobs, and leaves
    // behind (detached, still safe) whatever is still busy then.
    void shutdown(std::chrono::milliseconds grace = std::chrono::seconds(2));

    // For a blocking job that waits or polls (a game, a pipe, a helper program): once the runtime stops,
    // nobody waits for its answer, and the quit must not wait for the job.
    bool stopping() const;
    // Waits up to `span`, or less once the runtime stops; true when it has.
    bool wait_for_stop(std::chrono::milliseconds span) const;
    // Requested when the runtime stops, for a job waiting on something of its own (a pipe, a queue)
    // that a std::stop_callback can wake. Its callbacks run on the stopping thread, with no lock held.
    std::stop_token stop_token() const;

    // The quit was asked for: long work (a copy, its waits for the disk, a transfer) ends at its next
    // step from now on, while the runtime still runs the quit's own tasks until shutdown(). Asking again
    // does nothing.
    void request_quit();
    // Requested at request_quit() and at the runtime's stop, whichever comes first. Its callbacks run on
    // the requesting thread.
    std::stop_token quit_token() const;

    unsigned worker_count() const;
    unsigned blocking_thread_count() const;

    struct State;  // shared with every thread, so threads left behind never outlive it

private:
    std::shared_ptr<State> m_state;
};

// Logs an exception that escaped a task, under "crash_handler"; never throws.
void log_escaped_exception(std::exception_ptr error) noexcept;

template <typename F>
auto Runtime::run_blocking(F job, const char* what) -> asio::awaitable<std::invoke_result_t<F&>> {
    using R = std::invoke_result_t<F&>;
    using Stored = std::conditional_t<std::is_void_v<R>, bool, R>;
    auto executor = co_await asio::this_coro::executor;
    auto initiate = [this, executor, what, job = std::move(job)](auto handler) mutable {
        spawn_blocking(
            [executor, job = std::move(job), handler = std::move(handler)]() mutable {
                std::exception_ptr error;
                std::optional<Stored> result;
                try {
                    if constexpr (std::is_void_v<R>) {
                        job();
                        result.emplace(true);
                    } else {
                        result.emplace(job());
                    }
                } catch (...) {
                    error = std::current_exception();
                }
                asio::post(executor, [handler = std::move(handler), error, result = std::move(result)]() mutable {
                    std::move(handler)(error, std::move(result));
                });
            },
            what);
    };
    auto result =
        co_await asio::async_initiate<decltype(asio::use_awaitable), void(std::exception_ptr, std::optional<Stored>)>(
            std::move(initiate), asio::use_awaitable);
    if constexpr (!std::is_void_v<R>) co_return std::move(*result);
}

}  // namespace halvenport::base
