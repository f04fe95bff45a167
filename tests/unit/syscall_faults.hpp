#pragma once

// Faults of the system below the code under test, injected by this test binary's own definitions of
// accept4, copy_file_range, getaddrinfo and unlinkat (they take precedence over the C library's and forward every other
// call to it).

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>

namespace halvenport::test {

// From now on accept4 on `listen_fd` fails with `error` (as when the process has run out of
// descriptors) without accepting anything, until stop_failing_accepts().
void fail_accepts_on(int listen_fd, int error);
void stop_failing_accepts();
// How many accepts failed so far, and the thread that made the last of them.
std::size_t failed_accepts();
pid_t failed_accept_thread();

// True when the thread is asleep (waiting in the kernel), not running or ready to run.
bool thread_is_asleep(pid_t thread);

// From now on a lookup of `host` hangs until release_lookups(); it then fails with "name not known", as
// every later lookup of that host does at once.
void stall_lookups_of(std::string host);
void release_lookups();
std::size_t stalled_lookups();

// From now on removing anything inside `dir` (or `dir` itself) fails with `error`, until
// stop_failing_removals(). `dir` must exist.
void fail_removals_in(const std::filesystem::path& dir, int error);
void stop_failing_removals();

// From now on the process kills itself with SIGKILL, as a kill -9 would, when it is about to remove
// anything inside `dir` (or `dir` itself) after `removals` such removals went through. For a forked child.
// `dir` must exist.
void die_at_removal_in(const std::filesystem::path& dir, std::size_t removals);

// From now on copy_file_range fails with `error` (EXDEV: files on two file systems the kernel cannot copy
// between), so copies take their plain read-and-write path, until allow_kernel_copies().
void refuse_kernel_copies(int error);
void allow_kernel_copies();

}  // namespace halvenport::test
