/*
 * Carries the friends calls to the backend and turns each answer into either typed rows or one
 * sentence for the user. Every operation builds its request from the session's base URL and token,
 * then takes one of three paths: the friend list goes through the shared JSON request with its
 * failures kept, the mutating calls go through one sender that words the outcome from a
 * per-operation text set, and the two remaining lists drop their failures. No state is kept
 * between calls, so each coroutine lives on the client and strings it was handed by value.
 */
#include "core/realtime/friends.hpp"

#include "api/records/account.hpp"
#include "api/routes.hpp"
#include "api/status.hpp"
#include "core/content/block_on.hpp"

namespace halvenport::core::realtime::friends {

namespace {

namespace asio = boost::asio;

// With the error_member rule the reply's own error text comes before status_template, whose {}
// takes the HTTP status.
constexpr api::FailureTexts kFetchFriends{.transport = "Não foi possível conectar ao servidor de amigos",
                                          .invalid_reply = "Resposta inválida da lista de amigos",
                                          .rule = api::StatusRule::error_member,
                                          .status_template = "Erro ao obter lista de amigos (HTTP {})"};

// The three sentences of one mutating operation.
struct MutationTexts {
    // Used when the request got no status at all, with the transport error attached as its cause.
    std::string_view connection;
    // Stands in when a 2xx reply carries no readable message.
    std::string_view success;
    // Stands in when a failure reply carries no readable error; {} takes the status.
    std::string_view status_template;
};

constexpr MutationTexts kRequest{"Não foi possível enviar pedido de amizade", "Pedido de amizade enviado com sucesso!",
                                 "Erro ao enviar pedido de amizade (HTTP {})"};
constexpr MutationTexts kRespond{"Não foi possível responder ao pedido de amizade", "Resposta enviada com sucesso!",
                                 "Erro ao responder pedido de amizade (HTTP {})"};
constexpr MutationTexts kRemove{"Não foi possível remover amizade", "Amizade desfeita com sucesso.",
                                "Erro ao remover amizade (HTTP {})"};
constexpr MutationTexts kBlock{"Não foi possível bloquear o usuário", "Usuário bloqueado.",
                               "Erro ao bloquear usuário (HTTP {})"};
constexpr MutationTexts kUnblock{"Não foi possível desbloquear o usuário", "Usuário desbloqueado.",
                                 "Erro ao desbloquear usuário (HTTP {})"};

// The reply rule every mutating route shares; the body is read whatever the status.
api::RequestResult<std::string> read_friend_action_reply(int status, std::string_view body,
                                                         const MutationTexts& texts) {
    // An empty or non-JSON body only leaves `reply` without a value, so the outcome still follows
    // the status and the operation's own sentence is used.
    const auto reply = json::read_json_record<api::ApiMessageResponse>(body);
    if (status >= 200 && status < 300) {
        if (reply && reply->message) return *reply->message;
        return std::string(texts.success);
    }
    // Reached for everything outside 200-299, redirects included. A 409 with {"error":"X"} fails
    // with X; a 409 with an HTML body fails with the filled status_template.
    if (reply && reply->error) return std::unexpected(api::RequestError(*reply->error));
    return std::unexpected(api::RequestError(api::fill_status(texts.status_template, status)));
}

// `texts` is held by reference across the suspension in send, so callers must pass an object that
// outlives the coroutine; the constants above have static storage and do.
asio::awaitable<api::RequestResult<std::string>> mutate(api::ApiClient api, api::BuiltRequest built,
                                                        const MutationTexts& texts) {
    // Only the transport sentence is set, because replies are worded by read_friend_action_reply
    // and not by the shared status rule.
    const api::FailureTexts failure{.transport = texts.connection};
    // A request that could not be built ends here, before anything is sent.
    if (!built) co_return std::unexpected(api::build_error(built.error(), failure));
    api::HttpResult result = co_await api.client.send(std::move(*built));
    if (!result) {
        // A head that arrived still decides, although its body was cut short.
        if (result.error().status) co_return read_friend_action_reply(*result.error().status, "", texts);
        co_return std::unexpected(api::RequestError(std::string(texts.connection), result.error().to_error()));
    }
    co_return read_friend_action_reply(result->status(), result->body, texts);
}

// A list that any failure empties.
template <class Row>
asio::awaitable<std::vector<Row>> quiet_list(api::ApiClient api, api::BuiltRequest built) {
    static constexpr api::FailureTexts kQuiet{.transport = "", .invalid_reply = "", .rule = {}, .status_template = ""};
    // The texts are blank because the error they would word is thrown away on the next line, so a
    // caller cannot tell a failure from a list that is really empty.
    auto rows = co_await api::request_json<std::vector<Row>>(api.client, std::move(built), kQuiet);
    co_return rows ? std::move(*rows) : std::vector<Row>{};
}

}  // namespace

asio::awaitable<api::RequestResult<std::vector<api::FriendEntry>>> fetch_friends(api::SessionApiClient client) {
    // `client` is a by-value parameter and stays in this coroutine's frame until the awaited
    // request ends.
    co_return co_await api::request_json<std::vector<api::FriendEntry>>(
        client.api.client, api::routes::friends(client.api.base_url, client.token), kFetchFriends);
}

api::RequestResult<std::vector<api::FriendEntry>> fetch_friends_blocking(asio::any_io_executor runtime,
                                                                         api::SessionApiClient client) {
    // Calling fetch_friends only creates the awaitable; its body starts running once block_on
    // launches it on `runtime`.
    return content::block_on(std::move(runtime), fetch_friends(std::move(client)));
}

asio::awaitable<api::RequestResult<std::string>> post_friend_request(api::SessionApiClient client, std::string target) {
    // Built in its own statement because the route reads client.api.base_url, while the next line
    // moves client.api away. As arguments of one call the two would have no fixed order.
    auto built = api::routes::friend_request(client.api.base_url, client.token, target);
    co_return co_await mutate(std::move(client.api), std::move(built), kRequest);
}

asio::awaitable<api::RequestResult<std::string>> respond_friend_request(api::SessionApiClient client,
                                                                        std::string friendship_id, std::string action) {
    auto built = api::routes::friend_respond(client.api.base_url, client.token, friendship_id, action);
    co_return co_await mutate(std::move(client.api), std::move(built), kRespond);
}

asio::awaitable<api::RequestResult<std::string>> delete_friendship(api::SessionApiClient client, std::string id) {
    auto built = api::routes::friend_remove(client.api.base_url, client.token, id);
    co_return co_await mutate(std::move(client.api), std::move(built), kRemove);
}

asio::awaitable<api::RequestResult<std::string>> set_user_blocked(api::SessionApiClient client, std::string user_id,
                                                                  bool unblock) {
    // The same flag picks both the route and the texts, so the two choices must stay in step or a
    // block would be reported with the unblock sentences.
    auto built = unblock ? api::routes::unblock(client.api.base_url, client.token, user_id)
                         : api::routes::block(client.api.base_url, client.token, user_id);
    const MutationTexts& texts = unblock ? kUnblock : kBlock;
    co_return co_await mutate(std::move(client.api), std::move(built), texts);
}

asio::awaitable<std::vector<api::BlockedUser>> fetch_blocked_users(api::SessionApiClient client) {
    // The request is complete before client.api is moved into quiet_list, which then owns the
    // client while the transfer runs.
    auto built = api::routes::blocked_users(client.api.base_url, client.token);
    co_return co_await quiet_list<api::BlockedUser>(std::move(client.api), std::move(built));
}

asio::awaitable<std::vector<api::UnreadChatCountDto>> fetch_unread_chat_counts(api::SessionApiClient client) {
    auto built = api::routes::chat_unread(client.api.base_url, client.token);
    co_return co_await quiet_list<api::UnreadChatCountDto>(std::move(client.api), std::move(built));
}

}  // namespace halvenport::core::realtime::friends
