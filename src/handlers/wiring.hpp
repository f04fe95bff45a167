#pragma once

// The launcher's service slices as it runs: each module fills the members it owns and is handed the
// slices it calls. What no module fills stays the placeholder Services::placeholders set.

#include "app/net_bridge/bridge.hpp"
#include "app/services.hpp"
#include "handlers/library_wiring.hpp"
#include "library/game_settings_controller.hpp"

namespace halvenport::handlers {

// Fills `services` with this build's modules and `bridge`. The members read the other slices when
// they are called, so a member replaced afterwards (a test's fake) is the one the others reach.
void install_launcher_services(const Services& services, net_bridge::NetBridgePtr bridge);

// What the game properties windows reach of `win`: its engine, its library page (the controller `library`
// made for it) and its raising.
halvenport::library::GameSettingsHost game_settings_host(ui::MainWindowState& win,
                                                         std::shared_ptr<const library_wiring::LibraryMade> library);

// Fills the properties entry of `library`: the first opening makes the properties controller of that
// main window, which keeps it; a branch switch reaches the library controller `pages` made. Beta access
// codes go to `vault`.
void install_game_settings_services(const std::shared_ptr<LibraryServices>& library,
                                    std::shared_ptr<const library_wiring::LibraryMade> pages,
                                    core::secrets::Vault& vault = core::secrets::process_vault());

}  // namespace halvenport::handlers
