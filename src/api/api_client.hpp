#pragma once

#include "api/http_client.hpp"
#include "api/request_error.hpp"
#include "api/session_token.hpp"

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

// Requests to this API base (any trailing "/" dropped) through a client made at start-up.
ApiClient api_client_for(std::string_view base_url, HttpClient client);

// Where trailer stills come from: the video service's still host. Development builds take
// HALVENPORT_DEV_TRAILER_STILL_BASE instead when it is set, so the local demo serves its own.
std::string trailer_still_base();

// The HTTP clients of the program, made once at start-up (make_clients in api/client_factory.hpp), one
// per kind of limit; everything that sends borrows one of them.
struct Clients {
    HttpClient main;         // 35 s from sending to the last body byte: the store, the card's requests
    HttpClient account;      // 35 s: sign-in, the session, the profile, friends
    HttpClient social;       // 35 s
    HttpClient short_limit;  // 10 s: the social refresh after realtime events, the local SDK server, ICE servers
    HttpClient stats;        // 20 s: the statistics requests of games, the inbox requests
    HttpClient catalog;      // 8 s: the game catalogue
    HttpClient cloud;        // 120 s per cloud-save route request, none for a save file's transfer; 30 s
                             // without a connection or a byte either way fails any of them
    HttpClient content;      // 20 s, the launcher's user agent: the content routes and their signed URLs
    HttpClient objects;      // manifests under the storage base: no whole-request limit, 20 s without a byte
    HttpClient patcher;      // no whole-request limit; a transfer that receives nothing for 30 s fails
    HttpClient downloader;   // the same, for game downloads
    HttpClient images;       // 30 s, no user agent of ours: remote pictures (store art, icons, avatars)
};

// The game downloader's client with the flags the download handlers set to stop it.
struct DownloadHandle {
    // No whole-request limit, but a transfer that receives nothing for 30 s fails.
    HttpClient client;
    std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> pause = std::make_shared<std::atomic<bool>>(false);

    // The flags in the form a transfer watches, so a stalled read stops within a second.
    TransferFlags transfer_flags() const { return {cancel, pause}; }
};

// One download's handle: the downloader client made at start-up, with flags of its own.
DownloadHandle new_downloader(HttpClient client);

}  // namespace halvenport::api
