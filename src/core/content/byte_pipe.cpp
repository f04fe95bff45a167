#include "core/content/byte_pipe.hpp"

#include <algorithm>
#include <cstring>

namespace halvenport::core::content {

BytePipe::BytePipe(std::size_t block_size, std::size_t max_blocks)
    : m_block_size(std::max<std::size_t>(block_size, 1)), m_max_blocks(std::max<std::size_t>(max_blocks, 1)) {}

BytePipe::Block BytePipe::take_free_locked() {
    if (!m_free.empty()) {
        Block block = std::move(m_free.back());
        m_free.pop_back();
        block.size = 0;
        return block;
    }
    return Block{std::make_unique_for_overwrite<std::byte[]>(m_block_size), 0};
}

void BytePipe::queue_current_locked() {
    m_queue.push_back(std::move(m_current));
    m_current = Block{};
    m_changed.notify_all();
}

bool BytePipe::push(std::span<const std::byte> bytes) {
    std::unique_lock lock(m_mutex);
    while (!bytes.empty()) {
        if (m_abandoned || m_broken || m_closed) return false;
        if (!m_current.data) {
            m_changed.wait(lock, [&] { return m_queue.size() < m_max_blocks || m_abandoned || m_broken; });
            if (m_abandoned || m_broken) return false;
            m_current = take_free_locked();
        }
        std::size_t n = std::min(bytes.size(), m_block_size - m_current.size);
        std::memcpy(m_current.data.get() + m_current.size, bytes.data(), n);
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

void BytePipe::mark_broken() {
    std::lock_guard lock(m_mutex);
    m_broken = true;
    m_changed.notify_all();
}

void BytePipe::close(bool complete) {
    std::lock_guard lock(m_mutex);
    if (m_closed) return;
    if (m_current.data && m_current.size > 0) queue_current_locked();
    m_closed = true;
    m_complete = complete;
    m_changed.notify_all();
}

std::optional<BytePipe::Block> BytePipe::pop() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return !m_queue.empty() || m_closed || m_broken || m_abandoned; });
    if (m_broken || m_abandoned || m_queue.empty()) return std::nullopt;
    Block block = std::move(m_queue.front());
    m_queue.pop_front();
    m_changed.notify_all();
    return block;
}

void BytePipe::recycle(Block block) {
    std::lock_guard lock(m_mutex);
    // Keep just enough spares for the producer to refill the queue without allocating.
    if (block.data && m_free.size() < m_max_blocks) m_free.push_back(std::move(block));
}

void BytePipe::abandon() {
    std::lock_guard lock(m_mutex);
    m_abandoned = true;
    m_queue.clear();
    m_free.clear();
    m_changed.notify_all();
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
