#include "core/realtime/chat.hpp"

#include "api/api_error.hpp"
#include "api/charset.hpp"
#include "api/routes.hpp"
#include "api/status.hpp"
#include "core/content/block_on.hpp"

namespace halvenport::core::realtime::chat {

namespace {

namespace asio = boost::asio;

struct ChatTexts {
    std::string_view transport;
    std::string_view refused;  // followed by the reply's body
};

constexpr ChatTexts kHistory{"Falha ao conectar com o serviço de chat", "Erro ao carregar mensagens: "};
constexpr ChatTexts kSend{"Falha ao enviar mensagem", "Erro ao enviar mensagem: "};

// Sends the request and reads a success body as `Reply`. A refused reply is told by its "error" member
// when it has one (what a toast can show), else by its body as the server sent it.
template <class Reply>
asio::awaitable<std::expected<Reply, SendFailure>> chat_request(api::HttpClient client, api::BuiltRequest built,
                                                                ChatTexts texts) {
    const api::FailureTexts failure{.transport = texts.transport};
    if (!built) co_return std::unexpected(SendFailure{api::build_error(built.error(), failure)});
    api::HttpResult result = co_await client.send(std::move(*built));
    if (!result) {
        const api::HttpError& error = result.error();
        // Only a request that never left leaves nothing behind; one that ran out of time, or whose answer
        // broke off, may have been stored all the same.
        const bool unconfirmed =
            error.kind != api::HttpError::Kind::Request && !(error.status && !api::is_success_status(*error.status));
        if (!error.status)
            co_return std::unexpected(
                SendFailure{api::RequestError(std::string(texts.transport), error.to_error()), unconfirmed});
        // The head arrived but the body did not: a refused reply with an unreadable body quotes nothing.
        if (!api::is_success_status(*error.status))
            co_return std::unexpected(SendFailure{api::RequestError(std::string(texts.refused))});
        co_return std::unexpected(SendFailure{error.to_error(), unconfirmed});
    }
    if (!api::is_success_status(result->status())) {
        const auto content_type = result->header("content-type");
        const std::string body =
            api::decode_text(result->body, api::content_type_charset(content_type.value_or("")).value_or(""));
        const std::optional<std::string> said = api::error_response_text(body);
        co_return std::unexpected(SendFailure{api::RequestError(std::string(texts.refused) + (said ? *said : body))});
    }
    auto reply = json::read_json_record<Reply>(result->body);
    if (!reply) {
        // Taken, but its record cannot be read: the message may well be stored.
        co_return std::unexpected(SendFailure{
            api::RequestError("error decoding response body", api::RequestError(reply.error().to_string())), true});
    }
    co_return std::move(*reply);
}

template <class Reply>
api::RequestResult<Reply> plain(std::expected<Reply, SendFailure> result) {
    if (!result) return std::unexpected(std::move(result.error().error));
    return std::move(*result);
}

}  // namespace

asio::awaitable<api::RequestResult<std::vector<api::ChatMessageDto>>> fetch_chat_history(api::SessionApiClient client,
                                                                                         std::string friend_id) {
    co_return plain(co_await chat_request<std::vector<api::ChatMessageDto>>(
        client.api.client, api::routes::chat_history(client.api.base_url, client.token, friend_id), kHistory));
}

asio::awaitable<std::expected<api::ChatMessageDto, SendFailure>> send_chat_message(api::SessionApiClient client,
                                                                                   std::string friend_id,
                                                                                   std::string content) {
    co_return co_await chat_request<api::ChatMessageDto>(
        client.api.client, api::routes::chat_send(client.api.base_url, client.token, friend_id, content), kSend);
}

asio::awaitable<api::RequestResult<api::ChatMessageDto>> post_chat_message(api::SessionApiClient client,
                                                                           std::string friend_id, std::string content) {
    co_return plain(co_await send_chat_message(std::move(client), std::move(friend_id), std::move(content)));
}

api::RequestResult<std::vector<api::ChatMessageDto>> fetch_chat_history_blocking(asio::any_io_executor runtime,
                                                                                 api::SessionApiClient client,
                                                                                 std::string friend_id) {
    return content::block_on(runtime, fetch_chat_history(std::move(client), std::move(friend_id)));
}

api::RequestResult<api::ChatMessageDto> post_chat_message_blocking(asio::any_io_executor runtime,
                                                                   api::SessionApiClient client, std::string friend_id,
                                                                   std::string content) {
    return content::block_on(runtime, post_chat_message(std::move(client), std::move(friend_id), std::move(content)));
}

}  // namespace halvenport::core::realtime::chat
