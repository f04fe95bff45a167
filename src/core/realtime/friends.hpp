#pragma once

// The backend's friends routes: the friend list, requests and their answers, removal, blocking, the
// blocked list and the unread chat counts. Each mutating operation answers the sentence to show the
// user, or a failure whose message is that sentence.

#include "api/api_client.hpp"
#include "api/records/social_records.hpp"
#include "api/request.hpp"
#include "api/session_api_client.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <string>
#include <vector>

namespace halvenport::core::realtime::friends {

// Friends and pending requests in the backend's order. Failures: "Não foi possível conectar ao servidor
// de amigos" (with its cause), the reply's `error` or "Erro ao obter lista de amigos (HTTP {})", or
// "Resposta inválida da lista de amigos" (with its cause).
boost::asio::awaitable<api::RequestResult<std::vector<api::FriendEntry>>> fetch_friends(api::SessionApiClient client);

// The same, parked on the calling thread until it ends; never from a runtime worker.
api::RequestResult<std::vector<api::FriendEntry>> fetch_friends_blocking(boost::asio::any_io_executor runtime,
                                                                         api::SessionApiClient client);

// The mutating routes. A success answers the reply's `message`, or the operation's own success
// sentence; a failure status the reply's `error`, or the operation's "(HTTP {})" sentence; no reply at
// all the operation's connection sentence. Targets and ids are sent as given (ids as one path segment).
boost::asio::awaitable<api::RequestResult<std::string>> post_friend_request(api::SessionApiClient client,
                                                                            std::string target);
// `action` is "accept" or "decline".
boost::asio::awaitable<api::RequestResult<std::string>> respond_friend_request(api::SessionApiClient client,
                                                                               std::string friendship_id,
                                                                               std::string action);
// `id` names the friendship: its id, or the friend's user id.
boost::asio::awaitable<api::RequestResult<std::string>> delete_friendship(api::SessionApiClient client, std::string id);
boost::asio::awaitable<api::RequestResult<std::string>> set_user_blocked(api::SessionApiClient client,
                                                                         std::string user_id, bool unblock);

// Lists that never fail: any failure gives the empty list.
boost::asio::awaitable<std::vector<api::BlockedUser>> fetch_blocked_users(api::SessionApiClient client);
boost::asio::awaitable<std::vector<api::UnreadChatCountDto>> fetch_unread_chat_counts(api::SessionApiClient client);

}  // namespace halvenport::core::realtime::friends
