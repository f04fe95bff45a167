#pragma once

#include "api/request_error.hpp"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace halvenport::api {

// How a request function words a failure status.
enum class StatusRule {
    error_member,     // the reply's "error" member when it has one, else the status template
    status_template,  // the status template; the body is not read
    status_mapping,   // fixed sentences for some codes, the status template for the rest
};

struct StatusSentence {
    int status = 0;
    std::string_view text;
};

// The fixed texts of one request function. "{}" in a template stands for the status, as "404 Not Found".
struct FailureTexts {
    // Before any status arrived; empty: the transport error's own text is the message.
    std::string_view transport;
    // A success reply whose body cannot be read or decoded.
    std::string_view invalid_reply;
    StatusRule rule = StatusRule::status_template;
    std::string_view status_template;
    // Codes with sentences of their own (status_mapping only).
    std::array<StatusSentence, 3> mapped{};
    // A success body that was read but has neither accepted shape (the session check only).
    std::string_view invalid_shape{};
};

enum class RequestFunction : std::size_t {
    login_request,
    register_request,
    validate_session,
    refresh_owned_games,
    fetch_profile,
    post_profile_comment,
    save_profile,
    fetch_store_catalog,
    fetch_store_game,
    fetch_inventory,
    sign_download_urls,
    get_signed_object,
    fetch_game_achievements,
    fetch_wishlist,
    set_wishlist_entry,
    fetch_store_reviews,
    count,
};

// One row per request function, in the order of RequestFunction.
inline constexpr std::array<FailureTexts, static_cast<std::size_t>(RequestFunction::count)> kFailureTexts{{
    // login_request
    {"Não foi possível conectar ao servidor de autenticação", "Resposta inválida do servidor", StatusRule::error_member,
     "Erro HTTP {}"},
    // register_request
    {"Não foi possível conectar ao servidor de cadastro", "Resposta inválida do servidor", StatusRule::error_member,
     "Erro HTTP {}"},
    // validate_session
    {"Não foi possível validar sessão",
     "Falha ao ler corpo da resposta de perfil",
     StatusRule::error_member,
     "Sessão expirada ({})",
     {},
     "Perfil retornado em formato inválido ou corrompido"},
    // refresh_owned_games
    {"Não foi possível validar sessão",
     "Falha ao ler corpo da resposta de perfil",
     StatusRule::error_member,
     "Sessão expirada ({})",
     {},
     "Perfil retornado em formato inválido ou corrompido"},
    // fetch_profile
    {"Não foi possível consultar perfil", "Resposta de perfil inválida", StatusRule::error_member,
     "Usuário não encontrado ({})"},
    // post_profile_comment
    {"Não foi possível postar comentário", "Resposta de comentário inválida", StatusRule::error_member,
     "Erro ao postar comentário ({})"},
    // save_profile
    {"Não foi possível conectar ao servidor para atualizar perfil", "Resposta de perfil inválida",
     StatusRule::error_member, "Erro ao atualizar perfil ({})"},
    // fetch_store_catalog
    {"Não foi possível conectar à loja Orvek Studios", "Resposta inválida da loja", StatusRule::status_template,
     "Erro ao carregar catálogo da loja: HTTP {}"},
    // fetch_store_game
    {"Não foi possível carregar detalhes do jogo", "Resposta inválida do jogo", StatusRule::status_template,
     "Erro ao obter detalhes do jogo: HTTP {}"},
    // fetch_inventory
    {"Não foi possível conectar ao inventário Orvek Studios", "Resposta inválida do inventário",
     StatusRule::error_member, "Erro ao obter inventário (HTTP {})"},
    // sign_download_urls
    {"",
     "Resposta inválida ao assinar URLs",
     StatusRule::status_mapping,
     "Falha ao autorizar download (HTTP {})",
     {{{401, "Sessão expirada. Faça login novamente."},
       {403, "Você não possui este jogo"},
       {429, "Limite de downloads atingido. Tente novamente mais tarde."}}}},
    // get_signed_object (403 and 404 are not failures: there is no such object)
    {"", "", StatusRule::status_template, "Servidor de conteúdo retornou HTTP {}"},
    // fetch_game_achievements (for the log only)
    {"Sem conexão com a API", "Resposta inválida de conquistas", StatusRule::error_member, "Erro HTTP {}"},
    // fetch_wishlist (failures are not shown: the wishlist then reads as empty)
    {"", "Resposta inválida da lista de desejos", StatusRule::status_template, "Erro HTTP {}"},
    // set_wishlist_entry: the transport error's own text, else the reply's "error", else the fixed sentence
    {"", "", StatusRule::error_member, "Falha na lista de desejos"},
    // fetch_store_reviews (failures are not shown: the game keeps no summary)
    {"", "Resposta inválida de avaliações", StatusRule::status_template, "Erro HTTP {}"},
}};

constexpr const FailureTexts& failure_texts(RequestFunction function) {
    return kFailureTexts[static_cast<std::size_t>(function)];
}

// The template with its "{}" replaced by the status, e.g. "Erro HTTP 404 Not Found".
std::string fill_status(std::string_view status_template, int status);

// The message of a failure status under the function's rule; `error_member` is the reply's own wording,
// when it was read.
RequestError status_failure(const FailureTexts& texts, int status, const std::optional<std::string>& error_member);

}  // namespace halvenport::api
