#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace halvenport::core::state {

// A value behind its own mutex. Holders lock briefly: copy or change, then let go; never await or
// wait for another lock while holding one.
template <class T>
class Locked {
public:
    class Guard {
    public:
        explicit Guard(Locked& owner) : m_lock(owner.m_mutex), m_value(owner.m_value) {}
        T& operator*() const { return m_value; }
        T* operator->() const { return &m_value; }

    private:
        std::unique_lock<std::mutex> m_lock;
        T& m_value;
    };

    Locked() = default;
    explicit Locked(T value) : m_value(std::move(value)) {}
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

    Guard lock() { return Guard(*this); }

    // Runs `fn` with the value locked and returns what it returns.
    template <class F>
    decltype(auto) with(F&& fn) {
        std::lock_guard lock(m_mutex);
        return std::forward<F>(fn)(m_value);
    }

    T copy() {
        std::lock_guard lock(m_mutex);
        return m_value;
    }

private:
    std::mutex m_mutex;
    T m_value{};
};

// "A mutex around an optional value", shared by reference-counted handles.
template <class T>
using Slot = Locked<std::optional<T>>;

template <class T>
using SharedSlot = std::shared_ptr<Slot<T>>;

// A process-wide cell: a mutex around an optional handle; reading clones the handle.
template <class T>
class Cell {
public:
    void fill(T value) {
        std::lock_guard lock(m_mutex);
        m_value = std::move(value);
    }
    std::optional<T> get() {
        std::lock_guard lock(m_mutex);
        return m_value;
    }
    void clear() {
        std::lock_guard lock(m_mutex);
        m_value.reset();
    }

private:
    std::mutex m_mutex;
    std::optional<T> m_value;
};

}  // namespace halvenport::core::state
