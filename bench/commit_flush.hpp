#pragma once

// An install's commit puts its files on the disk with one flush of the whole file system (syncfs of the
// game's folder), which waits for whatever other programs left unwritten on that disk too, so its time
// rises and falls with the neighbours. While this program follows a game's commit, its syncfs of that
// folder first flushes the game's own files alone and times that (what the install left for the end),
// then goes on with the whole file system's flush the install asked for, timed apart.

#include "own_flush.hpp"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>

namespace halvenport::bench {

struct CommitFlush {
    int seen = 0;  // flushes of the game's folder: one per commit
    test::OwnFlush own;
    std::chrono::nanoseconds rest{0};  // the whole file system's flush after it
};

// From now on, syncfs of `game_dir` is followed as a commit's flush.
void follow_commit_flush(const std::filesystem::path& game_dir);
// Stops following; returns what was seen since follow_commit_flush.
CommitFlush followed_commit_flush();
// Why `flush` does not stand for one commit of a game of `files` files; empty when it does.
std::string commit_flush_fault(const CommitFlush& flush, std::size_t files);

}  // namespace halvenport::bench
