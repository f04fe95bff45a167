#pragma once

// What a test's launcher services are built over: the session source and the configuration file of the
// test's handler context, so the services and the test see the same session and the same record; and
// the links of the main window's adapters, cut from the same handles the way start-up cuts them.

#include "account/account_controller.hpp"
#include "account/login_window_state.hpp"
#include "core/state/config_file.hpp"
#include "launcher/launcher.hpp"
#include "launcher/main_window_links.hpp"
#include "launcher/window_callbacks.hpp"
#include "loopback_handles.hpp"

#include <memory>
#include <string_view>

namespace halvenport::testing {

inline launcher::LauncherLinks launcher_links(const halvenport::testing::LoopbackHandles& context) {
    return {context.sessions, context.config};
}

inline launcher::WindowCallbackLinks window_callbacks(const halvenport::testing::LoopbackHandles& context) {
    return {context.ui_thread, context.session_tasks()};
}

inline launcher::LibraryWindowLinks library_window(const halvenport::testing::LoopbackHandles& context) {
    return {context.game_session(), context.pending_update};
}

inline launcher::StoreWindowLinks store_window(const halvenport::testing::LoopbackHandles& context) {
    return {context.runtime, context.sessions, context.clients.main};
}

// The account's windows with no screen behind them: the login window is a state the test reads into
// `login_state`, and showing or hiding a window, or a quit, does nothing.
inline account::AccountWindowLinks headless_account_windows(std::unique_ptr<account::LoginWindowState>& login_state) {
    account::AccountWindowLinks host;
    host.create_login_window = [&login_state] {
        login_state = std::make_unique<account::LoginWindowState>();
        return login_state.get();
    };
    host.show_login = [](account::LoginWindowState&) { return true; };
    host.hide_login = [](account::LoginWindowState&) {};
    host.minimize_login = [](account::LoginWindowState&) {};
    host.show_main = [] { return true; };
    host.hide_main = [] {};
    host.request_shutdown = [](std::string_view) {};
    return host;
}

}  // namespace halvenport::testing
