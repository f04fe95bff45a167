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

#include "demo_launcher.hpp"

#include "api/api_client.hpp"
#include "base/cpu_count.hpp"
#include "launcher/frame/main_window.hpp"
#include "library/library_state.hpp"
#include "social/friends_state.hpp"
#include "store/store_state.hpp"
#include "ui/image_cache.hpp"
#include "ui/images.hpp"

#include <QGuiApplication>
#include <QQuickWindow>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

namespace fs = std::filesystem;
namespace bench = halvenport::bench;
using bench::read_file;
using namespace std::chrono_literals;

namespace {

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

// Top-level windows shown, besides the main window.
int visible_windows(const QWindow* main_window) {
    int count = 0;
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window != main_window && window->isVisible()) ++count;
    return count;
}

}  // namespace

int main(int argc, char** argv) {
    if (!bench::in_launcher_role()) return bench::run_against_demo_backend(argv, "hp-idle");
    (void)program_thread_name();
    int rest_seconds = 10;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--rest") rest_seconds = std::atoi(argv[i + 1]);
    const auto rest = std::chrono::seconds(rest_seconds);

    auto launcher = bench::DemoLauncher::start(argv);
    if (!launcher) {
        std::fprintf(stderr, "bench: %s\n", launcher.error().c_str());
        return 1;
    }
    halvenport::launcher::MainWindow* main_window = &(*launcher)->main_window();
    const std::string own_user_id = (*launcher)->own_user_id();

    auto& win = main_window->state();
    QQuickWindow* main_qwindow = &main_window->window();
    bool first_frame = false;
    QObject::connect(
        main_qwindow, &QQuickWindow::frameSwapped, main_qwindow,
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
    bench::Script script;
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

    return (*launcher)->exec();
}
