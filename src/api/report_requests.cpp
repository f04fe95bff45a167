/*
 * Turns one report into a request, sends it and reduces the outcome to nothing or a sentence to
 * show. A request that cannot be built ends the coroutine before any transfer.
 */
#include "api/report_requests.hpp"

#include "api/api_error.hpp"
#include "api/routes.hpp"
#include "api/status.hpp"

#include <string_view>

namespace halvenport::api {

boost::asio::awaitable<std::expected<void, std::string>> send_report(SessionApiClient client, std::string target_type,
                                                                     std::string target_id, std::string reason) {
    constexpr std::string_view unreachable = "Não foi possível enviar a denúncia";
    auto built = routes::report(client.api.base_url, client.token, target_type, target_id, reason);
    if (!built) co_return std::unexpected(std::string(unreachable));
    HttpResult result = co_await client.api.client.send(std::move(*built));
    if (!result) {
        const HttpError& error = result.error();
        // A transfer can break after its status arrived. With a success head the server has
        // already answered, so a 200 whose body is cut off still counts as sent.
        if (error.status && is_success_status(*error.status)) co_return std::expected<void, std::string>{};
        if (!error.status) co_return std::unexpected(std::string(unreachable));
        co_return std::unexpected(std::string("Falha ao enviar a denúncia"));
    }
    if (is_success_status(result->status())) co_return std::expected<void, std::string>{};
    const auto value = parse_json_value(result->body);
    // A body that does not parse is handed on as a null pointer.
    co_return std::unexpected(
        extract_api_error(value ? &*value : nullptr).value_or(std::string("Falha ao enviar a denúncia")));
}

}  // namespace halvenport::api
