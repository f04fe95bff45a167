#pragma once

// The launcher's service slices as it runs: each module fills the members it owns and is handed the
// slices it calls. What no module fills stays the placeholder Services::placeholders set.

#include "app/net_bridge/bridge.hpp"
#include "app/services.hpp"

namespace halvenport::handlers {

// Fills `services` with this build's modules and `bridge`. The members read the other slices when
// they are called, so a member replaced afterwards (a test's fake) is the one the others reach.
void install_launcher_services(const Services& services, net_bridge::NetBridgePtr bridge);

}  // namespace halvenport::handlers
