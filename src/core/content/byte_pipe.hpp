#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace halvenport::core::content {

// A bounded hand-off of a byte stream from one producer thread to one consumer thread, in blocks.
// The producer (a transfer's body callback) copies bytes in and waits while `max_blocks` full blocks
// are queued, so a slow consumer holds the stream back instead of growing memory. Either side may
// stop early: the consumer by abandoning it, the producer by marking the stream broken (bytes went
// missing or started over) or by closing it.
class BytePipe {
public:
    struct Block {
        std::unique_ptr<std::byte[]> data;
        std::size_t size = 0;
        std::span<const std::byte> bytes() const { return {data.get(), size}; }
    };

    BytePipe(std::size_t block_size, std::size_t max_blocks);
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
    std::optional<Block> pop();
    // Gives a consumed block back for reuse.
    void recycle(Block block);
    // The consumer stops reading: the producer never waits again.
    void abandon();
    bool broken() const;
    // Closed as complete, not broken, and every block taken.
    bool finished_complete() const;

private:
    Block take_free_locked();
    void queue_current_locked();

    const std::size_t m_block_size;
    const std::size_t m_max_blocks;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Block> m_queue;
    std::vector<Block> m_free;
    Block m_current;  // the producer's block being filled
    std::uint64_t m_pushed = 0;
    bool m_closed = false;
    bool m_complete = false;
    bool m_broken = false;
    bool m_abandoned = false;
};

}  // namespace halvenport::core::content
