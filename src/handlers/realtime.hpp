#pragma once

// What happens to each message of the realtime connection: the event filter, the hand-off to games
// and P2P, the pending invitation and the social state on the connection's task, then closures on
// the UI thread for the friends panel and the toasts.

#include "app/context.hpp"
#include "core/realtime_messages.hpp"
#include "ui/ui_timer.hpp"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace halvenport::handlers::realtime {

// What the realtime handling calls: toasts, the friends list, the chat and friends windows, the
// purchase refresh, the inbox, the games and the P2P sessions.
struct RealtimeServices {
    std::shared_ptr<const ShellServices> shell;
    std::shared_ptr<const AccountServices> account;
    std::shared_ptr<const SocialServices> social;
    std::shared_ptr<const StoreServices> store;
    std::shared_ptr<const InboxServices> inbox;
    std::shared_ptr<const GameServices> game;
    std::shared_ptr<const BridgeServices> bridge;
};

// The same slices as a slice's member holds them: weakly (services.hpp).
struct RealtimeLinks {
    std::weak_ptr<const ShellServices> shell;
    std::weak_ptr<const AccountServices> account;
    std::weak_ptr<const SocialServices> social;
    std::weak_ptr<const StoreServices> store;
    std::weak_ptr<const InboxServices> inbox;
    std::weak_ptr<const GameServices> game;
    std::weak_ptr<const BridgeServices> bridge;

    RealtimeServices lock() const {
        return {shell.lock(), account.lock(), social.lock(), store.lock(), inbox.lock(), game.lock(), bridge.lock()};
    }
};

// The initial of a sender for a toast icon: the first character, a-z upper-cased; "O" when empty.
std::string sender_letter(std::string_view name);

// The hour and minute of an ISO 8601 stamp (bytes 11 to 15), or `now` ("HH:MM") when the stamp is
// too short or those bytes are not whole characters.
std::string message_time(std::string_view created_at, std::string_view now);

// The open chat window's typing mark for `user_id` (UI thread): set by each event, and cleared four
// seconds after each true one unless the window moved on to someone else.
void apply_typing_change(const std::shared_ptr<const SocialServices>& services, const std::string& user_id, bool typing,
                         const ui::UiTimer& after);

// Subscribes the realtime handling to the messages of `session`: the friend filter as the gate, the games
// and P2P sessions for every accepted message, then each kind's own handling. What it posts to the UI
// applies only while `session` is still the current one. Handlers run on the connection's task and never wait.
void subscribe_realtime_events(const std::shared_ptr<const Session>& session, const HandlerContext& context,
                               const RealtimeServices& services);

// A session of `account` subscribed as above, with its realtime connection started (away in offline mode).
std::shared_ptr<Session> open_session(const HandlerContext& context, const RealtimeServices& services,
                                      const SessionAccount& account, const std::string& persona_status);

// The toast buttons: the first joins the offered game (invitation), opens the conversation (chat) or
// the library (purchase); the second drops an offered invitation. Both hide the toast.
void register_toast_callbacks(ui::MainWindowState& win, const HandlerContext& context, RealtimeServices services);

}  // namespace halvenport::handlers::realtime
