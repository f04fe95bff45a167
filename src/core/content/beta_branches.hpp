#pragma once

// The content service's beta branches of a game: the list a signed-in user may choose from, and the
// private branch an access code unlocks. The access code travels only in the request body.

#include "api/records/content.hpp"
#include "api/request_error.hpp"
#include "core/content/content_api.hpp"

#include <boost/asio/awaitable.hpp>

#include <expected>
#include <string>
#include <vector>

namespace halvenport::core::content {

inline constexpr std::string_view kUnknownBetaCodeText = "Nenhuma beta com este código de acesso.";
inline constexpr std::string_view kTooManyBetaCodeAttemptsText = "Muitas tentativas. Tente mais tarde.";

// GET /api/content/{game}/branches: the branches in the server's order. Any status outside 2xx is
// "Falha ao listar betas (HTTP {})"; a transport or JSON failure is its own text with its causes.
asio::awaitable<std::expected<std::vector<api::BranchInfo>, api::RequestError>> fetch_beta_branches(
    ContentApiClient api, std::string game_id);

// POST /api/content/{game}/branches/check with {"password": code}: the branch the code unlocks. 404 and
// 429 have their own sentences, any other failure status "Falha ao verificar o código (HTTP {})".
asio::awaitable<std::expected<api::BranchInfo, api::RequestError>> check_beta_code(ContentApiClient api,
                                                                                   std::string game_id,
                                                                                   std::string code);

}  // namespace halvenport::core::content
