#include "launcher/launcher.hpp"

#include "account/account_controller.hpp"
#include "account/account_state.hpp"
#include "account/account_wiring.hpp"
#include "account/inbox.hpp"
#include "account/main_window_user.hpp"
#include "api/records/catalog.hpp"
#include "app/game_session.hpp"
#include "app/lifecycle.hpp"
#include "app/memory_trim.hpp"
#include "app/net_bridge/launcher_bridge.hpp"
#include "app/overlay_host/launch.hpp"
#include "app/remote_images.hpp"
#include "app/sdk_server/launcher_sdk.hpp"
#include "app/session_tasks.hpp"
#include "app/updater.hpp"
#include "base/module_logger.hpp"
#include "base/version.hpp"
#include "core/desktop/desktop_entries.hpp"
#include "core/state/catalogue.hpp"
#include "core/state/config_file.hpp"
#include "launcher/account_views.hpp"
#include "launcher/frame/main_window.hpp"
#include "launcher/launcher_services.hpp"
#include "launcher/main_window_links.hpp"
#include "launcher/main_window_pages.hpp"
#include "launcher/realtime.hpp"
#include "launcher/session_reports.hpp"
#include "launcher/web_pages.hpp"
#include "launcher/window_callbacks.hpp"
#include "launcher/window_toasts.hpp"
#include "library/library_controller.hpp"
#include "library/library_state.hpp"
#include "library/library_wiring.hpp"
#include "library/session_card.hpp"
#include "profile/avatar_pictures.hpp"
#include "profile/profile_links.hpp"
#include "social/chat_window_controller.hpp"
#include "social/friends_controller.hpp"
#include "social/invite_join.hpp"
#include "social/presence_controller.hpp"
#include "social/social_windows.hpp"
#include "social/social_wiring.hpp"
#include "store/store_state.hpp"
#include "store/store_wiring.hpp"
#include "system/system_windows.hpp"
#include "system/updater_window.hpp"
#include "ui/bind.hpp"
#include "ui/file_chooser.hpp"
#include "ui/image_cache.hpp"
#include "ui/images.hpp"
#include "ui/kept_by.hpp"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QThread>

#include <functional>

namespace halvenport {

namespace {

constexpr auto launcher_log = base::module_logger<"halvenport">;

// The account, profile and library of the main window, as the friends controller asks for them;
// "online" and nothing once the window is gone.
class WindowLinks final : public social::MainWindowLinks {
public:
    explicit WindowLinks(launcher::MainWindowState& win) : m_win(&win) {}

    QString presence_status() const override {
        return m_win ? m_win->account().presence_status() : QStringLiteral("online");
    }
    QString chosen_presence_status() const override {
        return m_win ? m_win->account().chosen_presence_status() : QStringLiteral("online");
    }
    void set_presence_status(const QString& key) override {
        if (m_win) m_win->account().invoke_set_presence_status(key);
    }
    void show_user_profile(const QString& user_id) override {
        if (m_win) m_win->show_user_profile(user_id);
    }
    void show_game_in_library(const QString& game_id) override {
        if (!m_win) return;
        m_win->invoke_refresh_all(1);
        m_win->library().invoke_select_game(game_id);
    }
    void select_game_in_library(const std::string& game_id) override {
        if (m_win) m_win->library().invoke_select_game(QString::fromStdString(game_id));
    }

private:
    QPointer<launcher::MainWindowState> m_win;
};

// The stored sign-in as the current session (its realtime connection queued to disconnect in offline
// mode); the caller shows its user and starts its restore.
std::shared_ptr<const Session> open_stored_session(const account::SessionOpenLinks& links, SessionSource& sessions,
                                                   const core::config::LauncherConfig& config,
                                                   const account::AccountServices& account) {
    // The stored sign-in: its session is current at once, and the restore task checks it.
    std::shared_ptr<const Session> session = account.open_session(
        links,
        SessionAccount{config.api_url, *config.auth_token, config.auth_user ? config.auth_user->id : std::string()},
        config.persona_status);
    if (const auto connection = session->realtime(); connection && config.offline_mode)
        (void)connection->queue_disconnect();
    sessions.replace(session);
    return session;
}

}  // namespace

social::GameLinks social_game_links(const game_session::GameSessionLinks& links,
                                    std::shared_ptr<const GameServices> game) {
    return {.running_game = [activity = links.game_activity] { return activity->running_game(); },
            .join_friend_game =
                [links, game = std::move(game)](std::function<void(const std::string&)> select_game,
                                                const std::string& game_id, const std::string& address,
                                                const std::string& host_username) {
                    game_session::join_friend_game(links, game, std::move(select_game), game_id, address,
                                                   host_username);
                }};
}

std::shared_ptr<social::PresenceController> make_presence_controller(
    launcher::MainWindowState& win, std::shared_ptr<const SessionSource> sessions,
    std::shared_ptr<const game_session::GameActivity> games,
    const std::shared_ptr<const core::state::ConfigFile>& config, const LauncherServices& services) {
    auto presence = std::make_shared<social::PresenceController>(
        social::PresenceLinks{.sessions = std::move(sessions),
                              .settings = core::state::PresenceSettingsWriter(config),
                              .running_game = [games = std::move(games)] { return games->running_game(); },
                              .bridge = services.bridge,
                              .social = services.social},
        auth::main_window_presence(win), std::make_shared<toast::DirectToasts>(win));
    social::serve_presence(*services.social, presence);
    win.account().on_set_presence_status().set_handler(ui::bind(presence, &social::PresenceController::choose));
    ui::keep_with(win, presence);
    return presence;
}

std::shared_ptr<social::FriendsController> make_friends_controller(
    launcher::MainWindowState& win, const social::SocialLinks& links, const game_session::GameSessionLinks& games,
    const LauncherServices& services, std::shared_ptr<ui::Toasts> toasts, social::FriendsWindowHost host,
    std::shared_ptr<social::SocialWindows> windows, std::shared_ptr<social::Conversations> conversations,
    std::shared_ptr<social::SocialAccount> account) {
    auto controller = social::FriendsController::create(
        links, win.friends(), std::move(toasts), std::make_shared<WindowLinks>(win),
        {services.social, services.game, services.bridge, social_game_links(games, services.game)}, std::move(host),
        std::move(windows), std::move(conversations), std::move(account));
    social::serve_friends(*services.social, controller);
    return controller;
}

std::shared_ptr<ui::Toasts> make_main_window_toasts(launcher::MainWindowState& win, const LauncherServices& services) {
    return std::make_shared<toast::WindowToasts>(win, [game = weakly(services.game)] {
        const auto held = game.lock();
        return held && held->sdk_game_connected();
    });
}

InstalledAreas install_launcher_services(launcher::MainWindowState& win, const LauncherServices& services,
                                         net_bridge::NetBridgePtr bridge, const std::shared_ptr<ui::Toasts>& toasts,
                                         const LauncherLinks& links) {
    InstalledAreas areas{.social_windows = std::make_shared<social::SocialWindows>(),
                         .conversations = std::make_shared<social::Conversations>(),
                         .social_account = std::make_shared<social::SocialAccount>(),
                         .social_links = std::make_shared<social::SocialLinks>(),
                         .signed_in_user = std::make_shared<account::MainWindowSignedInUser>(
                             win.account(), services.avatar, services.social)};
    areas.store = store::install_store_services(*services.store);
    profile::install_avatar_picture_services(
        *services.avatar, areas.signed_in_user, win.profile(),
        [window = QPointer<launcher::MainWindowState>(&win)]() -> ui::ImageLoader* {
            return window.isNull() ? nullptr : window->image_loader();
        });
    // Each area subscribes to every session the account opens, in this order.
    const auto session_subscribers = std::make_shared<realtime::SessionSubscribers>();
    areas.account = auth::install_account_services(
        services.account,
        {.inbox = services.inbox, .avatar = services.avatar, .session_subscribers = session_subscribers}, win);
    const auto sync_presence = [social = weakly(services.social)] {
        if (const auto held = social.lock()) held->sync_presence();
    };
    // The social messages show in the main window when the session is opened on the UI thread.
    session_subscribers->push_back(
        [events = social::install_social_services(services.social, areas.social_links, win.friends(),
                                                  areas.social_windows, areas.conversations, areas.social_account),
         shown = QPointer<launcher::MainWindowState>(&win), user = areas.signed_in_user,
         toasts](const std::shared_ptr<const Session>& session, const account::SessionOpenLinks& opened) {
            if (!shown.isNull() && QThread::currentThread() == opened.ui_thread)
                events->attach(shown->friends(), user, toasts);
            events->subscribe(session);
        });
    session_subscribers->push_back(
        realtime::while_alive(std::bind_front(&realtime::subscribe_game_events, areas.social_account), toasts,
                              services.game, services.bridge));
    session_subscribers->push_back(realtime::while_alive(
        std::bind_front(&realtime::subscribe_notice_events, QPointer<const store::StoreState>(&win.store())), toasts,
        services.store, services.inbox));
    areas.library = library::install_library_services(*services.library);
    areas.invite_join = social::invite_join::install_invite_join_services(*services.game, toasts, services.bridge);
    // The selected game's card follows its session and shows a hosted world.
    const auto card = std::make_shared<library::SessionCard>(win.library());
    // A game's start and exit change the presence; its exit may have unlocked achievements.
    game_session::install_game_session_services(*services.game,
                                                {.toasts = toasts,
                                                 .game_started = sync_presence,
                                                 .game_exited =
                                                     [sync_presence, library = areas.library] {
                                                         sync_presence();
                                                         if (auto controller = library->controller())
                                                             controller->refresh_achievements();
                                                     },
                                                 .bridge = services.bridge,
                                                 .view = card,
                                                 .play_time = core::state::PlayTimeWriter(links.config)});
    sdk_server::install_sdk_services(
        services.game, toasts, services.bridge,
        [shown = QPointer<launcher::MainWindowState>(&win)](const std::string& user_id) {
            if (shown) shown->show_user_profile(QString::fromStdString(user_id));
        },
        links.sessions);
    net_bridge::install_bridge_services(
        *services.bridge, std::move(bridge), services.game,
        [card](const std::string& game_id) { card->show_hosting(game_id); },
        [social = weakly(services.social)] {
            if (const auto held = social.lock(); held && held->mark_friends_window_hosting)
                held->mark_friends_window_hosting();
        });
    overlay_host::install_overlay_host_services(*services.game, overlay_host::launcher_overlay_host_options());
    account::inbox::install_inbox_services(*services.inbox, areas.inbox, win.top_bar());
    services.update->install_desktop_integration = &core::install_desktop_integration;
    services.update->refresh_game_desktop_entries = &core::refresh_game_desktop_entries;
    // The install has finished either way; a missing entry only means no menu shortcut.
    services.update->write_game_desktop_entry = [](const std::string& id, const std::string& name,
                                                   const std::string& directory) {
        (void)core::write_game_desktop_entry(id, name, directory);
    };
    areas.update_commands = install_system_services(win, services);
    updater::install_updater_services(services.update, &system::create_updater_window);
    return areas;
}

void RunningLauncher::stop() {
    // The decodes ran on the runtime, which goes after this.
    ui::ImageCache::shared()->set_worker({});
    ui::ImageCache::shared()->set_drawn_observer({});
    memory_trim.reset();
    tray.reset();
    services = {};
    file_chooser.reset();
    bridge = {};
    main_window.reset();
}

std::expected<RunningLauncher, std::string> start_launcher(const LaunchArguments& args, base::Runtime& runtime,
                                                           QQmlEngine& engine, core::config::LauncherConfig config) {
    auto created = launcher::MainWindow::create(engine, make_main_window_pages());
    if (!created) return std::unexpected(std::move(created.error()));
    RunningLauncher running{.main_window = std::move(*created)};
    launcher::MainWindow& main_window = *running.main_window;
    launcher::MainWindowState& win = main_window.state();

    // The Wayland app id must be known before the first window is shown.
    QGuiApplication::setDesktopFileName(QStringLiteral("halvenport"));
    launcher_log().info("Desktop application id set: Ok(\"halvenport\")");

    // The launcher's one network bridge: friend sessions, hosted worlds and joins.
    running.bridge = net_bridge::NetBridge::create({});
    LauncherServices services;
    const SessionHandles session_handles = make_session_handles();
    // The shared record is filled at 16-19; its file has one owner from the start.
    const auto app_state = std::make_shared<core::Locked<core::AppState>>();
    const auto config_file = std::make_shared<const core::state::ConfigFile>(app_state);
    // 14. The games the launcher knows before it fetches the catalogue.
    const auto catalogue = std::make_shared<core::Catalogue>(api::builtin_catalog().games);
    const std::shared_ptr<ui::Toasts> toasts = make_main_window_toasts(win, services);
    const InstalledAreas areas =
        install_launcher_services(win, services, running.bridge, toasts, {session_handles.sessions, config_file});
    const LauncherServices& svc = services;

    // 15-19. Desktop integration and the shared state.
    start_shared_state(runtime, config, svc, *catalogue, *app_state);

    // 20. The window's first contents.
    win.set_launcher_version_text(QStringLiteral("v") + QString::fromUtf8(kVersion.data(), kVersion.size()));
    win.set_platform_label(QStringLiteral("linux"));
    // The library controller is made at 29; until then the library page shows the list as it stands.
    const auto game_activity = std::make_shared<game_session::GameActivity>();
    // The launch request's game, else the saved one; the library controller keeps the selection from then on.
    const std::string first_selection = app_state->with([&](core::AppState& state) {
        const std::vector<api::GameEntry> games = catalogue->games();
        const std::string wanted = initial_selected_game_id(args.launch_id, config, games);
        return library::build_library_list(win.library(), win.downloads(), state, games, *game_activity, wanted);
    });
    svc.account->apply_user_to_main_window(config, false, false);

    // 21. The remaining shared handles, the window's among them.
    QThread* const ui_thread = QThread::currentThread();
    const QPointer<QObject> window_lifetime = &win;
    const api::Clients clients = make_launcher_clients(config);
    const std::shared_ptr<SessionSource>& sessions = session_handles.sessions;
    const auto pending_update = std::make_shared<core::Slot<core::LauncherUpdate>>();
    const game_session::GameSessionLinks game_links{.runtime = &runtime,
                                                    .app_state = app_state,
                                                    .sessions = sessions,
                                                    .clients = clients,
                                                    .catalogue = catalogue,
                                                    .content_activity = svc.library->content_activity,
                                                    .game_activity = game_activity};
    *areas.social_links = social::SocialLinks{.runtime = &runtime, .sessions = sessions, .config = config_file};
    areas.invite_join->links = *areas.social_links;
    areas.invite_join->game_session = social_game_links(game_links, svc.game);
    make_presence_controller(win, sessions, game_activity, config_file, svc);
    win.use_image_loader(std::make_shared<ui::ImageLoader>(runtime, remote_image_source(clients.images, runtime)));
    // A chooser that cannot be shown answers like a cancel; the user hears why from this toast.
    running.file_chooser = ui::make_desktop_file_chooser([toasts](const ui::FileChooserRequest&, const QString& error) {
        toasts->show(ui::Toast{"error",
                               "!",
                               "Seletor de Arquivos",
                               "Não foi possível abrir a janela de seleção.",
                               error.toStdString(),
                               {},
                               {}});
    });
    const std::shared_ptr<ui::FileChooser>& file_chooser = running.file_chooser;
    const auto session_reports = make_session_reports(win, svc, areas.store, app_state);
    const account::inbox::InboxLinks inbox_links{
        .runtime = &runtime, .sessions = sessions, .config = config_file, .client = clients.stats};
    const SessionTaskLinks session_tasks{.runtime = &runtime,
                                         .app_state = app_state,
                                         .account_record = core::state::AccountRecordWriter(config_file),
                                         .sessions = sessions,
                                         .api_main = api::api_client_for(config.api_url, clients.main),
                                         .window_lifetime = window_lifetime};
    const account::SessionOpenLinks session_open{
        .ui_thread = ui_thread,
        .runtime = &runtime,
        .config = config_file,
        .sessions = sessions,
        .clients = SessionClients{clients.main, clients.account, clients.social, clients.short_limit}};
    account::inbox::install_inbox_load(*svc.inbox, inbox_links, areas.inbox, win.top_bar());

    // 22. Bring the stored session up to date, or load the store for a signed-out start.
    if (!config.auth_token) {
        spawn_catalog_task(session_tasks, session_reports);
    } else {
        const std::shared_ptr<const Session> session =
            open_stored_session(session_open, *sessions, config, *svc.account);
        svc.account->apply_user_to_main_window(config, !config.offline_mode, false);
        spawn_inventory_task(session_tasks, session_reports, session);
        spawn_session_restore_task(session_tasks, session_reports, session);
    }

    // 23-24. The tray, and whether to start hidden in it.
    StartedTray tray = start_tray(args);
    const bool start_hidden = tray.start_hidden;

    // 25. The lifecycle.
    init_lifecycle({.ui_thread = ui_thread,
                    .main_qwindow = &main_window.window(),
                    .app_state = app_state,
                    .realtime = session_handles.realtime,
                    .sessions = sessions,
                    .pending_update = pending_update,
                    .content_activity = svc.library->content_activity,
                    .games = game_activity,
                    .has_tray = tray.tray != nullptr,
                    .runtime = &runtime,
                    .toasts = toasts,
                    .update = svc.update,
                    .sign_in_wanted =
                        [account = svc.account] {
                            if (account->show_login_window) account->show_login_window();
                        },
                    .quit_begun =
                        [social = svc.social, login = areas.account] {
                            social->hide_social_windows();
                            if (const auto held = login->controller.lock()) held->hide_login_window();
                        },
                    .content_busy =
                        [library = areas.library] {
                            const auto controller = library->controller();
                            return controller && controller->content_busy();
                        },
                    .launch_requested = window::show_launch_request(win),
                    .run_game_action =
                        [library = QPointer<library::LibraryState>(&win.library())] {
                            if (library) library->run_game_action();
                        },
                    .update_offered = window::show_update_offer(win),
                    .stop_event_loop = [] { QCoreApplication::quit(); },
                    .started_after_update = args.updated});

    // 26-27. The areas' registrations, in order.
    const window::WindowCallbackLinks window_links{ui_thread, session_tasks};
    window::register_main_window_callbacks(
        win, window_links,
        {toasts, svc.library, svc.bridge, session_reports, svc.social, areas.social_account, areas.social_links});
    areas.account->controller =
        auth::register_main_window_auth_callbacks(win, {session_open, session_tasks, config_file},
                                                  {svc.account, svc.library, svc.inbox, session_reports, svc.social},
                                                  account::desktop_window_host(&main_window.window()));
    window::register_toast_callbacks(win, ui_thread, svc.game, areas.social_account);
    auto library_focus = library::make_library_page_focus(win.library());
    areas.invite_join->library = library_focus;
    ui::keep_with(win, std::move(library_focus));
    register_store_callbacks(
        win, {&runtime, app_state, sessions, clients.main}, *areas.store, svc.account, svc.library, toasts,
        [links = web_pages::WebPageLinks{&runtime, sessions}, toasts](std::string_view path) {
            web_pages::open_web_app_with_sso(links, path, toasts, "PAGAMENTO NO NAVEGADOR");
        },
        config_file);
    profile::register_profile_callbacks(win.profile(), areas.signed_in_user,
                                        {.runtime = &runtime,
                                         .sessions = sessions,
                                         .account_record = core::state::AccountRecordWriter(config_file),
                                         .file_chooser = file_chooser},
                                        toasts, svc.avatar, *svc.inventory);
    account::inbox::register_inbox_callbacks(win.top_bar(), inbox_links, areas.inbox);
    runtime.spawn_blocking([avatar = svc.avatar] { avatar->prune_image_cache(); });
    window::register_shell_callbacks(win, window_links);
    const SetupWizardOpenLinks wizard_links{.runtime = &runtime,
                                            .app_state = app_state,
                                            .catalogue = catalogue,
                                            .config = config_file,
                                            .file_chooser = file_chooser,
                                            .sessions = sessions};
    win.on_open_setup_wizard().set_handler(
        [update = svc.update, wizard_links] { update->open_setup_wizard(wizard_links); });
    register_settings_callbacks(win, wizard_links, svc, toasts);
    register_system_info_callbacks(win, runtime, config_file);
    register_about_window_callbacks(win, {&runtime, pending_update}, svc, *areas.update_commands, toasts);
    ui::keep_with(win, make_friends_controller(win, *areas.social_links, game_links, svc, toasts,
                                               social::desktop_friends_window_host(&engine), areas.social_windows,
                                               areas.conversations, areas.social_account));
    auto chat = std::make_shared<social::ChatWindowController>(
        *areas.social_links, win.friends(), toasts, social::desktop_chat_window_host(&engine), areas.social_windows,
        areas.conversations, areas.social_account);
    social::serve_chat_window(*svc.social, chat);
    ui::keep_with(win, std::move(chat));

    // 28. Background threads.
    start_background_work(
        {.runtime = &runtime, .app_state = app_state, .sessions = sessions, .games = game_activity, .clients = clients},
        {.runtime = &runtime,
         .sessions = sessions,
         .realtime = session_handles.realtime,
         .client = clients.short_limit},
        svc);

    // 29-32. Library folders, storage, library and downloads, and the catalogue.
    register_library_callbacks(win, {game_links, pending_update}, *areas.library, svc.game, svc.update, toasts,
                               config_file, first_selection);
    app_state->with([&](core::AppState& state) { svc.library->refresh_library_folder_models(state); });
    svc.library->refresh_catalog();

    // 33. The first window.
    Lifecycle& life = *lifecycle();
    switch (choose_first_window(config.setup_completed, start_hidden)) {
        case FirstWindow::setup_wizard:
            win.account().set_signed_in(false);
            svc.update->open_setup_wizard(wizard_links);
            break;
        case FirstWindow::nothing:
        case FirstWindow::primary: {
            if (!config.setup_completed) {
                win.account().set_signed_in(false);
                break;  // hidden with setup pending: no window and no update check
            }
            win.account().set_signed_in(sessions->current() != nullptr && config.auth_user.has_value());
            if (!start_hidden) {
                life.show_primary_window(args.launch_id);
                if (args.updated) launcher_log().info("Started right after a self-update");
            }
            life.spawn_update_check();
            break;
        }
    }

    // 34. The hourly check, in every case.
    life.spawn_periodic_update_check();

    running.services = std::move(services);
    running.tray = std::move(tray.tray);
    running.memory_trim = std::make_shared<MemoryTrim>();
    const auto& images = ui::ImageCache::shared();
    images->set_worker([&runtime](std::function<void()> decode) { runtime.spawn_blocking(std::move(decode)); });
    images->set_drawn_observer([trim = std::weak_ptr<MemoryTrim>(running.memory_trim)](bool drawn) {
        const auto held = trim.lock();
        if (!held) return;
        if (drawn) {
            held->picture_drawn();
        } else {
            held->picture_dropped();
        }
    });
    return running;
}

}  // namespace halvenport
