#include "app/overlay_host.hpp"

#include "base/logging.hpp"

namespace halvenport {

// Placeholder until the overlay host is built: the mode fails as a failed overlay host would.
std::expected<void, std::string> run_overlay_ui_host(int, char**) {
    base::Logger("halvenport::overlay_host").warn("overlay host mode is not available in this build");
    return std::unexpected(std::string("overlay host is not available in this build"));
}

}  // namespace halvenport
