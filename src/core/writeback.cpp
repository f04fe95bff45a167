#include "core/writeback.hpp"

#include "base/unique_fd.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace halvenport::core {

void start_writeback(int fd, std::uint64_t offset, std::uint64_t length) {
    // Only a hint: a file system that cannot take it writes the bytes back at the flush.
    (void)::sync_file_range(fd, static_cast<off64_t>(offset), static_cast<off64_t>(length), SYNC_FILE_RANGE_WRITE);
}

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

std::expected<void, std::error_code> flush_file_system(const std::filesystem::path& path) {
    // syncfs writes back and waits for the whole file system at once, with one journal commit and one
    // cache flush of the disk; most of the game's bytes are on their way already.
    base::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) return std::unexpected(std::error_code(errno, std::generic_category()));
    if (::syncfs(fd.get()) != 0) return std::unexpected(std::error_code(errno, std::generic_category()));
    return {};
}

}  // namespace halvenport::core
