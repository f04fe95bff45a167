#pragma once

#include "api/http_client.hpp"
#include "api/records/content.hpp"
#include "api/session_token.hpp"

#include <boost/asio/awaitable.hpp>

#include <string>
#include <vector>

namespace halvenport::net_bridge {

// The backend's STUN and TURN servers (POST /api/net/ice-servers), in order. Never fails: each failure
// is logged and gives an empty list.
// `client` is the 10 s client made at start-up.
boost::asio::awaitable<std::vector<api::IceServer>> fetch_ice_servers(api::HttpClient client, std::string api_url,
                                                                      api::SessionToken token);

}  // namespace halvenport::net_bridge
