/*
 * Connects the launcher's areas to the main window: each function takes the same `AreaStart`,
 * picks the page states, services and shared links its area needs, and hands them to that area's
 * registration calls or controller factories. What one area makes for another travels through the
 * objects `InstalledAreas` points at, which are written in place. So order matters: `start_social`
 * reads the links that `start_social_links` fills, and must run after it. The lambdas made here
 * outlive the call, so they capture copies of handles instead of `start` itself.
 */
#include "launcher/areas.hpp"

#include "account/account_record.hpp"
#include "account/account_state.hpp"
#include "account/account_wiring.hpp"
#include "account/main_window_account.hpp"
#include "launcher/web_pages.hpp"
#include "launcher/window_callbacks.hpp"
#include "library/library_controller.hpp"
#include "library/library_state.hpp"
#include "library/library_wiring.hpp"
#include "profile/profile_links.hpp"
#include "social/chat_window_controller.hpp"
#include "social/friends_controller.hpp"
#include "social/invite_join.hpp"
#include "social/social_windows.hpp"
#include "store/store_wiring.hpp"
#include "ui/kept_by.hpp"

#include <QPointer>
#include <QQmlEngine>
#include "launcher/frame/main_window_state.hpp"

namespace halvenport::launcher {

void start_frame(const AreaStart& start) {
    launcher::MainWindowState& win = start.main_window.state();
    const LauncherServices& svc = start.services;
    const WindowCallbackLinks window_links{start.ui_thread, start.session_tasks};
    register_main_window_callbacks(win, window_links,
                                   {start.toasts, svc.library, svc.bridge, start.session_reports, svc.social,
                                    start.areas.social_account, start.areas.social_links});
    register_toast_callbacks(win, start.ui_thread, svc.game, start.areas.social_account);
    register_shell_callbacks(win, window_links);
}

void start_account(const AreaStart& start) {
    launcher::MainWindowState& win = start.main_window.state();
    const LauncherServices& svc = start.services;
    // The controller is stored in the shared links object instead of being returned, so whoever
    // holds the same `areas.account` pointer reaches it there once this entry has run.
    // `areas.account` must already point at an object.
    start.areas.account->controller = account::start(
        win.account(), win.top_bar(), {start.session_open, start.session_tasks, start.config},
        {svc.account, svc.library, svc.inbox, start.session_reports, svc.social},
        account::desktop_account_window_links(&start.main_window.window()), start.inbox, start.areas.inbox);
}

void start_store(const AreaStart& start) {
    const LauncherServices& svc = start.services;
    register_store_callbacks(
        start.main_window.state(), {&start.runtime, start.sessions, start.clients.main}, *start.areas.store,
        svc.account, svc.library, start.toasts,
        [links = WebPageLinks{&start.runtime, start.sessions}, toasts = start.toasts](std::string_view path) {
            // The links and toasts were copied into the handler because `start` is only borrowed
            // for this call. The runtime inside the links is a plain pointer, so it has to outlive
            // the handler.
            open_web_app_with_sso(links, path, toasts, "PAGAMENTO NO NAVEGADOR");
        },
        start.config);
}

void start_profile(const AreaStart& start) {
    const LauncherServices& svc = start.services;
    profile::register_profile_callbacks(
        start.main_window.state().profile(), start.areas.signed_in_user,
        {.runtime = &start.runtime,
         .sessions = start.sessions,
         .config = start.config,
         .stored_user = account::make_stored_user(core::state::AccountRecordWriter(start.config)),
         .file_chooser = start.file_chooser},
        start.toasts, svc.avatar, *svc.inventory);
    // Nothing here waits for the pruning. The job carries its own copy of the avatar handle, since
    // `start` may be gone by the time the runtime gets to it.
    start.runtime.spawn_blocking([avatar = svc.avatar] { avatar->prune_image_cache(); });
}

void start_system(const AreaStart& start) {
    launcher::MainWindowState& win = start.main_window.state();
    const LauncherServices& svc = start.services;
    // Both captures are copies, for the wizard can be opened long after start-up has returned. The
    // settings callbacks below receive the same wizard links.
    win.on_open_setup_wizard().set_handler(
        [update = svc.update, wizard_links = start.setup_wizard] { update->open_setup_wizard(wizard_links); });
    register_settings_callbacks(win, start.setup_wizard, svc, start.toasts);
    register_system_info_callbacks(win, start.runtime, start.config);
    register_about_window_callbacks(win, {&start.runtime, start.pending_update}, svc, *start.areas.update_commands,
                                    start.toasts);
}

void start_social_links(const AreaStart& start) {
    // `areas` is const, but what its shared pointers point at is not. The links are assigned into
    // the existing object, so holders that took the pointer earlier see them filled; replacing the
    // pointer would leave those holders with the empty ones.
    const InstalledAreas& areas = start.areas;
    *areas.social_links = social::SocialLinks{.runtime = &start.runtime,
                                              .sessions = start.sessions,
                                              .config = start.config,
                                              .catalogue = start.game_session.catalogue};
    // Has to follow the assignment above, because the invitation target is given the links as they
    // stand at this moment.
    areas.invite_join->links = *areas.social_links;
    areas.invite_join->game_session = social_game_links(start.game_session, start.services.game);
    make_presence_controller(start.main_window.state(), start.sessions, start.game_session.game_activity, start.config,
                             start.services);
}

void start_social(const AreaStart& start) {
    launcher::MainWindowState& win = start.main_window.state();
    const LauncherServices& svc = start.services;
    const InstalledAreas& areas = start.areas;
    auto library_focus = library::make_library_join_services(win.library());
    // Comes before `library_focus` is moved to the window's keeping below; after that move the
    // local must not be read.
    areas.invite_join->library = library_focus;
    // Page 0 is the store.
    areas.invite_join->open_store_page = [window = QPointer<launcher::MainWindowState>(&win),
                                          store = svc.store](const std::string& id) {
        // The window pointer turns null when the window state is destroyed, so a late call does
        // nothing. The store's handler is looked up at the time of the call, and before the page
        // switch: with no handler set, the user stays on the current page.
        if (!window || !store->open_game_page) return;
        window->set_current_page(0);
        store->open_game_page(id);
    };
    ui::keep_with(win, std::move(library_focus));
    ui::keep_with(win,
                  make_friends_controller(win, *areas.social_links, start.game_session, svc, start.toasts,
                                          social::desktop_friends_window_links(qmlEngine(&start.main_window.window())),
                                          areas.social_windows, areas.conversations, areas.social_account));
    // The chat controller gets the same windows, conversations and account objects as the friends
    // controller above, so both work on one set of data. It needs a name because two calls take
    // it: it is served first, and moved into the window's keeping last.
    auto chat = std::make_shared<social::ChatWindowController>(
        *areas.social_links, start.toasts, social::desktop_chat_window_links(qmlEngine(&start.main_window.window())),
        areas.social_windows, areas.conversations, areas.social_account);
    social::serve_chat_window(*svc.social, chat);
    ui::keep_with(win, std::move(chat));
}

void start_library(const AreaStart& start) {
    const LauncherServices& svc = start.services;
    // The callbacks are registered before the three calls below begin to fill the library.
    // `launch_game` is empty when no launch request named a game.
    register_library_callbacks(start.main_window.state(), {start.game_session, start.pending_update},
                               *start.areas.library, svc.game, svc.update, start.toasts, start.config,
                               start.launch_game);
    svc.library->refresh_library_folder_models();
    // What this computer holds is listed at once; the catalogue's fetch brings the rest.
    svc.library->build_library_model();
    svc.library->refresh_catalog();
}

}  // namespace halvenport::launcher
