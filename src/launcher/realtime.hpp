#pragma once

// The session's realtime connection as the launcher opens it, and the subscriptions the composition
// root makes for the services and areas it connects (games and P2P, the game invitation, the notices).
// The social area subscribes to its own messages.

#include "account/interface/account_services.hpp"
#include "app/services.hpp"
#include "core/realtime/realtime_messages.hpp"
#include "social/interface/social_account.hpp"
#include "social/interface/social_services.hpp"
#include "store/interface/store_services.hpp"
#include "ui/toasts.hpp"

#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace halvenport::store {
class StoreState;
}

namespace halvenport::launcher {

class MainWindowState;

// What each area subscribes to in a new session's realtime messages, before its connection opens.
using SessionSubscriber =
    std::function<void(const std::shared_ptr<const app::Session>& session, const account::SessionOpenLinks&)>;
// The areas' subscribers in the order they subscribe; the composition root fills it at start-up.
using SessionSubscribers = std::vector<SessionSubscriber>;

// A subscriber that hands `subscribe` the main window's toasts and the slices it names while every one
// of them still lives; the subscriber holds the slices weakly, as a slice's member does.
template <class Subscribe, class... Slice>
SessionSubscriber while_alive(Subscribe subscribe, std::shared_ptr<ui::Toasts> toasts,
                              const std::shared_ptr<Slice>&... slices) {
    return [subscribe, toasts = std::move(toasts), ... held = app::weakly(slices)](
               const std::shared_ptr<const app::Session>& session, const account::SessionOpenLinks& links) {
        std::tuple locked{held.lock()...};
        const bool alive = std::apply([](const auto&... slice) { return (static_cast<bool>(slice) && ...); }, locked);
        if (alive)
            std::apply([&](auto&... slice) { subscribe(session, links.sessions, toasts, std::move(slice)...); },
                       locked);
    };
}

// A session of `account` subscribed by each of `subscribers`, with its realtime connection started
// (away in offline mode).
std::shared_ptr<app::Session> open_session(const account::SessionOpenLinks& links,
                                           const SessionSubscribers& subscribers, const app::SessionAccount& account,
                                           const std::string& persona_status);

// The games and P2P sessions get every accepted message; a game invitation is kept as the account's
// pending one and offered in a toast. Nothing is handled once `sessions` is gone.
void subscribe_game_events(std::shared_ptr<social::SocialAccount> account,
                           const std::shared_ptr<const app::Session>& session,
                           const std::shared_ptr<const app::SessionSource>& sessions,
                           std::shared_ptr<ui::Toasts> toasts, std::shared_ptr<const app::GameServices> game,
                           std::shared_ptr<const app::BridgeServices> bridge);

// Where the session's connection stands reaches the main window (it says while the server cannot be
// reached) and the presence (shown only while it goes out), while the session is the current one.
void subscribe_link_events(QPointer<launcher::MainWindowState> window,
                           std::weak_ptr<const social::SocialServices> social,
                           const std::shared_ptr<const app::Session>& session);

// Notifications and announcements go to the inbox with their toasts (a purchase also reloads the owned
// games, and is told in a toast unless `store_page` shows its checkout); a platform error is told in a toast.
void subscribe_notice_events(QPointer<const store::StoreState> store_page,
                             const std::shared_ptr<const app::Session>& session,
                             const std::shared_ptr<const app::SessionSource>& sessions,
                             std::shared_ptr<ui::Toasts> toasts, std::shared_ptr<const store::StoreServices> store,
                             std::shared_ptr<const account::InboxServices> inbox);

}  // namespace halvenport::launcher
