// A game selection in the library while the disk is busy: the UI thread's time of one selection (the list's
// click, which changes the selected game in the configuration), with the configuration's flush held for the
// whole run as another program's big write holds it, beside the same selections with a free disk (the file
// really written, flushed and renamed next to this program). Target: at most 16 ms in both, a frame. A
// held round whose write did not wait in the held disk all along measured a free disk: it fails the run.
//
// The main window and the library controller are built as start-up builds them, off-screen, signed in to
// a user who owns the built-in games; the server is an address that refuses, so the cards' look-ups fail
// fast and never reach a network.
//
//   bench_config_select [--selections N]

#include "api/client_factory.hpp"
#include "api/records/account.hpp"
#include "api/records/catalog.hpp"
#include "app/game_activity.hpp"
#include "app/game_session.hpp"
#include "base/log_filter.hpp"
#include "base/logging.hpp"
#include "base/process.hpp"
#include "base/runtime.hpp"
#include "base/ui_post.hpp"
#include "core/content/activity.hpp"
#include "core/state/catalogue.hpp"
#include "core/state/config.hpp"
#include "core/state/config_file.hpp"
#include "held_disk.hpp"
#include "launcher/frame/main_window.hpp"
#include "launcher/frame/main_window_state.hpp"
#include "launcher/launcher_services.hpp"
#include "launcher/main_window_links.hpp"
#include "launcher/main_window_pages.hpp"
#include "launcher/qml_plugins.hpp"
#include "library/library_state.hpp"
#include "library/library_wiring.hpp"
#include "ui/qt_ui_poster.hpp"
#include "ui/style.hpp"

#include <QApplication>
#include <QQmlEngine>
#include <QThread>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
namespace hc = halvenport::core;

namespace {

constexpr double kTargetMs = 16.0;

struct Timing {
    double median = 0;
    double p95 = 0;
    double max = 0;
    std::size_t writes = 0;
};

double percentile(std::vector<double> values, double share) {
    std::ranges::sort(values);
    const auto at = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
    return values[at];
}

// Runs the UI loop until a job posted now has run, and every job posted before it, then deletes what was
// handed to deleteLater (the items of Loaders whose condition went false), as the application's loop does
// on each return: processEvents outside exec() never delivers those, and each selection's dropped blocks
// would stay alive for the collector to mark again at every run.
void run_posted_jobs() {
    bool reached = false;
    halvenport::base::post_to_ui([&reached] { reached = true; });
    while (!reached) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

hc::state::config::LauncherConfig signed_in_record(const fs::path& file) {
    auto record = hc::state::config::default_config();
    record.server_url = "http://127.0.0.1:9/cdn/";
    record.api_url = "http://127.0.0.1:9";
    record.install_dir = file.parent_path() / "games";
    record.library_folders = {{record.install_dir, "Biblioteca Padrão", true}};
    record.path_override = file;
    halvenport::api::AuthUserInfo user;
    user.id = "bench-user";
    user.username = "bench";
    std::vector<std::string> owned;
    for (const auto& game : halvenport::api::builtin_catalog().games) owned.push_back(game.id);
    user.owned_game_ids = owned;
    record.auth_user = user;
    return record;
}

[[noreturn]] void fail(const char* why) {
    std::fprintf(stderr, "bench_config_select: %s\n", why);
    std::exit(1);
}

// `selections` clicks on the list, alternating between the first two games, each followed by the UI
// loop until what it posted has run; the time is that of the click alone. Each round has an engine of its
// own, so the rounds do not share a heap.
Timing measure(halvenport::base::Runtime& runtime, const fs::path& file, hc::state::ConfigStore store,
               halvenport::test::HeldDisk* held, int selections) {
    QQmlEngine engine;
    halvenport::ui::prepare_ui_engine(engine);
    auto created = halvenport::launcher::MainWindow::create(engine, halvenport::launcher::make_main_window_pages());
    if (!created) fail(("main window: " + created.error()).c_str());
    std::unique_ptr<halvenport::launcher::MainWindow> window = std::move(*created);
    halvenport::launcher::MainWindowState& win = window->state();
    const auto config = std::make_shared<const hc::state::ConfigFile>(signed_in_record(file), std::move(store));
    halvenport::launcher::LauncherServices services;
    const auto made = halvenport::library::install_library_services(*services.library);
    const auto catalogue = std::make_shared<hc::state::Catalogue>(halvenport::api::builtin_catalog().games);
    const halvenport::app::game_session::GameSessionLinks games{
        .runtime = &runtime,
        .config = config,
        .sessions = std::make_shared<halvenport::app::SessionSource>(),
        .clients = halvenport::api::make_clients(),
        .catalogue = catalogue,
        .content_activity = services.library->content_activity,
        .game_activity = std::make_shared<halvenport::app::game_session::GameActivity>()};
    halvenport::launcher::register_library_callbacks(
        win, {games, std::make_shared<hc::state::Slot<hc::desktop::LauncherUpdate>>()}, *made, services.game,
        services.update, nullptr, config, "");
    services.library->build_library_model();
    run_posted_jobs();

    const auto& all = halvenport::api::builtin_catalog().games;
    const QString ids[] = {QString::fromStdString(all.at(0).id), QString::fromStdString(all.at(1).id)};
    if (held != nullptr) held->hold();
    // The window's first selections make what it makes once; they are not measured.
    constexpr int kUnmeasured = 10;
    std::size_t written_before = 0;
    std::vector<double> times;
    for (int i = 0; i < selections + kUnmeasured; ++i) {
        // Measured with the flush held means the file's write waits in the held disk from the first
        // measured selection to the last, and none goes through meanwhile.
        if (held != nullptr && i == kUnmeasured) {
            if (!held->wait_until_a_write_waits()) fail("no write of the configuration waits in the held disk");
            written_before = held->written().size();
        }
        const QString& id = ids[(i + 1) % 2];
        const auto start = std::chrono::steady_clock::now();
        win.library().invoke_select_game(id);
        const auto end = std::chrono::steady_clock::now();
        if (i >= kUnmeasured) times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        if (win.library().selected_game_id() != id) fail("the selection did not happen");
        run_posted_jobs();
    }
    Timing timing{percentile(times, 0.5), percentile(times, 0.95), *std::ranges::max_element(times), 0};
    if (held != nullptr) {
        const bool waits = held->a_write_waits();
        const std::size_t through = held->written().size() - written_before;
        if (through != 0 || !waits) {
            const std::string why = "the configuration's flush was not held while the selections were measured: " +
                                    std::to_string(through) + " write(s) went through" +
                                    (waits ? "" : ", and none waits now");
            fail(why.c_str());
        }
        held->release();
    }
    config->flush();
    if (held != nullptr) timing.writes = held->written().size();
    window.reset();
    run_posted_jobs();
    return timing;
}

int flag_value(int argc, char** argv, const char* name, int fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return std::atoi(argv[i + 1]);
    return fallback;
}

}  // namespace

int main(int argc, char** argv) {
    const int selections = std::max(2, flag_value(argc, argv, "--selections", 200));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    qputenv("HALVENPORT_DISABLE_VAULT", "1");
    QApplication app(argc, argv);
    halvenport::ui::install_qt_ui_poster();

    // Beside this program, so the free disk's writes go to a real disk rather than a memory file system.
    const auto exe = halvenport::base::current_executable();
    const fs::path dir =
        (exe ? exe->parent_path() : fs::temp_directory_path()) / ("config-select-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // Logged as the launcher logs: to its file, by the logger's own thread.
    halvenport::base::LogGuard logs =
        halvenport::base::init_logging_at(dir / "logs", halvenport::base::LogFilter::default_filter(), false);
    Timing free_disk;
    Timing held_disk;
    {
        halvenport::base::Runtime runtime;
        // One round first, unmeasured, so both measured rounds find the caches warm.
        halvenport::test::HeldDisk warm;
        (void)measure(runtime, dir / "warm.json", warm.store(), nullptr, 20);
        free_disk = measure(runtime, dir / "free.json", hc::state::ConfigFile::default_store(), nullptr, selections);
        halvenport::test::HeldDisk disk;
        held_disk = measure(runtime, dir / "held.json", disk.store(), &disk, selections);
    }
    logs = {};
    std::error_code ignored;
    fs::remove_all(dir, ignored);

    std::printf("UI thread time of one game selection, %d selections each (median, 95th percentile, max):\n",
                selections);
    std::printf("  free disk:    %6.3f ms  %6.3f ms  %6.3f ms\n", free_disk.median, free_disk.p95, free_disk.max);
    std::printf("  flush held:   %6.3f ms  %6.3f ms  %6.3f ms   (%zu writes once let go)\n", held_disk.median,
                held_disk.p95, held_disk.max, held_disk.writes);
    std::printf("  held / free (median): %.2fx\n", held_disk.median / std::max(free_disk.median, 1e-6));
    const bool met = free_disk.max <= kTargetMs && held_disk.max <= kTargetMs;
    std::printf("  target: at most %.0f ms in both, for every selection: %s\n", kTargetMs, met ? "met" : "NOT MET");
    return 0;
}
