/*
 * Starts a group of launcher processes that share one pipe as standard input and another as
 * standard output, releases them together by closing the first pipe's write end, and gathers their
 * exit statuses. A poll loop then watches the report pipe and one pidfd per process, reaping each
 * process as it ends. The reports and exit statuses feed one flag, and once it is set every
 * process still running is killed, so the loop can finish when the race cannot.
 */
#include "instance_race.hpp"

#include "base/unique_fd.hpp"
#include "build_paths.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <string_view>
#include <utility>

namespace halvenport::test {
namespace {

// This process's environment with `changes` made, for a program started with it.
std::vector<std::string> environment_with(const EnvironmentChanges& changes) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text = *entry;
        // An entry without '=' counts as a name in full, since substr then takes the whole text.
        const std::string_view name = text.substr(0, text.find('='));
        if (std::ranges::none_of(changes, [&](const auto& change) { return change.first == name; }))
            entries.emplace_back(text);
    }
    // Changed names were left out above, so a set value appears in place of the inherited one, and
    // a name with no value stays removed.
    for (const auto& [name, value] : changes)
        if (value) entries.push_back(name + "=" + *value);
    return entries;
}

}  // namespace

std::vector<int> race_starts(int count, const std::function<EnvironmentChanges(int)>& environment) {
    // Each start waits at most a minute for an owner's answer; the owner, for the others' commands.
    constexpr auto kLimit = std::chrono::minutes(3);
    int gate[2];
    int reports[2];
    // Close-on-exec keeps the original ends out of the children; the copies made by dup2 stay
    // open. A child that inherited the gate's write end would keep the gate shut for all of them.
    if (pipe2(gate, O_CLOEXEC) != 0 || pipe2(reports, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipes for the race: " << std::strerror(errno);
        return {};
    }
    base::UniqueFd gate_open(gate[1]);
    base::UniqueFd reports_read(reports[0]);
    struct Start {
        pid_t pid = 0;
        base::UniqueFd ended;  // readable once the process has ended
        int outcome = -1;
        bool reaped = false;
    };
    std::vector<Start> starts;
    for (int i = 0; i < count; ++i) {
        const std::string launch = "start-" + std::to_string(i);
        // With 12 starts this is "11": one owner, and a command from each of the others.
        const std::string commands = std::to_string(count - 1);
        std::vector<char*> argv{const_cast<char*>(build::instance_start_exe), const_cast<char*>(launch.c_str()),
                                const_cast<char*>(commands.c_str()), nullptr};
        std::vector<std::string> entries = environment_with(environment ? environment(i) : EnvironmentChanges{});
        std::vector<char*> envp;
        // These pointers lead into the strings of entries, so they are taken once that vector is
        // complete, and it must outlive the spawn.
        for (std::string& entry : entries) envp.push_back(entry.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, gate[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, reports[1], STDOUT_FILENO);
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        // posix_spawn returns its error number, so the message uses that and not errno.
        if (spawned != 0) {
            ADD_FAILURE() << "could not start " << argv[0] << ": " << std::strerror(spawned);
            // The starts already made are not abandoned: the short list sets doomed below, and the
            // loop kills and reaps them.
            break;
        }
        base::UniqueFd ended(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
        if (!ended) {
            // Its end could not be waited for with the others'.
            ADD_FAILURE() << "no pidfd for start " << i << ": " << std::strerror(errno);
            // It is not in starts yet, so nothing later would reap it.
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            break;
        }
        starts.push_back({pid, std::move(ended)});
    }
    close(gate[0]);
    close(reports[1]);
    gate_open = base::UniqueFd();  // they all go now

    int reported = 0;
    int owners = 0;
    bool doomed = static_cast<int>(starts.size()) != count;
    const auto read_reports = [&] {
        char got[64];
        ssize_t n = 0;
        // Each byte is one report. The loop ends at end of file or when the pipe is empty, which
        // needs the read end to be non-blocking.
        while ((n = read(reports_read.get(), got, sizeof got)) > 0 || (n < 0 && errno == EINTR))
            for (ssize_t k = 0; k < n; ++k) {
                ++reported;
                if (got[k] == kRanAsOwner) ++owners;
                if (got[k] == kFailed || owners > 1) doomed = true;
            }
    };
    fcntl(reports_read.get(), F_SETFL, O_NONBLOCK);
    const auto deadline = std::chrono::steady_clock::now() + kLimit;
    bool timed_out = false;
    for (;;) {
        // The report pipe takes index 0, so waits[k] belongs to running[k - 1].
        std::vector<pollfd> waits{{reports_read.get(), POLLIN, 0}};
        std::vector<Start*> running;
        for (Start& start : starts)
            if (!start.reaped) {
                waits.push_back({start.ended.get(), POLLIN, 0});
                running.push_back(&start);
            }
        if (doomed)
            for (const Start* start : running) kill(start->pid, SIGKILL);
        if (running.empty()) break;
        // Rounding up turns 0.4 ms left into 1 ms, so poll does not spin on a zero timeout just
        // before the deadline.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        // The exchange lets the timeout be reported once; later rounds only wait for the killed
        // processes.
        if (left <= 0 && !std::exchange(timed_out, true)) {
            std::string which;
            for (const Start* start : running) which += " " + std::to_string(start->pid);
            ADD_FAILURE() << running.size() << " of " << count << " starts had not ended after " << kLimit.count()
                          << " minutes (" << reported << " had said what they became, " << owners
                          << " as the owner); killed:" << which;
            doomed = true;
            continue;
        }
        // Once killed, they end.
        const int wait = timed_out ? -1 : static_cast<int>(std::min<long long>(left, 60'000));
        if (poll(waits.data(), waits.size(), wait) < 0) continue;
        read_reports();
        for (std::size_t k = 1; k < waits.size(); ++k) {
            if (waits[k].revents == 0) continue;
            int status = 0;
            // The pidfd is readable, so this returns at once. Until then the pid cannot be reused,
            // which keeps the kill above on the right process.
            waitpid(running[k - 1]->pid, &status, 0);
            running[k - 1]->reaped = true;
            const int outcome = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            running[k - 1]->outcome = outcome;
            // Died, or ended without handing its command over: the owner waits for that command for good.
            if (outcome != kHandedOver && outcome != kRanAsOwner) doomed = true;
        }
    }
    // In the order of starting, and shorter than count when a launch failed: a failure at i = 5
    // gives five outcomes.
    std::vector<int> outcomes;
    for (const Start& start : starts) outcomes.push_back(start.outcome);
    return outcomes;
}

}  // namespace halvenport::test
