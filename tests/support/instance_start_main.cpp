// halvenport-instance-start: one launcher start in a process of its own, for the tests that race starts.
//
//   halvenport-instance-start LAUNCH_ID COMMANDS
//
// Waits until its standard input ends (the test lets every start go at once that way), then starts as
// a launcher would with the command LAUNCH LAUNCH_ID and writes one byte on standard output saying what
// it became (the exit statuses below). The owner then serves COMMANDS commands and ends.
//
// A fresh program rather than a fork of the test: a fork copies the locks that the test's other threads
// hold at that moment (its log writer's, the allocator's), and a child that then logs or allocates would
// wait on them for good.
#include "core/desktop/instance.hpp"

#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// What the start became, as its report and its exit status.
enum Outcome : char { kRanAsOwner = 10, kHandedOver = 11, kFailed = 12, kBadArguments = 2 };

}  // namespace

int main(int argc, char** argv) {
    using namespace halvenport::core::desktop::instance;
    using namespace std::chrono_literals;
    if (argc != 3) {
        std::fprintf(stderr, "usage: halvenport-instance-start LAUNCH_ID COMMANDS\n");
        return kBadArguments;
    }
    const int commands = std::atoi(argv[2]);
    // An owner left behind by a test that ended early would hold the profile and wait for good.
    const pid_t parent = getppid();
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) return kBadArguments;

    for (char byte;;) {
        const ssize_t n = read(STDIN_FILENO, &byte, 1);
        if (n == 0 || (n < 0 && errno != EINTR)) break;
    }
    // Generous tries: the owner may be descheduled between its lock and its listen.
    const auto outcome =
        acquire_single_instance({.launch_id = argv[1]}, {.tries = 1000, .tries_after_update = 1000, .pause = 10ms});
    const char report = !outcome ? kFailed : *outcome == InstanceOutcome::owner ? kRanAsOwner : kHandedOver;
    if (!outcome) std::fprintf(stderr, "%s\n", outcome.error().reason.c_str());
    while (write(STDOUT_FILENO, &report, 1) < 0 && errno == EINTR) {
    }
    if (report != kRanAsOwner) return report;

    auto listener = take_instance_listener();
    const int fd = listener->fd();
    int received = 0;
    if (commands > 0)
        serve_instance_commands(std::move(*listener), [&](InstanceCommand, InstanceReply reply) {
            reply.taken();
            if (++received == commands) shutdown(fd, SHUT_RDWR);
        });
    return kRanAsOwner;
}
