// Process entry: descriptor hygiene, logging, the special modes, the runtime, the launcher (launcher.cpp),
// the UI event loop and the orderly shutdown.

#include "api/client_factory.hpp"
#include "app/args.hpp"
#include "app/desktop_notifier.hpp"
#include "app/quit_signals.hpp"
#include "base/background_threads.hpp"
#include "base/logging.hpp"
#include "base/process.hpp"
#include "base/runtime.hpp"
#include "base/runtime_exit.hpp"
#include "base/ui_post.hpp"
#include "base/version.hpp"
#include "core/desktop/desktop_entries.hpp"
#include "core/desktop/instance.hpp"
#include "core/state/config.hpp"
#include "launcher/launcher.hpp"
#include "launcher/qml_plugins.hpp"
#include "overlay/run_host.hpp"
#include "ui/application.hpp"
#include "ui/qt_log.hpp"
#include "ui/start_failure.hpp"
#include "ui/style.hpp"

#include <QApplication>
#include <QQmlEngine>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using halvenport::base::Logger;

int fail(const std::string& error) {
    std::fprintf(stderr, "Error: %s\n", error.c_str());
    return 1;
}

// Every thread of the launcher's own ends before main returns: the process's exit clean-up (OpenSSL's
// among it) must never run beside one of them. Listeners first, then libcurl's transfers (which lets a
// job waiting on one go on), then the runtime's workers and jobs, and the desktop notifier. False when a
// job of the runtime was still busy after its bound.
bool stop_process_threads() {
    halvenport::base::stop_background_threads();
    halvenport::api::shut_down_http_clients();
    // Jobs that wait see the runtime's stop at once; this bounds what does not.
    const bool ended = halvenport::base::join_runtime_threads(std::chrono::seconds(2));
    halvenport::app::desktop_notifier().shut_down();
    return ended;
}

}  // namespace

int main(int argc, char** argv) {
    namespace base = halvenport::base;

    base::ignore_broken_pipes();
    base::ensure_standard_fds();
    base::close_inherited_fds();
    base::LogGuard log_guard = base::init_logging();
    const Logger log("halvenport");
    log.info("Starting Halvenport v{}", base::kVersion);

    const auto args = halvenport::app::LaunchArguments::scan(argc, argv);
    if (args.overlay_ui_host) {
        auto result = halvenport::overlay::run_overlay_ui_host(argc, argv);
        if (!result) {
            log_guard = {};
            return fail(result.error());
        }
        return 0;
    }
    if (args.apply_installer_options) {
        if (auto result = halvenport::core::desktop::apply_installer_options(args.all); !result)
            log.error("Failed to apply installer options: {}", result.error());
        return 0;
    }

    base::remove_previous_executable();

    namespace instance = halvenport::core::desktop::instance;
    const auto acquired = instance::acquire_single_instance(
        {.launch_id = args.launch_id, .hidden = args.start_hidden, .updated = args.updated});
    if (!acquired) {
        const int status = fail(acquired.error().reason);
        halvenport::ui::show_start_failure(argc, argv, acquired.error().text);
        return status;
    }
    if (*acquired == instance::InstanceOutcome::handed_over) {
        log.warn("Another instance of Halvenport is already running. Notified and exiting gracefully.");
        return 0;
    }

    std::unique_ptr<base::Runtime> runtime;
    try {
        // An idle blocking pool holds no thread for long.
        runtime =
            std::make_unique<base::Runtime>(base::Runtime::Options{.blocking_idle_timeout = std::chrono::seconds(2)});
    } catch (const std::exception& e) {
        return fail(e.what());
    }

    auto config = halvenport::core::state::config::load_config();

    // Before the application exists: what Qt says while it starts (QStandardPaths without XDG_RUNTIME_DIR)
    // would otherwise be written straight to standard error, and a pipe nobody reads holds the start there.
    halvenport::ui::route_qt_messages_to_log();
    QApplication app(argc, argv);
    // Closing every window must not end the process: the launcher lives on in the tray.
    QApplication::setQuitOnLastWindowClosed(false);
    halvenport::ui::prepare_application();
    halvenport::app::install_quit_signals(app);

    auto engine = std::make_unique<QQmlEngine>();
    halvenport::ui::prepare_ui_engine(*engine);
    auto running = halvenport::launcher::start_launcher(args, *runtime, *engine, std::move(config));
    if (!running) return fail(running.error());

    const int status = QApplication::exec();
    base::clear_ui_poster();
    // However the loop ended, a second start from now on waits for this one to leave instead of handing
    // its command to a loop that will not run it (the quit's beginning has closed it already).
    instance::stop_instance_commands();
    if (status != 0) {
        running->config->stop();
        return fail("the event loop ended with status " + std::to_string(status));
    }

    log.info("Event loop stopped; shutting down Halvenport");
    runtime->shutdown(std::chrono::seconds(2));
    running->stop();
    engine.reset();
    const bool ended = stop_process_threads();
    // Last, once nothing else should change the record: a change made before the quit is on disk, and
    // one that a job left behind makes later is not written.
    running->config->stop();
    // Only now may a new start take the profile over: it reads what this launcher wrote last.
    instance::release_profile_ownership();
    if (!ended) {
        // Running the exit clean-up beside that job is not safe, and waiting for it is not bounded.
        log.warn("A task did not stop in time; ending the process without waiting for it");
        log_guard = {};
        std::_Exit(0);
    }
    runtime.reset();
    return 0;
}
