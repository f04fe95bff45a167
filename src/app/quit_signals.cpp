#include "app/quit_signals.hpp"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>
#include <csignal>

namespace halvenport::app {

namespace {

int g_pipe[2] = {-1, -1};

// Only write(2) is safe here; the event loop reads the pipe and quits.
void on_signal(int) {
    const char byte = 1;
    (void)!::write(g_pipe[1], &byte, 1);
}

}  // namespace

void install_quit_signals(QCoreApplication& app) {
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        char buffer[16];
        while (::read(g_pipe[0], buffer, sizeof buffer) > 0) {
        }
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // A closing terminal hangs up: that is a quit too, never an end without the quit's save.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

}  // namespace halvenport::app
