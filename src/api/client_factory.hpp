#pragma once

// Where HTTP clients come from. Each client owns a connection cache (and a thread while busy), so the
// program makes its clients once, at start-up, and passes them to the code that sends; tests make
// their own. Only start-up code and tests include this header.

#include "api/api_client.hpp"
#include "api/http_client.hpp"

#include <string_view>

namespace halvenport::api {

// A new client with its own connections (and a thread while it has transfers).
HttpClient make_http_client(HttpClientOptions options = {});

// For the end of the process: fails every running transfer as shut down and joins every client's
// thread; a request sent later, on any client, fails at once. Nothing of libcurl runs after it.
void shut_down_http_clients();

// Every client of the program, with the limits and user agents Clients lists.
Clients make_clients();

// The options of Clients::cloud: 120 s for a route request, no whole-request limit for a save file's
// transfer, 30 s without a connection or a byte either way.
HttpClientOptions cloud_client_options();

// A new client for this API base whose requests may take 35 s from the start of sending to the last body byte.
ApiClient new_api_client(std::string_view base_url);
// The same with a 10 s limit.
ApiClient new_short_api_client(std::string_view base_url);
// The delta patcher's client: no whole-request limit; a transfer that receives nothing for 30 s fails.
HttpClient new_patcher_http_client();
// A download handle with a downloader client of its own.
DownloadHandle new_downloader();

}  // namespace halvenport::api
