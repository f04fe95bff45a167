/*
 * Asks the backend over HTTP for a session's ICE servers and turns the answer into a list. The
 * request is built, sent and awaited, then its status is checked and its body parsed. The first
 * step that fails writes one warning and ends the coroutine with an empty list, so a caller can't
 * tell a failure from an answer that names no servers.
 */
#include "app/net_bridge/ice_servers.hpp"

#include "api/http_client.hpp"
#include "api/routes.hpp"
#include "base/module_logger.hpp"
#include "json/json.hpp"

#include <chrono>

namespace halvenport::app::net_bridge {

namespace {

// The log target keeps the name earlier versions wrote, which log filters and reports name.
constexpr auto ice_servers_log = base::module_logger<"halvenport::net_bridge">;

}  // namespace

boost::asio::awaitable<std::vector<api::IceServer>> fetch_ice_servers(api::SessionApiClient session) {
    auto request = api::routes::ice_servers(session.api.base_url, session.token);
    if (!request) {
        ice_servers_log().warn("P2P: ICE servers unavailable: {}", "the session token cannot be sent in a header");
        co_return std::vector<api::IceServer>{};
    }
    auto response = co_await session.api.client.send(std::move(*request));
    if (!response) {
        ice_servers_log().warn("P2P: ICE servers unavailable: {}", response.error().to_error().detailed());
        co_return std::vector<api::IceServer>{};
    }
    // Checked before the body is parsed: 200 to 299 pass, while 199 or 300 give the empty list.
    if (response->status() < 200 || response->status() > 299) {
        ice_servers_log().warn({{"status", std::to_string(response->status())}}, "P2P: ICE servers unavailable");
        co_return std::vector<api::IceServer>{};
    }
    auto reply = json::read_json_record<api::Resp>(response->body);
    if (!reply) {
        ice_servers_log().warn("P2P: invalid ICE servers response: {}", reply.error().to_string());
        co_return std::vector<api::IceServer>{};
    }
    // The list is a member of the reply, so without the move it would be copied.
    co_return std::move(reply->ice_servers);
}

}  // namespace halvenport::app::net_bridge
