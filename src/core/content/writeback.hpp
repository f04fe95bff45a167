#pragma once

#include <condition_variable>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <mutex>
#include <stop_token>
#include <system_error>
#include <thread>

namespace halvenport::core::content {

// Game files reach the disk in two steps: their writeback starts as their bytes are written (a large
// file's every few MiB, small files in batches), so the disk works while the install goes on, and one
// flush of the whole file system before the install marker waits for what is left. A flush per file
// would cost one cache flush of the disk each, which for thousands of small files is most of the install.
// Writers wait for the disk to catch up with what they wrote a few steps back, so what is left for the
// final flush stays a few windows per large file and two batches of small files, however much faster
// than the disk the decoding is.

// Follows a file written from front to back and starts the writeback of every few MiB as they are
// written, so that a large file is not left all in memory for the final flush. Blocking: once more than
// `kWindowsInFlight` windows are on their way, `wrote` waits until the oldest of them is on the disk, or
// less once `stop` is requested (a slow disk must not hold a quit: the writer looks at the stop next).
class WritebackWindow {
public:
    // `written`: the bytes the file held already (a resumed file), whose writeback is not started here.
    explicit WritebackWindow(int fd, std::uint64_t written = 0, std::stop_token stop = {})
        : m_fd(fd), m_stop(std::move(stop)), m_waited(written), m_started(written), m_written(written) {}
    // `bytes` more were written at the end of the file.
    void wrote(std::uint64_t bytes);
    // The file is complete (or left for now): the writeback of the rest starts.
    void finish();

    static constexpr std::uint64_t kWindowBytes = 8u << 20;
    static constexpr std::uint64_t kWindowsInFlight = 2;
    // A wait for the disk goes this far at a time, looking at the stop in between.
    static constexpr std::uint64_t kWaitSliceBytes = 1u << 20;

private:
    int m_fd;
    std::stop_token m_stop;
    std::uint64_t m_waited;   // everything before is on the disk
    std::uint64_t m_started;  // everything before is on its way
    std::uint64_t m_written;
};

// Small files go to the disk in batches: starting the writeback of each alone costs more than writing
// it. Once this many of their bytes were written since the last batch began, a thread of its own
// flushes the file system while the install goes on. Blocking: a writer that fills a batch while the
// one before it still waits for its flush to start waits too, so at most three batches are unflushed.
// Safe to call from any thread.
class BatchedFlush {
public:
    explicit BatchedFlush(std::filesystem::path dir, std::uint64_t batch_bytes = kBatchBytes);
    // Waits for a flush under way.
    ~BatchedFlush();
    BatchedFlush(const BatchedFlush&) = delete;
    BatchedFlush& operator=(const BatchedFlush&) = delete;
    // A small file of `bytes` was written below the directory.
    void wrote(std::uint64_t bytes);

    static constexpr std::uint64_t kBatchBytes = 16u << 20;

private:
    void flush_batches(std::stop_token stop);

    std::filesystem::path m_dir;
    std::uint64_t m_batch_bytes;
    std::mutex m_mutex;
    std::condition_variable_any m_changed;
    std::uint64_t m_unflushed = 0;
    bool m_requested = false;  // a batch is full and its flush has not started
    std::jthread m_flusher;    // last: it starts once the rest is there
};

// Blocking: returns once everything written to the file system that holds `path` (files' bytes, their
// sizes and the entries of their folders) is on the disk.
std::expected<void, std::error_code> flush_file_system(const std::filesystem::path& path);

}  // namespace halvenport::core::content
