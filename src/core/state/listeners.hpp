#pragma once

// The listeners of one source's changes, for any thread: a listener added hears every change from then on
// while its Subscription lives. The source notifies after its own lock is let go, and the listeners run
// without this list's lock, so a listener may read the source, subscribe or unsubscribe.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace halvenport::core::state {

// Keeps a listener subscribed while it lives; a moved-from or default one holds none. It may outlive
// what it listens to.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : m_cancel(std::move(cancel)) {}
    Subscription(Subscription&& other) noexcept : m_cancel(std::exchange(other.m_cancel, nullptr)) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            reset();
            m_cancel = std::exchange(other.m_cancel, nullptr);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { reset(); }

    void reset() {
        if (auto cancel = std::exchange(m_cancel, nullptr)) cancel();
    }

private:
    std::function<void()> m_cancel;
};

// Held by a std::shared_ptr (Listeners::make()), so a subscription that outlives its source cancels
// nothing.
template <class... Args>
class Listeners : public std::enable_shared_from_this<Listeners<Args...>> {
public:
    using Listener = std::function<void(Args...)>;

    static std::shared_ptr<Listeners> make() { return std::shared_ptr<Listeners>(new Listeners()); }

    [[nodiscard]] Subscription add(Listener listener) {
        std::lock_guard lock(m_mutex);
        const std::uint64_t id = m_next++;
        m_listening.push_back({id, std::make_shared<const Listener>(std::move(listener))});
        return Subscription([weak = this->weak_from_this(), id] {
            if (const auto held = weak.lock()) held->remove(id);
        });
    }

    // Calls every listener, in the order they came, on this thread.
    void notify(const Args&... args) const {
        std::vector<std::shared_ptr<const Listener>> listeners;
        {
            std::lock_guard lock(m_mutex);
            for (const Listening& entry : m_listening) listeners.push_back(entry.listener);
        }
        for (const auto& listener : listeners) (*listener)(args...);
    }

private:
    Listeners() = default;

    void remove(std::uint64_t id) {
        std::lock_guard lock(m_mutex);
        std::erase_if(m_listening, [id](const Listening& entry) { return entry.id == id; });
    }

    struct Listening {
        std::uint64_t id;
        std::shared_ptr<const Listener> listener;
    };
    mutable std::mutex m_mutex;
    std::vector<Listening> m_listening;
    std::uint64_t m_next = 1;
};

}  // namespace halvenport::core::state
