#pragma once

// Pages of the studio's web app opened in the browser already signed in: the backend hands out a
// one-time code that the page address carries.

#include "api/api_client.hpp"
#include "api/session_token.hpp"
#include "app/context.hpp"

#include <boost/asio/awaitable.hpp>

#include <functional>
#include <string>
#include <string_view>

namespace halvenport::web_pages {

// The page address with the single sign-on code appended as the query's last parameter. The code is
// percent-encoded: a code holding "&" or "#" must not change which page opens.
std::string signed_in_address(std::string_view page_address, std::string_view code);

// Opens the web app's page at `path` (beginning with "/"): signed out at once, signed in after asking
// the backend for a code. Without a code the page opens signed out. With `done`, xdg-open is waited
// for and `done` learns on the UI thread whether the page opened; without it nothing reports back.
void open_web_app_with_sso(const handlers::HandlerContext& context, std::string_view path,
                           std::function<void(bool opened)> done = {});

// Asks for the code, then posts the opening of the page to the UI thread. The code never reaches a
// log line: a failure is logged with its error only.
boost::asio::awaitable<void> run_sso_open_task(api::ApiClient api, api::SessionToken token, std::string page_address,
                                               base::Runtime* runtime, std::function<void(bool opened)> done);

}  // namespace halvenport::web_pages
