#pragma once

#include "core/content/byte_budget.hpp"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

namespace halvenport::core::content {

// A bounded hand-off of a byte stream from one producer thread to one consumer thread, in blocks.
// The producer (a transfer's body callback) copies bytes in and waits while `max_blocks` full blocks
// are queued, or while the budget its blocks come from (shared with other pipes) is spent, so a slow
// consumer holds the stream back instead of growing memory. Either side may stop early: the consumer
// by abandoning it, the producer by marking the stream broken (bytes went missing or started over) or
// by closing it.
class BytePipe {
public:
    struct Block {
        ByteBudget::Block memory;
        std::size_t size = 0;
        std::span<const std::byte> bytes() const { return {memory.data(), size}; }
    };

    BytePipe(std::shared_ptr<ByteBudget> budget, std::size_t block_size, std::size_t max_blocks);
    BytePipe(const BytePipe&) = delete;
    BytePipe& operator=(const BytePipe&) = delete;

    // Producer. Copies `bytes` in; false once the consumer abandoned the stream or it is broken.
    bool push(std::span<const std::byte> bytes);
    // Every byte pushed so far, in order, reaches the consumer only while the stream is not broken.
    std::uint64_t pushed() const;
    void mark_broken();
    // No more bytes; `complete` says whether the stream ended where it should.
    void close(bool complete);

    // Consumer. The next block, waiting for it; none once the stream is closed and drained, or broken.
    // A block goes back to the budget when it is dropped: drop the one before waiting for the next, so a
    // waiting consumer holds none.
    std::optional<Block> pop();
    // The consumer stops reading: the producer never waits again.
    void abandon();
    bool broken() const;
    // Closed as complete, not broken, and every block taken.
    bool finished_complete() const;

private:
    void queue_current_locked();
    // The producer is to give up waiting (for the queue or for the budget).
    void stop_producer_locked();

    const std::shared_ptr<ByteBudget> m_budget;
    const std::size_t m_block_size;
    const std::size_t m_max_blocks;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Block> m_queue;
    Block m_current;  // the producer's block being filled
    std::uint64_t m_pushed = 0;
    bool m_closed = false;
    bool m_complete = false;
    bool m_broken = false;
    bool m_abandoned = false;
    // Broken or abandoned, read without the lock by a producer waiting for the budget.
    std::atomic<bool> m_stopped{false};
};

}  // namespace halvenport::core::content
