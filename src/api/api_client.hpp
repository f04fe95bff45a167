#pragma once

#include "api/http_client.hpp"
#include "api/request_error.hpp"

#include <atomic>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace halvenport::api {

// The handle every backend request travels through. Cheap to copy; copies share the connections.
struct ApiClient {
    // The API base URL without any trailing "/"; request paths begin with "/".
    std::string base_url;
    HttpClient client;
};

// A client whose requests may take 35 s from the start of sending to the last body byte.
ApiClient new_api_client(std::string_view base_url);
// The same with a 10 s limit: the social refresh after realtime events and the local SDK server.
ApiClient new_short_api_client(std::string_view base_url);
// The same with a 20 s limit: the statistics requests of games.
ApiClient new_stats_api_client(std::string_view base_url);

inline constexpr std::string_view kInvalidTokenHeader = "Token inválido para cabeçalho HTTP";

// The session header, {"Authorization", "Bearer <token>"}; fails when the token cannot stand in a header.
std::expected<HttpHeaders, RequestError> bearer_header(std::string_view token);

// The delta patcher's client: no whole-request limit; a transfer that receives nothing for 30 s fails.
HttpClient new_patcher_http_client();

// The game downloader's client with the flags the download handlers set to stop it.
struct DownloadHandle {
    // No whole-request limit, but a transfer that receives nothing for 30 s fails.
    HttpClient client;
    std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> pause = std::make_shared<std::atomic<bool>>(false);

    // The flags in the form a transfer watches, so a stalled read stops within a second.
    TransferFlags transfer_flags() const { return {cancel, pause}; }
};

DownloadHandle new_downloader();

}  // namespace halvenport::api
