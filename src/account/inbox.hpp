#pragma once

// The inbox in the main window's top bar: the notifications and platform notices panels' loads, the
// clear of the notifications, the initial load after a sign-in or a restored session, and the realtime
// pushes, all through the inbox feed the composition root owns. No inbox failure is shown to the user:
// failures are logged (target halvenport::handlers::inbox) and the panels show what the feed holds.

#include "account/inbox_feed.hpp"
#include "account/interface/account_services.hpp"
#include "app/context.hpp"
#include "core/inbox.hpp"

#include <memory>
#include <optional>

namespace halvenport::ui {
class TopBarState;
}

namespace halvenport::account::inbox {

// A request context for one inbox request: the configured API base with the 20 s client, and the
// session token. None while offline or without a stored token.
std::optional<core::inbox::InboxSession> current_api_session(const handlers::HandlerContext& context);

// Serves the top bar's `load_notifications`, `load_platform_notices` and `clear_notifications` on `feed`.
void register_inbox_callbacks(ui::TopBarState& top_bar, const handlers::HandlerContext& context, InboxFeed feed);

// The initial load: both lists at once, stored together; the badges of `window` follow, and nothing is
// marked read. Sends nothing while offline or without a token.
void load_inbox(const handlers::HandlerContext& context, InboxFeed feed, const InboxFeed::WindowHandle& window);

// Fills the inbox slice with this module over `feed`, shown in `top_bar`.
void install_inbox_services(account::InboxServices& inbox, InboxFeed feed, ui::TopBarState& top_bar);

}  // namespace halvenport::account::inbox
