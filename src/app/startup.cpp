#include "app/startup.hpp"

#include "api/client_factory.hpp"
#include "app/lifecycle.hpp"
#include "app/memory_trim.hpp"
#include "app/remote_images.hpp"
#include "app/session_tasks.hpp"
#include "app/tray.hpp"
#include "base/background_threads.hpp"
#include "base/module_logger.hpp"
#include "base/paths.hpp"
#include "base/ui_post.hpp"
#include "base/unique_fd.hpp"
#include "base/version.hpp"
#include "core/hosting.hpp"
#include "core/instance.hpp"
#include "ui/file_chooser.hpp"
#include "ui/images.hpp"
#include "ui/main_window.hpp"

#include <QCoreApplication>
#include <QThread>

#include <fcntl.h>
#include <sys/socket.h>

#include <algorithm>
#include <functional>

namespace halvenport {

namespace {

constexpr auto log = base::module_logger<"halvenport">;

bool contains(const std::vector<std::string>& list, std::string_view value) {
    return std::ranges::find(list, value) != list.end();
}

bool catalog_has(const std::vector<api::GameEntry>& catalog, std::string_view id) {
    return std::ranges::find(catalog, id, &api::GameEntry::id) != catalog.end();
}

// A thread for the rest of the process, stopped and joined at its end; failing to start one is fatal,
// as the launcher cannot work without it.
void spawn_thread(const char* name, std::move_only_function<void()> body, std::move_only_function<void()> stop) {
    if (!base::start_background_thread(name, std::move(body), std::move(stop))) {
        log().error("failed to spawn thread");
        std::abort();
    }
}

}  // namespace

std::string initial_selected_game_id(const std::optional<std::string>& launch_id,
                                     const core::config::LauncherConfig& config,
                                     const std::vector<api::GameEntry>& catalog) {
    if (launch_id) return *launch_id;
    const std::string& stored = config.selected_game_id;
    if (config.auth_user && config.auth_user->owned_game_ids) {
        const auto& owned = *config.auth_user->owned_game_ids;
        if (owned.empty()) return catalog_has(catalog, stored) ? stored : std::string();
        return contains(owned, stored) && catalog_has(catalog, stored) ? stored : owned.front();
    }
    if (catalog_has(catalog, stored)) return stored;
    return catalog.empty() ? std::string() : catalog.front().id;
}

FirstWindow choose_first_window(bool setup_completed, bool start_hidden) {
    if (start_hidden) return FirstWindow::nothing;
    return setup_completed ? FirstWindow::primary : FirstWindow::setup_wizard;
}

Launcher start_launcher(const LaunchArguments& args, base::Runtime& runtime, ui::MainWindow& main_window,
                        core::config::LauncherConfig config, handlers::Services services) {
    ui::MainWindowState& win = main_window.state();

    // 14. The games the launcher knows before it fetches the catalogue.
    std::vector<api::GameEntry> catalog = api::builtin_catalog().games;

    // 15. Desktop integration, except for a side-by-side profile.
    if (const auto& profile = base::active_profile()) {
        log().warn({{"profile", *profile}},
                   "Running a side-by-side test profile (own accounts/config/logs, no system integration, no "
                   "self-update)");
    } else if (config.setup_completed) {
        // The entries' cache programs may take a while; the window does not wait for them.
        runtime.spawn_blocking([update = services.update, config, catalog] {
            if (update->install_desktop_integration)
                update->install_desktop_integration(config.start_with_system, config.menu_shortcut);
            if (update->refresh_game_desktop_entries) update->refresh_game_desktop_entries(config, catalog);
        });
    }

    // 16-19. The shared state.
    const std::string selected = initial_selected_game_id(args.launch_id, config, catalog);
    auto app_state = std::make_shared<core::Locked<core::AppState>>();
    app_state->with([&](core::AppState& state) {
        state.config = config;
        state.catalog = catalog;
        state.selected_game_id = selected;
        state.presence_status = config.offline_mode ? "offline" : config.persona_status;
    });

    // 20. The window's first contents.
    win.set_launcher_version_text(QStringLiteral("v") + QString::fromUtf8(kVersion.data(), kVersion.size()));
    win.set_platform_label(QStringLiteral("linux"));
    app_state->with([&](core::AppState& state) { services.library->build_library_model(win, state); });
    services.account->apply_user_to_main_window(win, config, false, false);

    // 21. The remaining shared handles.
    auto context = std::make_shared<handlers::HandlerContext>();
    context->ui_thread = QThread::currentThread();
    context->main_window = &win;
    context->main_window_handle = &main_window;
    context->app_state = app_state;
    context->realtime = std::make_shared<core::Slot<core::RealtimeConnectionPtr>>();
    context->sessions = std::make_shared<SessionSource>(context->realtime);
    handlers::realtime_connection_cell().fill(context->realtime);
    context->inventory_cache = std::make_shared<core::Locked<std::vector<api::InventoryItem>>>();
    context->clients = api::make_clients();
    context->api_main = api::api_client_for(config.api_url, context->clients.main);
    context->api_account = api::api_client_for(config.api_url, context->clients.account);
    services.avatar->set_image_base_url(config.api_url);
    context->api_social = api::api_client_for(config.api_url, context->clients.social);
    context->api_short = api::api_client_for(config.api_url, context->clients.short_limit);
    context->social_state = std::make_shared<core::Locked<core::SocialState>>();
    context->pending_update = std::make_shared<core::Slot<core::LauncherUpdate>>();
    context->pending_invite = std::make_shared<core::Slot<handlers::PendingGameInvite>>();
    context->content_activity = std::make_shared<core::ContentActivity>();
    context->runtime = &runtime;
    win.use_image_loader(
        std::make_shared<ui::ImageLoader>(runtime, remote_image_source(context->clients.images, runtime)));
    // A chooser that cannot be shown answers like a cancel; the user hears why from this toast.
    context->file_chooser =
        ui::make_desktop_file_chooser([window = QPointer<ui::MainWindowState>(&win), shell = services.shell](
                                          const ui::FileChooserRequest&, const QString& error) {
            if (window.isNull() || !shell->show_toast) return;
            shell->show_toast(*window, ui::Toast{"error",
                                                 "!",
                                                 "Seletor de Arquivos",
                                                 "Não foi possível abrir a janela de seleção.",
                                                 error.toStdString(),
                                                 {},
                                                 {}});
        });
    const handlers::Services& svc = services;
    const SessionTaskServices session_tasks{svc.account, svc.library, svc.store, svc.inbox, svc.social};

    // 22. Bring the stored session up to date, or load the store for a signed-out start.
    if (!config.auth_token) {
        spawn_catalog_task(*context, session_tasks);
    } else {
        // The stored sign-in: its session is current at once, and the restore task checks it.
        std::shared_ptr<const Session> session = svc.account->open_session(
            *context,
            SessionAccount{config.api_url, *config.auth_token, config.auth_user ? config.auth_user->id : std::string()},
            config.persona_status);
        if (const auto connection = session->realtime(); connection && config.offline_mode)
            (void)connection->queue_disconnect();
        context->sessions->replace(session);
        svc.account->apply_user_to_main_window(win, config, !config.offline_mode, false);
        spawn_inventory_task(*context, session_tasks, session);
        spawn_session_restore_task(*context, session_tasks, session);
    }

    // 23-24. The tray, and whether to start hidden in it.
    bool start_hidden = false;
    if (args.start_hidden) {
        start_hidden = tray_supported();
        if (!start_hidden)
            log().warn(
                "--silent requested but system tray is not supported or active on this desktop; starting with window "
                "visible.");
    }
    std::shared_ptr<Tray> tray_icon;
    auto tray =
        Tray::create({[] { restore_from_tray(std::nullopt); }, [] { request_shutdown("exit chosen from tray menu"); }});
    if (tray) {
        tray_icon = std::move(*tray);
    } else {
        log().info("No tray icon: {}", tray.error());
    }

    // 25. The lifecycle.
    init_lifecycle({.ui_thread = context->ui_thread,
                    .main_window = &win,
                    .main_qwindow = &main_window.window(),
                    .app_state = app_state,
                    .realtime = context->realtime,
                    .sessions = context->sessions,
                    .pending_update = context->pending_update,
                    .content_activity = context->content_activity,
                    .has_tray = tray_icon != nullptr,
                    .runtime = &runtime,
                    .shell = svc.shell,
                    .account = svc.account,
                    .library = svc.library,
                    .social = svc.social,
                    .update = svc.update,
                    .stop_event_loop = [] { QCoreApplication::quit(); },
                    .started_after_update = args.updated});

    // 26-27. Handler registrations, in order.
    svc.shell->register_main_window_callbacks(win, *context);
    svc.account->register_main_window_auth_callbacks(win, *context);
    svc.store->register_store_callbacks(win, *context);
    svc.account->register_profile_callbacks(win, *context);
    svc.inbox->register_inbox_callbacks(win, *context);
    runtime.spawn_blocking([avatar = svc.avatar] { avatar->prune_image_cache(); });
    register_shell_callbacks(win, *context);
    win.on_open_setup_wizard().set_handler(
        [update = svc.update, weak = std::weak_ptr<const handlers::HandlerContext>(context)] {
            if (auto held = weak.lock()) update->open_setup_wizard(*held);
        });
    if (svc.update->register_settings_callbacks) svc.update->register_settings_callbacks(win, *context);
    if (svc.update->register_system_info_callbacks) svc.update->register_system_info_callbacks(win, *context);
    svc.update->register_about_window_callbacks(win, *context);
    svc.social->register_friends_callbacks(win, *context);
    svc.social->register_chat_window_callbacks(win, *context);

    // 28. Background threads: games' SDK connections, the network bridge, a second start's
    // commands and the legacy hosting notices.
    svc.game->spawn_sdk_server_thread(*context);
    svc.bridge->init_net_bridge(*context);
    if (auto listener = core::instance::take_instance_listener()) {
        // Shutting the socket down (through a descriptor of its own) makes the accept loop return.
        const int watch = ::fcntl(listener->fd(), F_DUPFD_CLOEXEC, 0);
        spawn_thread(
            "instance-cmds",
            [listener = std::move(*listener)]() mutable {
                core::instance::serve_instance_commands(
                    std::move(listener), [](core::instance::InstanceCommand command) {
                        base::post_to_ui([id = std::move(command.launch_game_id)] { restore_from_tray(id); });
                    });
            },
            [watch = base::UniqueFd(watch)] { ::shutdown(watch.get(), SHUT_RDWR); });
    }
    auto hosting = std::make_shared<core::hosting::HostingListener>(
        core::hosting::kHostingPort,
        [app_state] {
            return app_state->with([](core::AppState& state) {
                core::hosting::RunningSession session;
                if (state.running_game) {
                    session.game_id = state.running_game->game_id;
                    session.ipc_token = state.running_game->ipc_token;
                }
                return session;
            });
        },
        [bridge = svc.bridge](const std::string& game_id, const std::string& address) {
            bridge->register_hosted_game(game_id, address);
        });
    spawn_thread(
        "hosting-listen", [hosting] { hosting->serve(); }, [hosting] { hosting->stop(); });

    // 29-32. Library folders, storage, library and downloads, and the catalogue.
    svc.library->register_library_callbacks(win, *context);
    app_state->with([&](core::AppState& state) { svc.library->refresh_library_folder_models(win, state); });
    svc.library->refresh_catalog(win, *context);

    // 33. The first window.
    Lifecycle& life = *lifecycle();
    switch (choose_first_window(config.setup_completed, start_hidden)) {
        case FirstWindow::setup_wizard:
            win.account().set_signed_in(false);
            svc.update->open_setup_wizard(*context);
            break;
        case FirstWindow::nothing:
        case FirstWindow::primary: {
            if (!config.setup_completed) {
                win.account().set_signed_in(false);
                break;  // hidden with setup pending: no window and no update check
            }
            win.account().set_signed_in(context->sessions->current() != nullptr && config.auth_user.has_value());
            if (!start_hidden) {
                life.show_primary_window(args.launch_id);
                if (args.updated) log().info("Started right after a self-update");
            }
            life.spawn_update_check();
            break;
        }
    }

    // 34. The hourly check, in every case.
    life.spawn_periodic_update_check();

    return Launcher{std::move(context), std::move(services), std::move(tray_icon), std::make_shared<MemoryTrim>()};
}

}  // namespace halvenport
