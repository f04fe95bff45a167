/*
 * Collects a streamed GET in memory: the sink's first callback notes the status, the second stops
 * the transfer when a piece would pass the cap. The outcome is then judged in a fixed order of
 * cap, transport and status.
 */
#include "api/capped_get.hpp"

#include "api/status.hpp"

namespace halvenport::api {

boost::asio::awaitable<std::expected<std::optional<std::string>, RequestError>> get_capped(const HttpClient& client,
                                                                                           std::string url,
                                                                                           std::uint64_t max_bytes,
                                                                                           CappedGetWords words) {
    std::string body;
    bool too_large = false;
    int status = 0;
    HttpRequest request;
    request.url = std::move(url);
    BodySink sink{
        [&](const HttpHead& head) {
            status = head.status;
            return true;
        },
        [&](std::string_view data) {
            // The body never grows past max_bytes, so this subtraction cannot wrap. With a cap of
            // 10 and 8 bytes held, a piece of 2 is taken and a piece of 3 refused whole.
            if (data.size() > max_bytes - body.size()) {
                too_large = true;
                return false;
            }
            body.append(data);
            return true;
        },
    };
    auto result = co_await client.send_streaming(std::move(request), std::move(sink));
    // Tested first, so the cap's wording wins whatever the stopped transfer reports.
    if (too_large) co_return std::unexpected(RequestError(std::string(words.too_large)));
    // Status 0 means that no head arrived, so there is no status to judge by.
    if (!result && (status == 0 || is_success_status(status))) co_return std::unexpected(result.error().to_error());
    if (is_success_status(status)) co_return std::optional<std::string>(std::move(body));
    if (status == 403 || status == 404) co_return std::optional<std::string>();
    co_return std::unexpected(words.failure_status(status));
}

}  // namespace halvenport::api
