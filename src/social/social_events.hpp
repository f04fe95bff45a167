#pragma once

// The social area's share of each session's realtime messages: the friend filter that gates every
// message, then friend requests, presence, direct messages and typing marks. The shared social state
// changes on the connection's task; the friends panel, the own presence, the open chat and friends
// windows, a friend's conversation and the toasts change in closures on the UI thread.

#include "app/session.hpp"
#include "core/realtime/realtime_messages.hpp"
#include "social/conversation.hpp"
#include "social/interface/social_account.hpp"
#include "social/interface/social_services.hpp"
#include "social/social_links.hpp"
#include "ui/toasts.hpp"
#include "ui/ui_timer.hpp"

#include <QPointer>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

namespace halvenport::account {
class SignedInUser;
}  // namespace halvenport::account

namespace halvenport::social {

class FriendsState;

// The initial of a sender for a toast icon: the first character, a-z upper-cased; "O" when empty.
std::string sender_letter(std::string_view name);

// The hour and minute of an ISO 8601 stamp (bytes 11 to 15), or `now` ("HH:MM") when the stamp is
// too short or those bytes are not whole characters.
std::string message_time(std::string_view created_at, std::string_view now);

// Subscribes to every session the launcher makes and shows its social messages in the main window's
// views once they are attached. Made before the first session; UI thread except where noted.
class SocialEvents : public std::enable_shared_from_this<SocialEvents> {
public:
    // `social` reaches the open chat and friends windows and the presence; `links` are read when a
    // message comes (the composition root fills them before the first session); a friend's message goes
    // to its conversation in `conversations`; `after` runs the delayed scrolls and ends the typing marks.
    SocialEvents(std::shared_ptr<const social::SocialServices> social, std::shared_ptr<const SocialLinks> links,
                 std::shared_ptr<Conversations> conversations, std::shared_ptr<SocialAccount> account,
                 ui::UiTimer after = ui::qt_ui_timer());

    // Where the messages land: the main window's friends panel, the signed-in user's own presence and
    // its toasts; until then only the shared state and the social windows change.
    void attach(FriendsState& panel, std::shared_ptr<account::SignedInUser> user, std::shared_ptr<ui::Toasts> toasts);

    // Subscribes to `session`'s messages, before its connection opens: the friend filter as the gate,
    // then each kind. The handlers run on the connection's task and never wait; what they post to the
    // UI applies only while `session` is still the current one. Any thread.
    void subscribe(const std::shared_ptr<const app::Session>& session);

    // The open chat window's typing mark for `user_id`: set by each event, and cleared four seconds
    // after each true one unless the window moved on to someone else.
    void apply_typing_change(const std::string& user_id, bool typing);

private:
    struct Live;
    class Subscription;

    template <class Event>
    void on(app::RealtimeEvents& events, const Subscription& subscription,
            void (SocialEvents::*handle)(const Live&, const Event&));
    // Runs `job` on the UI thread while the live session is still the current one.
    template <class F>
    void post(const Live& live, F job);

    bool accepts(const core::realtime::WsServerNotification& message) const;
    void friend_request_received(const Live& live, const core::realtime::ws::FriendRequestReceived& request);
    void friend_request_accepted(const Live& live, const core::realtime::ws::FriendRequestAccepted& accepted);
    void presence_update(const Live& live, const core::realtime::ws::PresenceUpdate& update);
    void direct_message(const Live& live, const core::realtime::ws::DirectMessage& message);
    void user_typing(const Live& live, const core::realtime::ws::UserTyping& typing);

    void show_toast(const ui::Toast& toast) const;
    void refresh_friends() const;
    void apply_own_presence(const std::string& status, bool offline);
    void apply_friend_presence(const core::realtime::ws::PresenceUpdate& update);
    void deliver_direct_message(const core::realtime::ws::DirectMessage& message, const std::string& time);
    void scroll_chat_later(std::chrono::milliseconds delay);

    std::shared_ptr<const social::SocialServices> m_social;
    std::shared_ptr<const SocialLinks> m_links;
    std::shared_ptr<Conversations> m_conversations;
    // The friend list the messages are judged by, and the sender "RESPONDER" answers.
    std::shared_ptr<SocialAccount> m_account;
    ui::UiTimer m_after;
    QPointer<FriendsState> m_panel;
    std::shared_ptr<account::SignedInUser> m_user;
    std::shared_ptr<ui::Toasts> m_toasts;
};

}  // namespace halvenport::social
