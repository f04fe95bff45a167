// The SDK protocol's lines: exact output, both families both ways, the array form, and every kind of
// line a reader must refuse.

#include "orvek/line_io.hpp"
#include "orvek/protocol.hpp"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>

namespace orvek {
namespace {

SdkFriend sample_friend() {
    return {.user_id = "u2",
            .username = "amiga",
            .display_name = "Amiga",
            .status = "online",
            .game_id = std::nullopt,
            .rich_presence = std::nullopt,
            .friendship = "accepted"};
}

SdkChatMessage sample_chat() {
    return {.id = "m1",
            .sender_id = "u2",
            .sender_display_name = "Amiga",
            .recipient_id = "u1",
            .content = "oi",
            .is_me = false,
            .created_at = "2025-03-09T18:07:12Z"};
}

SdkProfileComment sample_comment() {
    return {.id = "c1",
            .author_id = "u2",
            .author_username = "amiga",
            .author_display_name = "Amiga",
            .content = "gg",
            .created_at = "2025-03-09T18:07:12Z",
            .can_delete = true};
}

SdkAchievement sample_achievement() {
    return {.api_name = "first_win", .display_name = "Primeira vitória", .description = "Vença", .icon_url = "i"};
}

struct ClientCase {
    ClientMessage message;
    std::string line;
};

// Every client message, with the exact line it is written as.
const std::vector<ClientCase>& client_cases() {
    static const std::vector<ClientCase> cases = {
        {{Hello{1, "tok", "emberfold", "0.2.0"}},
         R"({"type":"hello","protocol":1,"token":"tok","game_id":"emberfold","sdk_version":"0.2.0"})"},
        {{GetFriends{18446744073709551615u}}, R"({"type":"get_friends","request_id":18446744073709551615})"},
        {{GetProfile{2, "u2"}}, R"({"type":"get_profile","request_id":2,"target":"u2"})"},
        {{AddProfileComment{3, "u2", "olá"}},
         R"({"type":"add_profile_comment","request_id":3,"target":"u2","content":"olá"})"},
        {{ShowProfile{"u2"}}, R"({"type":"show_profile","target":"u2"})"},
        {{GetChatHistory{0, "u2"}}, R"({"type":"get_chat_history","request_id":0,"user_id":"u2"})"},
        {{SendChat{5, "u2", "a\"b\\c\n\t\x01/\x7f"}},
         "{\"type\":\"send_chat\",\"request_id\":5,\"user_id\":\"u2\",\"content\":\"a\\\"b\\\\c\\n\\t\\u0001/\x7f\"}"},
        {{SetTyping{"u2", true}}, R"({"type":"set_typing","user_id":"u2","is_typing":true})"},
        {{SetRichPresence{std::nullopt}}, R"({"type":"set_rich_presence","text":null})"},
        {{SetRichPresence{"Na arena"}}, R"({"type":"set_rich_presence","text":"Na arena"})"},
        {{Hosting{"127.0.0.1:7777"}}, R"({"type":"hosting","address":"127.0.0.1:7777"})"},
        {{OverlayState{false}}, R"({"type":"overlay_state","open":false})"},
        {{OpenOverlayUi{6}}, R"({"type":"open_overlay_ui","request_id":6})"},
        {{ShowLauncher{}}, R"({"type":"show_launcher"})"},
        {{JoinFriend{7, "u2"}}, R"({"type":"join_friend","request_id":7,"user_id":"u2"})"},
        {{InviteFriend{"u2"}}, R"({"type":"invite_friend","user_id":"u2"})"},
        {{RequestStats{8}}, R"({"type":"request_stats","request_id":8})"},
        {{StoreStats{9, {"a", "b"}, {{"b", 5.0}, {"a", 0.25}, {"z", 0.0}}}},
         R"({"type":"store_stats","request_id":9,"achievements":["a","b"],"stats":{"a":0.25,"b":5.0,"z":0.0}})"},
        {{StoreStats{10, {}, {}}}, R"({"type":"store_stats","request_id":10,"achievements":[],"stats":{}})"},
        {{Ping{}}, R"({"type":"ping"})"},
    };
    return cases;
}

struct ServerCase {
    ServerMessage message;
    std::string line;
};

SdkProfile sample_profile() {
    return {.user_id = "u2",
            .account_id = -5,
            .username = "amiga",
            .display_name = "",
            .avatar_url = "",
            .bio = "",
            .country = "",
            .status = "in_game",
            .current_game_id = std::nullopt,
            .rich_presence = std::nullopt,
            .is_own_profile = false,
            .friends_count = 3,
            .mutual_friends = {},
            .friends = {sample_friend()},
            .comments = {sample_comment()}};
}

const std::vector<ServerCase>& server_cases() {
    static const std::vector<ServerCase> cases = {
        {{Welcome{1, {"u1", "demo", "Demo"}}},
         R"({"type":"welcome","protocol":1,"user":{"id":"u1","username":"demo","display_name":"Demo"}})"},
        {{Rejected{"invalid session"}}, R"({"type":"rejected","reason":"invalid session"})"},
        {{Friends{1, {sample_friend()}}},
         R"({"type":"friends","request_id":1,"friends":[{"user_id":"u2","username":"amiga","display_name":"Amiga",)"
         R"("status":"online","game_id":null,"rich_presence":null,"friendship":"accepted"}]})"},
        {{Friends{2, {}}}, R"({"type":"friends","request_id":2,"friends":[]})"},
        {{Profile{3, sample_profile()}},
         R"({"type":"profile","request_id":3,"profile":{"user_id":"u2","account_id":-5,"username":"amiga",)"
         R"("display_name":"","avatar_url":"","bio":"","country":"","status":"in_game","current_game_id":null,)"
         R"("rich_presence":null,"is_own_profile":false,"friends_count":3,"mutual_friends":[],"friends":[)"
         R"({"user_id":"u2","username":"amiga","display_name":"Amiga","status":"online","game_id":null,)"
         R"("rich_presence":null,"friendship":"accepted"}],"comments":[{"id":"c1","author_id":"u2",)"
         R"("author_username":"amiga","author_display_name":"Amiga","content":"gg",)"
         R"("created_at":"2025-03-09T18:07:12Z","can_delete":true}]}})"},
        {{CommentAdded{4, sample_comment()}},
         R"({"type":"comment_added","request_id":4,"comment":{"id":"c1","author_id":"u2","author_username":"amiga",)"
         R"("author_display_name":"Amiga","content":"gg","created_at":"2025-03-09T18:07:12Z","can_delete":true}})"},
        {{ChatHistory{5, "u2", {sample_chat()}}},
         R"({"type":"chat_history","request_id":5,"user_id":"u2","messages":[{"id":"m1","sender_id":"u2",)"
         R"("sender_display_name":"Amiga","recipient_id":"u1","content":"oi","is_me":false,)"
         R"("created_at":"2025-03-09T18:07:12Z"}]})"},
        {{ChatSent{6, sample_chat()}},
         R"({"type":"chat_sent","request_id":6,"message":{"id":"m1","sender_id":"u2","sender_display_name":"Amiga",)"
         R"("recipient_id":"u1","content":"oi","is_me":false,"created_at":"2025-03-09T18:07:12Z"}})"},
        {{Error{std::nullopt, "invalid message"}}, R"({"type":"error","request_id":null,"message":"invalid message"})"},
        {{Error{7, "Sem conexão com a API"}}, R"({"type":"error","request_id":7,"message":"Sem conexão com a API"})"},
        {{FriendPresence{"u2", "in_game", "emberfold", std::nullopt}},
         R"({"type":"friend_presence","user_id":"u2","status":"in_game","game_id":"emberfold","rich_presence":null})"},
        {{ChatReceived{sample_chat()}},
         R"({"type":"chat_received","message":{"id":"m1","sender_id":"u2","sender_display_name":"Amiga",)"
         R"("recipient_id":"u1","content":"oi","is_me":false,"created_at":"2025-03-09T18:07:12Z"}})"},
        {{Typing{"u2", false}}, R"({"type":"typing","user_id":"u2","is_typing":false})"},
        {{GameInvite{"amiga", "emberfold", "Emberfold", "p2p:u2"}},
         R"({"type":"game_invite","from_username":"amiga","game_id":"emberfold","game_name":"Emberfold",)"
         R"("connect_string":"p2p:u2"})"},
        {{FriendsChanged{}}, R"({"type":"friends_changed"})"},
        {{JoinReady{8, "127.0.0.1:40000"}}, R"({"type":"join_ready","request_id":8,"address":"127.0.0.1:40000"})"},
        {{OverlayUi{9, "/run/ui-1.sock", "t"}},
         R"({"type":"overlay_ui","request_id":9,"endpoint":"/run/ui-1.sock","token":"t"})"},
        {{Stats{10, {{"kills", 12.0}, {"accuracy", 0.5}}, {"first_win"}}},
         R"({"type":"stats","request_id":10,"stats":{"accuracy":0.5,"kills":12.0},"achievements":["first_win"]})"},
        {{StatsStored{11, {sample_achievement()}}},
         R"({"type":"stats_stored","request_id":11,"unlocked":[{"api_name":"first_win",)"
         R"("display_name":"Primeira vitória","description":"Vença","icon_url":"i"}]})"},
        {{AchievementUnlocked{sample_achievement()}},
         R"({"type":"achievement_unlocked","achievement":{"api_name":"first_win",)"
         R"("display_name":"Primeira vitória","description":"Vença","icon_url":"i"}})"},
        {{Pong{}}, R"({"type":"pong"})"},
        {{HostingState{true}}, R"({"type":"hosting_state","hosting":true})"},
        {{SessionEnded{}}, R"({"type":"session_ended"})"},
    };
    return cases;
}

TEST(SdkProtocol, EveryClientMessageIsWrittenExactlyAndReadsBack) {
    for (const auto& [message, line] : client_cases()) {
        EXPECT_EQ(encode_client_message(message), line + "\n");
        DecodeError error;
        const auto read = decode_client_message(line, &error);
        ASSERT_TRUE(read.has_value()) << line << ": " << error.reason;
        EXPECT_EQ(*read, message) << line;
    }
}

TEST(SdkProtocol, EveryServerMessageIsWrittenExactlyAndReadsBack) {
    for (const auto& [message, line] : server_cases()) {
        EXPECT_EQ(write_sdk_server_message(message), line + "\n");
        DecodeError error;
        const auto read = decode_server_message(line, &error);
        ASSERT_TRUE(read.has_value()) << line << ": " << error.reason;
        EXPECT_EQ(*read, message) << line;
    }
}

TEST(SdkProtocol, StatsValuesKeepAFractionAndNonFiniteBecomesNull) {
    const StoreStats stats{1,
                           {},
                           {{"b", 5.0},
                            {"a", std::numeric_limits<double>::quiet_NaN()},
                            {"c", std::numeric_limits<double>::infinity()},
                            {"d", -0.125}}};
    const std::string line = encode_client_message({stats});
    EXPECT_EQ(
        line,
        R"({"type":"store_stats","request_id":1,"achievements":[],"stats":{"a":null,"b":5.0,"c":null,"d":-0.125}})"
        "\n");
    // A reader refuses what a NaN was written as.
    EXPECT_FALSE(decode_client_message(trim_whitespace(line)).has_value());
    // An integer is held as a double; of a repeated name the later value counts.
    const auto read = decode_client_message(R"({"type":"store_stats","request_id":1,"achievements":[],)"
                                            R"("stats":{"x":5,"y":1,"y":-2}})");
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(std::get<StoreStats>(read->value).stats, (StatsMap{{"x", 5.0}, {"y", -2.0}}));
}

TEST(SdkProtocol, ReadsKeysInAnyOrderAndIgnoresUnknownOnes) {
    const std::vector<std::pair<std::string, ClientMessage>> cases = {
        {R"({"extra":[1,{"a":null}],"type":"ping"})", {Ping{}}},
        {R"({"request_id":4,"type":"get_friends","x":1,"x":2})", {GetFriends{4}}},
        {R"({"type":"set_rich_presence"})", {SetRichPresence{}}},
        {R"({"type":"set_rich_presence","text":null})", {SetRichPresence{}}},
        {R"({"type":"set_rich_presence","text":""})", {SetRichPresence{""}}},
        {R"( { "type" : "get_friends" , "request_id" : 0 } )", {GetFriends{0}}},
    };
    for (const auto& [line, expected] : cases) {
        const auto read = decode_client_message(line);
        ASSERT_TRUE(read.has_value()) << line;
        EXPECT_EQ(*read, expected) << line;
    }
}

TEST(SdkProtocol, ArrayFormReadsLikeTheObjectForm) {
    const std::vector<std::pair<std::string, ClientMessage>> cases = {
        {R"(["ping"])", {Ping{}}},
        {R"(["get_friends",7])", {GetFriends{7}}},
        {R"(["set_rich_presence",null])", {SetRichPresence{}}},
        {R"(["store_stats",1,["a"],{"k":2}])", {StoreStats{1, {"a"}, {{"k", 2.0}}}}},
        {R"([ "hello" , 1, "t", "", "0.2.0" ])", {Hello{1, "t", "", "0.2.0"}}},
    };
    for (const auto& [line, expected] : cases) {
        const auto read = decode_client_message(line);
        ASSERT_TRUE(read.has_value()) << line;
        EXPECT_EQ(*read, expected) << line;
    }
    // Records inside a message may be arrays of their values too.
    const auto friends =
        decode_server_message(R"(["friends",1,[["u2","amiga","Amiga","online",null,null,"accepted"]]])");
    ASSERT_TRUE(friends.has_value());
    EXPECT_EQ(std::get<Friends>(friends->value).friends, std::vector<SdkFriend>{sample_friend()});
    const auto presence = decode_server_message(R"(["friend_presence","u2","online",null,null])");
    ASSERT_TRUE(presence.has_value());
    EXPECT_EQ(std::get<FriendPresence>(presence->value), (FriendPresence{"u2", "online", {}, {}}));
}

TEST(SdkProtocol, RefusesUnreadableClientLines) {
    const std::string deep_under_unknown_key =
        R"({"type":"ping","x":)" + std::string(127, '[') + std::string(127, ']') + "}";
    const std::string just_deep_enough = R"({"type":"ping","x":)" + std::string(126, '[') + std::string(126, ']') + "}";
    ASSERT_TRUE(decode_client_message(just_deep_enough).has_value());

    const std::vector<std::string> lines = {
        "",
        "{",
        "null",
        R"("ping")",
        R"({})",
        R"({"type":"Ping"})",
        R"({"type":"pong"})",
        R"({"type":1})",
        R"({"type":"ping","type":"ping"})",
        R"({"type":"ping"} x)",
        R"({"type":"ping"}{"type":"ping"})",
        R"({"type":"get_friends"})",
        R"({"type":"get_friends","request_id":1.0})",
        R"({"type":"get_friends","request_id":-1})",
        R"({"type":"get_friends","request_id":1e2})",
        R"({"type":"get_friends","request_id":18446744073709551616})",
        R"({"type":"get_friends","request_id":null})",
        R"({"type":"get_friends","request_id":"1"})",
        R"({"type":"get_friends","request_id":1,"request_id":1})",
        R"({"type":"hello","protocol":4294967296,"token":"t","game_id":"g","sdk_version":"v"})",
        R"({"type":"set_typing","user_id":"u","is_typing":1})",
        R"({"type":"set_typing","user_id":"u","is_typing":"true"})",
        R"({"type":"set_rich_presence","text":5})",
        R"({"type":"store_stats","request_id":1,"achievements":null,"stats":{}})",
        R"({"type":"store_stats","request_id":1,"achievements":["a",2],"stats":{}})",
        R"({"type":"store_stats","request_id":1,"achievements":[],"stats":{"a":null}})",
        R"({"type":"store_stats","request_id":1,"achievements":[],"stats":{"a":"1"}})",
        R"({"type":"store_stats","request_id":1,"achievements":[],"stats":{"a":true}})",
        R"({"type":"store_stats","request_id":1,"achievements":[],"stats":null})",
        R"([])",
        R"([1])",
        R"(["ping",1])",
        R"(["get_friends"])",
        R"(["get_friends",1,2])",
        R"(["set_rich_presence"])",
        R"(["unknown"])",
        deep_under_unknown_key,
    };
    for (const auto& line : lines) EXPECT_FALSE(decode_client_message(line).has_value()) << line;
}

TEST(SdkProtocol, RefusesServerLinesWithABadRecord) {
    const std::string good_friend =
        R"({"user_id":"u","username":"n","display_name":"d","status":"s","friendship":"f"})";
    ASSERT_TRUE(decode_server_message(R"({"type":"friends","request_id":1,"friends":[)" + good_friend + "]}"));
    const std::vector<std::string> lines = {
        R"({"type":"friend_presence","user_id":"u"})",
        R"({"type":"friends","request_id":1,"friends":null})",
        R"({"type":"friends","request_id":1,"friends":[)" + good_friend + "," + good_friend +
            R"(,{"user_id":"u","username":"n","display_name":"d","status":"s"}]})",
        R"({"type":"friends","request_id":1,"friends":[{"user_id":"u","user_id":"u","username":"n",)"
        R"("display_name":"d","status":"s","friendship":"f"}]})",
        R"({"type":"friends","request_id":1,"friends":[["u","n","d","s",null,"f"]]})",
        R"({"type":"friends","request_id":1,"friends":[["u","n","d","s",null,null,"f",1]]})",
        R"({"type":"chat_sent","request_id":1,"message":{"id":"m","sender_id":"s","sender_display_name":"d",)"
        R"("recipient_id":"r","content":"c","is_me":1,"created_at":"t"}})",
        R"({"type":"welcome","protocol":1,"user":null})",
        R"({"type":"welcome","protocol":1,"user":"u1"})",
        R"({"type":"unknown_event"})",
    };
    for (const auto& line : lines) EXPECT_FALSE(decode_server_message(line).has_value()) << line;
}

TEST(SdkProtocol, ProfileNumbersAreCheckedAgainstTheirWidths) {
    const auto profile_with = [](std::string account_id, std::string friends_count) {
        return R"({"type":"profile","request_id":1,"profile":{"user_id":"u","account_id":)" + account_id +
               R"(,"username":"n","display_name":"","avatar_url":"","bio":"","country":"","status":"s",)"
               R"("is_own_profile":true,"friends_count":)" +
               friends_count + R"(,"mutual_friends":[],"friends":[],"comments":[]}})";
    };
    for (const auto& [account, count] : std::vector<std::pair<std::string, std::string>>{
             {"null", "0"}, {"2147483647", "18446744073709551615"}, {"-2147483648", "1"}}) {
        EXPECT_TRUE(decode_server_message(profile_with(account, count)).has_value()) << account << " " << count;
    }
    for (const auto& [account, count] : std::vector<std::pair<std::string, std::string>>{{"2147483648", "0"},
                                                                                         {"5.0", "0"},
                                                                                         {"1", "-1"},
                                                                                         {"1", "3.0"},
                                                                                         {"1", "18446744073709551616"},
                                                                                         {"1", "null"}}) {
        EXPECT_FALSE(decode_server_message(profile_with(account, count)).has_value()) << account << " " << count;
    }
}

TEST(SdkProtocol, TrimRemovesUnicodeWhiteSpaceOnly) {
    EXPECT_EQ(trim_whitespace(" \t{\"type\":\"ping\"}\r\n"), "{\"type\":\"ping\"}");
    EXPECT_EQ(trim_whitespace("\u00a0\u3000x y\u2028\u0085\v\f"), "x y");
    EXPECT_EQ(trim_whitespace("\u200bx"), "\u200bx");  // a zero-width space is not white space
    EXPECT_EQ(trim_whitespace(" \u2003 "), "");
    EXPECT_EQ(count_chars("aé€😀"), 4u);
    EXPECT_EQ(first_chars("aé€😀", 2), "aé");
    EXPECT_EQ(first_chars("ab", 5), "ab");
}

// A connected pair of sockets: what the test writes on one end, the reader reads on the other.
class LinePair : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, m_fds), 0); }
    void TearDown() override {
        if (m_fds[0] >= 0) ::close(m_fds[0]);
        if (m_fds[1] >= 0) ::close(m_fds[1]);
    }
    // Writes on a thread of its own, so a long write cannot block against the socket buffer, then
    // closes the writing end.
    void send_and_close(std::string bytes) {
        m_writer = std::thread([fd = m_fds[1], bytes = std::move(bytes)] {
            (void)write_all(fd, bytes);
            ::shutdown(fd, SHUT_WR);
        });
    }
    void join() {
        if (m_writer.joinable()) m_writer.join();
    }
    int m_fds[2] = {-1, -1};
    std::thread m_writer;
};

TEST_F(LinePair, ReadsLinesUpToTheLimitAndALastLineWithoutLineFeed) {
    const std::string longest = std::string(kMaxLineBytes - 1, 'a') + "\n";
    send_and_close("{\"type\":\"ping\"}\r\n" + longest + "tail");
    LineReader reader(m_fds[0]);
    std::string line;
    ASSERT_TRUE(reader.read_line(line));
    EXPECT_EQ(line, "{\"type\":\"ping\"}\r\n");
    ASSERT_TRUE(reader.read_line(line));
    EXPECT_EQ(line.size(), kMaxLineBytes);
    ASSERT_TRUE(reader.read_line(line));
    EXPECT_EQ(line, "tail");
    EXPECT_FALSE(reader.read_line(line));
    join();
}

TEST_F(LinePair, EndsOnALineOverTheLimitOrInvalidUtf8) {
    for (const std::string& bytes :
         {std::string(kMaxLineBytes, 'a') + "\n", std::string("\xff\xfe\n"), std::string(kMaxLineBytes + 10, 'a')}) {
        TearDown();
        SetUp();
        send_and_close(bytes);
        LineReader reader(m_fds[0]);
        std::string line;
        EXPECT_FALSE(reader.read_line(line)) << bytes.size();
        join();
    }
}

}  // namespace
}  // namespace orvek
