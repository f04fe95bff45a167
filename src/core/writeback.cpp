#include "core/writeback.hpp"

#include "base/unique_fd.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace halvenport::core {

namespace {

// Starts writing `length` bytes of a file from `offset` on to the disk (0: to its end), without waiting.
void start_writeback(int fd, std::uint64_t offset, std::uint64_t length) {
    // Only a hint: a file system that cannot take it writes the bytes back at the flush.
    (void)::sync_file_range(fd, static_cast<off64_t>(offset), static_cast<off64_t>(length), SYNC_FILE_RANGE_WRITE);
}

}  // namespace

void WritebackWindow::wrote(std::uint64_t bytes) {
    m_written += bytes;
    if (m_written - m_started < kWindowBytes) return;
    start_writeback(m_fd, m_started, m_written - m_started);
    m_started = m_written;
}

void WritebackWindow::finish() {
    if (m_written > m_started) start_writeback(m_fd, m_started, 0);
    m_started = m_written;
}

BatchedFlush::BatchedFlush(base::Runtime& runtime, std::filesystem::path dir, std::uint64_t batch_bytes)
    : m_runtime(runtime), m_state(std::make_shared<State>()), m_batch_bytes(batch_bytes) {
    m_state->dir = std::move(dir);
}

void BatchedFlush::wrote(std::uint64_t bytes) {
    if (m_state->unflushed.fetch_add(bytes) + bytes < m_batch_bytes || m_state->flushing.exchange(true)) return;
    m_state->unflushed = 0;
    m_runtime.spawn_blocking([state = m_state] {
        // Only a head start: the commit's own flush reports what fails.
        (void)flush_file_system(state->dir);
        state->flushing = false;
    });
}

std::expected<void, std::error_code> flush_file_system(const std::filesystem::path& path) {
    // syncfs writes back and waits for the whole file system at once, with one journal commit and one
    // cache flush of the disk; most of the game's bytes are on their way already.
    base::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) return std::unexpected(std::error_code(errno, std::generic_category()));
    if (::syncfs(fd.get()) != 0) return std::unexpected(std::error_code(errno, std::generic_category()));
    return {};
}

}  // namespace halvenport::core
