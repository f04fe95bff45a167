/*
 * Declares the message bodies as plain structs whose json_fields() ties each member to its JSON
 * key, and two envelopes that hold one body in a variant and choose its "type" tag in
 * json_union(). Outgoing bodies are wrapped in WsClientMessage, wait in the queue the handle
 * shares with the connection task, and are encoded when the task writes them. Incoming text is
 * decoded into WsServerNotification, handed to the event handler and taken apart there with
 * get_if. Disconnect and Reconnect travel in the same queue as real messages, which keeps them in
 * order with what was queued before them.
 */
#pragma once

// The messages of the realtime (presence and chat) connection: one JSON object per text frame, tagged
// by "type". The launcher writes WsClientMessage and reads WsServerNotification.

#include "api/records/social_records.hpp"
#include "json/json.hpp"
#include "json/value.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace halvenport::core::realtime {

namespace ws {

// --- written by the launcher

// The launcher's own presence; also the body `presence_line` builds.
struct SetPresence {
    // Nothing here restricts the value. The handshake header passes it through
    // normalise_presence_status, but the message body carries it unchanged.
    std::string status = "online";
    // The order of these members matters: presence_line fills them by position, and swapping
    // game_id with rich_presence would still compile while sending each under the other's key.
    std::optional<std::string> game_id;
    std::optional<std::int32_t> app_id;
    // The line shown for a running game. For a game named "Chess", presence_line gives "Jogando
    // Chess (Ausente)" when the user chose "away", with the status still "in_game".
    std::optional<std::string> rich_presence;

    friend bool operator==(const SetPresence&, const SetPresence&) = default;
    static constexpr auto json_fields() {
        using R = SetPresence;
        // An empty optional leaves its key out instead of writing null: "away" with no game
        // becomes {"type":"set_presence","status":"away"}.
        return json::record<R>("SetPresence", json::required("status", &R::status),
                               json::optional("game_id", &R::game_id).omit_when_none(),
                               json::optional("app_id", &R::app_id).omit_when_none(),
                               json::optional("rich_presence", &R::rich_presence).omit_when_none());
    }
};

// Four strings in a row that queue_invite fills by position; reordering them compiles without
// complaint and sends values under the wrong keys.
struct SendInvite {
    std::string target_username;
    std::string game_id;
    std::string game_name;
    std::string connect_string;

    friend bool operator==(const SendInvite&, const SendInvite&) = default;
    static constexpr auto json_fields() {
        using R = SendInvite;
        return json::record<R>("SendInvite", json::required("target_username", &R::target_username),
                               json::required("game_id", &R::game_id), json::required("game_name", &R::game_name),
                               json::required("connect_string", &R::connect_string));
    }
};

// Names the recipient, while the incoming counterpart, UserTyping, names the sender.
struct Typing {
    std::string target_user_id;
    bool is_typing = false;

    friend bool operator==(const Typing&, const Typing&) = default;
    static constexpr auto json_fields() {
        using R = Typing;
        return json::record<R>("Typing", json::required("target_user_id", &R::target_user_id),
                               json::required("is_typing", &R::is_typing));
    }
};

// A P2P signal for a friend; the payload's members are written in ascending name order.
struct OutgoingP2pSignal {
    std::string target_user_id;
    std::string session_id;
    // Passed through with no schema of its own. The ascending order comes from nlohmann::json,
    // which keeps object members in a sorted map.
    nlohmann::json payload;

    friend bool operator==(const OutgoingP2pSignal&, const OutgoingP2pSignal&) = default;
    static constexpr auto json_fields() {
        using R = OutgoingP2pSignal;
        return json::record<R>("OutgoingP2pSignal", json::required("target_user_id", &R::target_user_id),
                               json::required("session_id", &R::session_id), json::required("payload", &R::payload));
    }
};

// Made by the write loop, not by the handle: the first follows the opening presence at once, the
// next ones come a ping_interval apart. It has no fields, so the frame holds only the tag.
struct Ping {
    friend bool operator==(const Ping&, const Ping&) = default;
    static constexpr auto json_fields() { return json::record<Ping>("Ping"); }
};

// Commands to the connection task itself; never written to the socket.
struct Disconnect {
    friend bool operator==(const Disconnect&, const Disconnect&) = default;
    // The write loop takes this command out before the encoding step and sends a SetPresence with
    // "offline" in its place, then closes the socket.
    static constexpr auto json_fields() { return json::record<Disconnect>("Disconnect"); }
};
// Ends the wait of a task that is away. On a live connection it only clears the user_disconnected
// flag, and during the pause between attempts nothing pops it, so it does not shorten that pause.
struct Reconnect {
    friend bool operator==(const Reconnect&, const Reconnect&) = default;
    static constexpr auto json_fields() { return json::record<Reconnect>("Reconnect"); }
};

// --- sent by the server

struct GameInvite {
    std::string from_user_id;
    std::string from_username;
    std::string game_id;
    std::string game_name;
    std::string connect_string;
    // Kept as the text the server sent; it is not parsed as a time here.
    std::string sent_at;

    friend bool operator==(const GameInvite&, const GameInvite&) = default;
    static constexpr auto json_fields() {
        using R = GameInvite;
        return json::record<R>("GameInvite", json::required("from_user_id", &R::from_user_id),
                               json::required("from_username", &R::from_username),
                               json::required("game_id", &R::game_id), json::required("game_name", &R::game_name),
                               json::required("connect_string", &R::connect_string),
                               json::required("sent_at", &R::sent_at));
    }
};

// The game's key is current_game_id here but game_id in SetPresence, and no app_id comes back, so
// the two structs are not interchangeable.
struct PresenceUpdate {
    std::string user_id;
    std::string username;
    std::string status;
    std::optional<std::string> current_game_id;
    std::optional<std::string> rich_presence;

    friend bool operator==(const PresenceUpdate&, const PresenceUpdate&) = default;
    static constexpr auto json_fields() {
        using R = PresenceUpdate;
        return json::record<R>("PresenceUpdate", json::required("user_id", &R::user_id),
                               json::required("username", &R::username), json::required("status", &R::status),
                               json::optional("current_game_id", &R::current_game_id),
                               json::optional("rich_presence", &R::rich_presence));
    }
};

struct FriendRequestReceived {
    std::string friendship_id;
    std::string from_user_id;
    std::string from_username;
    std::string from_display_name;
    // Optional, so a request without an account id still decodes; a listener has to handle the
    // empty case.
    std::optional<std::int32_t> from_account_id;
    std::string from_avatar_url;
    std::string sent_at;

    friend bool operator==(const FriendRequestReceived&, const FriendRequestReceived&) = default;
    static constexpr auto json_fields() {
        using R = FriendRequestReceived;
        // The keys are separate strings, so renaming a member leaves the wire format alone, while
        // changing a key here breaks the exchange with the server.
        return json::record<R>(
            "FriendRequestReceived", json::required("friendship_id", &R::friendship_id),
            json::required("from_user_id", &R::from_user_id), json::required("from_username", &R::from_username),
            json::required("from_display_name", &R::from_display_name),
            json::optional("from_account_id", &R::from_account_id),
            json::required("from_avatar_url", &R::from_avatar_url), json::required("sent_at", &R::sent_at));
    }
};

// Mirrors FriendRequestReceived from the other side: the by_ members describe the user who
// accepted.
struct FriendRequestAccepted {
    std::string friendship_id;
    std::string by_user_id;
    std::string by_username;
    std::string by_display_name;
    std::optional<std::int32_t> by_account_id;
    std::string by_avatar_url;
    std::string accepted_at;

    friend bool operator==(const FriendRequestAccepted&, const FriendRequestAccepted&) = default;
    static constexpr auto json_fields() {
        using R = FriendRequestAccepted;
        return json::record<R>(
            "FriendRequestAccepted", json::required("friendship_id", &R::friendship_id),
            json::required("by_user_id", &R::by_user_id), json::required("by_username", &R::by_username),
            json::required("by_display_name", &R::by_display_name), json::optional("by_account_id", &R::by_account_id),
            json::required("by_avatar_url", &R::by_avatar_url), json::required("accepted_at", &R::accepted_at));
    }
};

struct DirectMessage {
    std::string id;
    std::string sender_id;
    std::string sender_username;
    std::string sender_display_name;
    // A string and not a char, since one letter can take several bytes in UTF-8: "É" takes two.
    std::string sender_avatar_letter;
    std::string recipient_id;
    // Cut, not refused, when too long: a content of 5,000 characters arrives as its first 4,000
    // and the message still counts as valid.
    std::string content;
    std::string created_at;

    friend bool operator==(const DirectMessage&, const DirectMessage&) = default;
    static constexpr auto json_fields() {
        using R = DirectMessage;
        return json::record<R>("DirectMessage", json::required("id", &R::id),
                               json::required("sender_id", &R::sender_id),
                               json::required("sender_username", &R::sender_username),
                               json::required("sender_display_name", &R::sender_display_name),
                               json::required("sender_avatar_letter", &R::sender_avatar_letter),
                               json::required("recipient_id", &R::recipient_id), json::required("content", &R::content),
                               json::required("created_at", &R::created_at));
    }
};

// Brings only the sender's id, so a listener that wants to show a name must find it elsewhere.
struct UserTyping {
    std::string from_user_id;
    bool is_typing = false;

    friend bool operator==(const UserTyping&, const UserTyping&) = default;
    static constexpr auto json_fields() {
        using R = UserTyping;
        return json::record<R>("UserTyping", json::required("from_user_id", &R::from_user_id),
                               json::required("is_typing", &R::is_typing));
    }
};

struct P2pSignal {
    std::string from_user_id;
    // Optional here, unlike in GameInvite, so listeners must not count on having a name.
    std::optional<std::string> from_username;
    std::string session_id;
    // No shape is declared for it, so whoever uses it must check that the members it expects are
    // there and have the right type.
    nlohmann::json payload;

    friend bool operator==(const P2pSignal&, const P2pSignal&) = default;
    static constexpr auto json_fields() {
        using R = P2pSignal;
        return json::record<R>("P2pSignal", json::required("from_user_id", &R::from_user_id),
                               json::optional("from_username", &R::from_username),
                               json::required("session_id", &R::session_id), json::required("payload", &R::payload));
    }
};

struct Notification {
    api::NotificationItem notification;

    friend bool operator==(const Notification&, const Notification&) = default;
    static constexpr auto json_fields() {
        // The item sits one level down, as {"type":"notification","notification":{...}}, which
        // keeps its own keys apart from the envelope's "type".
        return json::record<Notification>("Notification", json::required("notification", &Notification::notification));
    }
};

struct Announcement {
    api::AnnouncementItem announcement;

    friend bool operator==(const Announcement&, const Announcement&) = default;
    static constexpr auto json_fields() {
        return json::record<Announcement>("Announcement", json::required("announcement", &Announcement::announcement));
    }
};

// An error the server reports as an ordinary message: it reaches the handler and leaves the
// connection up. A frame that cannot be decoded gives a json::JsonReadError instead, and the read
// loop skips it.
struct Error {
    std::string message;

    friend bool operator==(const Error&, const Error&) = default;
    static constexpr auto json_fields() {
        return json::record<Error>("Error", json::required("message", &Error::message));
    }
};

// Goes to the handler like the other messages. The silence watch does not look for it in
// particular, since any frame counts as a sign of life.
struct Pong {
    friend bool operator==(const Pong&, const Pong&) = default;
    static constexpr auto json_fields() { return json::record<Pong>("Pong"); }
};

}  // namespace ws

// What the task's queue holds. Messages queued while the link is down stay there and go out after
// the next handshake; while the user is away they are popped and dropped until a Reconnect turns
// up.
struct WsClientMessage {
    // SetPresence comes first, so a default-constructed message already holds one with status
    // "online". The command loops declare such a message before calling pop and may read it only
    // when pop returns Next::message.
    std::variant<ws::SetPresence, ws::SendInvite, ws::Typing, ws::OutgoingP2pSignal, ws::Ping, ws::Disconnect,
                 ws::Reconnect>
        value;

    // Compares which alternative is held and then its fields. The variant's comparison needs
    // operator== from its alternatives, which is why even the empty bodies declare one.
    friend bool operator==(const WsClientMessage&, const WsClientMessage&) = default;
    static constexpr auto json_union() {
        // A new body needs an entry both in the variant and in this list.
        return json::tagged_union(
            "WsClientMessage", "type", &WsClientMessage::value, json::variant<ws::SetPresence>("set_presence"),
            json::variant<ws::SendInvite>("send_invite"), json::variant<ws::Typing>("typing"),
            json::variant<ws::OutgoingP2pSignal>("p2p_signal"), json::variant<ws::Ping>("ping"),
            json::variant<ws::Disconnect>("disconnect"), json::variant<ws::Reconnect>("reconnect"));
    }
};

struct WsServerNotification {
    std::variant<ws::GameInvite, ws::PresenceUpdate, ws::FriendRequestReceived, ws::FriendRequestAccepted,
                 ws::DirectMessage, ws::UserTyping, ws::P2pSignal, ws::Notification, ws::Announcement, ws::Error,
                 ws::Pong>
        value;

    friend bool operator==(const WsServerNotification&, const WsServerNotification&) = default;
    static constexpr auto json_union() {
        // "p2p_signal" is a tag in both directions but stands for different structs: P2pSignal
        // with from_user_id here, OutgoingP2pSignal with target_user_id in WsClientMessage.
        return json::tagged_union(
            "WsServerNotification", "type", &WsServerNotification::value, json::variant<ws::GameInvite>("game_invite"),
            json::variant<ws::PresenceUpdate>("presence_update"),
            json::variant<ws::FriendRequestReceived>("friend_request_received"),
            json::variant<ws::FriendRequestAccepted>("friend_request_accepted"),
            json::variant<ws::DirectMessage>("direct_message"), json::variant<ws::UserTyping>("user_typing"),
            json::variant<ws::P2pSignal>("p2p_signal"), json::variant<ws::Notification>("notification"),
            json::variant<ws::Announcement>("announcement"), json::variant<ws::Error>("error"),
            json::variant<ws::Pong>("pong"));
    }

    // Null when another alternative is held; a T outside the variant does not compile. The pointer
    // leads into this message, which the read loop destroys after the handler returns, so a
    // handler must copy what it keeps.
    template <class T>
    const T* get_if() const {
        return std::get_if<T>(&value);
    }
};

// One compact JSON text, "type" first.
std::string encode_client_message(const WsClientMessage& message);

// The largest frame the launcher takes from the realtime server; a longer one ends the connection.
inline constexpr std::size_t kMaxRealtimeMessageBytes = 1024 * 1024;
// Every text of a server message is cut after this many characters. Far above what a real message holds
// (a chat message has at most 2,000), it keeps a hostile server from handing the windows megabytes.
inline constexpr std::size_t kMaxRealtimeTextChars = 4000;

// One frame's text; any fault rejects the whole message. Its texts are cut at kMaxRealtimeTextChars.
std::expected<WsServerNotification, json::JsonReadError> decode_server_message(std::string_view text);

}  // namespace halvenport::core::realtime
