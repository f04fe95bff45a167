#include "app/quit_signals.hpp"

#include "app/lifecycle.hpp"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <string>

namespace halvenport::app {

namespace {

int g_pipe[2] = {-1, -1};
std::atomic<bool> g_received{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

// Only write(2) and a lock-free store are safe here; the event loop reads the pipe and quits.
void on_signal(int signal) {
    g_received.store(true);
    const char byte = static_cast<char>(signal);
    (void)!::write(g_pipe[1], &byte, 1);
}

std::string reason_of(int signal) {
    switch (signal) {
        case SIGINT:
            return "SIGINT received";
        case SIGHUP:
            return "SIGHUP received";
        default:
            return "SIGTERM received";
    }
}

}  // namespace

void install_quit_signals(QCoreApplication& app) {
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        char buffer[16];
        int first = 0;
        for (ssize_t n; (n = ::read(g_pipe[0], buffer, sizeof buffer)) > 0;)
            if (first == 0) first = buffer[0];
        // The quit every other entry takes: the windows go, a download pauses, the realtime connection
        // says goodbye, and second starts are turned away from here on.
        request_shutdown(reason_of(first));
    });
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // A closing terminal hangs up: that is a quit too, never an end without the quit's save.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

bool quit_signal_received() {
    return g_received.load();
}

}  // namespace halvenport::app
