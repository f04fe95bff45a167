#pragma once

#include "app/context.hpp"

#include <string>

namespace halvenport {

namespace ui {
class MainWindowState;
}

// The store catalogue for a signed-out start: fetched, then installed on the main window.
void spawn_catalog_task(const handlers::HandlerContext& context);

// The profile page's reload while signed in: the account, its profile and its inventory.
void spawn_profile_reload_task(const handlers::HandlerContext& context);

// The stored user's inventory: fetched, cached, then shown with the founder flag.
void spawn_inventory_task(const handlers::HandlerContext& context, std::string token);

// Validates the stored session: on success refreshes the user, the selection, the library, the store,
// the inbox and the friends; on any failure signs out and drops the realtime connection.
void spawn_session_restore_task(const handlers::HandlerContext& context, std::string token);

// The main window's own callbacks that start-up connects directly.
void register_shell_callbacks(ui::MainWindowState& win, const handlers::HandlerContext& context);

// True when an item of the inventory is the founder badge (the id is compared exactly).
bool has_founder_badge(const std::vector<api::InventoryItem>& items);

}  // namespace halvenport
