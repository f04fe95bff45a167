#include "core/content/writeback.hpp"

#include "base/unique_fd.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace halvenport::core::content {

namespace {

// Starts writing `length` bytes of a file from `offset` on to the disk (0: to its end), without waiting.
void start_writeback(int fd, std::uint64_t offset, std::uint64_t length) {
    // Only a hint: a file system that cannot take it writes the bytes back at the flush.
    (void)::sync_file_range(fd, static_cast<off64_t>(offset), static_cast<off64_t>(length), SYNC_FILE_RANGE_WRITE);
}

// Returns once `length` bytes of a file from `offset` on are on the disk, writing back what is still dirty,
// or earlier once `stop` is requested; returns how many of them are on the disk.
std::uint64_t wait_written(int fd, std::uint64_t offset, std::uint64_t length, const std::stop_token& stop) {
    std::uint64_t done = 0;
    while (done < length && !stop.stop_requested()) {
        const std::uint64_t slice = std::min(WritebackWindow::kWaitSliceBytes, length - done);
        // A failure shows again at the commit's flush, which reports it.
        (void)::sync_file_range(fd, static_cast<off64_t>(offset + done), static_cast<off64_t>(slice),
                                SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
        done += slice;
    }
    return done;
}

}  // namespace

void WritebackWindow::wrote(std::uint64_t bytes) {
    m_written += bytes;
    if (m_written - m_started < kWindowBytes) return;
    start_writeback(m_fd, m_started, m_written - m_started);
    m_started = m_written;
    constexpr std::uint64_t in_flight = kWindowsInFlight * kWindowBytes;
    if (m_started - m_waited <= in_flight) return;
    const std::uint64_t upto = m_started - in_flight;
    m_waited += wait_written(m_fd, m_waited, upto - m_waited, m_stop);
}

void WritebackWindow::finish() {
    if (m_written > m_started) start_writeback(m_fd, m_started, 0);
    m_started = m_written;
}

BatchedFlush::BatchedFlush(std::filesystem::path dir, std::uint64_t batch_bytes)
    : m_dir(std::move(dir)),
      m_batch_bytes(batch_bytes),
      m_flusher([this](std::stop_token stop) { flush_batches(std::move(stop)); }) {}

BatchedFlush::~BatchedFlush() {
    m_flusher.request_stop();
    m_flusher.join();
}

void BatchedFlush::wrote(std::uint64_t bytes) {
    std::unique_lock lock(m_mutex);
    m_unflushed += bytes;
    if (m_unflushed < m_batch_bytes) return;
    m_changed.wait(lock, [this] { return !m_requested; });
    // Another writer may have handed over this batch meanwhile.
    if (m_unflushed < m_batch_bytes) return;
    m_unflushed = 0;
    m_requested = true;
    m_changed.notify_all();
}

void BatchedFlush::flush_batches(std::stop_token stop) {
    ::pthread_setname_np(::pthread_self(), "install-flush");
    std::unique_lock lock(m_mutex);
    while (m_changed.wait(lock, stop, [this] { return m_requested; })) {
        m_requested = false;
        m_changed.notify_all();
        lock.unlock();
        // Only a head start: the commit's own flush reports what fails.
        (void)flush_file_system(m_dir);
        lock.lock();
    }
}

std::expected<void, std::error_code> flush_file_system(const std::filesystem::path& path) {
    // syncfs writes back and waits for the whole file system at once, with one journal commit and one
    // cache flush of the disk; most of the game's bytes are on their way already.
    base::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) return std::unexpected(std::error_code(errno, std::generic_category()));
    if (::syncfs(fd.get()) != 0) return std::unexpected(std::error_code(errno, std::generic_category()));
    return {};
}

}  // namespace halvenport::core::content
