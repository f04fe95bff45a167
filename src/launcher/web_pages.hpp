#pragma once

// Pages of the studio's web app opened in the browser already signed in: the backend hands out a
// one-time code that the page address carries.

#include "api/session_api_client.hpp"
#include "app/session.hpp"
#include "base/runtime.hpp"
#include "ui/toasts.hpp"

#include <boost/asio/awaitable.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace halvenport::launcher {

// The page address with the single sign-on code appended as the query's last parameter. The code is
// percent-encoded: a code holding "&" or "#" must not change which page opens.
std::string signed_in_address(std::string_view page_address, std::string_view code);

// Opens the web app's page at `path` (beginning with "/"): signed out at once, signed in after asking
// the backend for a code. Without a code the page opens signed out. The page opens as every web page
// does (ui::open_on_desktop): a failure shows on `toasts` under `title` with the page's address without
// its code, and `opened` runs once the browser took it.
// What opening a page signed in uses: the signed-in session, and the runtime that asks for the code.
struct WebPageLinks {
    base::Runtime* runtime = nullptr;
    std::shared_ptr<const app::SessionSource> sessions;
};

void open_web_app_with_sso(const WebPageLinks& links, std::string_view path, std::shared_ptr<ui::Toasts> toasts,
                           std::string title = "Halvenport", std::function<void()> opened = {});

// Asks for the code with `session`, then posts the opening of the page to the UI thread while that
// session's scope lives. The code never reaches a log line or a toast: a failure is logged with its
// error only.
boost::asio::awaitable<void> run_sso_open_task(std::shared_ptr<const app::Session> session, std::string page_address,
                                               base::Runtime* runtime, std::shared_ptr<ui::Toasts> toasts,
                                               std::string title, std::function<void()> opened);

}  // namespace halvenport::launcher
