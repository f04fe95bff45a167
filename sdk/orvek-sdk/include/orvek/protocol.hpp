#pragma once

// The SDK protocol between a game (or the overlay host) and the launcher: one JSON object per line,
// tagged by "type". Both families are written compactly with every field present and read leniently in
// key order but strictly in content; a message may also arrive as an array of its tag and its fields.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "orvek/records.hpp"

namespace orvek {

inline constexpr std::uint32_t kProtocolVersion = 1;
inline constexpr std::string_view kSdkVersion = "0.2.0";
// The longest line either side reads, its line feed included.
inline constexpr std::size_t kMaxLineBytes = 65536;

// Statistic name to value, held in byte order of the names.
using StatsMap = std::map<std::string, double>;

// ---------------------------------------------------------------------------------------------------
// Game to launcher

struct Hello {
    std::uint32_t protocol = kProtocolVersion;
    std::string token;
    std::string game_id;
    std::string sdk_version;

    friend bool operator==(const Hello&, const Hello&) = default;
    static constexpr auto json_fields() {
        return json::record<Hello>("Hello", json::required("protocol", &Hello::protocol),
                                   json::required("token", &Hello::token), json::required("game_id", &Hello::game_id),
                                   json::required("sdk_version", &Hello::sdk_version));
    }
};

struct GetFriends {
    std::uint64_t request_id = 0;

    friend bool operator==(const GetFriends&, const GetFriends&) = default;
    static constexpr auto json_fields() {
        return json::record<GetFriends>("GetFriends", json::required("request_id", &GetFriends::request_id));
    }
};

struct GetProfile {
    std::uint64_t request_id = 0;
    std::string target;

    friend bool operator==(const GetProfile&, const GetProfile&) = default;
    static constexpr auto json_fields() {
        return json::record<GetProfile>("GetProfile", json::required("request_id", &GetProfile::request_id),
                                        json::required("target", &GetProfile::target));
    }
};

struct AddProfileComment {
    std::uint64_t request_id = 0;
    std::string target;
    std::string content;

    friend bool operator==(const AddProfileComment&, const AddProfileComment&) = default;
    static constexpr auto json_fields() {
        using R = AddProfileComment;
        return json::record<R>("AddProfileComment", json::required("request_id", &R::request_id),
                               json::required("target", &R::target), json::required("content", &R::content));
    }
};

struct ShowProfile {
    std::string target;

    friend bool operator==(const ShowProfile&, const ShowProfile&) = default;
    static constexpr auto json_fields() {
        return json::record<ShowProfile>("ShowProfile", json::required("target", &ShowProfile::target));
    }
};

struct GetChatHistory {
    std::uint64_t request_id = 0;
    std::string user_id;

    friend bool operator==(const GetChatHistory&, const GetChatHistory&) = default;
    static constexpr auto json_fields() {
        using R = GetChatHistory;
        return json::record<R>("GetChatHistory", json::required("request_id", &R::request_id),
                               json::required("user_id", &R::user_id));
    }
};

struct SendChat {
    std::uint64_t request_id = 0;
    std::string user_id;
    std::string content;

    friend bool operator==(const SendChat&, const SendChat&) = default;
    static constexpr auto json_fields() {
        using R = SendChat;
        return json::record<R>("SendChat", json::required("request_id", &R::request_id),
                               json::required("user_id", &R::user_id), json::required("content", &R::content));
    }
};

struct SetTyping {
    std::string user_id;
    bool is_typing = false;

    friend bool operator==(const SetTyping&, const SetTyping&) = default;
    static constexpr auto json_fields() {
        return json::record<SetTyping>("SetTyping", json::required("user_id", &SetTyping::user_id),
                                       json::required("is_typing", &SetTyping::is_typing));
    }
};

// Sets the rich-presence text, or clears it when absent.
struct SetRichPresence {
    std::optional<std::string> text;

    friend bool operator==(const SetRichPresence&, const SetRichPresence&) = default;
    static constexpr auto json_fields() {
        return json::record<SetRichPresence>("SetRichPresence", json::optional("text", &SetRichPresence::text));
    }
};

// The game hosts a world at this address.
struct Hosting {
    std::string address;

    friend bool operator==(const Hosting&, const Hosting&) = default;
    static constexpr auto json_fields() {
        return json::record<Hosting>("Hosting", json::required("address", &Hosting::address));
    }
};

struct OverlayState {
    bool open = false;

    friend bool operator==(const OverlayState&, const OverlayState&) = default;
    static constexpr auto json_fields() {
        return json::record<OverlayState>("OverlayState", json::required("open", &OverlayState::open));
    }
};

struct OpenOverlayUi {
    std::uint64_t request_id = 0;

    friend bool operator==(const OpenOverlayUi&, const OpenOverlayUi&) = default;
    static constexpr auto json_fields() {
        return json::record<OpenOverlayUi>("OpenOverlayUi", json::required("request_id", &OpenOverlayUi::request_id));
    }
};

struct ShowLauncher {
    friend bool operator==(const ShowLauncher&, const ShowLauncher&) = default;
    static constexpr auto json_fields() { return json::record<ShowLauncher>("ShowLauncher"); }
};

struct JoinFriend {
    std::uint64_t request_id = 0;
    std::string user_id;

    friend bool operator==(const JoinFriend&, const JoinFriend&) = default;
    static constexpr auto json_fields() {
        return json::record<JoinFriend>("JoinFriend", json::required("request_id", &JoinFriend::request_id),
                                        json::required("user_id", &JoinFriend::user_id));
    }
};

struct InviteFriend {
    std::string user_id;

    friend bool operator==(const InviteFriend&, const InviteFriend&) = default;
    static constexpr auto json_fields() {
        return json::record<InviteFriend>("InviteFriend", json::required("user_id", &InviteFriend::user_id));
    }
};

struct RequestStats {
    std::uint64_t request_id = 0;

    friend bool operator==(const RequestStats&, const RequestStats&) = default;
    static constexpr auto json_fields() {
        return json::record<RequestStats>("RequestStats", json::required("request_id", &RequestStats::request_id));
    }
};

// Stores statistics and unlocks the achievements named by their api names.
struct StoreStats {
    std::uint64_t request_id = 0;
    std::vector<std::string> achievements;
    StatsMap stats;

    friend bool operator==(const StoreStats&, const StoreStats&) = default;
    static constexpr auto json_fields() {
        using R = StoreStats;
        return json::record<R>("StoreStats", json::required("request_id", &R::request_id),
                               json::required("achievements", &R::achievements), json::required("stats", &R::stats));
    }
};

struct Ping {
    friend bool operator==(const Ping&, const Ping&) = default;
    static constexpr auto json_fields() { return json::record<Ping>("Ping"); }
};

struct ClientMessage {
    std::variant<Hello, GetFriends, GetProfile, AddProfileComment, ShowProfile, GetChatHistory, SendChat, SetTyping,
                 SetRichPresence, Hosting, OverlayState, OpenOverlayUi, ShowLauncher, JoinFriend, InviteFriend,
                 RequestStats, StoreStats, Ping>
        value;

    friend bool operator==(const ClientMessage&, const ClientMessage&) = default;
    static constexpr auto json_union() {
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
};

// ---------------------------------------------------------------------------------------------------
// Launcher to game

struct Welcome {
    std::uint32_t protocol = kProtocolVersion;
    SdkUser user;

    friend bool operator==(const Welcome&, const Welcome&) = default;
    static constexpr auto json_fields() {
        return json::record<Welcome>("Welcome", json::required("protocol", &Welcome::protocol),
                                     json::required("user", &Welcome::user));
    }
};

// The last line of a refused connection.
struct Rejected {
    std::string reason;

    friend bool operator==(const Rejected&, const Rejected&) = default;
    static constexpr auto json_fields() {
        return json::record<Rejected>("Rejected", json::required("reason", &Rejected::reason));
    }
};

struct Friends {
    std::uint64_t request_id = 0;
    std::vector<SdkFriend> friends;

    friend bool operator==(const Friends&, const Friends&) = default;
    static constexpr auto json_fields() {
        return json::record<Friends>("Friends", json::required("request_id", &Friends::request_id),
                                     json::required("friends", &Friends::friends));
    }
};

struct Profile {
    std::uint64_t request_id = 0;
    SdkProfile profile;

    friend bool operator==(const Profile&, const Profile&) = default;
    static constexpr auto json_fields() {
        return json::record<Profile>("Profile", json::required("request_id", &Profile::request_id),
                                     json::required("profile", &Profile::profile));
    }
};

struct CommentAdded {
    std::uint64_t request_id = 0;
    SdkProfileComment comment;

    friend bool operator==(const CommentAdded&, const CommentAdded&) = default;
    static constexpr auto json_fields() {
        return json::record<CommentAdded>("CommentAdded", json::required("request_id", &CommentAdded::request_id),
                                          json::required("comment", &CommentAdded::comment));
    }
};

struct ChatHistory {
    std::uint64_t request_id = 0;
    std::string user_id;
    std::vector<SdkChatMessage> messages;

    friend bool operator==(const ChatHistory&, const ChatHistory&) = default;
    static constexpr auto json_fields() {
        using R = ChatHistory;
        return json::record<R>("ChatHistory", json::required("request_id", &R::request_id),
                               json::required("user_id", &R::user_id), json::required("messages", &R::messages));
    }
};

struct ChatSent {
    std::uint64_t request_id = 0;
    SdkChatMessage message;

    friend bool operator==(const ChatSent&, const ChatSent&) = default;
    static constexpr auto json_fields() {
        return json::record<ChatSent>("ChatSent", json::required("request_id", &ChatSent::request_id),
                                      json::required("message", &ChatSent::message));
    }
};

// A failed request (its id), or a line that could not be read (no id).
struct Error {
    std::optional<std::uint64_t> request_id;
    std::string message;

    friend bool operator==(const Error&, const Error&) = default;
    static constexpr auto json_fields() {
        return json::record<Error>("Error", json::optional("request_id", &Error::request_id),
                                   json::required("message", &Error::message));
    }
};

struct FriendPresence {
    std::string user_id;
    std::string status;
    std::optional<std::string> game_id;
    std::optional<std::string> rich_presence;

    friend bool operator==(const FriendPresence&, const FriendPresence&) = default;
    static constexpr auto json_fields() {
        using R = FriendPresence;
        return json::record<R>("FriendPresence", json::required("user_id", &R::user_id),
                               json::required("status", &R::status), json::optional("game_id", &R::game_id),
                               json::optional("rich_presence", &R::rich_presence));
    }
};

struct ChatReceived {
    SdkChatMessage message;

    friend bool operator==(const ChatReceived&, const ChatReceived&) = default;
    static constexpr auto json_fields() {
        return json::record<ChatReceived>("ChatReceived", json::required("message", &ChatReceived::message));
    }
};

struct Typing {
    std::string user_id;
    bool is_typing = false;

    friend bool operator==(const Typing&, const Typing&) = default;
    static constexpr auto json_fields() {
        return json::record<Typing>("Typing", json::required("user_id", &Typing::user_id),
                                    json::required("is_typing", &Typing::is_typing));
    }
};

struct GameInvite {
    std::string from_username;
    std::string game_id;
    std::string game_name;
    std::string connect_string;

    friend bool operator==(const GameInvite&, const GameInvite&) = default;
    static constexpr auto json_fields() {
        using R = GameInvite;
        return json::record<R>("GameInvite", json::required("from_username", &R::from_username),
                               json::required("game_id", &R::game_id), json::required("game_name", &R::game_name),
                               json::required("connect_string", &R::connect_string));
    }
};

struct FriendsChanged {
    friend bool operator==(const FriendsChanged&, const FriendsChanged&) = default;
    static constexpr auto json_fields() { return json::record<FriendsChanged>("FriendsChanged"); }
};

struct JoinReady {
    std::uint64_t request_id = 0;
    std::string address;

    friend bool operator==(const JoinReady&, const JoinReady&) = default;
    static constexpr auto json_fields() {
        return json::record<JoinReady>("JoinReady", json::required("request_id", &JoinReady::request_id),
                                       json::required("address", &JoinReady::address));
    }
};

struct OverlayUi {
    std::uint64_t request_id = 0;
    std::string endpoint;
    std::string token;

    friend bool operator==(const OverlayUi&, const OverlayUi&) = default;
    static constexpr auto json_fields() {
        return json::record<OverlayUi>("OverlayUi", json::required("request_id", &OverlayUi::request_id),
                                       json::required("endpoint", &OverlayUi::endpoint),
                                       json::required("token", &OverlayUi::token));
    }
};

struct Stats {
    std::uint64_t request_id = 0;
    StatsMap stats;
    std::vector<std::string> achievements;

    friend bool operator==(const Stats&, const Stats&) = default;
    static constexpr auto json_fields() {
        return json::record<Stats>("Stats", json::required("request_id", &Stats::request_id),
                                   json::required("stats", &Stats::stats),
                                   json::required("achievements", &Stats::achievements));
    }
};

struct StatsStored {
    std::uint64_t request_id = 0;
    std::vector<SdkAchievement> unlocked;

    friend bool operator==(const StatsStored&, const StatsStored&) = default;
    static constexpr auto json_fields() {
        return json::record<StatsStored>("StatsStored", json::required("request_id", &StatsStored::request_id),
                                         json::required("unlocked", &StatsStored::unlocked));
    }
};

struct AchievementUnlocked {
    SdkAchievement achievement;

    friend bool operator==(const AchievementUnlocked&, const AchievementUnlocked&) = default;
    static constexpr auto json_fields() {
        return json::record<AchievementUnlocked>("AchievementUnlocked",
                                                 json::required("achievement", &AchievementUnlocked::achievement));
    }
};

struct Pong {
    friend bool operator==(const Pong&, const Pong&) = default;
    static constexpr auto json_fields() { return json::record<Pong>("Pong"); }
};

struct ServerMessage {
    std::variant<Welcome, Rejected, Friends, Profile, CommentAdded, ChatHistory, ChatSent, Error, FriendPresence,
                 ChatReceived, Typing, GameInvite, FriendsChanged, JoinReady, OverlayUi, Stats, StatsStored,
                 AchievementUnlocked, Pong>
        value;

    friend bool operator==(const ServerMessage&, const ServerMessage&) = default;
    static constexpr auto json_union() {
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
            json::variant<Pong>("pong"));
    }
};

// ---------------------------------------------------------------------------------------------------
// Lines

// The line of a message: the compact object and one line feed.
std::string encode_client_message(const ClientMessage& message);
std::string write_sdk_server_message(const ServerMessage& message);

// A line that cannot be read as a message. Its text is for tests; nothing sends, shows or logs it.
struct DecodeError {
    std::string reason;
};

// Reads one line already stripped of white space at both ends (see trim_whitespace).
std::optional<ClientMessage> decode_client_message(std::string_view line, DecodeError* error = nullptr);
std::optional<ServerMessage> decode_server_message(std::string_view line, DecodeError* error = nullptr);

// The text without the Unicode White_Space characters at both ends (the text must be valid UTF-8).
std::string_view trim_whitespace(std::string_view text);

// The number of Unicode scalar values of valid UTF-8 text.
std::size_t count_chars(std::string_view text);
// The first `limit` scalar values of valid UTF-8 text (all of it when shorter).
std::string_view first_chars(std::string_view text, std::size_t limit);

}  // namespace orvek
