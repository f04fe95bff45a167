// The launcher at rest: resident and anonymous memory, its threads and the pictures it draws, signed in
// to the fake backend's demo account on the library page: ten seconds after the first frame, then ten
// seconds after the store front was visited (the figure the target is for), then again after every page
// and window was opened once and closed.
//
// The demo serves its pictures over TLS under a CA it makes at start; the launcher trusts it through
// SSL_CERT_FILE, as any OpenSSL program would, so the release build shows every picture. A picture that
// does not load fails the run: a store without its art is not the launcher users get. The trailer stills,
// which release builds take from the video site, are counted apart.
//
// The fake backend runs as its own process, as `make run` starts it; the launcher is this process, built
// from the same parts in the same order as the program's main, so what is measured is the launcher
// alone. The windows are opened through their states' invokables, the calls their buttons make.
//
//   bench_idle_memory [--rest SECONDS]
//
// Runs under the platform QT_QPA_PLATFORM names (offscreen when there is no display); for the figures
// of software GL start it under xvfb-run.

#include "api/api_client.hpp"
#include "api/client_factory.hpp"
#include "app/args.hpp"
#include "app/desktop_notifier.hpp"
#include "base/background_threads.hpp"
#include "base/cpu_count.hpp"
#include "base/logging.hpp"
#include "base/process.hpp"
#include "base/runtime.hpp"
#include "base/runtime_exit.hpp"
#include "base/ui_post.hpp"
#include "core/desktop/instance.hpp"
#include "core/state/config.hpp"
#include "launcher/frame/main_window.hpp"
#include "launcher/launcher.hpp"
#include "launcher/qml_plugins.hpp"
#include "library/library_state.hpp"
#include "social/friends_state.hpp"
#include "store/store_state.hpp"
#include "ui/application.hpp"
#include "ui/image_cache.hpp"
#include "ui/images.hpp"
#include "ui/style.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTimer>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string read_file(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A "Name: value kB" line of /proc/self/status, in MiB.
double status_mib(const std::string& status, const std::string& name) {
    const auto at = status.find(name + ":");
    if (at == std::string::npos) return 0;
    return std::strtod(status.c_str() + at + name.size() + 1, nullptr) / 1024.0;
}

// The name every thread starts with, read before any thread is named.
const std::string& program_thread_name() {
    static const std::string name = [] {
        std::string comm = read_file("/proc/self/task/" + std::to_string(getpid()) + "/comm");
        while (!comm.empty() && comm.back() == '\n') comm.pop_back();
        return comm;
    }();
    return name;
}

struct Figures {
    int pictures = 0;    // pictures drawn by the windows' items
    double decoded = 0;  // MiB of decoded pictures the cache keeps
    double resident = 0;
    double anonymous = 0;
    int threads = 0;
    int mesa = 0;                        // Mesa's named threads: llvmpipe-N and the shader cache's "<program>:disk$N"
    int unnamed = 0;                     // threads that kept the program's name (every thread of ours is named; Mesa's
                                         // swrast workers are not)
    std::map<std::string, int> by_name;  // ours, by name
};

Figures measure() {
    Figures figures;
    const std::string status = read_file("/proc/self/status");
    figures.resident = status_mib(status, "VmRSS");
    figures.anonymous = status_mib(status, "RssAnon");
    figures.pictures = halvenport::ui::ImageCache::shared()->pictures_drawn();
    figures.decoded = static_cast<double>(halvenport::ui::ImageCache::shared()->decoded_bytes()) / 1048576.0;
    const std::string& own = program_thread_name();
    const std::string main_tid = std::to_string(getpid());
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::string name = read_file(task.path() / "comm");
        while (!name.empty() && name.back() == '\n') name.pop_back();
        ++figures.threads;
        if (name.starts_with("llvmpipe-") || name.find(":disk$") != std::string::npos) {
            ++figures.mesa;
        } else if (name == own && task.path().filename() != main_tid) {
            ++figures.unnamed;
        } else {
            ++figures.by_name[task.path().filename() == main_tid ? std::string("main") : name];
        }
    }
    return figures;
}

// The launcher at rest: resident memory, its own threads besides the runtime's one per usable CPU, and what
// opening and closing every window may leave behind.
constexpr double kRestResidentMiB = 150;
constexpr int kOtherThreads = 12;
constexpr double kChangeMiB = 20;

// Our threads besides the runtime's workers, one per usable CPU.
int others(const Figures& figures) {
    const int ours = figures.threads - figures.mesa - figures.unnamed;
    const auto runtime = figures.by_name.find("runtime");
    const int workers = runtime == figures.by_name.end() ? 0 : runtime->second;
    return ours - std::min(workers, static_cast<int>(halvenport::base::usable_cpu_count()));
}

void print(const char* when, const Figures& figures) {
    const int ours = figures.threads - figures.mesa - figures.unnamed;
    std::printf(
        "%-28s resident %7.1f MiB  anonymous %7.1f MiB  pictures %3d  threads %3d: ours %3d, Mesa's %2d named + %2d "
        "unnamed\n",
        when, figures.resident, figures.anonymous, figures.pictures, figures.threads, ours, figures.mesa,
        figures.unnamed);
    std::string names;
    for (const auto& [name, count] : figures.by_name) names += " " + name + "=" + std::to_string(count);
    std::printf("%-28s  decoded pictures kept %.1f MiB; ours:%s\n", "", figures.decoded, names.c_str());
    std::fflush(stdout);
}

// Seconds since the process was started, from the kernel's record of its start.
double seconds_since_process_start() {
    const std::string stat = read_file("/proc/self/stat");
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    unsigned long long start_ticks = 0;
    for (int i = 3; i <= 22 && fields >> field; ++i)
        if (i == 22) start_ticks = std::stoull(field);
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9 -
           static_cast<double>(start_ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The fake backend as `make run` starts it: it writes a configuration signed in to its demo account.
struct Backend {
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
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const int spawned = posix_spawn(&backend.pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    // Publishing the demo games takes a few seconds, more on a loaded machine.
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (fs::exists(dir / "backend.port") && fs::file_size(dir / "backend.port") > 0) return true;
        if (waitpid(backend.pid, nullptr, WNOHANG) == backend.pid) {
            backend.pid = 0;
            return false;
        }
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

// The steps after the first frame, each started when the one before is done.
class Script : public QObject {
public:
    using Step = std::function<void()>;
    using Ready = std::function<bool()>;

    void then(Step step, Ready ready = {}) { m_steps.push_back({std::move(step), std::move(ready)}); }
    // A pause of `time` in the event loop, where the launcher runs as it would.
    void rest(std::chrono::milliseconds time) {
        then([this, time] { m_rest_until = std::chrono::steady_clock::now() + time; },
             [this] { return std::chrono::steady_clock::now() >= m_rest_until; });
    }
    void run() {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { advance(); });
        m_timer.start();
    }

private:
    void advance() {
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
        m_give_up = std::chrono::steady_clock::now() + 60s;
    }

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

// Top-level windows shown, besides the main window.
int visible_windows(const QWindow* main_window) {
    int count = 0;
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window != main_window && window->isVisible()) ++count;
    return count;
}

// The first role: the backend and the private home, then this program again as the launcher, so the
// launcher's process starts where the first window's time is counted from.
int run_outside(int argc, char** argv) {
    std::string templ = (fs::temp_directory_path() / "hp-idle-XXXXXX").string();
    const fs::path dir = mkdtemp(templ.data());
    const fs::path home = dir / "home";
    fs::create_directories(home / "run");
    fs::permissions(home / "run", fs::perms::owner_all);
    int status = 1;
    {
        Backend backend;
        if (!start_backend(backend, dir)) {
            std::fprintf(stderr, "bench: the fake backend did not start: %s\n", read_file(dir / "backend.log").c_str());
        } else {
            // A private home for the demo profile, as `make run` keeps under build/demo.
            setenv("HOME", home.c_str(), 1);
            for (const auto& [name, sub] : {std::pair{"XDG_DATA_HOME", ".local/share"},
                                            {"XDG_CONFIG_HOME", ".config"},
                                            {"XDG_CACHE_HOME", ".cache"},
                                            {"XDG_STATE_HOME", ".local/state"},
                                            {"XDG_RUNTIME_DIR", "run"}})
                setenv(name, (home / sub).c_str(), 1);
            setenv("HALVENPORT_PROFILE", "demo", 1);
            setenv("HALVENPORT_DISABLE_VAULT", "1", 1);
            setenv("HALVENPORT_CONFIG_PATH", (dir / "config.json").c_str(), 1);
            setenv("SSL_CERT_FILE", (dir / "ca.pem").c_str(), 1);
            if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
            setenv("HP_BENCH_LAUNCHER", "1", 1);
            pid_t child = 0;
            if (posix_spawn(&child, argv[0], nullptr, nullptr, argv, environ) == 0) {
                int child_status = 0;
                waitpid(child, &child_status, 0);
                status = WIFEXITED(child_status) ? WEXITSTATUS(child_status) : 1;
            }
        }
    }
    (void)argc;
    fs::remove_all(dir);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    namespace base = halvenport::base;
    if (!std::getenv("HP_BENCH_LAUNCHER")) return run_outside(argc, argv);
    (void)program_thread_name();
    int rest_seconds = 10;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--rest") rest_seconds = std::atoi(argv[i + 1]);
    const auto rest = std::chrono::seconds(rest_seconds);

    // From here on, the program's main.
    base::ensure_standard_fds();
    base::LogGuard log_guard = base::init_logging();
    const auto args = halvenport::app::LaunchArguments::scan(1, argv);
    namespace instance = halvenport::core::desktop::instance;
    if (instance::acquire_single_instance({}) != instance::InstanceOutcome::owner) {
        std::fprintf(stderr, "bench: another launcher holds the demo profile\n");
        return 1;
    }
    auto runtime = std::make_unique<base::Runtime>(base::Runtime::Options{.blocking_idle_timeout = 2s});
    auto config = halvenport::core::state::config::load_config();
    const std::string own_user_id = config.auth_user ? config.auth_user->id : std::string();

    int qt_argc = 1;
    QApplication app(qt_argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    halvenport::ui::prepare_application();
    auto engine = std::make_unique<QQmlEngine>();
    halvenport::ui::prepare_ui_engine(*engine);
    auto running = halvenport::launcher::start_launcher(args, *runtime, *engine, std::move(config));
    if (!running) {
        std::fprintf(stderr, "bench: %s\n", running.error().c_str());
        return 1;
    }
    halvenport::launcher::MainWindow* main_window = running->main_window.get();
    // The program's main ends here and runs the event loop.

    auto& win = main_window->state();
    QQuickWindow* main_qwindow = &main_window->window();
    bool first_frame = false;
    QObject::connect(
        main_qwindow, &QQuickWindow::frameSwapped, &app,
        [&] {
            if (first_frame) return;
            first_frame = true;
            std::printf("first visible window         %.2f s after the process started\n",
                        seconds_since_process_start());
            std::fflush(stdout);
        },
        Qt::QueuedConnection);

    Figures start;
    Figures before;
    Figures after;
    Script script;
    const auto frame_after = [main_qwindow] {
        // Renders what the step changed before the next one starts.
        main_qwindow->requestUpdate();
    };
    const auto shown = [main_qwindow](int count) {
        return [main_qwindow, count] { return visible_windows(main_qwindow) >= count; };
    };
    const auto& pictures = *halvenport::ui::ImageCache::shared();
    // Every requested picture fetched and every asked-for decode done.
    const auto pictures_settled = [&win, &pictures] {
        const halvenport::ui::ImageLoader* loader = win.image_loader();
        return loader != nullptr && loader->pending_loads() == 0 && pictures.pending_decodes() == 0;
    };
    // The run fails when a picture did not load; the trailer stills of release builds come from the video
    // site, which the demo cannot serve, and are only counted.
    int video_stills_missing = 0;
    const auto pictures_failed = [&] {
        const halvenport::ui::ImageLoader* loader = win.image_loader();
        if (loader == nullptr) return true;
        const std::string video_site = halvenport::api::trailer_still_base();
        int failed = 0;
        video_stills_missing = 0;
        for (const std::string& url : loader->failed_urls()) {
            if (url.starts_with(video_site)) {
                ++video_stills_missing;
                continue;
            }
            if (failed++ < 5) std::fprintf(stderr, "bench: picture not loaded: %s\n", url.c_str());
        }
        failed += pictures.failed_decodes();
        if (failed == 0) return false;
        std::fprintf(stderr, "bench: FAILED: %d pictures did not load (%d decodes failed)\n", failed,
                     pictures.failed_decodes());
        return true;
    };
    bool failed = false;
    script.then([] {}, [&] { return first_frame; });
    script.rest(rest);
    script.then([] {}, pictures_settled);
    script.then([&] {
        start = measure();
        print("library at start", start);
    });
    // The store front, then back on the library page: the rest the target is for.
    script.then([&] { win.set_current_page(0); }, [&] { return win.store().store_games().size() > 0; });
    script.rest(2s);
    script.then([] {}, pictures_settled);
    script.then([&] {
        const Figures store = measure();
        print("store front", store);
        if (pictures_failed()) {
            failed = true;
            QCoreApplication::exit(1);
        }
    });
    script.then([&] {
        win.set_current_page(1);
        frame_after();
    });
    script.rest(rest);
    script.then([&] {
        before = measure();
        print("library after the store", before);
    });
    // A game page of the store.
    script.then([&] { win.set_current_page(0); }, [&] { return win.store().store_games().size() > 0; });
    script.rest(2s);
    script.then([&] { win.store().open_store_game_details(win.store().store_games().row(0).id); },
                [&] { return !win.store().store_game_id().isEmpty(); });
    script.rest(2s);
    // The own profile.
    script.then([&] { win.show_user_profile(QString::fromStdString(own_user_id)); });
    script.rest(2s);
    // The friends window, and a chat window with the first friend.
    script.then([&] { win.friends().open_friends_window(); }, shown(1));
    script.rest(1s);
    script.then(
        [&] {
            // The chat window opens from the friends window, through that window's own state.
            if (win.friends().friend_rows().size() == 0) return;
            for (QWindow* window : QGuiApplication::topLevelWindows()) {
                if (window == main_qwindow || !window->isVisible()) continue;
                if (auto* state = qvariant_cast<QObject*>(window->property("win")))
                    QMetaObject::invokeMethod(state, "open_chat",
                                              Q_ARG(QString, win.friends().friend_rows().row(0).user_id));
            }
        },
        shown(2));
    script.rest(1s);
    // Settings, and the selected game's properties.
    script.then([&] { win.open_settings(); }, shown(3));
    script.rest(1s);
    script.then([&] { win.library().open_game_properties(win.library().selected_game_id()); }, shown(4));
    script.rest(2s);
    // Closed again, as their close buttons close them, and back on the library page.
    script.then(
        [&] {
            for (QWindow* window : QGuiApplication::topLevelWindows())
                if (window != main_qwindow && window->isVisible()) window->close();
            win.set_current_page(1);
            frame_after();
        },
        [&] { return visible_windows(main_qwindow) == 0; });
    script.rest(rest);
    script.then([&] {
        after = measure();
        print("after open and close", after);
        if (pictures_failed()) failed = true;
        if (video_stills_missing > 0)
            std::printf("%-28s %d trailer stills from %s not loaded (the demo cannot serve them to this build)\n", "",
                        video_stills_missing, halvenport::api::trailer_still_base().c_str());
        std::printf("%-28s resident %+7.1f MiB  anonymous %+7.1f MiB\n", "change", after.resident - before.resident,
                    after.anonymous - before.anonymous);
        const auto met = [](bool yes) { return yes ? "met" : "NOT met"; };
        const int at_rest_others = others(before);
        const int after_others = others(after);
        const double change = after.resident - before.resident;
        std::printf(
            "targets: at rest after the store front at most %.0f MiB resident: %s (%.1f MiB, %d pictures drawn); at "
            "most %d threads of ours besides the runtime's %u: %s (%d at rest, %d after); open and close within %.0f "
            "MiB: %s (%+.1f MiB)\n",
            kRestResidentMiB, met(before.resident <= kRestResidentMiB), before.resident, before.pictures, kOtherThreads,
            halvenport::base::usable_cpu_count(), met(std::max(at_rest_others, after_others) <= kOtherThreads),
            at_rest_others, after_others, kChangeMiB, met(change <= kChangeMiB), change);
        std::fflush(stdout);
        QCoreApplication::exit(failed ? 1 : 0);
    });
    script.run();

    const int status = QApplication::exec();
    base::clear_ui_poster();
    runtime->shutdown(std::chrono::seconds(2));
    running->stop();
    engine.reset();
    base::stop_background_threads();
    halvenport::api::shut_down_http_clients();
    (void)base::join_runtime_threads(std::chrono::hours(1));
    halvenport::app::desktop_notifier().shut_down();
    runtime.reset();
    return status;
}
