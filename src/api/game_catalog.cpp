/*
 * Builds the catalogue's URL and fetches it with one request, checked in order for transport,
 * status and JSON; the first check to fail ends the coroutine with its error.
 */
#include "api/game_catalog.hpp"

#include "api/status.hpp"
#include "api/url.hpp"

namespace halvenport::api {

namespace {

// Nobody shows these; they only name the failure in a log line.
constexpr FailureTexts kCatalogTexts{"", "", StatusRule::status_template, "HTTP {}"};

}  // namespace

std::string catalog_url(std::string_view server_url) {
    return join_url(server_url, "catalog.json");
}

boost::asio::awaitable<RequestResult<GameCatalog>> fetch_game_catalog(HttpClient client, std::string url) {
    HttpRequest request;
    request.url = std::move(url);
    HttpResult result = co_await client.send(std::move(request));
    if (!result) co_return std::unexpected(transfer_error(result.error(), kCatalogTexts));
    if (!is_success_status(result->status())) {
        // The template rule ignores the reply's own wording, so nullopt is enough here: a 404
        // gives "HTTP 404 Not Found".
        co_return std::unexpected(status_failure(kCatalogTexts, result->status(), std::nullopt));
    }
    auto catalog = json::read_json_record<GameCatalog>(result->body);
    if (!catalog) {
        // The decoder's own text goes in as a second RequestError, apart from the general
        // sentence.
        co_return std::unexpected(
            RequestError("error decoding response body", RequestError(catalog.error().to_string())));
    }
    co_return std::move(*catalog);
}

}  // namespace halvenport::api
