/*
 * Hands out memory blocks against a shared byte limit and makes takers wait while it is spent. A
 * Block returns its memory when destroyed or reassigned; the budget parks it in m_kept, where
 * take() reuses it for a request of the same size or evicts it to make room. One mutex guards the
 * counters and the list, and m_changed wakes waiters to test their case again.
 */
#include "core/content/byte_budget.hpp"

#include <algorithm>

namespace halvenport::core::content {

ByteBudget::Block& ByteBudget::Block::operator=(Block&& other) noexcept {
    if (this != &other) {
        // The memory held so far goes back first: moving over m_data would free it while m_held
        // still counted it.
        give_back();
        m_budget = std::exchange(other.m_budget, nullptr);
        m_data = std::move(other.m_data);
        m_capacity = std::exchange(other.m_capacity, 0);
    }
    return *this;
}

void ByteBudget::Block::give_back() {
    if (m_budget && m_data) m_budget->give_back(std::move(m_data), m_capacity);
    m_budget = nullptr;
    m_data.reset();
    m_capacity = 0;
}

ByteBudget::ByteBudget(std::size_t limit) : m_limit(limit) {}

ByteBudget::~ByteBudget() = default;

ByteBudget::Block ByteBudget::take(std::size_t size, const std::function<bool()>& give_up) {
    // Kept blocks of other sizes that make room are freed once the lock is let go.
    std::vector<std::unique_ptr<std::byte[]>> freed;
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (give_up && give_up()) return {};
        auto kept = std::ranges::find(m_kept, size, [](const auto& entry) { return entry.second; });
        if (kept != m_kept.end()) {
            auto data = std::move(kept->first);
            m_kept.erase(kept);
            m_kept_bytes -= size;
            return Block(this, std::move(data), size);
        }
        // Kept blocks can be evicted, so only the rest has to fit beside the request. With a limit
        // of 100, 90 held and 40 of those kept, a request for 50 sees 50 in use, evicts the kept
        // 40 and brings m_held to 100.
        const std::size_t in_use = m_held - m_kept_bytes;
        if (in_use + size <= m_limit || in_use == 0) {
            while (m_held + size > m_limit && !m_kept.empty()) {
                m_held -= m_kept.back().second;
                m_kept_bytes -= m_kept.back().second;
                freed.push_back(std::move(m_kept.back().first));
                m_kept.pop_back();
            }
            m_held += size;
            m_most_held = std::max(m_most_held, m_held);
            break;
        }
        ++m_waiting;
        // A wakeup may be spurious, or the room may have gone to another taker, so the loop checks
        // everything again.
        m_changed.wait(lock);
        --m_waiting;
    }
    lock.unlock();
    freed.clear();
    return Block(this, std::make_unique_for_overwrite<std::byte[]>(size), size);
}

void ByteBudget::give_back(std::unique_ptr<std::byte[]> data, std::size_t capacity) {
    {
        std::lock_guard lock(m_mutex);
        // m_held stays as it is: the bytes only pass from in use to kept, which is what makes room
        // for a waiter.
        m_kept.emplace_back(std::move(data), capacity);
        m_kept_bytes += capacity;
    }
    m_changed.notify_all();
}

void ByteBudget::wake() {
    // Under the lock: a waiter between its check of `give_up` and its wait would miss the news otherwise.
    std::lock_guard lock(m_mutex);
    m_changed.notify_all();
}

void ByteBudget::raise_limit(std::size_t bytes) {
    {
        std::lock_guard lock(m_mutex);
        m_limit = std::max(m_limit, bytes);
    }
    m_changed.notify_all();
}

std::size_t ByteBudget::limit() const {
    std::lock_guard lock(m_mutex);
    return m_limit;
}

std::size_t ByteBudget::held() const {
    std::lock_guard lock(m_mutex);
    return m_held;
}

std::size_t ByteBudget::most_held() const {
    std::lock_guard lock(m_mutex);
    return m_most_held;
}

std::size_t ByteBudget::waiting() const {
    std::lock_guard lock(m_mutex);
    return m_waiting;
}

}  // namespace halvenport::core::content
