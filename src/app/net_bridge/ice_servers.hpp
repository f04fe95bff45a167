#pragma once

#include "api/records/content.hpp"
#include "api/session_api_client.hpp"

#include <boost/asio/awaitable.hpp>

#include <string>
#include <vector>

namespace halvenport::app::net_bridge {

// The backend's STUN and TURN servers (POST /api/net/ice-servers), in order. Never fails: each failure
// is logged and gives an empty list.
// The session's client is the 10 s one made at start-up.
boost::asio::awaitable<std::vector<api::IceServer>> fetch_ice_servers(api::SessionApiClient session);

}  // namespace halvenport::app::net_bridge
