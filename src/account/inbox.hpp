#pragma once

// The inbox in the main window's top bar: the notifications and platform notices panels' loads, the
// clear of the notifications, the initial load after a sign-in or a restored session, and the realtime
// pushes, all through the inbox feed the composition root owns. No inbox failure is shown to the user:
// failures are logged (target halvenport::handlers::inbox) and the panels show what the feed holds.

#include "account/inbox_feed.hpp"
#include "account/interface/account_services.hpp"
#include "api/http_client.hpp"
#include "api/session_api_client.hpp"
#include "app/session.hpp"
#include "base/runtime.hpp"
#include "core/state/config_file.hpp"

#include <memory>
#include <optional>

namespace halvenport::account::inbox {

// What the inbox reaches outside its feed.
struct InboxLinks {
    base::Runtime* runtime = nullptr;
    std::shared_ptr<const app::SessionSource> sessions;
    // Read for the offline mode.
    std::shared_ptr<const core::state::ConfigFile> config;
    // The inbox requests' client (20 s).
    api::HttpClient client;
};

// The current session's client for one inbox request. None while offline or without a stored token.
std::optional<api::SessionApiClient> current_api_session(const InboxLinks& links);
// The same for `session`.
std::optional<api::SessionApiClient> api_session_of(const InboxLinks& links,
                                                    const std::shared_ptr<const app::Session>& session);

// Serves the top bar's `load_notifications`, `load_platform_notices` and `clear_notifications` on `feed`.
void register_inbox_callbacks(InboxPanelsState& top_bar, InboxLinks links, InboxFeed feed);

// The initial load: both lists at once, stored together; the badges of `window` follow, and nothing is
// marked read. Sends nothing while offline or without a token.
void load_inbox(const InboxLinks& links, InboxFeed feed, const InboxFeed::WindowHandle& window);

// Fills the inbox slice's feed members with this module over `feed`, shown in `top_bar`.
void install_inbox_services(account::InboxServices& inbox, InboxFeed feed, InboxPanelsState& top_bar);

// Fills the inbox slice's initial load, which reaches the backend through `links`; before any session starts.
void install_inbox_load(account::InboxServices& inbox, InboxLinks links, InboxFeed feed, InboxPanelsState& top_bar);

}  // namespace halvenport::account::inbox
