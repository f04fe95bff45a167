#pragma once

// The cloud-save routes and the transfers through their signed URLs. Every request of one sync step
// goes through one SessionApiClient made with the cloud client (Clients::cloud), which gives each route
// request 120 s, and fails any request after 30 s without a connection or a byte either way. A save file's
// transfer through its signed URL has no whole-request limit: a slow link that keeps moving bytes finishes.

#include "api/api_client.hpp"
#include "api/records/content.hpp"
#include "api/request_error.hpp"
#include "api/session_api_client.hpp"

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvenport::api {

template <class T>
using CloudTask = boost::asio::awaitable<std::expected<T, RequestError>>;

// A refused cloud request in words: the reply's "error" member when it is a string, else
// "HTTP 503 Service Unavailable".
RequestError read_cloud_error(const HttpResponse& response);

// The user's saves of one game. None on 404: the game keeps no saves in the cloud.
CloudTask<std::optional<CloudStatus>> fetch_cloud_status(SessionApiClient client, std::string game_id);

// Signed GET URLs for these remote paths; a path the reply leaves out has none.
CloudTask<Urls> request_cloud_download(SessionApiClient client, std::string game_id, std::vector<std::string> paths);

// One file of an upload, as announced and as committed.
struct CloudFileEntry {
    std::string path;
    std::string sha256;
    std::uint64_t size = 0;
};

// Announces a change set and gets signed PUT URLs for its files.
CloudTask<Urls> request_cloud_upload(SessionApiClient client, std::string game_id, std::vector<CloudFileEntry> files,
                                     std::vector<std::string> deleted);

// Confirms the same change set once its files are sent. Any JSON reply is success; its content is unused.
CloudTask<void> commit_cloud_upload(SessionApiClient client, std::string game_id, std::vector<CloudFileEntry> files,
                                    std::vector<std::string> deleted);

// GET of a signed URL (no session header), its body handed to `on_data` piece by piece as it arrives (on
// the HTTP client's thread, so each call must be quick: a file write), never held whole. A status of 400
// to 599 fails and hands nothing on; `on_data` returning false stops the transfer ("transfer stopped by its
// receiver"). Error texts never carry the URL's query, which holds its credentials.
CloudTask<void> fetch_cloud_file(SessionApiClient client, std::string url,
                                 std::move_only_function<bool(std::string_view)> on_data);

// A PUT to a signed URL that did not store the object. `refused`: the storage answered 400 to 499, so
// this object alone was turned away (too large, a signature it no longer takes) and the error is its
// reason in words; otherwise the transfer itself failed (no answer, a server error, a source that
// stopped). `status` is the storage's refusing answer (400 to 599) when one came; `timed_out` says the
// transfer stalled.
struct CloudPutFailure {
    RequestError error;
    bool refused = false;
    std::optional<int> status;
    bool timed_out = false;
};

// PUT of the source's bytes to a signed URL, under the same rules, streamed from the source.
boost::asio::awaitable<std::expected<void, CloudPutFailure>> put_cloud_file(SessionApiClient client, std::string url,
                                                                            std::shared_ptr<BodySource> body);

}  // namespace halvenport::api
