// What each account switch keeps: the launcher signed in to the fake backend's demo account switches
// between demo and amiga through "Trocar Conta" and the login window, as a user does from the account
// menu, idle otherwise. After each switch has settled (signed in, the login window hidden, every picture
// of the library loaded), and after every tenth, the free memory is given back and the process is
// measured: resident and anonymous memory, the heap in use and its arenas, mappings, threads, open
// descriptors and the windows the application holds. At the end: the growth per switch of the later
// switches beside that of the first ten.
//
//   bench_account_switch_memory [--switches N]
//
// Runs under the platform QT_QPA_PLATFORM names (offscreen when there is no display); for a real window
// start it under xvfb-run with QT_QPA_PLATFORM=xcb. QSG_RENDER_LOOP and QT_QUICK_BACKEND choose the
// render loop and the renderer, as for the program.

#include "demo_launcher.hpp"

#include "account/account_state.hpp"
#include "account/login_window_state.hpp"
#include "launcher/frame/main_window.hpp"
#include "launcher/frame/main_window_state.hpp"
#include "ui/image_cache.hpp"
#include "ui/images.hpp"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QWindow>

#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
namespace bench = halvenport::bench;
using namespace std::chrono_literals;

namespace {

// A "Name: value kB" line of a /proc file, in KiB.
double field_kib(const std::string& text, const std::string& name) {
    const auto at = text.find("\n" + name + ":");
    if (at == std::string::npos) return 0;
    return std::strtod(text.c_str() + at + name.size() + 2, nullptr);
}

std::size_t entries(const fs::path& dir) {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir)) ++count;
    return count;
}

std::size_t lines(const std::string& text) {
    std::size_t count = 0;
    for (const char c : text)
        if (c == '\n') ++count;
    return count;
}

struct Figures {
    double resident = 0;  // KiB
    double anonymous = 0;
    double private_dirty = 0;
    double heap_in_use = 0;  // the allocator's, KiB
    double heap_arenas = 0;  // arena bytes it holds, in use or free, besides its own mappings
    double heap_mapped = 0;  // its large blocks mapped one by one
    std::size_t mappings = 0;
    std::size_t threads = 0;
    std::size_t descriptors = 0;
    qsizetype windows = 0;
};

Figures measure() {
    ::malloc_trim(0);
    Figures figures;
    const std::string rollup = "\n" + bench::read_file("/proc/self/smaps_rollup");
    figures.resident = field_kib(rollup, "Rss");
    figures.anonymous = field_kib(rollup, "Anonymous");
    figures.private_dirty = field_kib(rollup, "Private_Dirty");
    const struct mallinfo2 heap = ::mallinfo2();
    figures.heap_in_use = static_cast<double>(heap.uordblks) / 1024.0;
    figures.heap_arenas = static_cast<double>(heap.arena) / 1024.0;
    figures.heap_mapped = static_cast<double>(heap.hblkhd) / 1024.0;
    figures.mappings = lines(bench::read_file("/proc/self/maps"));
    figures.threads = entries("/proc/self/task");
    figures.descriptors = entries("/proc/self/fd");
    figures.windows = QGuiApplication::allWindows().size();
    return figures;
}

void print(int switches, const Figures& f) {
    std::printf(
        "after %3d switches  rss %8.0f KiB  anon %8.0f  private dirty %8.0f  heap in use %8.0f  arenas %8.0f  "
        "mapped %6.0f  maps %4zu  threads %3zu  fds %3zu  windows %3lld\n",
        switches, f.resident, f.anonymous, f.private_dirty, f.heap_in_use, f.heap_arenas, f.heap_mapped, f.mappings,
        f.threads, f.descriptors, static_cast<long long>(f.windows));
    std::fflush(stdout);
}

template <class Count>
double difference(Count from, Count to) {
    return static_cast<double>(to) - static_cast<double>(from);
}

void print_growth(const char* what, const Figures& from, const Figures& to, int switches) {
    const double n = switches;
    std::printf(
        "%-26s per switch: rss %+7.1f KiB  anon %+7.1f  private dirty %+7.1f  heap in use %+7.1f  maps %+5.2f  "
        "threads %+5.2f  fds %+5.2f  windows %+5.2f\n",
        what, (to.resident - from.resident) / n, (to.anonymous - from.anonymous) / n,
        (to.private_dirty - from.private_dirty) / n, (to.heap_in_use - from.heap_in_use) / n,
        difference(from.mappings, to.mappings) / n, difference(from.threads, to.threads) / n,
        difference(from.descriptors, to.descriptors) / n, difference(from.windows, to.windows) / n);
}

// The login window on screen, if any.
halvenport::account::LoginWindowState* shown_login_window() {
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (!window->isVisible()) continue;
        if (auto* state =
                qobject_cast<halvenport::account::LoginWindowState*>(qvariant_cast<QObject*>(window->property("win"))))
            return state;
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (!bench::in_launcher_role()) return bench::run_against_demo_backend(argv, "hp-switch");
    int switches = 100;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--switches") switches = std::atoi(argv[i + 1]);

    auto launcher = bench::DemoLauncher::start(argv);
    if (!launcher) {
        std::fprintf(stderr, "bench: %s\n", launcher.error().c_str());
        return 1;
    }
    auto& win = (*launcher)->main_window().state();
    QQuickWindow* main_qwindow = &(*launcher)->main_window().window();
    std::printf("platform %s, render loop %s, renderer %s, %u cores\n", qPrintable(QGuiApplication::platformName()),
                std::getenv("QSG_RENDER_LOOP") ? std::getenv("QSG_RENDER_LOOP") : "(default)",
                qPrintable(QQuickWindow::sceneGraphBackend().isEmpty() ? QStringLiteral("(default)")
                                                                       : QQuickWindow::sceneGraphBackend()),
                std::thread::hardware_concurrency());
    bool first_frame = false;
    QObject::connect(
        main_qwindow, &QQuickWindow::frameSwapped, main_qwindow, [&] { first_frame = true; }, Qt::QueuedConnection);

    const auto& pictures = *halvenport::ui::ImageCache::shared();
    const auto settled = [&win, &pictures, main_qwindow] {
        const halvenport::ui::ImageLoader* loader = win.image_loader();
        return main_qwindow->isVisible() && shown_login_window() == nullptr && loader != nullptr &&
               loader->pending_loads() == 0 && pictures.pending_decodes() == 0;
    };
    std::vector<Figures> taken;
    bench::Script script;
    script.then([] {}, [&] { return first_frame; });
    script.rest(5s);
    script.then([] {}, settled);
    script.then([&] {
        taken.push_back(measure());
        print(0, taken.back());
    });
    for (int i = 1; i <= switches; ++i) {
        const bool to_amiga = i % 2 == 1;
        const QString login = to_amiga ? QStringLiteral("amiga") : QStringLiteral("demo");
        const QString password = to_amiga ? QStringLiteral("amiga1234") : QStringLiteral("demo1234");
        // "Trocar Conta" in the account menu, then the other account from the login window.
        // The login window takes the main window's place before anyone can type in it.
        script.then([&win] { win.account().switch_account(); },
                    [main_qwindow] { return shown_login_window() != nullptr && !main_qwindow->isVisible(); });
        script.then([login, password] { shown_login_window()->submit_login(login, password); },
                    [&win, login] { return win.account().signed_in() && win.account().user_name() == login; });
        script.then([] {}, settled);
        // What the switch let go is deleted on the event loop's next turns, and a hidden window's graphics
        // on its render thread.
        script.rest(300ms);
        if (i % 10 == 0 || i == switches)
            script.then([&taken, i] {
                taken.push_back(measure());
                print(i, taken.back());
            });
    }
    script.then([&] {
        if (taken.size() >= 3) {
            print_growth("first 10 switches", taken[0], taken[1], 10);
            print_growth("later switches", taken[1], taken.back(), switches - 10);
        }
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    script.run();
    return (*launcher)->exec();
}
