#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace halvenport::core::content {

// The memory that every stream of one install may hold between its transfer and the thread that writes
// its files, shared by all of them. A transfer that finds it spent waits, so when the writers fall behind
// the disk the downloads back off together, instead of each stream filling a buffer of its own and their
// sum growing with the number of streams.
//
// Memory is handed out in blocks. A dropped block goes back to the budget, which keeps it for the next
// request of its size (refaulting fresh pages for every block would cost more than the copy into it), so
// it still counts, until a block of another size needs the room. Safe to use from any thread.
class ByteBudget {
public:
    // A block of memory from a budget; dropping it gives it back.
    class Block {
    public:
        Block() = default;
        Block(Block&& other) noexcept
            : m_budget(std::exchange(other.m_budget, nullptr)),
              m_data(std::move(other.m_data)),
              m_capacity(std::exchange(other.m_capacity, 0)) {}
        Block& operator=(Block&& other) noexcept;
        ~Block() { give_back(); }

        std::byte* data() const { return m_data.get(); }
        std::size_t capacity() const { return m_capacity; }
        explicit operator bool() const { return m_data != nullptr; }

    private:
        friend class ByteBudget;
        Block(ByteBudget* budget, std::unique_ptr<std::byte[]> data, std::size_t capacity)
            : m_budget(budget), m_data(std::move(data)), m_capacity(capacity) {}
        void give_back();

        ByteBudget* m_budget = nullptr;
        std::unique_ptr<std::byte[]> m_data;
        std::size_t m_capacity = 0;
    };

    explicit ByteBudget(std::size_t limit);
    // Every block must have been dropped before.
    ~ByteBudget();
    ByteBudget(const ByteBudget&) = delete;
    ByteBudget& operator=(const ByteBudget&) = delete;

    // A block of `size` bytes, waiting while it would take the budget past its limit; an empty block once
    // `give_up` says so (checked whenever the budget changes, and after `wake`). A block larger than the
    // whole limit is handed out when nothing else counts.
    Block take(std::size_t size, const std::function<bool()>& give_up);
    // Something a waiter's `give_up` reads has changed.
    void wake();

    // Raises the limit to at least `bytes` (a run sizes it for its number of streams).
    void raise_limit(std::size_t bytes);
    std::size_t limit() const;
    // Bytes in blocks now, kept ones included, and the most there ever were.
    std::size_t held() const;
    std::size_t most_held() const;
    // Takers waiting for room now.
    std::size_t waiting() const;

private:
    void give_back(std::unique_ptr<std::byte[]> data, std::size_t capacity);

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::size_t m_limit;
    std::size_t m_held = 0;
    std::size_t m_most_held = 0;
    std::size_t m_waiting = 0;
    // Dropped blocks kept for reuse, with their sizes; they count in m_held.
    std::vector<std::pair<std::unique_ptr<std::byte[]>, std::size_t>> m_kept;
    std::size_t m_kept_bytes = 0;
};

}  // namespace halvenport::core::content
