#include "own_flush.hpp"

#include "base/unique_fd.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>

namespace halvenport::test {

namespace fs = std::filesystem;

namespace {

// Files whose writeback is started together before the first of them is waited for; few enough to stay
// far below the descriptor limit.
constexpr std::size_t kBatch = 128;

void keep_first(std::error_code& error, int code) {
    if (!error) error = std::error_code(code, std::generic_category());
}

}  // namespace

OwnFlush flush_files_below(const fs::path& dir) {
    const auto start = std::chrono::steady_clock::now();
    OwnFlush flush;
    std::vector<fs::path> folders{dir};
    std::error_code walk_error;
    for (fs::recursive_directory_iterator it(dir, walk_error), end; !walk_error && it != end;
         it.increment(walk_error)) {
        const auto type = it->symlink_status(walk_error).type();
        if (type == fs::file_type::directory) folders.push_back(it->path());
        if (type == fs::file_type::regular) flush.files.push_back(it->path());
    }
    if (walk_error) flush.error = walk_error;

    for (std::size_t first = 0; first < flush.files.size(); first += kBatch) {
        std::vector<base::UniqueFd> open;
        for (std::size_t i = first; i < std::min(first + kBatch, flush.files.size()); ++i) {
            base::UniqueFd fd(::open(flush.files[i].c_str(), O_RDONLY | O_CLOEXEC));
            if (!fd) {
                keep_first(flush.error, errno);
                continue;
            }
            struct stat st {};
            if (::fstat(fd.get(), &st) == 0) flush.bytes += static_cast<std::uint64_t>(st.st_size);
            if (::sync_file_range(fd.get(), 0, 0, SYNC_FILE_RANGE_WRITE) != 0) keep_first(flush.error, errno);
            open.push_back(std::move(fd));
        }
        for (const auto& fd : open) {
            if (::sync_file_range(fd.get(), 0, 0,
                                  SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER) !=
                0)
                keep_first(flush.error, errno);
        }
    }
    // The files' bytes are on the disk; what names them and says how long they are is the folders'.
    for (const auto& folder : folders) {
        base::UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!fd || ::fsync(fd.get()) != 0) keep_first(flush.error, errno);
    }
    flush.time = std::chrono::steady_clock::now() - start;
    return flush;
}

std::optional<std::uint64_t> unwritten_pages(const fs::path& file) {
    // Linux's cachestat (6.5), which the C library does not wrap yet.
    struct Range {
        std::uint64_t offset;
        std::uint64_t length;  // 0: to the end of the file
    };
    struct Stat {
        std::uint64_t cache;
        std::uint64_t dirty;
        std::uint64_t writeback;
        std::uint64_t evicted;
        std::uint64_t recently_evicted;
    };
    constexpr long kCachestat = 451;
    base::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return std::nullopt;
    Range range{0, 0};
    Stat stat{};
    if (::syscall(kCachestat, fd.get(), &range, &stat, 0) != 0) return std::nullopt;
    return stat.dirty + stat.writeback;
}

}  // namespace halvenport::test
