#pragma once

// The friend list from the backend's friends route.

#include "api/api_client.hpp"
#include "api/records/social.hpp"
#include "api/request.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <string>
#include <vector>

namespace halvenport::core::friends {

// Friends and pending requests in the backend's order. Failures: "Não foi possível conectar ao servidor
// de amigos" (with its cause), the reply's `error` or "Erro ao obter lista de amigos (HTTP {})", or
// "Resposta inválida da lista de amigos" (with its cause).
boost::asio::awaitable<api::RequestResult<std::vector<api::FriendEntry>>> fetch_friends(api::ApiClient api,
                                                                                        api::SessionToken token);

// The same, parked on the calling thread until it ends; never from a runtime worker.
api::RequestResult<std::vector<api::FriendEntry>> fetch_friends_blocking(boost::asio::any_io_executor runtime,
                                                                         api::ApiClient api, api::SessionToken token);

}  // namespace halvenport::core::friends
