/*
 * Carries out the cloud-save requests: reading the status, asking for signed URLs, moving files
 * through them and committing an upload. Most route requests go through send_cloud_request, which
 * turns a request that could not be built, a transport failure or a non-success status into a
 * RequestError; cloud_json_request adds the decoding of the reply. File transfers go straight to
 * the URL they are given, lift the whole-request limit and keep the URL's query out of their
 * errors.
 */
#include "api/cloud_requests.hpp"

#include "api/api_error.hpp"
#include "api/routes.hpp"
#include "api/status.hpp"
#include "api/url.hpp"
#include "json/value.hpp"

#include <fmt/format.h>

namespace halvenport::api {

namespace {

// A batch that is too large shares the path segment's text. The switch has no default, so a new
// enumerator falls through to that text as well until it gets a case.
RequestError build_failure(BuildFailure failure) {
    switch (failure) {
        case BuildFailure::invalid_token_header:
            return RequestError(std::string(kInvalidTokenHeader));
        case BuildFailure::invalid_path_segment:
        case BuildFailure::stats_batch_too_large:
            break;
    }
    return RequestError(std::string(kInvalidPathSegment));
}

RequestError unreadable_reply(const json::JsonReadError& error) {
    return RequestError("error decoding response body: " + error.to_string());
}

// Sends an API request; a success status gives the reply, any other status read_cloud_error.
CloudTask<HttpResponse> send_cloud_request(const SessionApiClient& client, BuiltRequest built) {
    // An unbuilt request holds only its reason, so this test comes before the dereference and
    // nothing is sent.
    if (!built) co_return std::unexpected(build_failure(built.error()));
    HttpResult result = co_await client.api.client.send(std::move(*built));
    if (!result) co_return std::unexpected(result.error().to_error());
    if (!is_success_status(result->status())) co_return std::unexpected(read_cloud_error(*result));
    co_return std::move(*result);
}

// A success status is not enough here: a body that does not read as Reply is a failure too. The
// client is borrowed by reference, which holds because callers await this at once while their own
// frames keep the client alive.
template <class Reply>
CloudTask<Reply> cloud_json_request(const SessionApiClient& client, BuiltRequest built) {
    auto response = co_await send_cloud_request(client, std::move(built));
    if (!response) co_return std::unexpected(std::move(response.error()));
    auto reply = json::read_json_record<Reply>(response->body);
    if (!reply) co_return std::unexpected(unreadable_reply(reply.error()));
    co_return std::move(*reply);
}

// The upload request and the commit both build their entries here, so they describe a file in the
// same form. Starting from array() makes an empty list "[]" and not null.
nlohmann::json file_entries(const std::vector<CloudFileEntry>& files) {
    nlohmann::json entries = nlohmann::json::array();
    for (const auto& file : files) {
        entries.push_back({{"path", file.path}, {"sha256", file.sha256}, {"size", file.size}});
    }
    return entries;
}

// Both ends count: 400 and 599 are refused, 399 and 600 are not.
bool is_refused_status(int status) {
    return status >= 400 && status <= 599;
}

// A refused signed transfer worded like a transport error, with the URL's query cut.
RequestError signed_status_error(int status, std::string_view safe_url) {
    // A 404 is worded as "client", a 503 as "server"; anything under 500 reads as "client", so
    // callers pass only refused statuses. They also cut the query beforehand, since this prints
    // the URL as given.
    return RequestError(fmt::format("HTTP status {} error ({}) for url ({})", status < 500 ? "client" : "server",
                                    status_text(status), safe_url));
}

}  // namespace

// Serves the API routes and refused uploads alike. Without a usable "error" string, as with a body
// that is not JSON, the text is "HTTP " and the status.
RequestError read_cloud_error(const HttpResponse& response) {
    const auto value = parse_json_value(response.body);
    if (auto text = extract_api_error(value ? &*value : nullptr)) return RequestError(std::move(*text));
    return RequestError("HTTP " + status_text(response.status()));
}

// Sends by itself because send_cloud_request would turn a 404 into an error, while here it is a
// valid answer.
CloudTask<std::optional<CloudStatus>> fetch_cloud_status(SessionApiClient client, std::string game_id) {
    auto built = routes::cloud_status(client.api.base_url, client.token, game_id);
    if (!built) co_return std::unexpected(build_failure(built.error()));
    HttpResult result = co_await client.api.client.send(std::move(*built));
    if (!result) co_return std::unexpected(result.error().to_error());
    // Must come before the success test, which a 404 fails; the caller gets an empty optional,
    // distinct from an error.
    if (result->status() == 404) co_return std::nullopt;
    if (!is_success_status(result->status())) co_return std::unexpected(read_cloud_error(*result));
    auto status = json::read_json_record<CloudStatus>(result->body);
    if (!status) co_return std::unexpected(unreadable_reply(status.error()));
    co_return std::move(*status);
}

// Arguments are taken by value, as in the other public coroutines here: the frame then owns them
// while it is suspended, even if the caller's own are gone.
CloudTask<Urls> request_cloud_download(SessionApiClient client, std::string game_id, std::vector<std::string> paths) {
    co_return co_await cloud_json_request<Urls>(
        client, routes::cloud_download(client.api.base_url, client.token, game_id, paths));
}

CloudTask<Urls> request_cloud_upload(SessionApiClient client, std::string game_id, std::vector<CloudFileEntry> files,
                                     std::vector<std::string> deleted) {
    co_return co_await cloud_json_request<Urls>(
        client, routes::cloud_upload(client.api.base_url, client.token, game_id, file_entries(files), deleted));
}

CloudTask<void> commit_cloud_upload(SessionApiClient client, std::string game_id, std::vector<CloudFileEntry> files,
                                    std::vector<std::string> deleted) {
    auto response = co_await send_cloud_request(
        client, routes::cloud_commit(client.api.base_url, client.token, game_id, file_entries(files), deleted));
    if (!response) co_return std::unexpected(std::move(response.error()));
    // The reply's content is unused, but it must be JSON: anything else is not the commit's answer.
    if (auto reply = json::read_json_record<nlohmann::json>(response->body); !reply) {
        // Passes on the reader's text alone, without the prefix that unreadable_reply adds.
        co_return std::unexpected(RequestError(reply.error().to_string()));
    }
    co_return std::expected<void, RequestError>{};
}

// Hands the file to on_data piece by piece as it arrives, so it is not gathered in memory here.
CloudTask<void> fetch_cloud_file(SessionApiClient client, std::string url,
                                 std::move_only_function<bool(std::string_view)> on_data) {
    HttpRequest request;
    request.url = std::move(url);
    request.no_whole_limit = true;
    // Taken now because the request, URL included, is moved into the transfer below.
    const std::string safe_url = strip_url_query(request.url);
    // Only a success's body is the file; a refusal's is dropped. The sink ends with the transfer, before
    // this resumes, so it borrows the flag.
    bool refused = false;
    BodySink sink{.on_head =
                      [refused = &refused](const HttpHead& head) {
                          *refused = is_refused_status(head.status);
                          // Lets the transfer run on even after a refusal, so that the result
                          // still carries the status checked below. The refused body's pieces are
                          // likewise accepted without reaching on_data.
                          return true;
                      },
                  .on_data = [refused = &refused, on_data = std::move(on_data)](
                                 std::string_view piece) mutable { return *refused || on_data(piece); }};
    HttpResult result = co_await client.api.client.send_streaming(std::move(request), std::move(sink));
    if (!result) co_return std::unexpected(result.error().to_error());
    if (is_refused_status(result->status())) co_return std::unexpected(signed_status_error(result->status(), safe_url));
    co_return std::expected<void, RequestError>{};
}

// A failure carries the error, a flag set only for statuses 400 to 499, the status when a reply
// came, and, when none came, whether the transfer timed out.
boost::asio::awaitable<std::expected<void, CloudPutFailure>> put_cloud_file(SessionApiClient client, std::string url,
                                                                            std::shared_ptr<BodySource> body) {
    HttpRequest request;
    request.method = "PUT";
    request.url = std::move(url);
    request.body_source = std::move(body);
    request.no_whole_limit = true;
    const std::string safe_url = strip_url_query(request.url);
    HttpResult result = co_await client.api.client.send(std::move(request));
    if (!result) {
        // No reply means no status, hence the nullopt; a timeout is marked apart from other
        // transport failures.
        co_return std::unexpected(CloudPutFailure{result.error().to_error(), false, std::nullopt,
                                                  result.error().kind == HttpError::Kind::Timeout});
    }
    const int status = result->status();
    // The error pairs two texts: the message from the reply, then the wording with status and
    // shortened URL. A 403 with {"error": "expired"} has the message "expired"; without such a
    // member the message is "HTTP " and the status.
    if (status >= 400 && status <= 499) {
        // The storage's own words when it gives them, the status otherwise.
        co_return std::unexpected(CloudPutFailure{
            RequestError(read_cloud_error(*result).message(), signed_status_error(status, safe_url)), true, status});
    }
    // Only 500 to 599 can still match here, so a 503 leaves the flag false and its reply body is
    // not consulted.
    if (is_refused_status(status))
        co_return std::unexpected(CloudPutFailure{signed_status_error(status, safe_url), false, status});
    co_return std::expected<void, CloudPutFailure>{};
}

}  // namespace halvenport::api
