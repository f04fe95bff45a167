/*
 * Carries a built request through sending and judging, and words each failure from the caller's
 * FailureTexts. send_request drives the path: build failures go to build_error, broken transfers
 * to transfer_error, and complete replies with a failure status to status_failure. An empty
 * transport text lets the underlying error through unwrapped.
 */
#include "api/request.hpp"

#include "api/api_client.hpp"
#include "api/api_error.hpp"
#include "api/status.hpp"
#include "api/url.hpp"

namespace halvenport::api {

RequestError build_error(BuildFailure failure, const FailureTexts& texts) {
    switch (failure) {
        case BuildFailure::invalid_token_header:
            return RequestError(std::string(kInvalidTokenHeader));
        case BuildFailure::stats_batch_too_large:
            return RequestError(std::string(kStatsBatchTooLarge));
        case BuildFailure::invalid_path_segment:
            break;
    }
    // Only the path failure breaks out of the switch, because its sentence depends on the
    // function's texts.
    RequestError cause{std::string(kInvalidPathSegment)};
    if (texts.transport.empty()) return cause;
    return RequestError(std::string(texts.transport), std::move(cause));
}

RequestError transfer_error(const HttpError& error, const FailureTexts& texts) {
    if (error.status) {
        if (is_success_status(*error.status)) {
            if (texts.invalid_reply.empty()) return error.to_error();
            return RequestError(std::string(texts.invalid_reply), error.to_error());
        }
        // The body did not arrive whole, so no member text is passed on, whatever the rule says.
        return status_failure(texts, *error.status, std::nullopt);
    }
    if (texts.transport.empty()) return error.to_error();
    return RequestError(std::string(texts.transport), error.to_error());
}

RequestError decode_error(const FailureTexts& texts, const json::JsonReadError& error) {
    return RequestError(std::string(texts.invalid_reply),
                        RequestError("error decoding response body", RequestError(error.to_string())));
}

// The coroutine holds texts by reference across its suspension, so the table must outlive the
// transfer.
boost::asio::awaitable<RequestResult<HttpResponse>> send_request(HttpClient client, BuiltRequest built,
                                                                 const FailureTexts& texts, TransferFlags flags) {
    if (!built) co_return std::unexpected(build_error(built.error(), texts));
    HttpResult result = co_await client.send(std::move(*built), std::move(flags));
    if (!result) co_return std::unexpected(transfer_error(result.error(), texts));
    const int status = result->status();
    if (is_success_status(status)) co_return std::move(*result);
    std::optional<std::string> member;
    // The body is searched only under error_member; otherwise member stays empty.
    if (texts.rule == StatusRule::error_member) member = error_response_text(result->body);
    co_return std::unexpected(status_failure(texts, status, member));
}

}  // namespace halvenport::api
