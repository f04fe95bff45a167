#pragma once

// Reports to the moderators: a user, a profile comment or a chat message.

#include "api/session_api_client.hpp"

#include <boost/asio/awaitable.hpp>

#include <expected>
#include <string>

namespace halvenport::api {

// Nothing on success (a success head is enough: the body is not read), else the text the toast shows:
// "Não foi possível enviar a denúncia" without an answer, the reply's error, or "Falha ao enviar a denúncia".
boost::asio::awaitable<std::expected<void, std::string>> send_report(SessionApiClient client, std::string target_type,
                                                                     std::string target_id, std::string reason);

}  // namespace halvenport::api
