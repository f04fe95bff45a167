#pragma once

// The system information window: made on first use and kept; every opening and "Atualizar" build a
// new report on the blocking pool, and "Salvar em arquivo" writes it there too. A report that arrives
// while the window is hidden still goes into it.

#include "app/context.hpp"

#include <memory>

namespace halvenport::ui {
class MainWindowState;
class SystemInfoWindowState;
}  // namespace halvenport::ui

namespace halvenport::handlers::system_info {

// Creates the window when needed, starts a collection and shows it.
void show_system_info_window(const HandlerContext& context);

// Marks the window as loading and builds a report for it on the blocking pool.
void start_system_info_collection(ui::SystemInfoWindowState& window, const HandlerContext& context);

// The window that exists now, or null (for tests and the screenshots).
ui::SystemInfoWindowState* system_info_window();

// Serves the main window's `open_system_info`.
void register_system_info_callbacks(ui::MainWindowState& win, const HandlerContext& context);

void install_system_info_services(const std::shared_ptr<UpdateServices>& update);

}  // namespace halvenport::handlers::system_info
