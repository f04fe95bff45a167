#pragma once

// What a test's launcher services are built over: the session source and the configuration file of the
// test's handler context, so the services and the test see the same session and the same record; and
// the links of the main window's adapters, cut from the same handles the way start-up cuts them.

#include "core/state/config_file.hpp"
#include "launcher/launcher.hpp"
#include "launcher/main_window_links.hpp"
#include "launcher/window_callbacks.hpp"
#include "loopback_handles.hpp"

#include <memory>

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

}  // namespace halvenport::testing
