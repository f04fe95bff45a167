#include "base/background_threads.hpp"

#include "base/runtime.hpp"

#include <pthread.h>

#include <list>
#include <mutex>
#include <system_error>
#include <thread>

namespace halvenport::base {

namespace {

struct Entry {
    std::thread thread;
    std::move_only_function<void()> stop;
    bool ended = false;
};

struct Registry {
    std::mutex mutex;
    std::list<Entry> entries;  // list nodes: each stays where its thread marks it
    bool stopping = false;
};

Registry& registry() {
    static auto* instance = new Registry();  // never destroyed: a thread may end during exit
    return *instance;
}

// Takes out the entries whose thread has left its body; called with the mutex held.
std::list<Entry> take_ended(Registry& list) {
    std::list<Entry> ended;
    for (auto it = list.entries.begin(); it != list.entries.end();) {
        const auto next = std::next(it);
        if (it->ended) ended.splice(ended.end(), list.entries, it);
        it = next;
    }
    return ended;
}

}  // namespace

bool start_background_thread(const char* name, std::move_only_function<void()> body,
                             std::move_only_function<void()> stop) {
    Registry& list = registry();
    std::list<Entry> ended;
    bool started = false;
    {
        std::lock_guard lock(list.mutex);
        if (!list.stopping) {
            ended = take_ended(list);
            auto& entry = list.entries.emplace_back();
            entry.stop = std::move(stop);
            try {
                entry.thread = std::thread([&list, &entry, name, body = std::move(body)]() mutable {
                    ::pthread_setname_np(::pthread_self(), name);
                    try {
                        body();
                    } catch (...) {
                        log_escaped_exception(std::current_exception());
                    }
                    {
                        // Marked before the body's captures go, so stop never reaches what they closed.
                        std::lock_guard marked(list.mutex);
                        entry.ended = true;
                        entry.stop = nullptr;
                    }
                    body = nullptr;
                });
                started = true;
            } catch (const std::system_error&) {
                list.entries.pop_back();
            }
        }
    }
    // They have left their body: joining them takes no time.
    for (auto& entry : ended) entry.thread.join();
    return started;
}

void stop_background_threads() {
    Registry& list = registry();
    std::list<Entry> entries;
    {
        std::lock_guard lock(list.mutex);
        list.stopping = true;
        for (auto& entry : list.entries)
            if (!entry.ended && entry.stop) std::exchange(entry.stop, nullptr)();
        entries.splice(entries.end(), list.entries);
    }
    for (auto& entry : entries) entry.thread.join();
}

unsigned running_background_threads() {
    Registry& list = registry();
    std::lock_guard lock(list.mutex);
    unsigned running = 0;
    for (const auto& entry : list.entries) running += entry.ended ? 0 : 1;
    return running;
}

}  // namespace halvenport::base
