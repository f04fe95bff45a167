#pragma once

#include "api/records/catalog.hpp"
#include "api/request.hpp"

#include <boost/asio/awaitable.hpp>

#include <string>
#include <string_view>

namespace halvenport::api {

// "catalog.json" under the object-storage base URL.
std::string catalog_url(std::string_view server_url);

// Fetches and reads the game catalogue through the 8 s catalogue client, with no session header. A failure is for
// the log only; whoever keeps the catalogue leaves it as it was.
boost::asio::awaitable<RequestResult<GameCatalog>> fetch_game_catalog(HttpClient client, std::string url);

}  // namespace halvenport::api
