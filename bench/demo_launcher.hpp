#pragma once

// The launcher against the fake backend's demo world, for the benchmarks that measure the whole program.
// The backend runs as its own process, as `make run` starts it, and the launcher is this process again,
// built from the same parts in the same order as the program's main, so what is measured is the launcher
// alone:
//
//   int main(int argc, char** argv) {
//       if (!bench::in_launcher_role()) return bench::run_against_demo_backend(argv, "hp-idle");
//       auto launcher = bench::DemoLauncher::start(argv);
//       if (!launcher) return 1;
//       bench::Script script;
//       script.then([&] { (*launcher)->main_window().state().set_current_page(0); });
//       script.run();
//       return (*launcher)->exec();
//   }
//
// The demo serves its pictures over TLS under a CA it makes at start; the launcher trusts it through
// SSL_CERT_FILE, as any OpenSSL program would, so the release build shows every picture.

#include "app/args.hpp"
#include "base/logging.hpp"
#include "base/runtime.hpp"
#include "launcher/launcher.hpp"

#include <QApplication>
#include <QObject>
#include <QQmlEngine>
#include <QTimer>

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace halvenport::bench {

std::string read_file(const std::filesystem::path& path);

// Whether this process is the launcher started by run_against_demo_backend.
bool in_launcher_role();

// The first role: the backend and a private home under a temporary folder named after `name`, then
// this program again as the launcher; returns the launcher's exit status.
int run_against_demo_backend(char** argv, const char* name);

// The launcher of the demo profile, started as the program's main starts it. UI thread only.
class DemoLauncher {
public:
    static std::expected<std::unique_ptr<DemoLauncher>, std::string> start(char** argv);
    ~DemoLauncher();

    launcher::MainWindow& main_window() { return *m_running->main_window; }
    launcher::RunningLauncher& running() { return *m_running; }
    // The id of the account the demo profile was signed in to at start.
    const std::string& own_user_id() const { return m_own_user_id; }

    // Runs the event loop until the benchmark exits it, then ends the launcher as the program does.
    int exec();

private:
    explicit DemoLauncher(char** argv);

    base::LogGuard m_log_guard;
    std::unique_ptr<base::Runtime> m_runtime;
    std::string m_own_user_id;
    int m_qt_argc = 1;
    std::unique_ptr<QApplication> m_app;
    std::unique_ptr<QQmlEngine> m_engine;
    std::optional<launcher::RunningLauncher> m_running;
    bool m_ended = false;
};

// The steps of a benchmark, each started when the one before is done.
class Script : public QObject {
public:
    using Step = std::function<void()>;
    using Ready = std::function<bool()>;

    void then(Step step, Ready ready = {});
    // A pause of `time` in the event loop, where the launcher runs as it would.
    void rest(std::chrono::milliseconds time);
    void run();

private:
    void advance();

    struct Entry {
        Step step;
        Ready ready;
    };
    std::vector<Entry> m_steps;
    bool m_waiting = false;
    int m_done = 0;
    std::chrono::steady_clock::time_point m_rest_until;
    std::chrono::steady_clock::time_point m_give_up;
    QTimer m_timer;
};

}  // namespace halvenport::bench
