/*
 * Keeps the list of connected games' senders and the last recorded user id, each behind its own
 * lock, and fans events out to the games. A forwarded notification is first built into an event
 * for the recorded user, then queued on the entries that hear events at that moment. Sends only
 * queue, so a broadcast does not wait for a game to read. Entries of finished connections are
 * swept out by the next broadcast, and the remaining functions build the events' payloads.
 */
#include "app/sdk_server/registry.hpp"

#include "core/state/shared.hpp"

#include <algorithm>
#include <iterator>

namespace halvenport::app::sdk_server {

namespace {

struct Registered {
    OutgoingSender sender;
    HearsEvents hears_events;
};

// Never destroyed: detached connection threads may register or broadcast while the process exits.
core::state::Locked<std::vector<Registered>>& connections() {
    static auto* list = new core::state::Locked<std::vector<Registered>>();
    return *list;
}

// Queues `event` on every entry that `takes` and removes each whose receiver is gone, whether it took
// the event or not.
template <class Takes>
void broadcast_to(std::vector<Registered>& list, const orvek::ServerMessage& event, Takes takes) {
    // An entry that is passed over is still probed with `open`, or a signed-out game whose writer
    // has gone would stay listed. With A listening, B signed out and C gone, A gets the event, B
    // stays without it and C is removed.
    std::erase_if(
        list, [&](const Registered& entry) { return takes(entry) ? !entry.sender.send(event) : !entry.sender.open(); });
}

core::state::Locked<std::optional<std::string>>& session_user() {
    // A cell of its own, so that recording a user does not wait for a broadcast in progress.
    static auto* id = new core::state::Locked<std::optional<std::string>>();
    return *id;
}

}  // namespace

void register_sdk_connection(OutgoingSender sender, HearsEvents hears_events) {
    connections().with([&](auto& list) { list.push_back({std::move(sender), std::move(hears_events)}); });
}

bool sdk_games_connected() {
    return connections().with([](const auto& list) { return !list.empty(); });
}

void drop_sdk_connections() {
    // Released outside the lock: a writer woken by its last sender going must not wait on it.
    std::vector<Registered> dropped;
    connections().with([&](auto& list) {
        // Moving the entries leaves the list's senders empty, so `clear` detaches nothing under
        // the lock. The real detaching happens when `dropped` is destroyed at the end of the
        // function.
        dropped.reserve(list.size());
        std::move(list.begin(), list.end(), std::back_inserter(dropped));
        list.clear();
    });
}

void broadcast_sdk_event(std::vector<OutgoingSender>& list, const orvek::ServerMessage& event) {
    std::erase_if(list, [&](const OutgoingSender& sender) { return !sender.send(event); });
}

void record_sdk_session_user(std::string user_id) {
    session_user().with([&](auto& id) { id = std::move(user_id); });
}

std::optional<std::string> sdk_session_user_id() {
    return session_user().copy();
}

void forward_realtime_event_to_games(const GameEventBuilder& build_event) {
    if (!sdk_games_connected()) return;
    const std::optional<std::string> user_id = sdk_session_user_id();
    std::optional<orvek::ServerMessage> event = build_event(user_id);
    // None means the notification has nothing for games, and the list is not locked again for it.
    if (!event) return;
    connections().with([&](auto& list) {
        // Asked per entry at broadcast time, since a connection may outlast its account's sign-in.
        broadcast_to(list, *event, [](const Registered& entry) { return !entry.hears_events || entry.hears_events(); });
    });
}

void broadcast_hosting_state(bool hosting) {
    const orvek::ServerMessage event{orvek::HostingState{hosting}};
    // Hosting belongs to the launcher, not to one account's realtime feed, so signed-out games are
    // told too.
    connections().with([&](auto& list) { broadcast_to(list, event, [](const Registered&) { return true; }); });
}

orvek::ServerMessage game_invite_event(std::string from_username, std::string game_id, std::string game_name,
                                       std::string connect_string) {
    return {orvek::GameInvite{std::move(from_username), std::move(game_id), std::move(game_name),
                              std::move(connect_string)}};
}

orvek::ServerMessage friend_presence_event(std::string user_id, std::string status,
                                           std::optional<std::string> current_game_id,
                                           std::optional<std::string> rich_presence) {
    return {orvek::FriendPresence{std::move(user_id), std::move(status), std::move(current_game_id),
                                  std::move(rich_presence)}};
}

orvek::ServerMessage friends_changed_event() {
    return {orvek::FriendsChanged{}};
}

orvek::ServerMessage chat_received_event(std::string id, std::string sender_id, std::string sender_display_name,
                                         std::string recipient_id, std::string content, std::string created_at,
                                         const std::optional<std::string>& session_user_id) {
    // Worked out before `sender_id` is moved into the event below. With no user recorded, no
    // message counts as the user's own.
    const bool is_me = session_user_id && *session_user_id == sender_id;
    return {orvek::ChatReceived{{.id = std::move(id),
                                 .sender_id = std::move(sender_id),
                                 .sender_display_name = std::move(sender_display_name),
                                 .recipient_id = std::move(recipient_id),
                                 .content = std::move(content),
                                 .is_me = is_me,
                                 .created_at = std::move(created_at)}}};
}

orvek::ServerMessage typing_event(std::string from_user_id, bool is_typing) {
    return {orvek::Typing{std::move(from_user_id), is_typing}};
}

}  // namespace halvenport::app::sdk_server
