#pragma once

#include "api/address.hpp"
#include "api/request_error.hpp"
#include "base/runtime.hpp"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace halvenport::api {

namespace asio = boost::asio;

// Header names are kept as sent; response header names are lower-cased.
using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// The first header of that name (case-insensitive), if any.
std::optional<std::string_view> find_header(const HttpHeaders& headers, std::string_view name);

// True when every byte may stand in an HTTP header value: tab, 32-126, or 128 and above.
bool is_valid_header_value(std::string_view value);

// A request body read piece by piece on the client's transfer thread, so that a large file is sent
// without ever being held whole. Each call must be quick (a file read).
class BodySource {
public:
    virtual ~BodySource() = default;
    // The number of bytes read() gives in all, sent as the body's length.
    virtual std::uint64_t size() const = 0;
    // Fills the front of `buffer` with the next bytes and says how many; none stops the transfer
    // (HttpError::Kind::Aborted).
    virtual std::optional<std::size_t> read(std::span<char> buffer) = 0;
    // Starts again from the first byte, for a body sent a second time; false when it cannot.
    virtual bool rewind() = 0;
};

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    HttpHeaders headers;
    // Sent as is, with content_type; absent means no body and no content type.
    std::optional<std::string> body;
    // In place of `body`, for a method other than GET and HEAD: the bytes come from the source as they
    // are sent, with content_type.
    std::shared_ptr<BodySource> body_source;
    std::string content_type;
    // Ask for the bytes from `range_start` on (to `range_end` inclusive, when given).
    std::optional<std::uint64_t> range_start;
    std::optional<std::uint64_t> range_end;
    // For a transfer whose length follows the data and the link (a save file through its signed URL): the
    // client's whole-request limit does not apply, only its stall limits (low speed, connect), so a slow
    // link that keeps moving bytes is never cut.
    bool no_whole_limit = false;
};

// A request with a JSON body.
HttpRequest json_request(std::string method, std::string url, std::string json_body);

// The status line and headers of the final response (redirects already followed).
struct HttpHead {
    int status = 0;
    HttpHeaders headers;

    std::optional<std::string_view> header(std::string_view name) const { return find_header(headers, name); }
};

struct HttpResponse {
    HttpHead head;
    std::string body;

    int status() const { return head.status; }
    std::optional<std::string_view> header(std::string_view name) const { return head.header(name); }
};

// A transfer that ended without a complete response. Its texts never hold a URL query or a header value.
struct HttpError {
    enum class Kind {
        Request,    // nothing usable arrived: bad URL or header, resolving, connecting, TLS, sending
        Timeout,    // the client's whole-request limit or the low-speed limit was reached
        Body,       // the head arrived but the body could not be read to its end
        Cancelled,  // the request's cancel flag was set
        Paused,     // the request's pause flag was set
        Aborted,    // the body sink refused more data, or the body source gave none
    };

    Kind kind = Kind::Request;
    // The status when the response head had arrived before the failure.
    std::optional<int> status;
    // The client's own description, e.g. "error sending request for url (https://host/path)".
    std::string message;
    // What the HTTP library said, e.g. "Could not resolve host: host".
    std::string detail;

    bool head_received() const { return status.has_value(); }
    // What failed in the user's words, by kind, e.g. "Não foi possível conectar ao servidor".
    std::string_view user_sentence() const;
    // The user's sentence, caused by the message, caused by the library's detail.
    RequestError to_error() const;
};

using HttpResult = std::expected<HttpResponse, HttpError>;

// Receives a streamed response body on the client's transfer thread, so it must be quick (a file write).
struct BodySink {
    // Called once with the final head, before the first body byte; false stops the transfer (Aborted).
    std::move_only_function<bool(const HttpHead&)> on_head;
    // Called with each piece of the body; false stops the transfer (Aborted).
    std::move_only_function<bool(std::string_view)> on_data;
};

// Flags a caller may set from any thread while a transfer runs; the transfer stops within a second,
// even when the connection is stalled.
struct TransferFlags {
    std::shared_ptr<const std::atomic<bool>> cancel;
    std::shared_ptr<const std::atomic<bool>> pause;
    // Once requested, the transfer stops as by `cancel` (a quit).
    std::stop_token stop;
};

struct HttpClientOptions {
    // The whole-request limit, from the start of sending until the body has been read; none: unlimited.
    std::optional<std::chrono::milliseconds> timeout;
    // Fail a transfer that moves no byte either way for this long; none: no such limit.
    std::optional<std::chrono::seconds> low_speed_time;
    // Fail a request whose connection (TLS included) is not up after this long; none: the HTTP library's
    // own limit, within `timeout`.
    std::optional<std::chrono::seconds> connect_timeout;
    // Sent as User-Agent when not empty.
    std::string user_agent;
    // A PEM file of trusted roots in place of the system bundle; for tests with their own CA.
    std::string ca_file;
    // Threads running transfers, each with its own connections; a new transfer goes to the one with
    // the fewest. More than one pays off only for many short transfers at once.
    unsigned transfer_threads = 1;
    // Redirects may not lead to an address on the user's own machine or network (loopback, link-local,
    // private) once the first request reached one outside it: a picture or update host must not point
    // the launcher at a router or a local service. Checked on the address each hop connected to, so a
    // name that resolves inward counts too. (A redirect from https to plain http fails for every client.)
    bool redirects_stay_outside = false;
    // What counts as such an address. Tests, whose servers all listen on loopback, stand in one that
    // calls one loopback address outside.
    bool (*is_local_address)(std::string_view address) = is_local_network_address;
};

// An HTTP/1.1 and HTTP/2 client over libcurl: one multi handle, driven by a thread of its own, with its
// connection cache (or several such, see HttpClientOptions::transfer_threads). Requests are submitted
// from any thread and awaited from coroutines; the result resumes on the awaiting coroutine's executor.
// Copies share the connections; the threads stop with the last copy.
//
// Because each one is a thread, clients are made once at start-up (api/client_factory.hpp) and passed
// to the code that sends. A default-constructed HttpClient is no client: it holds no thread, and every
// request on it fails at once.
class HttpClient {
public:
    HttpClient() = default;

    // Sends the request and collects the whole body.
    asio::awaitable<HttpResult> send(HttpRequest request, TransferFlags flags = {}) const;

    // Sends the request and hands the body to `sink` as it arrives; the result's body stays empty.
    asio::awaitable<HttpResult> send_streaming(HttpRequest request, BodySink sink, TransferFlags flags = {}) const;

    // Callback form of the two above for code outside coroutines; `done` runs on the transfer thread.
    void submit(HttpRequest request, std::optional<BodySink> sink, TransferFlags flags,
                std::move_only_function<void(HttpResult)> done) const;

    const HttpClientOptions& options() const;

    // This client (its connections shared) whose every transfer also stops as cancelled once `stop` is
    // requested, unless the transfer's flags bring a stop of their own. A stop this client ends at
    // already still holds: `client.ending_at(quit).ending_at(account_left)` ends at the first of both.
    HttpClient ending_at(std::stop_token stop) const;
    // Whether the stop given to ending_at has been requested.
    bool stop_requested() const { return m_stop.stop_requested(); }

    // Transfers sent through this client's connections, by it or a client sharing them, that have not
    // ended yet: what was on its way at a moment, as against what was sent after it (for tests).
    std::size_t transfers_in_flight() const;
    // Whether `other` sends through the same connections.
    bool shares_connections_with(const HttpClient& other) const { return m_engine == other.m_engine; }

    struct Engine;

private:
    // Visible only where api/client_factory.hpp declares it again: start-up code and tests.
    friend HttpClient make_http_client(HttpClientOptions options);
    explicit HttpClient(HttpClientOptions options);

    std::shared_ptr<Engine> m_engine;
    std::stop_token m_stop;
    // What joins two stops into m_stop, held by every copy and every transfer sent through one.
    std::shared_ptr<const void> m_joined_stops;
};

}  // namespace halvenport::api
