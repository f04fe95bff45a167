/*
 * Checks the realtime message code with plain values and no connection: client messages are
 * written to exact JSON text, and server text is read into typed messages or refused. Further
 * tests cover what a message then passes through, from the filter that compares its sender with
 * the friends list to the update of a friend's entry and the decision whether a game has just
 * started. The status tests cover the opposite direction, where the user's choice, offline mode
 * and running game become the one presence line to send. The tests share no state beyond two small
 * builders.
 */
#include "core/realtime/realtime_messages.hpp"
#include "core/realtime/presence.hpp"
#include "core/realtime/social.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace halvenport::core::realtime {
namespace {

// The texts are compared character by character, so the order of the fields is part of the
// expectation. A field without a value is left out altogether, not written as null.
TEST(RealtimeEncode, WritesTypeFirstAndLeavesOutUnsetFields) {
    EXPECT_EQ(encode_client_message({ws::SetPresence{"online", {}, {}, {}}}),
              R"({"type":"set_presence","status":"online"})");
    EXPECT_EQ(encode_client_message({ws::SetPresence{"in_game", "g1", -7, "Jogando X"}}),
              R"({"type":"set_presence","status":"in_game","game_id":"g1","app_id":-7,"rich_presence":"Jogando X"})");
    EXPECT_EQ(encode_client_message({ws::Ping{}}), R"({"type":"ping"})");
    EXPECT_EQ(encode_client_message({ws::Typing{"u-2", true}}),
              R"({"type":"typing","target_user_id":"u-2","is_typing":true})");
    EXPECT_EQ(
        encode_client_message({ws::SendInvite{"amiga", "g", "Mundo", "1.2.3.4:5"}}),
        R"({"type":"send_invite","target_username":"amiga","game_id":"g","game_name":"Mundo","connect_string":"1.2.3.4:5"})");
    // The keys are added as kind, ufrag, pwd but come out as kind, pwd, ufrag: nlohmann::json
    // keeps an object's keys sorted. The message around the payload keeps its own order, with type
    // in front.
    nlohmann::json payload;
    payload["kind"] = "offer";
    payload["ufrag"] = "u";
    payload["pwd"] = "p";
    EXPECT_EQ(
        encode_client_message({ws::OutgoingP2pSignal{"u-2", "s1", payload}}),
        R"({"type":"p2p_signal","target_user_id":"u-2","session_id":"s1","payload":{"kind":"offer","pwd":"p","ufrag":"u"}})");
}

struct DecodeCase {
    const char* text;
    bool accepted;
};

TEST(RealtimeDecode, AcceptsEachTypeAndRejectsFaults) {
    const std::string notification_item =
        R"({"id":"n1","kind":"purchase","title":"T","created_at":"2024-05-01T21:07:33Z"})";
    // Unknown fields are ignored, while a missing required field, a wrong type or a type name in
    // other letters refuses the message. An optional field may be absent, yet a value it does
    // carry must fit: account id 42 passes, and 4294967296 is one more than 32 bits hold. A
    // repeated key is refused at the top level, although nlohmann::json would by default keep the
    // last one. The time of a notification has to be readable, whereas sent_at accepts the plain
    // text "s".
    const std::vector<std::pair<std::string, bool>> cases = {
        {R"({"type":"pong","extra":1})", true},
        {R"({"type":"game_invite","from_user_id":"u","from_username":"a","game_id":"g","game_name":"n","connect_string":"c","sent_at":"s"})",
         true},
        {R"({"type":"game_invite","from_user_id":"u","from_username":"a","game_id":"g","game_name":"n","connect_string":"c"})",
         false},
        {R"({"type":"GAME_INVITE","from_user_id":"u","from_username":"a","game_id":"g","game_name":"n","connect_string":"c","sent_at":"s"})",
         false},
        {R"({"type":"presence_update","user_id":"u","username":"a","status":"online","current_game_id":null})", true},
        {R"({"type":"presence_update","user_id":"u","username":"a","status":"online","current_game_id":5})", false},
        {R"({"type":"presence_update","user_id":7,"username":"a","status":"online"})", false},
        {R"({"type":"friend_request_received","friendship_id":"f","from_user_id":"u","from_username":"a","from_display_name":"A","from_avatar_url":"","sent_at":"s"})",
         true},
        {R"({"type":"friend_request_received","friendship_id":"f","from_user_id":"u","from_username":"a","from_display_name":"A","from_account_id":4294967296,"from_avatar_url":"","sent_at":"s"})",
         false},
        {R"({"type":"friend_request_accepted","friendship_id":"f","by_user_id":"u","by_username":"a","by_display_name":"A","by_account_id":42,"by_avatar_url":"","accepted_at":"s"})",
         true},
        {R"({"type":"direct_message","id":"m","sender_id":"u","sender_username":"a","sender_display_name":"A","sender_avatar_letter":"A","recipient_id":"me","content":"oi","created_at":"x"})",
         true},
        {R"({"type":"user_typing","from_user_id":"u","is_typing":true})", true},
        {R"({"type":"user_typing","from_user_id":"u"})", false},
        {R"({"type":"p2p_signal","from_user_id":"u","session_id":"s","payload":{"kind":"bye"}})", true},
        {R"({"type":"p2p_signal","from_user_id":"u","session_id":"s"})", false},
        {R"({"type":"notification","notification":)" + notification_item + "}", true},
        {R"({"type":"notification","notification":{"id":"n1","kind":"k","title":"T","body":null,"created_at":"2024-05-01T21:07:33Z"}})",
         false},
        {R"({"type":"notification","notification":{"id":"n1","kind":"k","title":"T","created_at":"yesterday"}})",
         false},
        {R"({"type":"announcement","announcement":{"id":"a","title":"T","created_at":"2024-05-01T21:07:33Z"}})", true},
        {R"({"type":"error","message":"x"})", true},
        {R"({"type":"error","message":"x","message":"y"})", false},
        {R"({"message":"x"})", false},
        {R"({"type":"pong","type":"pong"})", false},
        {"not json", false},
    };
    for (const auto& [text, accepted] : cases) EXPECT_EQ(decode_server_message(text).has_value(), accepted) << text;

    // An absent body becomes an empty text, although a body of null was refused above.
    const auto body_absent =
        decode_server_message(R"({"type":"notification","notification":)" + notification_item + "}");
    ASSERT_TRUE(body_absent);
    EXPECT_EQ(body_absent->get_if<ws::Notification>()->notification.body, "");
    const auto no_game = decode_server_message(
        R"({"type":"presence_update","user_id":"u","username":"a","status":"online","current_game_id":null})");
    // For the game id, null means the same as leaving it out: no game.
    EXPECT_FALSE(no_game->get_if<ws::PresenceUpdate>()->current_game_id);
}

// The match is exact, so "Away" is not "away", and whatever is not recognised becomes "online". So
// does "offline", which is a state of its own in presence_line and not a status that a live
// connection announces.
TEST(PresenceStatus, NormalisesToTheStatusesAConnectionAnnounces) {
    const std::pair<const char*, const char*> cases[] = {
        {"away", "away"},     {"busy", "busy"},      {"in_game", "in_game"}, {"invisible", "invisible"},
        {"online", "online"}, {"offline", "online"}, {"Away", "online"},     {"", "online"}};
    for (const auto& [given, used] : cases) EXPECT_EQ(normalise_presence_status(given), used) << given;
}

TEST(PresenceLine, FollowsOfflineInvisibleGameAndChoice) {
    // This game brings its own text and app id; plain has neither, which shows what is filled in
    // for it.
    const PresenceGame game{"g1", "Emberfold", "No menu", 12};
    const PresenceGame plain{"g1", "Emberfold", std::nullopt, std::nullopt};
    // The rules apply in order: offline mode or an offline choice wins, then invisible, and both
    // leave the game out, so a hidden user does not give away what is being played. Only then does
    // a running game turn the status into in_game.
    EXPECT_EQ(presence_line("online", true, game), (ws::SetPresence{"offline", {}, {}, {}}));
    EXPECT_EQ(presence_line("offline", false, game), (ws::SetPresence{"offline", {}, {}, {}}));
    EXPECT_EQ(presence_line("invisible", false, game), (ws::SetPresence{"invisible", {}, {}, {}}));
    EXPECT_EQ(presence_line("away", false, game),
              (ws::SetPresence{"in_game", "g1", 12, "Jogando Emberfold (Ausente)"}));
    // The game's own text is used as it stands. With away it gives way to a line built from the
    // game's name, so that the absence still shows; without a text of its own, the plain game gets
    // that line too.
    EXPECT_EQ(presence_line("online", false, game), (ws::SetPresence{"in_game", "g1", 12, "No menu"}));
    EXPECT_EQ(presence_line("busy", false, plain), (ws::SetPresence{"in_game", "g1", {}, "Jogando Emberfold"}));
    // Busy without a game is sent as "online", while away is sent as itself.
    EXPECT_EQ(presence_line("busy", false, std::nullopt), (ws::SetPresence{"online", {}, {}, {}}));
    EXPECT_EQ(presence_line("away", false, std::nullopt), (ws::SetPresence{"away", {}, {}, {}}));
}

// Entries are accepted friends and online unless the test says otherwise, since both the filter
// and the earlier state depend on these fields.
api::FriendEntry entry(std::string id, std::string username, std::string friendship = "accepted") {
    api::FriendEntry e;
    e.user_id = std::move(id);
    e.username = std::move(username);
    e.friendship_status = std::move(friendship);
    e.status = "online";
    return e;
}

// The user name is "amiga" for every sender, so a stranger such as u-9 uses a friend's name and
// only the id can tell them apart.
WsServerNotification invite_from(std::string from, std::string address) {
    return {ws::GameInvite{std::move(from), "amiga", "g", "Mundo", std::move(address), "now"}};
}

// The result names the kind of message that is dropped; no value means it is let through.
TEST(RealtimeFilter, TrustsOnlyFriendsAndSafeAddresses) {
    // u-3 is in the list but only as an incoming request, and messages from u-3 are dropped like a
    // stranger's.
    const std::vector<api::FriendEntry> friends = {entry("u-2", "amiga"), entry("u-3", "pedido", "pending_incoming")};
    const std::vector<api::FriendEntry> none;
    struct Case {
        WsServerNotification message;
        const std::vector<api::FriendEntry>* friends;
        std::optional<std::string_view> reason;
    };
    // The sender is checked before the address: u-9 with "-exec" gives "game invite", and u-2 with
    // the same address gives the address reason. An address may have 1 to 255 characters; a
    // leading dash, a space or a letter outside ASCII makes it invalid. The own presence passes
    // without any friends, and so does a friend request, which by its nature comes from someone
    // who is not yet a friend.
    const std::vector<Case> cases = {
        {invite_from("u-2", "192.168.0.2:7777"), &friends, std::nullopt},
        {invite_from("u-2", "[::1]:7777_a.b"), &friends, std::nullopt},
        {invite_from("u-2", "-exec"), &friends, "game invite with invalid address"},
        {invite_from("u-2", ""), &friends, "game invite with invalid address"},
        {invite_from("u-2", std::string(256, 'a')), &friends, "game invite with invalid address"},
        {invite_from("u-2", std::string(255, 'a')), &friends, std::nullopt},
        {invite_from("u-2", "hóst:1"), &friends, "game invite with invalid address"},
        {invite_from("u-2", "a b"), &friends, "game invite with invalid address"},
        {invite_from("u-9", "-exec"), &friends, "game invite"},
        {{ws::PresenceUpdate{"u-9", "x", "online", {}, {}}}, &friends, "presence"},
        {{ws::PresenceUpdate{"me", "x", "online", {}, {}}}, &none, std::nullopt},
        {{ws::PresenceUpdate{"u-2", "amiga", "online", {}, {}}}, &none, "presence"},
        {{ws::DirectMessage{"m", "u-3", "pedido", "P", "P", "me", "oi", "t"}}, &friends, "direct message"},
        {{ws::DirectMessage{"m", "u-2", "amiga", "A", "A", "me", "oi", "t"}}, &friends, std::nullopt},
        {{ws::UserTyping{"u-3", true}}, &friends, "typing"},
        {{ws::P2pSignal{"u-9", {}, "s", nullptr}}, &friends, "p2p signal"},
        {{ws::FriendRequestReceived{"f", "u-9", "x", "X", {}, "", "t"}}, &none, std::nullopt},
        {{ws::Error{"x"}}, &none, std::nullopt},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(notification_drop_reason(cases[i].message, "me", *cases[i].friends), cases[i].reason) << i;
    // Signed out, the own id is empty and matches only an empty sender.
    EXPECT_EQ(notification_drop_reason({ws::PresenceUpdate{"u-9", "x", "online", {}, {}}}, "", none), "presence");
}

TEST(FriendPresence, UpdatesMatchingEntriesAndTellsTheEarlierState) {
    std::vector<api::FriendEntry> friends = {entry("u-2", "Amiga")};
    friends[0].current_game_id = "old";
    // The update has no user id, so the entry is found by user name regardless of letter case. It
    // also has no game, which clears the old one instead of keeping it.
    const auto previous = apply_presence_update(friends, {"", "AMIGA", "in_game", {}, "Menu"});
    ASSERT_TRUE(previous);
    // The result holds the state from before the change, for the comparison that
    // friend_started_playing makes. With no matching entry there is no result.
    EXPECT_EQ(previous->status, "online");
    EXPECT_EQ(previous->game_id, "old");
    EXPECT_EQ(friends[0].status, "in_game");
    EXPECT_FALSE(friends[0].current_game_id);
    EXPECT_EQ(friends[0].rich_presence, "Menu");
    EXPECT_FALSE(apply_presence_update(friends, {"u-9", "outra", "online", {}, {}}));

    using G = std::optional<std::string>;
    // True when the earlier status was not in_game or the game differs, and losing the game id
    // counts as a difference. The new status is not passed in, so the caller has to ask only when
    // the friend is now in a game: after a change from online to away the answer would also be
    // true.
    EXPECT_TRUE(friend_started_playing({"online", G{}}, G{}));
    EXPECT_FALSE(friend_started_playing({"in_game", G{}}, G{}));
    EXPECT_TRUE(friend_started_playing({"in_game", G{}}, G{"g"}));
    EXPECT_TRUE(friend_started_playing({"in_game", G{"g"}}, G{}));
    EXPECT_TRUE(friend_started_playing({"in_game", G{"g"}}, G{"h"}));
    EXPECT_FALSE(friend_started_playing({"in_game", G{"g"}}, G{"g"}));
}

}  // namespace
}  // namespace halvenport::core::realtime
