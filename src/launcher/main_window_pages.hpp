#pragma once

#include "launcher/frame/main_window_state.hpp"

namespace halvenport::launcher {

// The main window's page states, one of each area's, made for a new main window state to adopt, with
// the profile opening the window's show_user_profile reaches.
launcher::MainWindowPages make_main_window_pages();

}  // namespace halvenport::launcher
