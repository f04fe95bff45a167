#pragma once

// The send path every request function shares: build, send, judge the status, decode the reply, and
// word each failure with the function's own texts.

#include "api/failure_texts.hpp"
#include "api/http_client.hpp"
#include "api/request_error.hpp"
#include "api/routes.hpp"
#include "json/json.hpp"

#include <boost/asio/awaitable.hpp>

#include <expected>
#include <string_view>

namespace halvenport::api {

template <class T>
using RequestResult = std::expected<T, RequestError>;

// A request that could not be built: the bearer_header text, the statistics limit, or the function's
// transport sentence with "invalid path segment" as its cause.
RequestError build_error(BuildFailure failure, const FailureTexts& texts);

// A transfer that failed: before any status, the transport sentence (or the transport error itself when
// the function has none); after a success head, the invalid-reply sentence; after a failure head, the
// status text as if the body had no "error" member.
RequestError transfer_error(const HttpError& error, const FailureTexts& texts);

// The invalid-reply sentence caused by "error decoding response body", caused by the reader's text.
RequestError decode_error(const FailureTexts& texts, const json::JsonReadError& error);

// Sends the request; a success status gives the whole reply, anything else the function's failure. The
// flags stop it early, as they stop any transfer.
boost::asio::awaitable<RequestResult<HttpResponse>> send_request(HttpClient client, BuiltRequest built,
                                                                 const FailureTexts& texts, TransferFlags flags = {});

template <class Reply>
RequestResult<Reply> decode_reply(std::string_view body, const FailureTexts& texts) {
    auto reply = json::read_json_record<Reply>(body);
    if (!reply) return std::unexpected(decode_error(texts, reply.error()));
    return std::move(*reply);
}

// send_request, then the success body decoded as `Reply`.
// GCC 12 at -O2 mistakes Asio's coroutine frame allocator for a mismatched new/delete pair here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
template <class Reply>
boost::asio::awaitable<RequestResult<Reply>> request_json(HttpClient client, BuiltRequest built,
                                                          const FailureTexts& texts, TransferFlags flags = {}) {
    auto response = co_await send_request(std::move(client), std::move(built), texts, std::move(flags));
    if (!response) co_return std::unexpected(std::move(response.error()));
    co_return decode_reply<Reply>(response->body, texts);
}
#pragma GCC diagnostic pop

}  // namespace halvenport::api
