#pragma once

#include <spawn.h>

#include <chrono>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace halvenport::base {

// Reopens any of descriptors 0-2 that is closed on /dev/null, so the first file the launcher
// opens never lands on a standard descriptor.
void ensure_standard_fds();

// Marks every inherited descriptor above 2 close-on-exec, so games, the overlay host and
// terminals inherit none. Standard descriptors stay inheritable: xdg-open and a restarted
// launcher need them.
void close_inherited_fds();

// From here on a write to a pipe or socket whose reader has gone fails with EPIPE instead of ending the
// process: a closed standard output costs the launcher its console lines, nothing more. Called first
// thing in main, before anything writes.
void ignore_broken_pipes();

// The spawn attributes every program the launcher starts gets: SIGPIPE at its default disposition, as
// a program expects it (an ignored signal stays ignored across exec, and the launcher ignores this
// one), and a session of its own, so a closing terminal's hangup or a Ctrl-C in it never reaches a
// game or a program left to the user.
class ChildSpawnAttributes {
public:
    ChildSpawnAttributes();
    ~ChildSpawnAttributes();
    ChildSpawnAttributes(const ChildSpawnAttributes&) = delete;
    ChildSpawnAttributes& operator=(const ChildSpawnAttributes&) = delete;

    const posix_spawnattr_t* get() const { return &m_attributes; }

private:
    posix_spawnattr_t m_attributes;
};

// The running executable's path, when the system can tell.
std::expected<std::filesystem::path, std::error_code> current_executable();

// Deletes "<executable>.old", left behind by a self-update; every failure is ignored.
void remove_previous_executable();

enum class ChildStreams { inherit, null_device };

// Starts a program with the given argv (searched in PATH), with the launcher's standard streams or
// the null device on all three, and never waits for it (a reaper thread collects its exit status,
// so no SIGCHLD handler or waitpid(-1) can steal another child's status).
std::expected<int, std::error_code> spawn_detached(const std::vector<std::string>& argv,
                                                   ChildStreams streams = ChildStreams::inherit);

// The same with the launcher's standard streams and exactly `environment` ("NAME=value" entries)
// in place of the launcher's own.
std::expected<int, std::error_code> spawn_detached_with_env(const std::vector<std::string>& argv,
                                                            const std::vector<std::string>& environment);

// Starts a program (searched in PATH) with the descriptors `input` and `output` as its standard input
// and output and the null device as its standard error, and never waits for it.
std::expected<int, std::error_code> spawn_detached_with_streams(const std::vector<std::string>& argv, int input,
                                                                int output);

// Starts a program (searched in PATH) with `input` on its standard input and the launcher's standard
// output and error, writes the whole input, closes the pipe and never waits for the program. Only a
// program that cannot be started is an error; a failed write just ends the input early.
std::expected<void, std::error_code> spawn_with_input(const std::vector<std::string>& argv, std::string_view input);

// Runs a program (searched in PATH), waits for it and returns what it wrote to standard output.
// A program that cannot be started is an error; its exit status is not looked at.
std::expected<std::string, std::error_code> run_capture(const std::vector<std::string>& argv);

// Runs a program (searched in PATH) with the launcher's standard streams, waits for it and returns its
// exit status (128 plus the signal's number when a signal ended it). A program that cannot be started is
// an error, and so (operation_canceled) is one still running when the child waits stop: it is left to run.
std::expected<int, std::error_code> run_for_exit_status(const std::vector<std::string>& argv);

// Runs a program (searched in PATH) with its standard streams on the null device and waits for it,
// killing it once `limit` has passed. A program that cannot be started is an error; its exit status
// is not looked at.
std::expected<void, std::error_code> run_quietly(const std::vector<std::string>& argv, std::chrono::milliseconds limit);

// Runs a program (searched in PATH) with standard input and error on the null device, waits for it and
// returns what it wrote to standard output (at most `max_output` bytes), killing it once `limit` has
// passed (what it wrote until then is returned). A program that cannot be started is an error; its exit
// status is not looked at.
std::expected<std::string, std::error_code> run_capture_within(const std::vector<std::string>& argv,
                                                               std::chrono::milliseconds limit,
                                                               std::size_t max_output = 4096);

// For the end of the process: no thread waits for a child any more, so a stuck helper program cannot hold
// the threads the exit joins. Every run_quietly child, running or started later, is killed at once; a
// run_for_exit_status child is left running.
void stop_child_waits();

}  // namespace halvenport::base
