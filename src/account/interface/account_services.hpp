#pragma once

// What the other areas and the composition root call of the account area: the signed-in account on
// the main window, the login window, the session's opening, and the inbox feed.

#include "api/records/social_records.hpp"
#include "app/session.hpp"
#include "core/state/config.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

class QThread;

namespace halvenport::base {
class Runtime;
}  // namespace halvenport::base

namespace halvenport::core::state {
class ConfigFile;
}  // namespace halvenport::core::state

namespace halvenport::account {

// What a session is opened with: the clients of its requests, the runtime its realtime connection runs
// on and the configuration that says whether it starts away; its subscribers follow `sessions` and show
// their messages on the UI thread.
struct SessionOpenLinks {
    QThread* ui_thread = nullptr;
    base::Runtime* runtime = nullptr;
    std::shared_ptr<const core::state::ConfigFile> config;
    std::shared_ptr<const app::SessionSource> sessions;
    app::SessionClients clients;
    // How often the realtime link pings; a far end silent for two of them is taken as gone.
    std::chrono::milliseconds realtime_ping_interval = std::chrono::seconds(30);
};

// The signed-in account, the login window and the session's realtime connection.
struct AccountServices {
    // The account area and the own profile from the configuration's user, or their signed-out defaults.
    std::function<void(const core::state::config::LauncherConfig&, bool online, bool in_game)>
        apply_user_to_main_window;
    std::function<void()> show_login_window;
    // Makes the session of a signed-in account with its realtime connection, whose messages reach the
    // realtime handling; it becomes the current one when the caller hands it to the session source.
    std::function<std::shared_ptr<app::Session>(const SessionOpenLinks&, const app::SessionAccount& account,
                                                const std::string& persona_status)>
        open_session;
};

// The inbox feed: emptied on sign-out; realtime items go to its front (duplicates by id dropped).
struct InboxServices {
    std::function<void()> load_inbox;
    std::function<void()> clear_inbox_feed;
    std::function<void(const api::NotificationItem&)> push_notification_item;
    std::function<void(const api::AnnouncementItem&)> push_announcement_item;
};

}  // namespace halvenport::account
