#pragma once

// One-to-one chat over the backend's REST routes: the history of a conversation and sending a message.
// Every caller passes a client with the 10 s limit. The blocking twins are for threads that do not drive
// the runtime (the SDK server's connection threads); never call them from a runtime worker.

#include "api/api_client.hpp"
#include "api/records/social_records.hpp"
#include "api/request.hpp"
#include "api/session_api_client.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <expected>
#include <string>
#include <vector>

namespace halvenport::core::realtime::chat {

// The longest message the launcher sends, in characters (Unicode scalar values), as games may send.
inline constexpr std::size_t kMaxMessageChars = 2000;

// A send that did not succeed: its text, and whether the server may have stored the message all the
// same (the answer did not come, or came unreadable); such a send is not confirmed, not failed.
struct SendFailure {
    api::RequestError error;
    bool unconfirmed = false;
};

// The conversation with a friend, in the backend's order. Failures: "Falha ao conectar com o serviço de
// chat" (with its cause), "Erro ao carregar mensagens: " and the reply's "error" member (else its body),
// or the decoding failure.
boost::asio::awaitable<api::RequestResult<std::vector<api::ChatMessageDto>>> fetch_chat_history(
    api::SessionApiClient client, std::string friend_id);

// Sends `content` unchanged (callers trim it and never send an empty text). Failures: "Falha ao enviar
// mensagem" (with its cause), "Erro ao enviar mensagem: " and the reply's "error" member (else its body),
// or the decoding failure.
boost::asio::awaitable<std::expected<api::ChatMessageDto, SendFailure>> send_chat_message(api::SessionApiClient client,
                                                                                          std::string friend_id,
                                                                                          std::string content);
// The same, with the failure's text alone.
boost::asio::awaitable<api::RequestResult<api::ChatMessageDto>> post_chat_message(api::SessionApiClient client,
                                                                                  std::string friend_id,
                                                                                  std::string content);

api::RequestResult<std::vector<api::ChatMessageDto>> fetch_chat_history_blocking(boost::asio::any_io_executor runtime,
                                                                                 api::SessionApiClient client,
                                                                                 std::string friend_id);
api::RequestResult<api::ChatMessageDto> post_chat_message_blocking(boost::asio::any_io_executor runtime,
                                                                   api::SessionApiClient client, std::string friend_id,
                                                                   std::string content);

}  // namespace halvenport::core::realtime::chat
