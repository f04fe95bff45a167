#pragma once

// The launcher's settings window: made on first use and kept, refilled from the configuration at
// every opening, and its save and library-folder actions. Everything runs on the UI thread; folder
// pickers answer later through the context's file chooser.

#include "app/context.hpp"
#include "core/app_state.hpp"

#include <memory>

namespace halvenport::ui {
class MainWindowState;
class SettingsWindowState;
}  // namespace halvenport::ui

namespace halvenport::handlers::settings {

// Writes the window's six fields from the configuration (and the folder rows from the state).
void fill_settings_window(const core::AppState& state, ui::SettingsWindowState& window);

// Creates the window when needed, refills it and shows it.
void open_settings_window(const HandlerContext& context);

// The settings window that exists now, or null (for tests and the screenshots).
ui::SettingsWindowState* settings_window();

// Serves the main window's `open_settings`.
void register_settings_callbacks(ui::MainWindowState& win, const HandlerContext& context);

// Fills the settings entries of `update`; the window reaches the toast, the folder rows, the
// catalogue and the setup wizard through the other slices.
void install_settings_services(const std::shared_ptr<UpdateServices>& update,
                               const std::shared_ptr<const ShellServices>& shell,
                               const std::shared_ptr<const LibraryServices>& library);

}  // namespace halvenport::handlers::settings
