/*
 * Carries a byte stream between two threads by copying it into budget blocks and queueing each
 * block once it is full. push() fills m_current and pop() takes from the front of m_queue, both
 * under m_mutex and both waiting on m_changed. mark_broken() and abandon() drop what is queued and
 * stop the producer wherever it waits, while close() lets the consumer drain the rest.
 */
#include "core/content/byte_pipe.hpp"

#include <algorithm>
#include <cstring>

namespace halvenport::core::content {

BytePipe::BytePipe(std::shared_ptr<ByteBudget> budget, std::size_t block_size, std::size_t max_blocks)
    : m_budget(std::move(budget)),
      m_block_size(std::max<std::size_t>(block_size, 1)),
      m_max_blocks(std::max<std::size_t>(max_blocks, 1)) {}

void BytePipe::queue_current_locked() {
    m_queue.push_back(std::move(m_current));
    m_current = Block{};
    m_changed.notify_all();
}

bool BytePipe::push(std::span<const std::byte> bytes) {
    std::unique_lock lock(m_mutex);
    while (!bytes.empty()) {
        if (m_abandoned || m_broken || m_closed) return false;
        if (!m_current.memory) {
            // Room is awaited only before a new block is begun, so the queue never grows past
            // m_max_blocks, even when close() adds a partly filled one.
            m_changed.wait(lock, [&] { return m_queue.size() < m_max_blocks || m_abandoned || m_broken; });
            if (m_abandoned || m_broken) return false;
            // Unlocked: the consumer goes on taking blocks (and so giving memory back) meanwhile.
            lock.unlock();
            // The budget calls this check under its own lock, so it reads the atomic and does not
            // take m_mutex: stop_producer_locked() takes the two locks in the opposite order, and
            // the two threads could deadlock.
            auto memory = m_budget->take(m_block_size, [this] { return m_stopped.load(); });
            lock.lock();
            if (!memory) return false;
            m_current = Block{std::move(memory), 0};
            // The pipe may have been closed or stopped while unlocked, so the flags are checked
            // again before any copying.
            continue;
        }
        // With blocks of 4, a push of 10 bytes queues two full blocks and leaves 2 bytes in
        // m_current for the next push or for close().
        std::size_t n = std::min(bytes.size(), m_block_size - m_current.size);
        std::memcpy(m_current.memory.data() + m_current.size, bytes.data(), n);
        m_current.size += n;
        m_pushed += n;
        bytes = bytes.subspan(n);
        if (m_current.size == m_block_size) queue_current_locked();
    }
    return true;
}

std::uint64_t BytePipe::pushed() const {
    std::lock_guard lock(m_mutex);
    return m_pushed;
}

void BytePipe::stop_producer_locked() {
    // Set before wake(), so a taker woken by it finds the flag on its next check.
    m_stopped = true;
    m_changed.notify_all();
    m_budget->wake();
}

void BytePipe::mark_broken() {
    std::lock_guard lock(m_mutex);
    m_broken = true;
    // A broken stream is never read again.
    m_queue.clear();
    m_current = Block{};
    stop_producer_locked();
}

void BytePipe::close(bool complete) {
    std::lock_guard lock(m_mutex);
    // The first close decides m_complete; a later one changes nothing.
    if (m_closed) return;
    if (m_current.memory && m_current.size > 0) queue_current_locked();
    m_current = Block{};
    m_closed = true;
    m_complete = complete;
    m_changed.notify_all();
}

std::optional<BytePipe::Block> BytePipe::pop() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return !m_queue.empty() || m_closed || m_broken || m_abandoned; });
    // After close() the queued blocks are still handed out, and the stream ends once the queue is
    // empty.
    if (m_broken || m_abandoned || m_queue.empty()) return std::nullopt;
    Block block = std::move(m_queue.front());
    m_queue.pop_front();
    m_changed.notify_all();
    return block;
}

void BytePipe::abandon() {
    std::lock_guard lock(m_mutex);
    m_abandoned = true;
    // Nothing here is read again: the memory goes back to the other streams.
    m_queue.clear();
    m_current = Block{};
    stop_producer_locked();
}

bool BytePipe::broken() const {
    std::lock_guard lock(m_mutex);
    return m_broken;
}

bool BytePipe::finished_complete() const {
    std::lock_guard lock(m_mutex);
    return m_closed && m_complete && !m_broken && m_queue.empty();
}

}  // namespace halvenport::core::content
