#include "core/friends.hpp"

#include "api/routes.hpp"
#include "core/block_on.hpp"

namespace halvenport::core::friends {

namespace {
constexpr api::FailureTexts kFetchFriends{.transport = "Não foi possível conectar ao servidor de amigos",
                                          .invalid_reply = "Resposta inválida da lista de amigos",
                                          .rule = api::StatusRule::error_member,
                                          .status_template = "Erro ao obter lista de amigos (HTTP {})"};
}  // namespace

boost::asio::awaitable<api::RequestResult<std::vector<api::FriendEntry>>> fetch_friends(api::ApiClient api,
                                                                                        api::SessionToken token) {
    co_return co_await api::request_json<std::vector<api::FriendEntry>>(
        api.client, api::routes::friends(api.base_url, token), kFetchFriends);
}

api::RequestResult<std::vector<api::FriendEntry>> fetch_friends_blocking(boost::asio::any_io_executor runtime,
                                                                         api::ApiClient api, api::SessionToken token) {
    return block_on(std::move(runtime), fetch_friends(std::move(api), std::move(token)));
}

}  // namespace halvenport::core::friends
