#pragma once

#include <expected>
#include <string>

namespace halvenport::overlay {

// Runs this process as the overlay host that renders the in-game overlay for a game (the host
// itself is in host.hpp); returns when the game has left.
std::expected<void, std::string> run_overlay_ui_host(int argc, char** argv);

}  // namespace halvenport::overlay
