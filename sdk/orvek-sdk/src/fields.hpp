/*
 * Maps each record and message struct to its JSON keys, and each message tag to the struct that
 * carries it. The codec picks a json_fields or json_union overload by the std::type_identity
 * argument, which is never read. A union table leads from the tag to an alternative, whose record
 * table then leads to the members, some of which are records with tables of their own. The order
 * inside a record table is part of the protocol, because the array form has no keys and goes by
 * position. A new message therefore needs both a record table and an entry in its union.
 */
#pragma once

// The JSON tables of the SDK's records and messages, kept out of the public headers so that a game
// compiles neither the codec nor its dependencies. Only the library's own sources include this; the
// codec finds each table beside its type.

#include <type_traits>

#include "json/json.hpp"
#include "orvek/protocol.hpp"

namespace orvek {

namespace json = halvenport::json;

// In array form a user is three strings, such as ["u1","ada","Ada"]. Swapping two entries would
// still compile and read, but put the username in the display name.
constexpr auto json_fields(std::type_identity<SdkUser>) {
    using R = SdkUser;
    return json::record<R>("SdkUser", json::required("id", &R::id), json::required("username", &R::username),
                           json::required("display_name", &R::display_name));
}

// The absent optionals keep their places as null, as in
// ["u1","ada","Ada","online",null,null,"accepted"]. Friendship comes after them, so leaving them
// out would shift it.
constexpr auto json_fields(std::type_identity<SdkFriend>) {
    using R = SdkFriend;
    return json::record<R>("SdkFriend", json::required("user_id", &R::user_id),
                           json::required("username", &R::username), json::required("display_name", &R::display_name),
                           json::required("status", &R::status), json::optional("game_id", &R::game_id),
                           json::optional("rich_presence", &R::rich_presence),
                           json::required("friendship", &R::friendship));
}

// Six of the seven values are strings, so a changed order would mostly go unnoticed: sender and
// recipient could trade places without a read error. The time stays text and is not parsed here.
constexpr auto json_fields(std::type_identity<SdkChatMessage>) {
    using R = SdkChatMessage;
    return json::record<R>("SdkChatMessage", json::required("id", &R::id), json::required("sender_id", &R::sender_id),
                           json::required("sender_display_name", &R::sender_display_name),
                           json::required("recipient_id", &R::recipient_id), json::required("content", &R::content),
                           json::required("is_me", &R::is_me), json::required("created_at", &R::created_at));
}

// The flag comes last here, after created_at, whereas in SdkChatMessage the flag comes before it.
constexpr auto json_fields(std::type_identity<SdkProfileComment>) {
    using R = SdkProfileComment;
    return json::record<R>(
        "SdkProfileComment", json::required("id", &R::id), json::required("author_id", &R::author_id),
        json::required("author_username", &R::author_username),
        json::required("author_display_name", &R::author_display_name), json::required("content", &R::content),
        json::required("created_at", &R::created_at), json::required("can_delete", &R::can_delete));
}

// Texts such as bio are required and travel as "" when the backend has none. Only account_id,
// current_game_id and rich_presence can be null. The lists use the tables of SdkFriend and
// SdkProfileComment, so a change to either also changes the form of a profile.
constexpr auto json_fields(std::type_identity<SdkProfile>) {
    using R = SdkProfile;
    return json::record<R>(
        "SdkProfile", json::required("user_id", &R::user_id), json::optional("account_id", &R::account_id),
        json::required("username", &R::username), json::required("display_name", &R::display_name),
        json::required("avatar_url", &R::avatar_url), json::required("bio", &R::bio),
        json::required("country", &R::country), json::required("status", &R::status),
        json::optional("current_game_id", &R::current_game_id), json::optional("rich_presence", &R::rich_presence),
        json::required("is_own_profile", &R::is_own_profile), json::required("friends_count", &R::friends_count),
        json::required("mutual_friends", &R::mutual_friends), json::required("friends", &R::friends),
        json::required("comments", &R::comments));
}

constexpr auto json_fields(std::type_identity<SdkAchievement>) {
    using R = SdkAchievement;
    return json::record<R>("SdkAchievement", json::required("api_name", &R::api_name),
                           json::required("display_name", &R::display_name),
                           json::required("description", &R::description), json::required("icon_url", &R::icon_url));
}

// The client thread writes this first on every connection. The game_id key is required, yet its
// value is "" when sdk_client_init finds no usable game id.
constexpr auto json_fields(std::type_identity<Hello>) {
    return json::record<Hello>("Hello", json::required("protocol", &Hello::protocol),
                               json::required("token", &Hello::token), json::required("game_id", &Hello::game_id),
                               json::required("sdk_version", &Hello::sdk_version));
}

// The request_id is filled in by send_request just before sending, so a value set earlier by the
// caller is overwritten. In array form, request 7 is ["get_friends",7].
constexpr auto json_fields(std::type_identity<GetFriends>) {
    return json::record<GetFriends>("GetFriends", json::required("request_id", &GetFriends::request_id));
}

constexpr auto json_fields(std::type_identity<GetProfile>) {
    return json::record<GetProfile>("GetProfile", json::required("request_id", &GetProfile::request_id),
                                    json::required("target", &GetProfile::target));
}

// As an array this is the tag and three fields, for instance ["add_profile_comment",7,"u2","hi"].
// The decoder wants exactly four elements and refuses three or five.
constexpr auto json_fields(std::type_identity<AddProfileComment>) {
    using R = AddProfileComment;
    return json::record<R>("AddProfileComment", json::required("request_id", &R::request_id),
                           json::required("target", &R::target), json::required("content", &R::content));
}

// Has no request_id, so nothing sent back could be matched to it by number.
constexpr auto json_fields(std::type_identity<ShowProfile>) {
    return json::record<ShowProfile>("ShowProfile", json::required("target", &ShowProfile::target));
}

// The chat messages name the other user by the key user_id, while the profile messages use target.
// The two keys are not interchangeable.
constexpr auto json_fields(std::type_identity<GetChatHistory>) {
    using R = GetChatHistory;
    return json::record<R>("GetChatHistory", json::required("request_id", &R::request_id),
                           json::required("user_id", &R::user_id));
}

constexpr auto json_fields(std::type_identity<SendChat>) {
    using R = SendChat;
    return json::record<R>("SendChat", json::required("request_id", &R::request_id),
                           json::required("user_id", &R::user_id), json::required("content", &R::content));
}

// Has the same two fields in the same order as the server's Typing, so only the tag, "set_typing"
// or "typing", tells their JSON apart.
constexpr auto json_fields(std::type_identity<SetTyping>) {
    return json::record<SetTyping>("SetTyping", json::required("user_id", &SetTyping::user_id),
                                   json::required("is_typing", &SetTyping::is_typing));
}

// The one client message with an optional field. In array form the null must still be there:
// ["set_rich_presence",null] has the two elements the decoder counts, while ["set_rich_presence"]
// is refused.
constexpr auto json_fields(std::type_identity<SetRichPresence>) {
    return json::record<SetRichPresence>("SetRichPresence", json::optional("text", &SetRichPresence::text));
}

constexpr auto json_fields(std::type_identity<Hosting>) {
    return json::record<Hosting>("Hosting", json::required("address", &Hosting::address));
}

constexpr auto json_fields(std::type_identity<OverlayState>) {
    return json::record<OverlayState>("OverlayState", json::required("open", &OverlayState::open));
}

constexpr auto json_fields(std::type_identity<OpenOverlayUi>) {
    return json::record<OpenOverlayUi>("OpenOverlayUi", json::required("request_id", &OpenOverlayUi::request_id));
}

// Even a message without fields needs a table, because the decoder asks for the table of every
// alternative in the union. Its array form is the tag alone, ["show_launcher"].
constexpr auto json_fields(std::type_identity<ShowLauncher>) {
    return json::record<ShowLauncher>("ShowLauncher");
}

constexpr auto json_fields(std::type_identity<JoinFriend>) {
    return json::record<JoinFriend>("JoinFriend", json::required("request_id", &JoinFriend::request_id),
                                    json::required("user_id", &JoinFriend::user_id));
}

// Unlike JoinFriend, this carries no request_id, so its array form has two elements rather than
// three.
constexpr auto json_fields(std::type_identity<InviteFriend>) {
    return json::record<InviteFriend>("InviteFriend", json::required("user_id", &InviteFriend::user_id));
}

constexpr auto json_fields(std::type_identity<RequestStats>) {
    return json::record<RequestStats>("RequestStats", json::required("request_id", &RequestStats::request_id));
}

// Achievements come before stats here, but after them in the server's Stats. Copying the order
// from one table to the other would swap the two fields in array form.
constexpr auto json_fields(std::type_identity<StoreStats>) {
    using R = StoreStats;
    return json::record<R>("StoreStats", json::required("request_id", &R::request_id),
                           json::required("achievements", &R::achievements), json::required("stats", &R::stats));
}

constexpr auto json_fields(std::type_identity<Ping>) {
    return json::record<Ping>("Ping");
}

// The decoder compares tags as text, so the order of the variants does not matter to the array
// form, but each tag must be unique: the first match wins and a later duplicate would never be
// reached. The message is stored in value only after all its fields have been read.
constexpr auto json_union(std::type_identity<ClientMessage>) {
    return json::tagged_union(
        "ClientMessage", "type", &ClientMessage::value, json::variant<Hello>("hello"),
        json::variant<GetFriends>("get_friends"), json::variant<GetProfile>("get_profile"),
        json::variant<AddProfileComment>("add_profile_comment"), json::variant<ShowProfile>("show_profile"),
        json::variant<GetChatHistory>("get_chat_history"), json::variant<SendChat>("send_chat"),
        json::variant<SetTyping>("set_typing"), json::variant<SetRichPresence>("set_rich_presence"),
        json::variant<Hosting>("hosting"), json::variant<OverlayState>("overlay_state"),
        json::variant<OpenOverlayUi>("open_overlay_ui"), json::variant<ShowLauncher>("show_launcher"),
        json::variant<JoinFriend>("join_friend"), json::variant<InviteFriend>("invite_friend"),
        json::variant<RequestStats>("request_stats"), json::variant<StoreStats>("store_stats"),
        json::variant<Ping>("ping"));
}

// The user counts as one element although it has three values of its own, so
// ["welcome",1,["u1","ada","Ada"]] has three elements. The client thread copies this user into its
// state.
constexpr auto json_fields(std::type_identity<Welcome>) {
    return json::record<Welcome>("Welcome", json::required("protocol", &Welcome::protocol),
                                 json::required("user", &Welcome::user));
}

// The client thread hands the reason to the game in a Rejected event and then stops reconnecting.
constexpr auto json_fields(std::type_identity<Rejected>) {
    return json::record<Rejected>("Rejected", json::required("reason", &Rejected::reason));
}

constexpr auto json_fields(std::type_identity<Friends>) {
    return json::record<Friends>("Friends", json::required("request_id", &Friends::request_id),
                                 json::required("friends", &Friends::friends));
}

constexpr auto json_fields(std::type_identity<Profile>) {
    return json::record<Profile>("Profile", json::required("request_id", &Profile::request_id),
                                 json::required("profile", &Profile::profile));
}

constexpr auto json_fields(std::type_identity<CommentAdded>) {
    return json::record<CommentAdded>("CommentAdded", json::required("request_id", &CommentAdded::request_id),
                                      json::required("comment", &CommentAdded::comment));
}

// Repeats the user_id beside the request_id, so a reply names its conversation without a lookup of
// the request.
constexpr auto json_fields(std::type_identity<ChatHistory>) {
    using R = ChatHistory;
    return json::record<R>("ChatHistory", json::required("request_id", &R::request_id),
                           json::required("user_id", &R::user_id), json::required("messages", &R::messages));
}

constexpr auto json_fields(std::type_identity<ChatSent>) {
    return json::record<ChatSent>("ChatSent", json::required("request_id", &ChatSent::request_id),
                                  json::required("message", &ChatSent::message));
}

// The only server message whose request_id is optional, so an error need not belong to a request.
// As an array it then reads ["error",null,"text"], with the null keeping the message in third
// place.
constexpr auto json_fields(std::type_identity<Error>) {
    return json::record<Error>("Error", json::optional("request_id", &Error::request_id),
                               json::required("message", &Error::message));
}

// Carries the changing part of an SdkFriend without names or friendship, so a game has to find the
// friend by user_id. In array form it takes five elements even when both optionals are null.
constexpr auto json_fields(std::type_identity<FriendPresence>) {
    using R = FriendPresence;
    return json::record<R>("FriendPresence", json::required("user_id", &R::user_id),
                           json::required("status", &R::status), json::optional("game_id", &R::game_id),
                           json::optional("rich_presence", &R::rich_presence));
}

// Has no request_id, unlike ChatSent, which otherwise has the same message key.
constexpr auto json_fields(std::type_identity<ChatReceived>) {
    return json::record<ChatReceived>("ChatReceived", json::required("message", &ChatReceived::message));
}

constexpr auto json_fields(std::type_identity<Typing>) {
    return json::record<Typing>("Typing", json::required("user_id", &Typing::user_id),
                                json::required("is_typing", &Typing::is_typing));
}

constexpr auto json_fields(std::type_identity<GameInvite>) {
    using R = GameInvite;
    return json::record<R>("GameInvite", json::required("from_username", &R::from_username),
                           json::required("game_id", &R::game_id), json::required("game_name", &R::game_name),
                           json::required("connect_string", &R::connect_string));
}

// Says only that something changed. A game that wants the new list has to ask for it with
// GetFriends.
constexpr auto json_fields(std::type_identity<FriendsChanged>) {
    return json::record<FriendsChanged>("FriendsChanged");
}

constexpr auto json_fields(std::type_identity<JoinReady>) {
    return json::record<JoinReady>("JoinReady", json::required("request_id", &JoinReady::request_id),
                                   json::required("address", &JoinReady::address));
}

constexpr auto json_fields(std::type_identity<OverlayUi>) {
    return json::record<OverlayUi>("OverlayUi", json::required("request_id", &OverlayUi::request_id),
                                   json::required("endpoint", &OverlayUi::endpoint),
                                   json::required("token", &OverlayUi::token));
}

// The order is stats, then achievements, the reverse of StoreStats.
constexpr auto json_fields(std::type_identity<Stats>) {
    return json::record<Stats>("Stats", json::required("request_id", &Stats::request_id),
                               json::required("stats", &Stats::stats),
                               json::required("achievements", &Stats::achievements));
}

constexpr auto json_fields(std::type_identity<StatsStored>) {
    return json::record<StatsStored>("StatsStored", json::required("request_id", &StatsStored::request_id),
                                     json::required("unlocked", &StatsStored::unlocked));
}

constexpr auto json_fields(std::type_identity<AchievementUnlocked>) {
    return json::record<AchievementUnlocked>("AchievementUnlocked",
                                             json::required("achievement", &AchievementUnlocked::achievement));
}

// Neither Ping nor Pong has a number, so a pong does not tell which ping it belongs to.
constexpr auto json_fields(std::type_identity<Pong>) {
    return json::record<Pong>("Pong");
}

constexpr auto json_fields(std::type_identity<HostingState>) {
    return json::record<HostingState>("HostingState", json::required("hosting", &HostingState::hosting));
}

// The client thread forgets the signed-in user on this message but goes on reading from the same
// connection.
constexpr auto json_fields(std::type_identity<SessionEnded>) {
    return json::record<SessionEnded>("SessionEnded");
}

// The array reader refuses a tag that is not listed here, and the client thread drops lines that
// do not decode, so a message missing from this table would never reach the game. Welcome and
// Rejected become events of their own, and the others are queued as Message events.
constexpr auto json_union(std::type_identity<ServerMessage>) {
    return json::tagged_union(
        "ServerMessage", "type", &ServerMessage::value, json::variant<Welcome>("welcome"),
        json::variant<Rejected>("rejected"), json::variant<Friends>("friends"), json::variant<Profile>("profile"),
        json::variant<CommentAdded>("comment_added"), json::variant<ChatHistory>("chat_history"),
        json::variant<ChatSent>("chat_sent"), json::variant<Error>("error"),
        json::variant<FriendPresence>("friend_presence"), json::variant<ChatReceived>("chat_received"),
        json::variant<Typing>("typing"), json::variant<GameInvite>("game_invite"),
        json::variant<FriendsChanged>("friends_changed"), json::variant<JoinReady>("join_ready"),
        json::variant<OverlayUi>("overlay_ui"), json::variant<Stats>("stats"),
        json::variant<StatsStored>("stats_stored"), json::variant<AchievementUnlocked>("achievement_unlocked"),
        json::variant<Pong>("pong"), json::variant<HostingState>("hosting_state"),
        json::variant<SessionEnded>("session_ended"));
}

}  // namespace orvek
