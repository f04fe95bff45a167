#include "base/runtime.hpp"
#include "base/runtime_exit.hpp"

#include "base/ui_post.hpp"
#include "test_env.hpp"

#include <gtest/gtest.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_future.hpp>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <stop_token>
#include <thread>

namespace hb = halvenport::base;
namespace asio = boost::asio;

TEST(Runtime, RunsCoroutinesAndAwaitsBlockingJobs) {
    hb::Runtime runtime(hb::Runtime::Options{.worker_threads = 2});
    std::promise<std::pair<int, std::thread::id>> done;
    // Coroutine lambdas take their state as parameters: captures die with the lambda object.
    runtime.spawn([](hb::Runtime& rt, auto& result) -> asio::awaitable<void> {
        const auto worker = std::this_thread::get_id();
        std::thread::id blocking_thread;
        const int value = co_await rt.run_blocking([&] {
            blocking_thread = std::this_thread::get_id();
            return 41;
        });
        EXPECT_NE(blocking_thread, worker);
        co_await rt.run_blocking([] {});  // void jobs too
        result.set_value({value + 1, blocking_thread});
    }(runtime, done));
    EXPECT_EQ(done.get_future().get().first, 42);
}

TEST(Runtime, BlockingExceptionReachesTheAwaitingCoroutine) {
    hb::Runtime runtime;
    std::promise<std::string> caught;
    runtime.spawn([](hb::Runtime& rt, auto& result) -> asio::awaitable<void> {
        try {
            co_await rt.run_blocking([]() -> int { throw std::runtime_error("disk gone"); });
            result.set_value("no exception");
        } catch (const std::exception& e) {
            result.set_value(e.what());
        }
    }(runtime, caught));
    EXPECT_EQ(caught.get_future().get(), "disk gone");
}

TEST(Runtime, WorkersSurviveAnEscapingException) {
    hb::Runtime runtime(hb::Runtime::Options{.worker_threads = 1});
    runtime.spawn([]() -> asio::awaitable<void> {
        throw std::runtime_error("task failed");
        co_return;
    }());
    runtime.spawn_blocking([] { throw 7; });
    std::promise<bool> after;
    runtime.spawn([](auto& result) -> asio::awaitable<void> {
        result.set_value(true);
        co_return;
    }(after));
    EXPECT_TRUE(after.get_future().get());
    EXPECT_EQ(runtime.worker_count(), 1u);
}

TEST(Runtime, BlockingPoolGrowsOnDemandUpToItsLimit) {
    hb::Runtime runtime(hb::Runtime::Options{.worker_threads = 1, .max_blocking_threads = 3});
    EXPECT_EQ(runtime.blocking_thread_count(), 0u);  // nothing made before it is needed
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> started = 0;
    std::atomic<int> finished = 0;
    for (int i = 0; i < 6; ++i) {
        runtime.spawn_blocking([&, released] {
            ++started;
            released.wait();
            ++finished;
        });
    }
    while (started < 3) std::this_thread::yield();
    EXPECT_EQ(runtime.blocking_thread_count(), 3u);
    EXPECT_EQ(started.load(), 3);  // the other three wait for a free thread
    release.set_value();
    while (finished < 6) std::this_thread::yield();
}

TEST(Runtime, ShutdownLeavesAStuckJobBehindAfterTheGrace) {
    auto runtime = std::make_unique<hb::Runtime>(hb::Runtime::Options{.worker_threads = 1});
    auto gate = std::make_shared<std::promise<void>>();
    std::shared_future<void> opened = gate->get_future().share();
    std::promise<void> running;
    runtime->spawn_blocking([opened, &running] {
        running.set_value();
        opened.wait();
    });
    running.get_future().wait();
    runtime->shutdown(std::chrono::milliseconds(50));
    EXPECT_EQ(runtime->blocking_thread_count(), 1u);
    runtime.reset();  // destroying the handle with a thread still inside a job is safe
    gate->set_value();
}

// Joining is for the end of the process: it returns only once no thread of a runtime runs, however long a
// job takes, and a job parked on a coroutine that can no longer run gets its broken promise.
TEST(Runtime, JoiningWaitsForEveryJobAndEndsOneParkedOnTheStoppedWorkers) {
    hb::Runtime runtime(hb::Runtime::Options{.worker_threads = 1});
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    std::promise<void> running;
    std::atomic<bool> finished = false;
    runtime.spawn_blocking([opened, &running, &finished] {
        running.set_value();
        opened.wait();
        finished = true;
    });
    std::promise<void> parked_running;
    std::atomic<bool> parked_broken = false;
    runtime.spawn_blocking([&, executor = runtime.executor()] {
        parked_running.set_value();
        auto never = asio::co_spawn(
            executor,
            []() -> asio::awaitable<void> {
                asio::steady_timer timer(co_await asio::this_coro::executor, std::chrono::hours(1));
                co_await timer.async_wait(asio::use_awaitable);
            },
            asio::use_future);
        try {
            never.get();
        } catch (const std::future_error&) {
            parked_broken = true;
        } catch (...) {
        }
    });
    running.get_future().wait();
    parked_running.get_future().wait();
    runtime.shutdown(std::chrono::milliseconds(10));  // past the grace, both jobs still run
    std::thread opener([&] { gate.set_value(); });
    EXPECT_TRUE(hb::join_runtime_threads(std::chrono::hours(1)));
    opener.join();
    EXPECT_TRUE(finished);
    EXPECT_TRUE(parked_broken);
    EXPECT_EQ(runtime.worker_count(), 0u);
    EXPECT_EQ(runtime.blocking_thread_count(), 0u);
}

// A job that waits for something outside (a game, a pipe) waits through wait_for_stop, so the shutdown
// ends it at once instead of at the job's next look.
TEST(Runtime, AJobWaitingForTheStopEndsAtTheShutdown) {
    hb::Runtime runtime(hb::Runtime::Options{.worker_threads = 1});
    std::promise<void> waiting;
    std::atomic<bool> stopped = false;
    runtime.spawn_blocking([&] {
        EXPECT_FALSE(runtime.stopping());
        waiting.set_value();
        stopped = runtime.wait_for_stop(std::chrono::hours(1));
    });
    waiting.get_future().wait();
    EXPECT_FALSE(runtime.wait_for_stop(std::chrono::milliseconds(1)));
    runtime.shutdown(std::chrono::hours(1));
    EXPECT_EQ(runtime.blocking_thread_count(), 0u);
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(runtime.stopping());
}

// The quit's request reaches long work before the runtime stops: a job following the quit's token ends
// at once, and the runtime still runs what the quit itself needs (a task, a job) until its shutdown. A
// runtime stopped without a quit's request raises the token too.
TEST(Runtime, TheQuitsTokenIsRaisedAtTheRequestWhileTheRuntimeStillRuns) {
    hb::Runtime runtime(hb::Runtime::Options{.worker_threads = 1});
    std::promise<void> waiting;
    std::promise<void> woken;
    runtime.spawn_blocking([&] {
        std::mutex mutex;
        std::condition_variable_any changed;
        std::unique_lock lock(mutex);
        waiting.set_value();
        const std::stop_token quit = runtime.quit_token();
        (void)changed.wait(lock, quit, [] { return false; });
        woken.set_value();
    });
    waiting.get_future().wait();
    EXPECT_FALSE(runtime.quit_token().stop_requested());
    runtime.request_quit();
    runtime.request_quit();
    woken.get_future().wait();
    EXPECT_TRUE(runtime.quit_token().stop_requested());
    EXPECT_FALSE(runtime.stopping());
    std::promise<void> job_ran;
    runtime.spawn_blocking([&] { job_ran.set_value(); });
    job_ran.get_future().wait();
    std::promise<void> task_ran;
    runtime.spawn([](std::promise<void>& ran) -> asio::awaitable<void> {
        ran.set_value();
        co_return;
    }(task_ran));
    task_ran.get_future().wait();
    runtime.shutdown(std::chrono::hours(1));

    hb::Runtime stopped(hb::Runtime::Options{.worker_threads = 1});
    stopped.shutdown(std::chrono::hours(1));
    EXPECT_TRUE(stopped.quit_token().stop_requested());
}

// The end of the process is bounded: a job that does not end is left behind, still safe, and the caller
// hears so (the process then ends without its exit clean-up).
TEST(Runtime, JoiningGivesUpOnAJobThatDoesNotEndByItsBoundAndNamesIt) {
    const halvenport::test::LogCapture logs;
    hb::Runtime runtime(hb::Runtime::Options{.worker_threads = 1});
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    std::promise<void> running;
    std::promise<void> finished;
    runtime.spawn_blocking(
        [opened, &running, &finished] {
            running.set_value();
            opened.wait();
            finished.set_value();
        },
        "a stubborn job");
    running.get_future().wait();
    runtime.shutdown(std::chrono::milliseconds(10));
    EXPECT_FALSE(hb::join_runtime_threads(std::chrono::milliseconds(50)));
    EXPECT_EQ(logs.count("Still running at the quit: a stubborn job"), 1u) << logs.text();
    EXPECT_EQ(runtime.worker_count(), 0u);
    EXPECT_EQ(runtime.blocking_thread_count(), 1u);
    gate.set_value();
    finished.get_future().wait();
    EXPECT_TRUE(hb::join_runtime_threads(std::chrono::hours(1)));
    EXPECT_EQ(runtime.blocking_thread_count(), 0u);
}

TEST(Runtime, SpawnAfterShutdownIsDropped) {
    hb::Runtime runtime;
    runtime.shutdown();
    bool ran = false;
    runtime.spawn_blocking([&] { ran = true; });
    EXPECT_FALSE(ran);
}

TEST(PostToUi, DeliversThroughThePosterAndDropsWithoutOne) {
    std::vector<int> delivered;
    std::vector<hb::UiClosure> queue;
    hb::set_ui_poster([&](hb::UiClosure closure) { queue.push_back(std::move(closure)); });
    hb::post_to_ui([&] { delivered.push_back(1); });
    ASSERT_EQ(queue.size(), 1u);
    queue.front()();
    EXPECT_EQ(delivered, std::vector<int>{1});

    hb::clear_ui_poster();
    hb::post_to_ui([&] { delivered.push_back(2); });
    EXPECT_EQ(queue.size(), 1u);
    EXPECT_EQ(delivered, std::vector<int>{1});
}
