/*
 * Fills the social services with closures that serve the friends panel alone, then builds the
 * event receiver over the same shared objects. Both refreshes look up the session source and the
 * current session when called, so `links` may still be empty during installation. They hold the
 * panel weakly and do nothing once it is destroyed.
 */
#include "social/social_wiring.hpp"

#include "social/friends_controller.hpp"
#include "social/friends_state.hpp"
#include "social/interface/social_services.hpp"

#include <QPointer>

namespace halvenport::social {

std::shared_ptr<SocialEvents> install_social_services(const std::shared_ptr<social::SocialServices>& social,
                                                      const std::shared_ptr<const SocialLinks>& links,
                                                      FriendsState& panel,
                                                      const std::shared_ptr<SocialWindows>& windows,
                                                      const std::shared_ptr<Conversations>& conversations,
                                                      const std::shared_ptr<SocialAccount>& account) {
    // Before the registrations: no friends window, and a realtime friend event refreshes the panel.
    social->friends_window = []() -> social::FriendsWindowServices* { return nullptr; };
    // Shares ownership of `windows`, so the closure stays valid after the caller drops its
    // pointer.
    social->hide_social_windows = [windows] { windows->hide_all(); };
    social->mark_friends_window_hosting = [] {};
    social->spawn_friends_refresh = [links, account, conversations, panel = QPointer<FriendsState>(&panel)] {
        if (!links->sessions || panel.isNull()) return;
        auto session = links->sessions->current();
        if (!session) return;
        // Set only once a session is found; signed out, no request would follow the loading mark.
        panel->set_friends_loading(true);
        spawn_friends_refresh(*links, {account, conversations, panel.data(), nullptr}, std::move(session));
    };
    // Refreshes without setting the loading mark, unlike the refresh above.
    social->refresh_friends_after_event = [links, account, conversations, panel = QPointer<FriendsState>(&panel)] {
        if (!links->sessions || panel.isNull()) return;
        auto session = links->sessions->current();
        if (!session) return;
        spawn_friends_refresh(*links, {account, conversations, panel.data(), nullptr}, std::move(session));
    };

    social->open_chat_window = [](const std::string&) {};
    social->chat_window = []() -> social::ChatWindowServices* { return nullptr; };
    social->sync_presence = [] {};
    social->save_offline_mode = [](bool) {};

    conversations->show_unread_counts_in(panel.friend_rows());
    // The events object holds `social`, but no closure above holds the events object, so these
    // form no ownership cycle.
    return std::make_shared<SocialEvents>(social, links, conversations, account);
}

}  // namespace halvenport::social
