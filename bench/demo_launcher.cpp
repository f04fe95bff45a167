/*
 * Runs one program in two roles. The outer process makes a temporary folder, starts the backend in
 * it, points the environment there and spawns itself again with a role marker set; the inner
 * process sees the marker and brings up the launcher. There a timer-driven queue steps through the
 * benchmark, so queued steps progress only while the event loop runs. In both roles, work is ended
 * before the things it uses are removed.
 */
#include "demo_launcher.hpp"

#include "api/client_factory.hpp"
#include "app/desktop_notifier.hpp"
#include "base/background_threads.hpp"
#include "base/process.hpp"
#include "base/runtime_exit.hpp"
#include "base/ui_post.hpp"
#include "core/desktop/instance.hpp"
#include "core/state/config.hpp"
#include "launcher/frame/main_window.hpp"
#include "ui/application.hpp"
#include "ui/style.hpp"

#include <QCoreApplication>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

extern char** environ;

namespace halvenport::bench {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr const char* kLauncherRole = "HP_BENCH_LAUNCHER";

// The fake backend as `make run` starts it: it writes a configuration signed in to its demo account.
struct Backend {
    // Zero means there is no child to end; passing it to kill would signal this whole process
    // group.
    pid_t pid = 0;
    ~Backend() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
};

bool start_backend(Backend& backend, const fs::path& dir) {
    std::vector<std::string> args = {HP_FAKE_BACKEND_EXE,
                                     "--port-file",
                                     (dir / "backend.port").string(),
                                     "--demo-config",
                                     (dir / "config.json").string(),
                                     "--tls",
                                     "--ca-file",
                                     (dir / "ca.pem").string()};
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string log = (dir / "backend.log").string();
    // Output is sent to the log first and errors are then duplicated onto it; in the other order
    // errors would keep going to the old output.
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const int spawned = posix_spawn(&backend.pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    // Publishing the demo games takes a few seconds, more on a loaded machine.
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    while (std::chrono::steady_clock::now() < deadline) {
        // A port file can exist before anything is written to it, so an empty one still counts as
        // not ready.
        if (fs::exists(dir / "backend.port") && fs::file_size(dir / "backend.port") > 0) return true;
        // Returns 0 while the backend runs and its pid once it has exited. That also reaps it, so
        // the pid is cleared lest the destructor signal a reused number.
        if (waitpid(backend.pid, nullptr, WNOHANG) == backend.pid) {
            backend.pid = 0;
            return false;
        }
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

}  // namespace

std::string read_file(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool in_launcher_role() {
    return std::getenv(kLauncherRole) != nullptr;
}

int run_against_demo_backend(char** argv, const char* name) {
    std::string templ = (fs::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
    const fs::path dir = mkdtemp(templ.data());
    const fs::path home = dir / "home";
    fs::create_directories(home / "run");
    fs::permissions(home / "run", fs::perms::owner_all);
    int status = 1;
    {
        // This block ends the backend before remove_all below, so it cannot write into the folder
        // while that is being deleted.
        Backend backend;
        if (!start_backend(backend, dir)) {
            std::fprintf(stderr, "bench: the fake backend did not start: %s\n", read_file(dir / "backend.log").c_str());
        } else {
            // A private home for the demo profile, as `make run` keeps under build/demo.
            setenv("HOME", home.c_str(), 1);
            for (const auto& [variable, sub] : {std::pair{"XDG_DATA_HOME", ".local/share"},
                                                {"XDG_CONFIG_HOME", ".config"},
                                                {"XDG_CACHE_HOME", ".cache"},
                                                {"XDG_STATE_HOME", ".local/state"},
                                                {"XDG_RUNTIME_DIR", "run"}})
                setenv(variable, (home / sub).c_str(), 1);
            setenv("HALVENPORT_PROFILE", "demo", 1);
            setenv("HALVENPORT_DISABLE_VAULT", "1", 1);
            setenv("HALVENPORT_CONFIG_PATH", (dir / "config.json").c_str(), 1);
            setenv("SSL_CERT_FILE", (dir / "ca.pem").c_str(), 1);
            if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
            // Set only once the backend is up; the spawned copy inherits it and so does not start
            // a second backend.
            setenv(kLauncherRole, "1", 1);
            // HP_BENCH_WRAP runs the launcher under a tool ("heaptrack -o FILE"), words split at spaces.
            std::vector<std::string> words;
            if (const char* wrap = std::getenv("HP_BENCH_WRAP")) {
                std::istringstream split(wrap);
                for (std::string word; split >> word;) words.push_back(word);
            }
            // Pointers are taken only after the last word is added, since a growing vector moves
            // its strings. A wrap of "heaptrack -o out" gives heaptrack, -o, out, then this
            // program's own arguments.
            std::vector<char*> command;
            for (std::string& word : words) command.push_back(word.data());
            for (char** arg = argv; *arg != nullptr; ++arg) command.push_back(*arg);
            command.push_back(nullptr);
            pid_t child = 0;
            if (posix_spawnp(&child, command[0], nullptr, nullptr, command.data(), environ) == 0) {
                int child_status = 0;
                waitpid(child, &child_status, 0);
                status = WIFEXITED(child_status) ? WEXITSTATUS(child_status) : 1;
            }
        }
    }
    fs::remove_all(dir);
    return status;
}

// The comma expression runs ensure_standard_fds before logging starts. As the first member, the
// guard is destroyed last and outlives everything else held here.
DemoLauncher::DemoLauncher(char** argv) : m_log_guard((base::ensure_standard_fds(), base::init_logging())) {
    (void)argv;
}

std::expected<std::unique_ptr<DemoLauncher>, std::string> DemoLauncher::start(char** argv) {
    // From here on, the program's main.
    std::unique_ptr<DemoLauncher> made(new DemoLauncher(argv));
    const auto args = app::LaunchArguments::scan(1, argv);
    namespace instance = core::desktop::instance;
    if (instance::acquire_single_instance({}) != instance::InstanceOutcome::owner)
        return std::unexpected("another launcher holds the demo profile");
    made->m_runtime = std::make_unique<base::Runtime>(base::Runtime::Options{.blocking_idle_timeout = 2s});
    auto config = core::state::config::load_config();
    // Read before the config is moved into start_launcher; stays empty when no user is signed in.
    if (config.auth_user) made->m_own_user_id = config.auth_user->id;
    // QApplication keeps a reference to the count, so it is a member rather than a local of this
    // function.
    made->m_app = std::make_unique<QApplication>(made->m_qt_argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    ui::prepare_application();
    made->m_engine = std::make_unique<QQmlEngine>();
    ui::prepare_ui_engine(*made->m_engine);
    auto running = launcher::start_launcher(args, *made->m_runtime, *made->m_engine, std::move(config));
    if (!running) return std::unexpected(running.error());
    made->m_running.emplace(std::move(*running));
    // The program's main ends here and runs the event loop.
    return made;
}

// Work stops before the things it touches: UI posting and the runtime first, then the launcher and
// the QML engine, while the QApplication member still exists. The runtime object is released only
// after the call that joins its threads.
int DemoLauncher::exec() {
    const int status = QApplication::exec();
    base::clear_ui_poster();
    m_runtime->shutdown(std::chrono::seconds(2));
    m_running->stop();
    m_engine.reset();
    base::stop_background_threads();
    api::shut_down_http_clients();
    (void)base::join_runtime_threads(std::chrono::hours(1));
    app::desktop_notifier().shut_down();
    m_runtime.reset();
    m_ended = true;
    return status;
}

DemoLauncher::~DemoLauncher() {
    if (m_ended) return;
    // A start that failed half-way: the runtime's work ends before what it works on.
    base::clear_ui_poster();
    // Either may be empty: a lost instance check leaves both unset, a failed start_launcher leaves
    // only the runtime.
    if (m_runtime) m_runtime->shutdown(std::chrono::seconds(2));
    if (m_running) m_running->stop();
}

void Script::then(Step step, Ready ready) {
    m_steps.push_back({std::move(step), std::move(ready)});
}

// The end time is set when the step starts, not when it is queued. One shared field is enough
// because one step is in progress at a time.
void Script::rest(std::chrono::milliseconds time) {
    then([this, time] { m_rest_until = std::chrono::steady_clock::now() + time; },
         [this] { return std::chrono::steady_clock::now() >= m_rest_until; });
}

void Script::run() {
    m_timer.setInterval(20);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { advance(); });
    m_timer.start();
}

// One tick can both finish a step and start the next. With two steps and no ready checks, tick one
// starts step 0, tick two starts step 1, and tick three stops the timer.
void Script::advance() {
    if (m_waiting) {
        if (m_steps.front().ready && !m_steps.front().ready()) {
            if (std::chrono::steady_clock::now() > m_give_up) {
                std::printf("bench: step %d did not finish within 60 s; going on\n", m_done);
            } else {
                return;
            }
        }
        m_steps.erase(m_steps.begin());
        m_waiting = false;
        ++m_done;
    }
    if (m_steps.empty()) {
        m_timer.stop();
        return;
    }
    if (std::getenv("HP_BENCH_TRACE")) std::fprintf(stderr, "bench: step %d\n", m_done);
    m_steps.front().step();
    m_waiting = true;
    // The limit counts from the step's return and covers rests too: a rest of 90 s would be cut
    // off after about 60 s.
    m_give_up = std::chrono::steady_clock::now() + 60s;
}

}  // namespace halvenport::bench
