#pragma once

// The ICE agent of friend sessions on libnice: one GLib main loop thread serves every agent.

#include "core/p2p/ice_agent.hpp"

#include <string>
#include <vector>

namespace halvenport::core::p2p {

struct NiceAgentOptions {
    // Addresses the agent gathers on besides the machine's own. Tests put 127.0.0.1 here: libnice skips
    // loopback addresses, so a relay on 127.0.0.1 is otherwise never reached.
    std::vector<std::string> extra_local_addresses;
};

IceAgentFactoryPtr make_nice_agent_factory(NiceAgentOptions options = {});

}  // namespace halvenport::core::p2p
