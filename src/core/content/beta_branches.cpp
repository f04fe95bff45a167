#include "core/content/beta_branches.hpp"

#include "api/routes.hpp"
#include "api/status.hpp"
#include "api/url.hpp"
#include "json/json.hpp"

#include <fmt/format.h>

namespace halvenport::core::content {

namespace {

using api::RequestError;

// A reply that did not read as JSON: the reader's sentence under the decoder's.
RequestError unreadable(const json::JsonReadError& error) {
    return RequestError("error decoding response body", RequestError(error.to_string()));
}

// The request as the route builders make it; an id they refuse ends the call before anything is sent.
asio::awaitable<std::expected<api::HttpResponse, RequestError>> send(ContentApiClient api, api::BuiltRequest built) {
    if (!built) co_return std::unexpected(RequestError(std::string(api::kInvalidPathSegment)));
    co_return co_await content_api_send(std::move(api), std::move(*built));
}

}  // namespace

asio::awaitable<std::expected<std::vector<api::BranchInfo>, RequestError>> fetch_beta_branches(ContentApiClient api,
                                                                                               std::string game_id) {
    auto built = api::routes::content_branches(api.base_url, api.token, game_id);
    auto reply = co_await send(std::move(api), std::move(built));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    if (!api::is_success_status(reply->status()))
        co_return std::unexpected(RequestError(fmt::format("Falha ao listar betas (HTTP {})", reply->status())));
    auto branches = json::read_json_record<std::vector<api::BranchInfo>>(reply->body);
    if (!branches) co_return std::unexpected(unreadable(branches.error()));
    co_return std::move(*branches);
}

asio::awaitable<std::expected<api::BranchInfo, RequestError>> check_beta_code(ContentApiClient api, std::string game_id,
                                                                              std::string code) {
    auto built = api::routes::content_branch_check(api.base_url, api.token, game_id, code);
    auto reply = co_await send(std::move(api), std::move(built));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    const int status = reply->status();
    if (status == 404) co_return std::unexpected(RequestError(std::string(kUnknownBetaCodeText)));
    if (status == 429) co_return std::unexpected(RequestError(std::string(kTooManyBetaCodeAttemptsText)));
    if (!api::is_success_status(status))
        co_return std::unexpected(RequestError(fmt::format("Falha ao verificar o código (HTTP {})", status)));
    auto branch = json::read_json_record<api::BranchInfo>(reply->body);
    if (!branch) co_return std::unexpected(unreadable(branch.error()));
    co_return std::move(*branch);
}

}  // namespace halvenport::core::content
