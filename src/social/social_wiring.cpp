#include "social/social_wiring.hpp"

#include "social/friends_controller.hpp"
#include "social/friends_state.hpp"
#include "social/interface/social_services.hpp"

#include <QPointer>

namespace halvenport::social {

std::shared_ptr<SocialEvents> install_social_services(const std::shared_ptr<social::SocialServices>& social,
                                                      FriendsState& panel,
                                                      const std::shared_ptr<SocialWindows>& windows,
                                                      const std::shared_ptr<Conversations>& conversations,
                                                      const std::shared_ptr<SocialAccount>& account) {
    // Before the registrations: no friends window, and a realtime friend event refreshes the panel.
    social->friends_window = []() -> social::FriendsWindowView* { return nullptr; };
    social->hide_social_windows = [windows] { windows->hide_all(); };
    social->mark_friends_window_hosting = [] {};
    social->spawn_friends_refresh = [account,
                                     panel = QPointer<FriendsState>(&panel)](const handlers::HandlerContext& context) {
        auto session = context.sessions->current();
        if (!session || panel.isNull()) return;
        panel->set_friends_loading(true);
        spawn_friends_refresh(context, {account, panel.data(), nullptr}, std::move(session));
    };
    social->refresh_friends_after_event =
        [account, panel = QPointer<FriendsState>(&panel)](const handlers::HandlerContext& context) {
            auto session = context.sessions->current();
            if (!session || panel.isNull()) return;
            spawn_friends_refresh(context, {account, panel.data(), nullptr}, std::move(session));
        };

    social->open_chat_window = [](const std::string&) {};
    social->chat_window = []() -> social::ChatWindowView* { return nullptr; };

    return std::make_shared<SocialEvents>(social, conversations, account);
}

}  // namespace halvenport::social
