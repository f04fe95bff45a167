/*
 * Runs launcher updates, behind a progress window or in the background, and asks this process to
 * shut down once an install succeeds. Each path first takes a RunToken and hands it to the
 * install, so a request that finds the token taken starts no second install. Installs run as
 * coroutines on the runtime and post progress, failures and the shutdown to the UI thread. They
 * hold the window weakly, so an install does not depend on its window. The services at the end
 * share one object that builds the updater on first use.
 */
#include "app/updater.hpp"

#include "api/client_factory.hpp"
#include "app/lifecycle.hpp"
#include "base/module_logger.hpp"
#include "base/paths.hpp"
#include "base/ui_post.hpp"
#include "base/version.hpp"
#include "core/content/signature.hpp"
#include "ui/window_raise.hpp"

#include <fmt/format.h>

#include <QQuickWindow>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

namespace halvenport::app::updater {

namespace {

// The log target keeps the name earlier versions wrote, which log filters and reports name.
constexpr auto updater_log = base::module_logger<"halvenport::updater">;

}  // namespace

// Example: a fraction of 0.125 gives 12.5 and is shown as 13%.
std::string download_status_text(const core::desktop::updater::Progress& progress) {
    // llround rounds halves away from zero, as the percentage is read.
    const long long percent = std::llround(static_cast<double>(progress.fraction) * 100.0);
    return fmt::format("Baixando atualização: {} de {} ({}%)", progress.done_text, progress.total_text, percent);
}

// A window this updater made, with what its buttons need.
struct Updater::Window {
    // Owned here and, for the newest window, also by Shared::current; running installs hold only
    // weak pointers to it.
    std::shared_ptr<UpdaterWindowLinks> view;
    core::desktop::LauncherUpdate update;
    // Decides where the user is taken when leaving the window: back to the main window, or to
    // whichever window is the primary one.
    bool from_main_window = true;
};

struct Updater::Shared {
    UpdaterLinks env;
    // Every window made whose window may still exist: their buttons reach this updater until then.
    std::vector<Window> windows;
    // The one updater window the UI thread keeps; released when the user leaves it or a new one opens.
    std::shared_ptr<UpdaterWindowLinks> current;

    // Matches by address, so a view this updater did not make gives null. The result points into
    // `windows` and is valid only until an entry is added or erased.
    Window* find(const UpdaterWindowLinks& view) {
        const auto found =
            std::ranges::find_if(windows, [&view](const Window& made) { return made.view.get() == &view; });
        return found == windows.end() ? nullptr : &*found;
    }
};

Updater::Updater(UpdaterLinks env) : m_shared(std::make_shared<Shared>(Shared{std::move(env), {}, {}})) {}

Updater::~Updater() = default;

// `current` can still hold a window the user has closed, so a non-null pointer alone does not mean
// that one is open.
bool Updater::updater_window_open() const {
    return m_shared->current != nullptr && m_shared->current->is_open();
}

UpdaterWindowLinks* Updater::current_window() const {
    return updater_window_open() ? m_shared->current.get() : nullptr;
}

// Raises the main window when the update was opened from it and a link to it exists; otherwise it
// asks for the primary window, if that callback is set.
void Updater::bring_main_window_back(bool from_main_window) {
    const UpdaterLinks& env = m_shared->env;
    if (!from_main_window || !env.main_window) {
        if (env.show_primary_window) env.show_primary_window();
        return;
    }
    // The pointer is null once the main window has been destroyed, so it is tested before use.
    if (QQuickWindow* window = env.main_window->data()) ui::bring_to_front(*window);
}

// Takes the token before making a window, so a second request ends by showing the running update's
// window or, when the update has none, the window the user came from. On success the window is
// shown as started, recorded, given its run and made current, in that order.
void Updater::open_updater_window(const core::desktop::LauncherUpdate& update, bool from_main_window) {
    auto token = core::desktop::updater::RunToken::acquire();
    if (!token) {
        if (UpdaterWindowLinks* running = current_window()) {
            updater_log().info({{"version", update.version}},
                               "A launcher update is already running; showing its window");
            running->raise();
        } else {
            updater_log().info({{"version", update.version}},
                               "A launcher update is already running in the background; not opening another updater");
            bring_main_window_back(from_main_window);
        }
        return;
    }
    // Windows that are gone take no more clicks.
    std::erase_if(m_shared->windows, [](const Window& made) { return !made.view->is_open(); });
    // An unset factory is turned into the same kind of error as a failing one, so both take the
    // path below. Returning there also gives up the token, which was not handed to an install.
    auto created = m_shared->env.create_window ? m_shared->env.create_window(*this)
                                               : std::expected<std::unique_ptr<UpdaterWindowLinks>, std::string>(
                                                     std::unexpected(std::string("no window factory")));
    if (!created) {
        updater_log().error("Falha ao criar UpdaterWindow: {}", created.error());
        bring_main_window_back(from_main_window);
        return;
    }
    // Turned from unique into shared ownership, so the list and `current` can both hold the window
    // and the install can watch it weakly.
    const std::shared_ptr<UpdaterWindowLinks> view = std::move(*created);
    view->show_update(update.version, "Atualizando o Halvenport",
                      "O launcher será reiniciado automaticamente após a instalação.");
    view->show_started("Iniciando download dos arquivos da nova versão...");
    // Recorded before the run starts, because the window's buttons find their update through this
    // list.
    m_shared->windows.push_back({view, update, from_main_window});

    start_run(std::move(*token), update, view);
    view->raise();
    // The new window becomes current before the old one is closed, so whatever the close sets off
    // already sees the new window.
    const std::shared_ptr<UpdaterWindowLinks> previous = std::exchange(m_shared->current, view);
    if (previous && previous != view) previous->close();
}

// Called from the window's button. A call from another thread or for an unknown view does nothing.
void Updater::open_launcher(const UpdaterWindowLinks& view) {
    if (QThread::currentThread() != m_shared->env.ui_thread) return;
    const Window* made = m_shared->find(view);
    if (made == nullptr) return;
    // Copied before the close, since `made` points into the window list and closing may run other
    // code.
    const bool from_main_window = made->from_main_window;
    // Clearing `current` does not destroy the window: its list entry still owns it during the
    // close and is dropped the next time an updater window opens.
    if (m_shared->current == made->view) m_shared->current = nullptr;
    made->view->close();
    bring_main_window_back(from_main_window);
}

// Runs the same update again in the same window, from the data stored when the window was made.
// The window must still be open, and a new token is needed for each attempt.
void Updater::retry_update(const UpdaterWindowLinks& view) {
    if (QThread::currentThread() != m_shared->env.ui_thread) return;
    const Window* made = m_shared->find(view);
    if (made == nullptr || !made->view->is_open()) return;
    auto again = core::desktop::updater::RunToken::acquire();
    if (!again) {
        updater_log().info({{"version", made->update.version}},
                           "A launcher update is already running; the retry starts nothing");
        return;
    }
    // Shown only once the token is held, so a refused retry leaves the window's text as it was.
    made->view->show_started("Reiniciando download...");
    start_run(std::move(*again), made->update, made->view);
}

// Starts the install on the runtime and returns at once. The token moves into the coroutine and
// from there into the install; results come back only through posts to the UI thread.
void Updater::start_run(core::desktop::updater::RunToken token, const core::desktop::LauncherUpdate& update,
                        const std::shared_ptr<UpdaterWindowLinks>& view) {
    const UpdaterLinks& env = m_shared->env;
    QThread* const ui_thread = env.ui_thread;
    const std::weak_ptr<UpdaterWindowLinks> weak = view;
    auto on_progress = [weak, ui_thread](const core::desktop::updater::Progress& progress) {
        // The progress is captured by value, because the reference given to the callback need not
        // outlive the call, while the posted function runs later.
        base::post_to_ui([weak, ui_thread, progress] {
            if (QThread::currentThread() != ui_thread) return;
            // The weak pointer is locked at the moment of use; if the window has been destroyed,
            // the progress is dropped.
            if (const auto target = weak.lock())
                target->show_progress(static_cast<double>(progress.fraction), download_status_text(progress));
        });
    };
    if (env.runtime == nullptr || !env.install) return;
    // The lambda captures nothing and gets everything as parameters on purpose. Parameters are
    // copied into the coroutine's frame, while captures would stay in the temporary lambda object,
    // which is gone once this statement ends and before the coroutine finishes.
    env.runtime->spawn([](InstallRun install, core::desktop::updater::RunToken run, core::desktop::LauncherUpdate copy,
                          std::function<void(const core::desktop::updater::Progress&)> progress,
                          std::weak_ptr<UpdaterWindowLinks> target, QThread* thread,
                          std::function<void(std::string_view)> shutdown) -> asio::awaitable<void> {
        std::vector<std::string> no_extra_args;
        auto result = co_await install(std::move(run), std::move(copy), std::move(no_extra_args), std::move(progress));
        if (result) {
            // The new launcher runs: this one ends, whether or not the window is still there.
            base::post_to_ui([shutdown] { shutdown("launcher update applied; restarting"); });
            co_return;
        }
        // The message is copied out as a string, since `result` ends with the coroutine, possibly
        // before the post runs.
        base::post_to_ui([target, thread, text = result.error().message()] {
            if (QThread::currentThread() != thread) return;
            if (const auto shown = target.lock()) shown->show_failure("Erro ao atualizar: " + text);
        });
    }(env.install, std::move(token), update, std::move(on_progress), weak, ui_thread, env.request_shutdown));
}

// Installs without a window and reports the outcome to the caller, including the case that another
// update holds the token. On success the shutdown is posted before the result is returned.
asio::awaitable<std::expected<void, api::RequestError>> Updater::install_in_background(
    core::desktop::LauncherUpdate update, bool silent) {
    auto token = core::desktop::updater::RunToken::acquire();
    if (!token) {
        updater_log().info({{"version", update.version}},
                           "A launcher update is already running; the background install starts nothing");
        co_return std::unexpected(api::RequestError("another launcher update is already running"));
    }
    // The callbacks are copied into the coroutine before it waits, so nothing after the wait reads
    // the updater's members.
    const InstallRun install = m_shared->env.install;
    auto shutdown = m_shared->env.request_shutdown;
    std::vector<std::string> extra;
    // The flag for a hidden start, the same one start_tray names in its warning.
    if (silent) extra.emplace_back("--silent");
    // Left empty because no window follows this install.
    std::function<void(const core::desktop::updater::Progress&)> no_progress;
    auto result = co_await install(std::move(*token), std::move(update), std::move(extra), std::move(no_progress));
    // Both texts are literals and live for the whole process, so the posted function can hold a
    // view of them.
    const std::string_view reason =
        silent ? "launcher update applied in background; restarting" : "launcher update applied; restarting";
    if (result) base::post_to_ui([shutdown, reason] { shutdown(reason); });
    co_return result;
}

// ---------------------------------------------------------------------------------------------------

namespace {

// Made on first use, from the lifecycle that start-up has set by then.
struct LazyUpdater {
    UpdaterWindowMaker make_window;
    // Guards `updater` and `check_client`, as the services may be called from different threads.
    std::mutex mutex;
    std::unique_ptr<Updater> updater;
    std::optional<api::HttpClient> check_client;

    // Makes the client once and returns a copy taken under the lock. It needs no lifecycle, so a
    // version check works before start-up has set one.
    api::HttpClient version_client() {
        std::lock_guard lock(mutex);
        if (!check_client)
            check_client = api::make_http_client({.timeout = std::chrono::seconds(10),
                                                  .user_agent = "Halvenport/" + std::string(base::kVersion),
                                                  .redirects_stay_outside = true});
        // Its 10 second timeout suits the small version request; the install client in get() sets
        // a low-speed time of 30 seconds instead, as a large download may rightly take longer.
        return *check_client;
    }

    // Gives null while there is no lifecycle and does not remember that, so a later call tries
    // again. Once made, the same updater is returned every time; it belongs to this object, and
    // callers must not delete it.
    Updater* get() {
        std::lock_guard lock(mutex);
        if (updater) return updater.get();
        Lifecycle* life = lifecycle();
        if (life == nullptr) return nullptr;
        const Lifecycle::Context& context = life->context();
        const QPointer<QQuickWindow> main_qwindow = context.main_qwindow;
        UpdaterLinks env;
        env.ui_thread = context.ui_thread;
        env.runtime = context.runtime;
        env.main_window = main_qwindow;
        // The window is looked up when an updater window is made, not now, so the factory gets
        // null if the main window has been destroyed by then.
        env.create_window = [main_qwindow, make = make_window](Updater& owner) {
            return make ? make(main_qwindow.data(), owner)
                        : std::expected<std::unique_ptr<UpdaterWindowLinks>, std::string>(
                              std::unexpected(std::string("no window factory")));
        };
        env.install = [client = api::make_http_client({.low_speed_time = std::chrono::seconds(30),
                                                       .user_agent = "Halvenport/" + std::string(base::kVersion),
                                                       .redirects_stay_outside = true})](
                          core::desktop::updater::RunToken run, core::desktop::LauncherUpdate update,
                          std::vector<std::string> extra,
                          std::function<void(const core::desktop::updater::Progress&)> progress) {
            // This lambda is not a coroutine itself: it moves its arguments into the install call
            // and returns that call's awaitable.
            return core::desktop::updater::install_launcher_update(
                std::move(run), std::move(update),
                {.client = client,
                 .publisher_key = core::content::builtin_publisher_key(),
                 .extra_args = std::move(extra),
                 .on_progress = std::move(progress)});
        };
        env.request_shutdown = [](std::string_view reason) { halvenport::app::request_shutdown(reason); };
        // The lifecycle is looked up again at each call rather than captured, because it may be
        // gone by then.
        env.show_primary_window = [] {
            if (Lifecycle* current = lifecycle()) current->show_primary_window(std::nullopt);
        };
        updater = std::make_unique<Updater>(std::move(env));
        return updater.get();
    }
};

}  // namespace

// Fills in the four update services. Each holds the same LazyUpdater, which lives as long as any
// of them and does not point back to `update`, so no ownership cycle forms. Nothing is built here,
// so this can run before the lifecycle exists.
void install_updater_services(const std::shared_ptr<UpdateServices>& update, UpdaterWindowMaker make_window) {
    auto lazy = std::make_shared<LazyUpdater>();
    lazy->make_window = std::move(make_window);
    update->check_launcher_version = [lazy]() -> asio::awaitable<VersionCheckResult> {
        co_return co_await core::desktop::updater::check_launcher_version(
            lazy->version_client(), std::string(core::desktop::updater::builtin_version_url()),
            base::active_profile().has_value());
    };
    update->install_launcher_update = [lazy](core::desktop::LauncherUpdate found,
                                             bool silent) -> asio::awaitable<std::expected<void, api::RequestError>> {
        Updater* updater = lazy->get();
        // Before start-up has set the lifecycle, an install gives an error, opening the window
        // does nothing, and the question whether one is open is answered with no.
        if (updater == nullptr) co_return std::unexpected(api::RequestError("the launcher has not started yet"));
        co_return co_await updater->install_in_background(std::move(found), silent);
    };
    update->open_updater_window = [lazy](const core::desktop::LauncherUpdate& found, bool from_main_window) {
        if (Updater* updater = lazy->get()) updater->open_updater_window(found, from_main_window);
    };
    update->updater_window_open = [lazy] {
        Updater* updater = lazy->get();
        return updater != nullptr && updater->updater_window_open();
    };
}

}  // namespace halvenport::app::updater
