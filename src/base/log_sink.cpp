/*
 * Writes log lines to one file per UTC day and swaps the file when a line of another day arrives.
 * open creates the first file and then starts the writer thread, which hands batches to
 * write_lines; that in turn calls open_day to roll. The descriptor is atomic and can be mirrored
 * into an outside variable, so crash code can read it without a lock.
 */
#include "base/log_sink.hpp"

#include <fmt/format.h>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

namespace halvenport::base {

std::int64_t utc_day_of(std::chrono::system_clock::time_point when) {
    // floor rounds down where a plain cast would round toward zero, so a time just before 1970
    // belongs to day -1, not day 0.
    return std::chrono::floor<std::chrono::days>(when).time_since_epoch().count();
}

std::string log_file_name(std::string_view prefix, std::int64_t utc_day) {
    // Day 19723 gives 2024-01-01, so the prefix "halvenport.log" becomes
    // "halvenport.log.2024-01-01".
    const std::chrono::year_month_day date{std::chrono::sys_days{std::chrono::days{utc_day}}};
    return fmt::format("{}.{:04}-{:02}-{:02}", prefix, static_cast<int>(date.year()),
                       static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
}

std::expected<std::shared_ptr<DailyUtcFileSink>, std::error_code> DailyUtcFileSink::open(std::filesystem::path dir,
                                                                                         std::string prefix,
                                                                                         std::size_t queue_limit) {
    std::shared_ptr<DailyUtcFileSink> sink(new DailyUtcFileSink(std::move(dir), std::move(prefix), queue_limit));
    // The file is opened before the writer starts, so m_day is set before a second thread can
    // touch it.
    if (auto ec = sink->open_day(utc_day_of(std::chrono::system_clock::now()))) return std::unexpected(ec);
    // The file's stop always waits for its writer, so the writer may use the sink.
    sink->start_writer("log-writer",
                       [raw = sink.get()](const std::deque<Line>& batch) { return raw->write_lines(batch); });
    return sink;
}

DailyUtcFileSink::DailyUtcFileSink(std::filesystem::path dir, std::string prefix, std::size_t queue_limit)
    : QueuedLineSink(queue_limit, std::nullopt), m_dir(std::move(dir)), m_prefix(std::move(prefix)) {}

DailyUtcFileSink::~DailyUtcFileSink() {
    // The writer must be finished here, not in the base class: write_lines uses members that are
    // gone by the time the base destructor runs.
    stop();
    mirror_fd_to(nullptr);
    if (const int fd = m_fd.exchange(-1); fd >= 0) ::close(fd);
}

std::error_code DailyUtcFileSink::open_day(std::int64_t day) {
    const auto path = m_dir / log_file_name(m_prefix, day);
    // O_APPEND lets a restart on the same day continue the file, and O_CLOEXEC keeps the
    // descriptor out of programs started with exec.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    // On failure m_fd and m_day stay as they were: lines go on to the old file, and the next line
    // of the new day tries again.
    if (fd < 0) return {errno, std::generic_category()};
    // The new descriptor is published before the old one is closed, so the crash path never picks up
    // a closed one.
    int old = -1;
    {
        std::lock_guard lock(m_fd_mutex);
        if (m_fd_mirror != nullptr) m_fd_mirror->store(fd);
        old = m_fd.exchange(fd);
    }
    if (old >= 0) ::close(old);
    m_day = day;
    return {};
}

int DailyUtcFileSink::current_fd() const {
    return m_fd.load();
}

void DailyUtcFileSink::mirror_fd_to(std::atomic<int>* mirror) {
    std::lock_guard lock(m_fd_mutex);
    // A mirror let go of stops naming this file, which is about to be closed or replaced.
    if (m_fd_mirror != nullptr && m_fd_mirror != mirror) m_fd_mirror->store(-1);
    m_fd_mirror = mirror;
    if (mirror != nullptr) mirror->store(m_fd.load());
}

std::size_t DailyUtcFileSink::write_lines(const std::deque<Line>& batch) {
    std::size_t lost = 0;
    std::string chunk;
    auto chunk_start = batch.begin();
    // `chunk` holds the text of the lines from chunk_start up to `end`, so a short write can be
    // traced back to the lines it cut.
    auto write_chunk = [&](std::deque<Line>::const_iterator end) {
        // A full or failing disk loses lines; the launcher goes on.
        const int fd = m_fd.load();
        const auto outcome = fd >= 0 ? write_all_to(fd, chunk) : WriteOutcome{.written = 0, .error = EBADF};
        if (outcome.error != 0) lost += lines_cut_short(chunk_start, end, outcome.written);
        chunk.clear();
        chunk_start = end;
    };
    for (auto line = batch.begin(); line != batch.end(); ++line) {
        if (line->day != m_day) {
            // Lines gathered so far belong to the old day and must be written before open_day
            // changes the descriptor.
            write_chunk(line);
            (void)open_day(line->day);
        }
        chunk += line->text;
    }
    write_chunk(batch.end());
    return lost;
}

}  // namespace halvenport::base
