#include "app/updater.hpp"

#include "api/client_factory.hpp"
#include "app/lifecycle.hpp"
#include "base/module_logger.hpp"
#include "base/paths.hpp"
#include "base/ui_post.hpp"
#include "base/version.hpp"
#include "core/signature.hpp"
#include "ui/main_window.hpp"
#include "ui/updater_window_state.hpp"

#include <fmt/format.h>

#include <QQmlEngine>
#include <QQuickWindow>
#include <QThread>

#include <cmath>
#include <mutex>

namespace halvenport::updater {

namespace {

constexpr auto updater_log = base::module_logger<"halvenport::updater">;

QString utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void show_restored(QQuickWindow& window) {
    if (window.visibility() == QWindow::Minimized) window.showNormal();
    window.show();
    window.raise();
    window.requestActivate();
}

}  // namespace

std::string download_status_text(const core::updater::Progress& progress) {
    // llround rounds halves away from zero, as the percentage is read.
    const long long percent = std::llround(static_cast<double>(progress.fraction) * 100.0);
    return fmt::format("Baixando atualização: {} de {} ({}%)", progress.done_text, progress.total_text, percent);
}

struct Updater::Shared {
    UpdaterEnv env;
    // The one updater window the UI thread keeps; released when the user leaves it or a new one opens.
    QPointer<ui::UpdaterWindowState> current;
};

Updater::Updater(UpdaterEnv env) : m_shared(std::make_shared<Shared>(Shared{std::move(env), {}})) {}

Updater::~Updater() = default;

bool Updater::updater_window_open() const {
    return !m_shared->current.isNull();
}

ui::UpdaterWindowState* Updater::current_window() const {
    return m_shared->current.data();
}

void Updater::bring_main_window_back(bool from_main_window) {
    const UpdaterEnv& env = m_shared->env;
    if (!from_main_window || !env.main_window) {
        if (env.show_primary_window) env.show_primary_window();
        return;
    }
    if (QQuickWindow* window = env.main_window->data()) show_restored(*window);
}

void Updater::open_updater_window(const core::LauncherUpdate& update, bool from_main_window) {
    auto token = core::updater::RunToken::acquire();
    if (!token) {
        if (ui::UpdaterWindowState* running = m_shared->current.data(); running && running->window()) {
            updater_log().info({{"version", update.version}},
                               "A launcher update is already running; showing its window");
            show_restored(*running->window());
        } else {
            updater_log().info({{"version", update.version}},
                               "A launcher update is already running in the background; not opening another updater");
            bring_main_window_back(from_main_window);
        }
        return;
    }
    auto created =
        m_shared->env.create_window
            ? m_shared->env.create_window()
            : std::expected<ui::UpdaterWindowState*, std::string>(std::unexpected(std::string("no window factory")));
    if (!created) {
        updater_log().error("Falha ao criar UpdaterWindow: {}", created.error());
        bring_main_window_back(from_main_window);
        return;
    }
    const QPointer<ui::UpdaterWindowState> window = *created;
    window->set_update_version(utf8(update.version));
    window->set_heading_text(QStringLiteral("Atualizando o Halvenport"));
    window->set_download_status_text(QStringLiteral("Iniciando download dos arquivos da nova versão..."));
    window->set_restart_notice(QStringLiteral("O launcher será reiniciado automaticamente após a instalação."));
    window->set_download_progress(0.0);
    window->set_update_failed(false);

    const std::weak_ptr<Shared> weak = m_shared;
    QThread* const ui_thread = m_shared->env.ui_thread;
    window->on_open_launcher().set_handler([this, weak, window, ui_thread, from_main_window] {
        if (QThread::currentThread() != ui_thread || weak.expired()) return;
        leave(window, from_main_window);
    });
    window->on_retry_update().set_handler([this, weak, window, ui_thread, update] {
        if (QThread::currentThread() != ui_thread || weak.expired() || window.isNull()) return;
        auto again = core::updater::RunToken::acquire();
        if (!again) {
            updater_log().info({{"version", update.version}},
                               "A launcher update is already running; the retry starts nothing");
            return;
        }
        window->set_update_failed(false);
        window->set_download_progress(0.0);
        window->set_download_status_text(QStringLiteral("Reiniciando download..."));
        start_run(std::move(*again), update, window);
    });

    start_run(std::move(*token), update, window);
    if (QQuickWindow* shown = window->window()) show_restored(*shown);
    const QPointer<ui::UpdaterWindowState> previous = m_shared->current;
    m_shared->current = window;
    if (previous && previous != window) {
        if (QQuickWindow* old = previous->window()) old->hide();
        previous->deleteLater();
    }
}

void Updater::leave(QPointer<ui::UpdaterWindowState> window, bool from_main_window) {
    if (m_shared->current == window) m_shared->current = nullptr;
    if (window) {
        if (QQuickWindow* shown = window->window()) shown->hide();
        // The click that got here is still being delivered by this window.
        window->deleteLater();
    }
    bring_main_window_back(from_main_window);
}

void Updater::start_run(core::updater::RunToken token, const core::LauncherUpdate& update,
                        QPointer<ui::UpdaterWindowState> window) {
    const UpdaterEnv& env = m_shared->env;
    QThread* const ui_thread = env.ui_thread;
    auto on_progress = [window, ui_thread](const core::updater::Progress& progress) {
        base::post_to_ui([window, ui_thread, progress] {
            if (QThread::currentThread() != ui_thread || window.isNull()) return;
            window->set_download_progress(static_cast<double>(progress.fraction));
            window->set_download_status_text(utf8(download_status_text(progress)));
        });
    };
    if (env.runtime == nullptr || !env.install) return;
    env.runtime->spawn([](InstallRun install, core::updater::RunToken run, core::LauncherUpdate copy,
                          std::function<void(const core::updater::Progress&)> progress,
                          QPointer<ui::UpdaterWindowState> target, QThread* thread,
                          std::function<void(std::string_view)> shutdown) -> asio::awaitable<void> {
        std::vector<std::string> no_extra_args;
        auto result = co_await install(std::move(run), std::move(copy), std::move(no_extra_args), std::move(progress));
        if (result) {
            // The new launcher runs: this one ends, whether or not the window is still there.
            base::post_to_ui([shutdown] { shutdown("launcher update applied; restarting"); });
            co_return;
        }
        base::post_to_ui([target, thread, text = result.error().message()] {
            if (QThread::currentThread() != thread || target.isNull()) return;
            target->set_update_failed(true);
            target->set_error_text(QStringLiteral("Erro ao atualizar: ") + utf8(text));
        });
    }(env.install, std::move(token), update, std::move(on_progress), window, ui_thread, env.request_shutdown));
}

asio::awaitable<std::expected<void, api::RequestError>> Updater::install_in_background(core::LauncherUpdate update,
                                                                                       bool silent) {
    auto token = core::updater::RunToken::acquire();
    if (!token) {
        updater_log().info({{"version", update.version}},
                           "A launcher update is already running; the background install starts nothing");
        co_return std::unexpected(api::RequestError("another launcher update is already running"));
    }
    const InstallRun install = m_shared->env.install;
    auto shutdown = m_shared->env.request_shutdown;
    std::vector<std::string> extra;
    if (silent) extra.emplace_back("--silent");
    std::function<void(const core::updater::Progress&)> no_progress;
    auto result = co_await install(std::move(*token), std::move(update), std::move(extra), std::move(no_progress));
    const std::string_view reason =
        silent ? "launcher update applied in background; restarting" : "launcher update applied; restarting";
    if (result) base::post_to_ui([shutdown, reason] { shutdown(reason); });
    co_return result;
}

std::expected<ui::UpdaterWindowState*, std::string> create_updater_window(QQuickWindow* main_window) {
    QQmlEngine* engine = main_window == nullptr ? nullptr : qmlEngine(main_window);
    if (engine == nullptr) return std::unexpected(std::string("no QML engine"));
    auto* state = new ui::UpdaterWindowState(engine);
    QQmlEngine::setObjectOwnership(state, QQmlEngine::CppOwnership);
    // The window's layout belongs to the system area's QML module.
    auto created = ui::create_window(*engine, QStringLiteral("qrc:/Halvenport/System/qml/UpdaterWindow.qml"), state);
    if (!created) {
        delete state;
        return std::unexpected(created.error());
    }
    state->attach_window(created->release());
    return state;
}

// ---------------------------------------------------------------------------------------------------

namespace {

// Made on first use, from the lifecycle that start-up has set by then.
struct LazyUpdater {
    std::mutex mutex;
    std::unique_ptr<Updater> updater;
    std::optional<api::HttpClient> check_client;

    api::HttpClient version_client() {
        std::lock_guard lock(mutex);
        if (!check_client)
            check_client = api::make_http_client({.timeout = std::chrono::seconds(10),
                                                  .user_agent = "Halvenport/" + std::string(kVersion),
                                                  .redirects_stay_outside = true});
        return *check_client;
    }

    Updater* get() {
        std::lock_guard lock(mutex);
        if (updater) return updater.get();
        Lifecycle* life = lifecycle();
        if (life == nullptr) return nullptr;
        const Lifecycle::Context& context = life->context();
        const QPointer<QQuickWindow> main_qwindow = context.main_qwindow;
        UpdaterEnv env;
        env.ui_thread = context.ui_thread;
        env.runtime = context.runtime;
        env.main_window = main_qwindow;
        env.create_window = [main_qwindow] { return create_updater_window(main_qwindow.data()); };
        env.install = [client = api::make_http_client({.low_speed_time = std::chrono::seconds(30),
                                                       .user_agent = "Halvenport/" + std::string(kVersion),
                                                       .redirects_stay_outside = true})](
                          core::updater::RunToken run, core::LauncherUpdate update, std::vector<std::string> extra,
                          std::function<void(const core::updater::Progress&)> progress) {
            return core::updater::install_launcher_update(std::move(run), std::move(update),
                                                          {.client = client,
                                                           .publisher_key = core::builtin_publisher_key(),
                                                           .extra_args = std::move(extra),
                                                           .on_progress = std::move(progress)});
        };
        env.request_shutdown = [](std::string_view reason) { halvenport::request_shutdown(reason); };
        env.show_primary_window = [] {
            if (Lifecycle* current = lifecycle()) current->show_primary_window(std::nullopt);
        };
        updater = std::make_unique<Updater>(std::move(env));
        return updater.get();
    }
};

}  // namespace

void install_updater_services(const std::shared_ptr<handlers::UpdateServices>& update) {
    auto lazy = std::make_shared<LazyUpdater>();
    update->check_launcher_version = [lazy]() -> asio::awaitable<handlers::VersionCheckResult> {
        co_return co_await core::updater::check_launcher_version(lazy->version_client(),
                                                                 std::string(core::updater::builtin_version_url()),
                                                                 base::active_profile().has_value());
    };
    update->install_launcher_update = [lazy](core::LauncherUpdate found,
                                             bool silent) -> asio::awaitable<std::expected<void, api::RequestError>> {
        Updater* updater = lazy->get();
        if (updater == nullptr) co_return std::unexpected(api::RequestError("the launcher has not started yet"));
        co_return co_await updater->install_in_background(std::move(found), silent);
    };
    update->open_updater_window = [lazy](const core::LauncherUpdate& found, bool from_main_window) {
        if (Updater* updater = lazy->get()) updater->open_updater_window(found, from_main_window);
    };
    update->updater_window_open = [lazy] {
        Updater* updater = lazy->get();
        return updater != nullptr && updater->updater_window_open();
    };
}

}  // namespace halvenport::updater
