#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <system_error>

namespace halvenport::core {

// Game files reach the disk in two steps: the writeback of each file starts as soon as its bytes are
// written, so the disk works while the install goes on, and one flush of the whole file system before the
// install marker waits for what is left. A flush per file would cost one cache flush of the disk each,
// which for thousands of small files is most of the install.

// Starts writing `length` bytes of a file from `offset` on to the disk (0: to its end), without waiting.
void start_writeback(int fd, std::uint64_t offset = 0, std::uint64_t length = 0);

// Follows a file written from front to back and starts the writeback of every few MiB as they are
// written, so that a large file is not left all in memory for the final flush.
class WritebackWindow {
public:
    // `written`: the bytes the file held already (a resumed file), whose writeback is not started here.
    explicit WritebackWindow(int fd, std::uint64_t written = 0) : m_fd(fd), m_started(written), m_written(written) {}
    // `bytes` more were written at the end of the file.
    void wrote(std::uint64_t bytes);
    // The file is complete (or left for now): the writeback of the rest starts.
    void finish();

    static constexpr std::uint64_t kWindowBytes = 8u << 20;

private:
    int m_fd;
    std::uint64_t m_started;
    std::uint64_t m_written;
};

// Blocking: returns once everything written to the file system that holds `path` (files' bytes, their
// sizes and the entries of their folders) is on the disk.
std::expected<void, std::error_code> flush_file_system(const std::filesystem::path& path);

}  // namespace halvenport::core
