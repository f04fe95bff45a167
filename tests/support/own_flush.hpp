#pragma once

// What it takes to put one folder's files on the disk and nothing else: a flush of the whole file
// system (syncfs) also waits for whatever other programs left unwritten there, so its time says as much
// about the neighbours as about the files. The install benchmark times this in its place.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

namespace halvenport::test {

struct OwnFlush {
    std::vector<std::filesystem::path> files;  // every regular file below the folder, flushed
    std::uint64_t bytes = 0;                   // their sizes
    std::chrono::nanoseconds time{0};
    std::error_code error;  // the first call that failed; the rest was still flushed
};

// Blocking: writes the bytes of every regular file below `dir` to the disk (a batch of files started
// together, then each waited for, so the disk sees them at once as a whole flush would give them), then
// flushes every folder from `dir` down, for the entries and sizes the file system keeps of them.
OwnFlush flush_files_below(const std::filesystem::path& dir);

// Pages of `file` not yet on the disk (dirty or being written back); nullopt when the kernel cannot
// tell (before Linux 6.5) or the file cannot be opened.
std::optional<std::uint64_t> unwritten_pages(const std::filesystem::path& file);

}  // namespace halvenport::test
