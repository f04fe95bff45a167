/*
 * Measures an install's final flush by defining syncfs in the program itself, so that calls
 * resolved to it arrive here before the C library. follow_commit_flush names a folder and clears
 * the record; a syncfs of that folder then fills it in, and followed_commit_flush takes it and
 * stops following. Other descriptors go straight to the real call. The record is shared between
 * threads and guarded by one mutex, which is not held during the flushes.
 */
#include "commit_flush.hpp"

#include <dlfcn.h>
#include <unistd.h>

#include <mutex>
#include <string>

namespace fs = std::filesystem;

namespace halvenport::bench {
namespace {

struct Following {
    std::mutex mutex;
    fs::path game_dir;  // empty: nothing followed
    CommitFlush seen;
};

Following& following() {
    static auto* state = new Following();  // the install's flush thread may still call at exit
    return *state;
}

}  // namespace

void follow_commit_flush(const fs::path& game_dir) {
    std::error_code ignored;
    std::lock_guard lock(following().mutex);
    // As a descriptor names it.
    following().game_dir = fs::weakly_canonical(game_dir, ignored);
    following().seen = {};
}

CommitFlush followed_commit_flush() {
    std::lock_guard lock(following().mutex);
    following().game_dir.clear();
    // The record is left moved-from; follow_commit_flush assigns a fresh one before it is used
    // again.
    return std::move(following().seen);
}

// The count is tested first, since `own` describes only the last flush and says little unless
// there was exactly one.
std::string commit_flush_fault(const CommitFlush& flush, std::size_t files) {
    if (flush.seen != 1)
        return "the commit flushed the game's folder " + std::to_string(flush.seen) + " times, not once";
    if (flush.own.error) return "the game's own flush failed: " + flush.own.error.message();
    if (flush.own.files.size() != files)
        return "the game's own flush found " + std::to_string(flush.own.files.size()) + " of its " +
               std::to_string(files) + " files";
    return {};
}

}  // namespace halvenport::bench

// This program's own syncfs, ahead of the C library's, which it calls in the end.
extern "C" int syncfs(int fd) {
    using namespace halvenport::bench;
    // RTLD_NEXT finds the next definition after this one; a plain call to syncfs here would
    // recurse. The lookup is done once.
    static auto* real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "syncfs"));
    std::error_code error;
    // Linux shows an open descriptor as a link to its path, which is how a bare number is matched
    // with the followed folder.
    const fs::path target = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
    fs::path game_dir;
    {
        std::lock_guard lock(following().mutex);
        game_dir = following().game_dir;
    }
    if (error || game_dir.empty() || target != game_dir) return real(fd);

    // The game's own files go first, so the flush timed after them has little of the game's data
    // left to write.
    auto own = halvenport::test::flush_files_below(game_dir);
    const auto start = std::chrono::steady_clock::now();
    const int result = real(fd);
    const auto rest = std::chrono::steady_clock::now() - start;
    std::lock_guard lock(following().mutex);
    // Following may have stopped or moved to another folder during the flushes; the result is then
    // dropped, not credited to the wrong game.
    if (following().game_dir == game_dir) {
        ++following().seen.seen;
        following().seen.own = std::move(own);
        following().seen.rest = rest;
    }
    return result;
}
