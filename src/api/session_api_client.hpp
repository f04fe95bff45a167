#pragma once

#include "api/api_client.hpp"
#include "api/session_token.hpp"

#include <string_view>

namespace halvenport::api {

// A signed-in session's requests: its API base without trailing "/", its token and one of the clients
// made at start-up. Request functions of the session routes take this, so no caller handles a token.
struct SessionApiClient {
    ApiClient api;
    SessionToken token;
};

SessionApiClient new_session_api_client(std::string_view base_url, HttpClient client, SessionToken token);

}  // namespace halvenport::api
