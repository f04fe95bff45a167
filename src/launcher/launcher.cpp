/*
 * Builds the running launcher out of its areas and takes it apart again. start_launcher makes the
 * window, fills the service slices through install_launcher_services, restores the stored session,
 * starts the lifecycle, connects the areas and shows the first window. Many callbacks look up
 * windows, controllers and sessions only when they are called, so they can be installed before
 * what they reach exists. The rest depends on the order in start_launcher: the lifecycle must
 * exist before the first window is chosen, and the local services are moved out only at the end.
 */
#include "launcher/launcher.hpp"

#include "account/account_controller.hpp"
#include "account/account_state.hpp"
#include "account/account_wiring.hpp"
#include "account/inbox.hpp"
#include "account/main_window_account.hpp"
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
#include "base/paths.hpp"
#include "base/version.hpp"
#include "core/desktop/desktop_entries.hpp"
#include "core/state/account_settings.hpp"
#include "core/state/catalogue.hpp"
#include "core/state/config_file.hpp"
#include "launcher/areas.hpp"
#include "launcher/frame/main_window.hpp"
#include "launcher/launcher_services.hpp"
#include "launcher/main_window_links.hpp"
#include "launcher/main_window_pages.hpp"
#include "launcher/realtime.hpp"
#include "launcher/session_reports.hpp"
#include "launcher/window_callbacks.hpp"
#include "launcher/window_toasts.hpp"
#include "library/library_controller.hpp"
#include "library/library_state.hpp"
#include "library/library_wiring.hpp"
#include "library/session_card.hpp"
#include "profile/avatar_pictures.hpp"
#include "profile/own_profile_page.hpp"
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

namespace halvenport::launcher {

namespace {

constexpr auto launcher_log = base::module_logger<"halvenport">;

// The account, profile and library of the main window, as the friends controller asks for them;
// "online" and nothing once the window is gone.
class WindowLinks final : public social::MainWindowLinks {
public:
    // Takes a reference, so there is a window at the start; m_win can only become null later, when
    // that window is destroyed.
    explicit WindowLinks(launcher::MainWindowState& win) : m_win(&win) {}

    QString presence_status() const override {
        return m_win ? m_win->account().presence_status() : QStringLiteral("online");
    }
    QString chosen_presence_status() const override {
        return m_win ? m_win->account().chosen_presence_status() : QStringLiteral("online");
    }
    bool server_unreachable() const override { return m_win && m_win->server_unreachable(); }
    void set_presence_status(const QString& key) override {
        // Goes through the same callback as the account area of the window, whose handler
        // make_presence_controller sets to PresenceController::choose. The friends side therefore
        // never writes the status itself.
        if (m_win) m_win->account().invoke_set_presence_status(key);
    }
    void show_user_profile(const QString& user_id) override {
        if (m_win) m_win->show_user_profile(user_id);
    }
    void show_game_in_library(const QString& game_id) override {
        if (!m_win) return;
        // The refresh is raised before the selection, so the order of these two calls is the order
        // the handlers see. select_game_in_library below raises the selection alone, without a
        // refresh.
        m_win->invoke_refresh_all(1);
        m_win->library().invoke_select_game(game_id);
    }
    void select_game_in_library(const std::string& game_id) override {
        if (m_win) m_win->library().invoke_select_game(QString::fromStdString(game_id));
    }
    // Null once the window is gone, so a caller that wants a parent window has to accept having
    // none.
    QWindow* window() const override { return m_win ? m_win->window() : nullptr; }

private:
    // The friends controller gets these links as a shared pointer and may hold them longer than
    // the window lives. A QPointer becomes null by itself when the window is destroyed, where a
    // plain reference would dangle. Checking it and then using it is sound only on the thread that
    // destroys the window, the UI thread.
    QPointer<launcher::MainWindowState> m_win;
};

// The stored sign-in as the current session (its realtime connection queued to disconnect in offline
// mode); the caller shows its user and starts its restore.
std::shared_ptr<const app::Session> open_stored_session(const account::SessionOpenLinks& links,
                                                        app::SessionSource& sessions,
                                                        const core::state::config::LauncherConfig& config,
                                                        const account::AccountServices& account) {
    // The stored sign-in: its session is current at once, and the restore task checks it.
    std::shared_ptr<const app::Session> session = account.open_session(
        links, app::SessionAccount{config.api_url, *config.auth_token, core::state::config::signed_in_user_id(config)},
        core::state::config::signed_in_settings(config).persona_status);
    // The session may have no realtime connection, hence the check before the setting is read. By
    // this point *config.auth_token has been dereferenced, so the function may be called only with
    // a stored token; restore_stored_session returns early when there is none.
    if (const auto connection = session->realtime();
        connection && core::state::config::signed_in_settings(config).offline_mode)
        (void)connection->queue_disconnect();
    // From here on, readers of the source find this session, among them the signed-in check in
    // show_first_window and the chat_read_in_game callback. The disconnect for offline mode is
    // already queued by then.
    sessions.replace(session);
    return session;
}

}  // namespace

// Adapts the game session module to the two functions the social area needs, so that the area
// never sees GameSessionLinks. Both functions own copies of the handles they use and can be kept
// after the caller's `links` is gone.
social::GameLinks social_game_links(const app::game_session::GameSessionLinks& links,
                                    std::shared_ptr<const app::GameServices> game) {
    // Asks the activity on every call and stores no answer, so a game that starts later is
    // reported without making the links again.
    return {.running_game = [activity = links.game_activity] { return activity->running_game(); },
            .join_friend_game =
                [links, game = std::move(game)](std::function<void(const std::string&)> select_game,
                                                const std::string& game_id, const std::string& address,
                                                const std::string& host_username,
                                                std::shared_ptr<const app::Session> session) {
                    // The lambda is not mutable, so its own `links` and `game` are passed on
                    // without being moved and it can be called for one join after another. Only
                    // the arguments of the single call, select_game and session, are moved.
                    app::game_session::join_friend_game(links, game, std::move(select_game), game_id, address,
                                                        host_username, std::move(session));
                }};
}

// Makes the presence controller and connects it in both directions: the social slice reaches it
// through serve_presence, and the status chosen in the window reaches it through the account's
// callback. Until this has run, a chosen status has no handler from here.
std::shared_ptr<social::PresenceController> make_presence_controller(
    launcher::MainWindowState& win, std::shared_ptr<const app::SessionSource> sessions,
    std::shared_ptr<const app::game_session::GameActivity> games,
    const std::shared_ptr<const core::state::ConfigFile>& config, const LauncherServices& services) {
    // The status chosen is the account's answer: its toast goes with the account's scope.
    auto toasts = std::make_shared<DirectToasts>(win, sessions);
    // The toasts above took a copy of the session source, so `sessions` can be moved here;
    // swapping the two statements would hand the toasts an empty pointer. `games` is moved into
    // the running_game function, which keeps the activity alive as long as the controller's links.
    auto presence = std::make_shared<social::PresenceController>(
        social::PresenceLinks{.sessions = std::move(sessions),
                              .settings = core::state::PresenceSettingsWriter(config),
                              .running_game = [games = std::move(games)] { return games->running_game(); },
                              .bridge = services.bridge,
                              .social = services.social},
        main_window_presence(win), std::move(toasts));
    social::serve_presence(*services.social, presence);
    win.account().on_set_presence_status().set_handler(ui::bind(presence, &social::PresenceController::choose));
    // The local pointer ends with this function and the caller may drop the returned one, so the
    // controller is also tied to the window that raises its callback.
    ui::keep_with(win, presence);
    return presence;
}

// Makes the friends controller from links that others have prepared and registers it with the
// social slice. The window is reached through WindowLinks, so apart from win.friends() the
// controller gets no direct reference to the window's areas.
std::shared_ptr<social::FriendsController> make_friends_controller(
    launcher::MainWindowState& win, const social::SocialLinks& links, const app::game_session::GameSessionLinks& games,
    const LauncherServices& services, std::shared_ptr<ui::Toasts> toasts, social::FriendsWindowLinks host,
    std::shared_ptr<social::SocialWindows> windows, std::shared_ptr<social::Conversations> conversations,
    std::shared_ptr<social::SocialAccount> account) {
    auto controller = social::FriendsController::create(
        links, win.friends(), std::move(toasts), std::make_shared<WindowLinks>(win),
        {services.social, services.game, services.bridge, social_game_links(games, services.game)}, std::move(host),
        std::move(windows), std::move(conversations), std::move(account));
    // Registered only once create has returned, so callers of the slice never meet a controller
    // that is half made.
    social::serve_friends(*services.social, controller);
    return controller;
}

std::shared_ptr<ui::Toasts> make_main_window_toasts(launcher::MainWindowState& win, const LauncherServices& services,
                                                    std::shared_ptr<const app::SessionSource> sessions) {
    // The second argument tells whether a game is connected, and it is asked again when needed. It
    // holds the game slice weakly: the slices hold the toasts through their callbacks, and a
    // strong pointer back would keep both alive for good. With the slice gone the answer is false,
    // the same as with no game connected.
    return std::make_shared<WindowToasts>(
        win,
        [game = weakly(services.game)] {
            const auto held = game.lock();
            return held && held->sdk_game_connected();
        },
        app::desktop_notifier(), std::move(sessions));
}

// Fills the slices in place. `services` is const, but it holds pointers, so the slices behind it
// can still be written. The shared objects of the areas are made first, because several of the
// installs below and the session subscribers need the same instances.
InstalledAreas install_launcher_services(launcher::MainWindowState& win, const LauncherServices& services,
                                         app::net_bridge::NetBridgePtr bridge,
                                         const std::shared_ptr<ui::Toasts>& toasts, const LauncherLinks& links) {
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
            // Asked at each use because start_launcher gives the window its image loader only
            // after this function has returned. A loader read here and stored would be the wrong
            // one. Null means that the window is gone.
            return window.isNull() ? nullptr : window->image_loader();
        });
    // Each area subscribes to every session the account opens, in this order.
    const auto session_subscribers = std::make_shared<SessionSubscribers>();
    // Comes before the assignment of open_session below, which completes the same account slice.
    // The page for the user's own profile is made here and handed over, with no other owner in
    // this function.
    areas.account =
        account::install_account_services(services.account, {.inbox = services.inbox, .avatar = services.avatar},
                                          win.account(), std::make_shared<profile::OwnProfilePage>(win.profile()));
    // Read when called: the subscribers are filled below, after the slices they reach.
    services.account->open_session = [session_subscribers](const account::SessionOpenLinks& open,
                                                           const app::SessionAccount& session_account,
                                                           const std::string& persona_status) {
        // The list is captured by shared pointer, not copied, so the four subscribers pushed below
        // are seen by any session opened after this function returns. A session opened in between
        // would reach only those already in the list.
        return open_session(open, *session_subscribers, session_account, persona_status);
    };
    const auto sync_presence = [social = app::weakly(services.social)] {
        // Does nothing once the social slice is gone. The weak pointer also prevents a cycle,
        // because the game slice stores this function for a game's start and exit.
        if (const auto held = social.lock()) held->sync_presence();
    };
    // The social messages show in the main window when the session is opened on the UI thread.
    session_subscribers->push_back(
        [events = social::install_social_services(services.social, areas.social_links, win.friends(),
                                                  areas.social_windows, areas.conversations, areas.social_account),
         shown = QPointer<launcher::MainWindowState>(&win), user = areas.signed_in_user,
         toasts](const std::shared_ptr<const app::Session>& session, const account::SessionOpenLinks& opened) {
            // Attaching touches the window's friends state, which belongs to the UI thread, so a
            // session opened on another thread skips it and is only subscribed. The attach comes
            // before the subscribe: messages may arrive as soon as the subscription exists, and by
            // then they have somewhere to show.
            if (!shown.isNull() && QThread::currentThread() == opened.ui_thread)
                events->attach(shown->friends(), user, toasts);
            events->subscribe(session);
        });
    session_subscribers->push_back(
        [shown = QPointer<launcher::MainWindowState>(&win), social = app::weakly(services.social)](
            const std::shared_ptr<const app::Session>& session, const account::SessionOpenLinks&) {
            // Both captures are weak forms, so the subscriber list, which the account slice holds
            // through open_session, keeps neither the window nor the social slice alive.
            subscribe_link_events(shown, social, session);
        });
    // bind_front fixes the social account as the first argument and holds it by shared pointer.
    // The toasts and the two slices go through while_alive instead.
    session_subscribers->push_back(while_alive(std::bind_front(&subscribe_game_events, areas.social_account), toasts,
                                               services.game, services.bridge));
    // The store state belongs to the window, so it is bound as a QPointer: after the window is
    // destroyed the handler receives null and not a dangling address.
    session_subscribers->push_back(
        while_alive(std::bind_front(&subscribe_notice_events, QPointer<const store::StoreState>(&win.store())), toasts,
                    services.store, services.inbox));
    areas.library = library::install_library_services(*services.library);
    areas.invite_join = social::invite_join::install_invite_join_services(*services.game, toasts, services.bridge);
    // The selected game's card follows its session and shows a hosted world.
    const auto card = std::make_shared<library::SessionCard>(win.library());
    // One card has three users: the library slice here, the game session as its view, and the
    // bridge callback for a hosted world. They must share this instance, or a hosted world would
    // show on a card other than the one that follows the game.
    areas.library->session_card = card;
    // A game's start and exit change the presence; its exit may have unlocked achievements.
    app::game_session::install_game_session_services(*services.game,
                                                     {.toasts = toasts,
                                                      .game_started = sync_presence,
                                                      .game_exited =
                                                          [sync_presence, library = areas.library] {
                                                              // The presence goes first because it needs no
                                                              // controller. The library controller may not exist
                                                              // yet or any more, and then the achievements are
                                                              // simply not refreshed. It is looked up at the exit,
                                                              // since the areas are connected long after this
                                                              // install.
                                                              sync_presence();
                                                              if (auto controller = library->controller())
                                                                  controller->refresh_achievements();
                                                          },
                                                      .bridge = services.bridge,
                                                      .view = card,
                                                      .play_time = core::state::PlayTimeWriter(links.config)});
    app::sdk_server::install_sdk_services(
        services.game, toasts, services.bridge,
        [shown = QPointer<launcher::MainWindowState>(&win)](const std::string& user_id) {
            if (shown) shown->show_user_profile(QString::fromStdString(user_id));
        },
        links.sessions);
    services.game->chat_read_in_game =
        [conversations = std::weak_ptr<social::Conversations>(areas.conversations),
         sessions = std::weak_ptr<const app::SessionSource>(links.sessions)](const std::string& user_id) {
            const auto held = conversations.lock();
            const auto source = sessions.lock();
            // With either the conversations or the session source gone, as during shutdown, there
            // is nothing to mark.
            if (!held || !source) return;
            // The conversation is looked up by session and user together, so the same friend under
            // another account is not marked. The session may be null when nobody is signed in. A
            // null result means no conversation to mark, and `held` keeps the collection alive
            // while `read` is used.
            if (social::Conversation* read = held->find(source->current().get(), QString::fromStdString(user_id)))
                read->mark_read();
        };
    // `bridge` came in by value and is moved on here; the caller keeps its own copy in
    // RunningLauncher. The slice services.bridge and the network bridge are two things: the first
    // is the set of functions that other areas call, the second the object that serves them.
    app::net_bridge::install_bridge_services(
        *services.bridge, std::move(bridge), services.game,
        [card](const std::string& game_id) { card->show_hosting(game_id); },
        [social = app::weakly(services.social)] {
            // This function of the social slice is tested before the call because it can still be
            // empty: install_launcher_services does not set it itself, and a world may be hosted
            // before someone does.
            if (const auto held = social.lock(); held && held->mark_friends_window_hosting)
                held->mark_friends_window_hosting();
        });
    app::overlay_host::install_overlay_host_services(*services.game,
                                                     app::overlay_host::launcher_overlay_host_options());
    // Only the part that needs no session is installed here. install_inbox_load adds the loading
    // in start_launcher, with the same areas.inbox and top bar, once the runtime, the clients and
    // the session source are gathered.
    account::inbox::install_inbox_services(*services.inbox, areas.inbox, win.top_bar());
    services.update->install_desktop_integration = &core::desktop::install_desktop_integration;
    services.update->refresh_game_desktop_entries = &core::desktop::refresh_game_desktop_entries;
    // The install has finished either way; a missing entry only means no menu shortcut.
    services.update->write_game_desktop_entry = [](const std::string& id, const std::string& name,
                                                   const std::string& directory) {
        (void)core::desktop::write_game_desktop_entry(id, name, directory);
    };
    areas.update_commands = install_system_services(win, services);
    app::updater::install_updater_services(services.update, &system::create_updater_window);
    return areas;
}

// The image cache is shared by the process and outlives this object, so its hooks are cleared
// before what they use goes away. The window goes last, because the parts before it were built
// around it. Assigning an empty LauncherServices drops this object's hold on the slices; callbacks
// that kept weak pointers then find nothing once the last holder is gone.
void RunningLauncher::stop() {
    // The decodes ran on the runtime, which goes after this.
    ui::ImageCache::shared()->set_worker({});
    // The observer holds the memory trim weakly and would do nothing after the reset below.
    // Clearing it also frees the function stored in the shared cache.
    ui::ImageCache::shared()->set_drawn_observer({});
    memory_trim.reset();
    tray.reset();
    services = {};
    file_chooser.reset();
    bridge = {};
    main_window.reset();
}

namespace {

// The window's first contents, before any session: the version, the platform and the library list as it
// stands (the library controller keeps the selection once it is made).
void show_first_contents(launcher::MainWindowState& win, const app::LaunchArguments& args,
                         const core::state::config::LauncherConfig& config, const LauncherServices& services,
                         const core::state::Catalogue& catalogue, const core::state::ConfigFile& config_file,
                         const app::game_session::GameActivity& games) {
    // The length is passed along with the pointer, so the text need not end in a null character.
    win.set_launcher_version_text(QStringLiteral("v") +
                                  QString::fromUtf8(base::kVersion.data(), base::kVersion.size()));
    win.set_platform_label(QStringLiteral("linux"));
    config_file.read([&](const core::state::config::LauncherConfig& record) {
        const std::vector<api::GameEntry> listed = catalogue.games();
        // The wanted game is chosen from the same copy of the catalogue that builds the list, so a
        // change to the catalogue in between cannot select a game that the list lacks. The list
        // takes the owner's current record, while the choice uses the start-up copy of the
        // configuration.
        const std::string wanted = app::initial_selected_game_id(args.launch_id, config, listed);
        library::build_library_list(win.library(), win.downloads(), record, listed, games, wanted);
    });
    services.account->apply_user_to_main_window(config, false, false);
}

// The stored session brought up to date, or the store's catalogue loaded for a signed-out start.
void restore_stored_session(const AreaStart& start, const core::state::config::LauncherConfig& config) {
    // Without a token there is no session to open, so the source keeps no current session and the
    // function ends here. This check is also what allows open_stored_session to dereference the
    // token.
    if (!config.auth_token) {
        spawn_catalog_task(start.session_tasks, start.session_reports);
        return;
    }
    const account::AccountServices& account = *start.services.account;
    const std::shared_ptr<const app::Session> session =
        open_stored_session(start.session_open, *start.sessions, config, account);
    // Replaces the user shown by show_first_contents, which passed false for the second argument.
    // That argument is now true unless the account is in offline mode: with offline_mode set, the
    // call is the same as the first one.
    account.apply_user_to_main_window(config, !core::state::config::signed_in_settings(config).offline_mode, false);
    // Both tasks get the session opened above as an argument and do not ask the source for the
    // current one, so they stay with this session even if the user signs in to another account
    // meanwhile.
    spawn_inventory_task(start.session_tasks, start.session_reports, session);
    spawn_session_restore_task(start.session_tasks, start.session_reports, session);
}

// The lifecycle over what start-up built: the quit path, the tray, the update offers and launch requests.
void start_lifecycle(const AreaStart& start, const app::SessionHandles& handles,
                     const std::shared_ptr<app::game_session::GameActivity>& games, bool has_tray,
                     const app::LaunchArguments& args) {
    launcher::MainWindowState& win = start.main_window.state();
    const LauncherServices& svc = start.services;
    // Passes plain pointers to the runtime and the window, so both must outlive the lifecycle's
    // use of them; the other handles are shared. The areas are connected only after this call,
    // which is why the callbacks below look up their controllers and functions when they run.
    app::init_lifecycle({.ui_thread = start.ui_thread,
                         .main_qwindow = &start.main_window.window(),
                         .config = start.config,
                         .realtime = handles.realtime,
                         .sessions = start.sessions,
                         .pending_update = start.pending_update,
                         .content_activity = svc.library->content_activity,
                         .games = games,
                         .has_tray = has_tray,
                         .runtime = &start.runtime,
                         .toasts = start.toasts,
                         .update = svc.update,
                         .sign_in_wanted =
                             [account = svc.account] {
                                 // Empty until the account area has set it. A sign-in wanted
                                 // before that is dropped and not kept for later.
                                 if (account->show_login_window) account->show_login_window();
                             },
                         .quit_begun =
                             [social = svc.social, login = start.areas.account] {
                                 social->hide_social_windows();
                                 // The login controller is held weakly, so quitting works the same
                                 // whether or not the login window was ever made.
                                 if (const auto held = login->controller.lock()) held->hide_login_window();
                             },
                         .content_busy =
                             [library = start.areas.library] {
                                 const auto controller = library->controller();
                                 // No library controller counts as not busy. For example, a
                                 // question asked before the areas are connected gets false.
                                 return controller && controller->content_busy();
                             },
                         .launch_requested = show_launch_request(win),
                         .run_game_action =
                             [library = svc.library](const std::string& game_id) {
                                 // A launch request that comes before the library area has set
                                 // this function is ignored here.
                                 if (library->run_launch_request) library->run_launch_request(game_id);
                             },
                         .update_offered = show_update_offer(win),
                         .stop_event_loop = [] { QCoreApplication::quit(); },
                         .started_after_update = args.updated});
}

// The first window (the setup wizard, the main window or none when starting hidden), then the update
// checks.
void show_first_window(const AreaStart& start, const app::LaunchArguments& args,
                       const core::state::config::LauncherConfig& config, bool start_hidden) {
    launcher::MainWindowState& win = start.main_window.state();
    // Dereferenced without a check, so start_lifecycle must have run first; start_launcher calls
    // it well before this function.
    app::Lifecycle& life = *app::lifecycle();
    switch (app::choose_first_window(config.setup_completed, start_hidden)) {
        case app::FirstWindow::setup_wizard:
            win.account().set_signed_in(false);
            // The wizard path ends without spawn_update_check. Only the periodic check after the
            // switch is started.
            start.services.update->open_setup_wizard(start.setup_wizard);
            break;
        case app::FirstWindow::nothing:
        case app::FirstWindow::primary: {
            // Reached through both labels. With setup pending and a hidden start, the account is
            // marked signed out and the switch is left. With setup completed, a hidden start skips
            // the window but still checks for updates.
            if (!config.setup_completed) {
                win.account().set_signed_in(false);
                break;  // hidden with setup pending: no window and no update check
            }
            // Both parts are required: a session made from the stored token and a stored user to
            // show. A token without a user therefore counts as signed out here, although its
            // session is open and its restore task is running.
            win.account().set_signed_in(start.sessions->current() != nullptr && config.auth_user.has_value());
            if (!start_hidden) {
                life.show_primary_window(args.launch_id);
                if (args.updated) launcher_log().info("Started right after a self-update");
            }
            life.spawn_update_check();
            break;
        }
    }
    // The hourly check, in every case.
    life.spawn_periodic_update_check();
}

// The shared image cache decodes on the runtime and tells the memory trim what is drawn.
void connect_image_cache(base::Runtime& runtime, const std::shared_ptr<app::MemoryTrim>& memory_trim) {
    const auto& images = ui::ImageCache::shared();
    // Captures the runtime by reference in a cache that outlives it, which is why
    // RunningLauncher::stop must clear the worker before the runtime is destroyed. Decodes count
    // as blocking work, so they go to spawn_blocking.
    images->set_worker([&runtime](std::function<void()> decode) { runtime.spawn_blocking(std::move(decode)); });
    // Held weakly so that the shared cache does not extend the trim's life; RunningLauncher owns
    // it. The two branches below report opposite events, one for a picture drawn and one for a
    // picture dropped.
    images->set_drawn_observer([trim = std::weak_ptr<app::MemoryTrim>(memory_trim)](bool drawn) {
        const auto held = trim.lock();
        if (!held) return;
        if (drawn) {
            held->picture_drawn();
        } else {
            held->picture_dropped();
        }
    });
}

}  // namespace

std::expected<RunningLauncher, std::string> start_launcher(const app::LaunchArguments& args, base::Runtime& runtime,
                                                           QQmlEngine& engine,
                                                           core::state::config::LauncherConfig config) {
    // The record as read; its file has one owner from the start.
    const auto config_file = std::make_shared<const core::state::ConfigFile>(config);
    // The installer asked the setup questions already.
    if (args.from_installer && !config.setup_completed) {
        // The change is made twice because there are two copies by now: this local one, which the
        // rest of start-up reads, and the record inside config_file, which was copied before the
        // change. With from_installer set and setup_completed false, changing only the record
        // would still make show_first_window see false and treat setup as pending.
        config.setup_completed = true;
        core::state::LauncherSwitchesWriter(config_file).change([](core::state::config::LauncherConfig& record) {
            record.setup_completed = true;
        });
    }
    auto created = launcher::MainWindow::create(engine, make_main_window_pages());
    // The only failure that ends the start-up. It is returned before the bridge, the services or
    // the tray exist, so there is nothing to stop.
    if (!created) return std::unexpected(std::move(created.error()));
    RunningLauncher running{.main_window = std::move(*created), .config = config_file};
    // These references stay valid when `running` is moved out at the end, because the window lives
    // on the heap behind a unique_ptr and only that pointer moves.
    launcher::MainWindow& main_window = *running.main_window;
    launcher::MainWindowState& win = main_window.state();

    // The Wayland app id must be known before the first window is shown.
    QGuiApplication::setDesktopFileName(QStringLiteral("halvenport"));
    launcher_log().info("Desktop application id set: Ok(\"halvenport\")");

    // The services: the launcher's one network bridge (friend sessions, hosted worlds and joins), the
    // session source and the games the launcher knows before it fetches the catalogue.
    running.bridge = app::net_bridge::NetBridge::create({});
    LauncherServices services;
    const app::SessionHandles session_handles = app::make_session_handles();
    // The last catalogue read is known before the server answers, or without it.
    const auto catalogue = core::state::catalogue_at_start(core::state::catalogue_kept_beside(base::config_path()));
    // Made before the services are filled, because the install hands the toasts to several slices.
    // The game slice it watches already exists at this point but is still without its functions,
    // which are looked up later.
    const std::shared_ptr<ui::Toasts> toasts = make_main_window_toasts(win, services, session_handles.sessions);
    const InstalledAreas areas =
        install_launcher_services(win, services, running.bridge, toasts, {session_handles.sessions, config_file});
    // A second name for the same object, not a copy. It stops being usable when `services` is
    // moved into `running` near the end.
    const LauncherServices& svc = services;

    // Desktop integration.
    start_desktop_integration(runtime, config, svc, *catalogue);

    const auto game_activity = std::make_shared<app::game_session::GameActivity>();
    // Needs the installed services, since it applies the user through the account slice. It comes
    // before the session is restored, so the window has its library list without waiting for the
    // server.
    show_first_contents(win, args, config, svc, *catalogue, *config_file, *game_activity);

    // The handles the areas and the session tasks share, the window's among them.
    QThread* const ui_thread = QThread::currentThread();
    // Made once, and the same set goes to the game links, the session clients, the inbox, the
    // image source and the background work below.
    const api::Clients clients = app::make_launcher_clients(config);
    const std::shared_ptr<app::SessionSource>& sessions = session_handles.sessions;
    // The catalogue, the content activity and the game activity are shared with the library and
    // the lifecycle. Making new ones here would let a game run without the rest of the launcher
    // knowing.
    const app::game_session::GameSessionLinks game_links{
        .runtime = &runtime,
        .config = config_file,
        .sessions = sessions,
        .clients = clients,
        .catalogue = catalogue,
        .content_activity = svc.library->content_activity,
        .game_activity = game_activity,
        .running_records = std::make_shared<const core::content::running::RunningGameRecords>(
            core::content::running::RunningGameRecords::beside(base::config_path()))};
    // Set after install_launcher_services, which is fine because the avatar pictures ask the
    // window for its loader at each use. It must be in place before the areas connect and begin to
    // load pictures.
    win.use_image_loader(std::make_shared<ui::ImageLoader>(runtime, app::remote_image_source(clients.images, runtime)));
    // A chooser that cannot be shown answers like a cancel; the user hears why from this toast.
    running.file_chooser = ui::make_desktop_file_chooser([toasts](const ui::FileChooserRequest&, const QString& error) {
        // The error from the desktop is added as it came, after the translated text. The toasts
        // are captured by shared pointer, so the chooser can still report after this function has
        // returned.
        toasts->show(ui::Toast{"error",
                               "!",
                               "Seletor de Arquivos",
                               "Não foi possível abrir a janela de seleção.",
                               error.toStdString(),
                               {},
                               {}});
    });
    // Everything an area may need, gathered once so that the areas work on the same handles. It is
    // a local of this function: an area entry that keeps something for later must copy the handle
    // itself and not the address of `start`. The pending_update slot is made here, so the
    // lifecycle and the areas share one.
    const AreaStart start{
        .main_window = main_window,
        .runtime = runtime,
        .services = svc,
        .areas = areas,
        .toasts = toasts,
        .ui_thread = ui_thread,
        .config = config_file,
        .sessions = sessions,
        .clients = clients,
        .session_reports = make_session_reports(win, svc, areas.store),
        .session_tasks = {.runtime = &runtime,
                          .account_record = core::state::AccountRecordWriter(config_file),
                          .sessions = sessions,
                          .api_main = api::api_client_for(config.api_url, clients.main),
                          .window_lifetime = QPointer<QObject>(&win)},
        .session_open = {.ui_thread = ui_thread,
                         .runtime = &runtime,
                         .config = config_file,
                         .sessions = sessions,
                         .clients =
                             app::SessionClients{clients.main, clients.account, clients.social, clients.short_limit}},
        .inbox = {.runtime = &runtime, .sessions = sessions, .config = config_file, .client = clients.stats},
        .game_session = game_links,
        .pending_update = std::make_shared<core::state::Slot<core::desktop::LauncherUpdate>>(),
        .file_chooser = running.file_chooser,
        .setup_wizard = {.runtime = &runtime,
                         .catalogue = catalogue,
                         .config = config_file,
                         .file_chooser = running.file_chooser,
                         .sessions = sessions},
        .launch_game = args.launch_id};
    // Completes the inbox slice that install_launcher_services began. It comes before the stored
    // session opens, so the loading is in place when the first session starts.
    account::inbox::install_inbox_load(*svc.inbox, start.inbox, areas.inbox, win.top_bar());

    // What the stored session's realtime messages reach, before it opens.
    start_social_links(start);
    restore_stored_session(start, config);

    // The tray, and whether to start hidden in it.
    app::StartedTray tray = start_tray(args);
    // Only whether there is a tray is passed on, while the tray itself stays in the local until it
    // is moved into `running`. This has to come before show_first_window, which dereferences the
    // lifecycle.
    start_lifecycle(start, session_handles, game_activity, tray.tray != nullptr, args);

    // A game an earlier launcher left running is known before anything may launch, move or remove it.
    if (svc.game->adopt_running_games) svc.game->adopt_running_games(game_links);

    // The areas connect to the main window, in order.
    for (const AreaEntry entry : kAreaEntries) entry(start);

    // Background threads.
    start_background_work(
        {.runtime = &runtime, .config = config_file, .sessions = sessions, .games = game_activity, .clients = clients},
        {.runtime = &runtime,
         .sessions = sessions,
         .realtime = session_handles.realtime,
         .client = clients.short_limit},
        svc);

    // Placed after the area entries so that a window that opens finds its callbacks connected, and
    // before `services` is moved, because it reads the update slice through `start`.
    show_first_window(start, args, config, tray.start_hidden);

    // Has to stay behind the last use of `svc`, which names this same object. The callbacks
    // installed earlier are not affected: they hold pointers to the slices, and moving `services`
    // leaves the slices where they are.
    running.services = std::move(services);
    running.tray = std::move(tray.tray);
    // `running` must own the trim before the image cache is connected, because the cache keeps
    // only a weak pointer to it. With no owner, the observer would find nothing and ignore each
    // picture.
    running.memory_trim = std::make_shared<app::MemoryTrim>();
    connect_image_cache(runtime, running.memory_trim);
    // RunningLauncher holds a unique_ptr and cannot be copied, so it is moved into the result. The
    // caller then has to keep it until the event loop ends and call stop before the runtime goes.
    return running;
}

}  // namespace halvenport::launcher
