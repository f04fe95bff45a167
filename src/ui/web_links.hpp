#pragma once

// The studio's web addresses and the one way the launcher hands an address or a folder to the desktop.

#include <QString>

#include <functional>
#include <string>
#include <string_view>

namespace halvenport::base {
class Runtime;
}

namespace halvenport::ui {

// Built-in addresses of the studio's sites (https, no trailing slash).
inline constexpr std::string_view kWebStoreBase = "https://store.orvekstudios.com";
// The web app the help menu's support page and the checkout in the browser open, signed in.
inline constexpr std::string_view kWebAppBase = "https://app.orvekstudios.com";

// The address the About window's link key opens: "about" and "support" have their pages, any
// other key opens the store's front page.
std::string about_link_address(std::string_view key);

// Store links come from the backend: only https addresses without any white space are opened.
bool is_openable_store_link(const QString& address);

// Opens an address or folder with the desktop's default handler, without waiting for it;
// a failure to start is ignored.
void open_url(const std::string& target);

// The same for a caller that tells the user the outcome: xdg-open runs on `runtime`'s blocking pool
// and `done` gets, on the UI thread, whether it started and exited with status 0. Without a runtime
// (start-up, tests) only whether it started is known, and `done` is called at once.
void open_url_and_report(base::Runtime* runtime, const std::string& target, std::function<void(bool opened)> done);

}  // namespace halvenport::ui
