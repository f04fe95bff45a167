#pragma once

// The user's presence: the status chosen in the friends menus and the effective one the launcher
// publishes, which also depends on offline mode and on the game the launcher is running.

#include "app/context.hpp"
#include "core/realtime_messages.hpp"

#include <memory>
#include <string>

namespace halvenport::ui {
class MainWindowState;
}

namespace halvenport::handlers::presence {

// The effective presence for the shared state as it is now.
core::ws::SetPresence effective_presence(core::AppState& state);

// Publishes the effective presence on the realtime connection (a disconnect when it is "offline")
// and posts the chosen and effective statuses to the main window, and to the friends window while it is
// shown (`social`, when given). Callable from any thread. `bridge` tells whether the user hosts a world.
void sync_effective_presence(const HandlerContext& context, const BridgeServices& bridge,
                             std::shared_ptr<const SocialServices> social = nullptr);

// The status the user chose in a menu: kept in the state, saved for "online", "away" and
// "invisible", published, and confirmed with a toast (no desktop notification: the user just chose it).
// On the UI thread.
void set_presence_status(ui::MainWindowState& win, const HandlerContext& context, const BridgeServices& bridge,
                         const std::string& key, std::shared_ptr<const SocialServices> social = nullptr);

// Fills `account`'s sync_effective_presence.
void install_presence_services(AccountServices& account, const std::shared_ptr<const BridgeServices>& bridge,
                               const std::shared_ptr<const SocialServices>& social = nullptr);

}  // namespace halvenport::handlers::presence
