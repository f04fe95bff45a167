#pragma once

// The studio's web addresses and the one way the launcher hands an address or a folder to the desktop.

#include "ui/toasts.hpp"

#include <QString>

#include <functional>
#include <memory>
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

// What an opening hands to the desktop, for the sentence its failure shows.
enum class DesktopItem { folder, web_page };

// One folder or web page to open, and the title of the toast that tells its failure.
struct DesktopOpening {
    DesktopItem item = DesktopItem::folder;
    std::string target;
    std::string title = "Halvenport";
    // What the failure names in place of `target`, when that carries a secret (a one-time sign-in code).
    std::string shown_target;
};

// The toast that tells `opening` failed: "Não foi possível abrir a pasta." or "Não foi possível abrir o
// navegador.", with the folder or the address as its detail.
Toast open_failure_toast(const DesktopOpening& opening);

// The one way the launcher opens a folder or a web page: xdg-open runs on `runtime`'s blocking pool and is
// waited for; when it cannot start or exits with a failure, `toasts` shows open_failure_toast, else
// `opened` runs. Both on the UI thread. A folder that does not exist yet is made first (with its parents),
// there too. Without a runtime (start-up, tests) only whether it started is known, and the answer comes at
// once. On the UI thread.
void open_on_desktop(base::Runtime* runtime, std::shared_ptr<Toasts> toasts, DesktopOpening opening,
                     std::function<void()> opened = {});

}  // namespace halvenport::ui
