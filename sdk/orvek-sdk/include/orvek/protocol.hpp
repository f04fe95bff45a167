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
};

struct GetFriends {
    std::uint64_t request_id = 0;

    friend bool operator==(const GetFriends&, const GetFriends&) = default;
};

struct GetProfile {
    std::uint64_t request_id = 0;
    std::string target;

    friend bool operator==(const GetProfile&, const GetProfile&) = default;
};

struct AddProfileComment {
    std::uint64_t request_id = 0;
    std::string target;
    std::string content;

    friend bool operator==(const AddProfileComment&, const AddProfileComment&) = default;
};

struct ShowProfile {
    std::string target;

    friend bool operator==(const ShowProfile&, const ShowProfile&) = default;
};

struct GetChatHistory {
    std::uint64_t request_id = 0;
    std::string user_id;

    friend bool operator==(const GetChatHistory&, const GetChatHistory&) = default;
};

struct SendChat {
    std::uint64_t request_id = 0;
    std::string user_id;
    std::string content;

    friend bool operator==(const SendChat&, const SendChat&) = default;
};

struct SetTyping {
    std::string user_id;
    bool is_typing = false;

    friend bool operator==(const SetTyping&, const SetTyping&) = default;
};

// Sets the rich-presence text, or clears it when absent.
struct SetRichPresence {
    std::optional<std::string> text;

    friend bool operator==(const SetRichPresence&, const SetRichPresence&) = default;
};

// The game hosts a world at this address.
struct Hosting {
    std::string address;

    friend bool operator==(const Hosting&, const Hosting&) = default;
};

struct OverlayState {
    bool open = false;

    friend bool operator==(const OverlayState&, const OverlayState&) = default;
};

struct OpenOverlayUi {
    std::uint64_t request_id = 0;

    friend bool operator==(const OpenOverlayUi&, const OpenOverlayUi&) = default;
};

struct ShowLauncher {
    friend bool operator==(const ShowLauncher&, const ShowLauncher&) = default;
};

struct JoinFriend {
    std::uint64_t request_id = 0;
    std::string user_id;

    friend bool operator==(const JoinFriend&, const JoinFriend&) = default;
};

struct InviteFriend {
    std::string user_id;

    friend bool operator==(const InviteFriend&, const InviteFriend&) = default;
};

struct RequestStats {
    std::uint64_t request_id = 0;

    friend bool operator==(const RequestStats&, const RequestStats&) = default;
};

// Stores statistics and unlocks the achievements named by their api names.
struct StoreStats {
    std::uint64_t request_id = 0;
    std::vector<std::string> achievements;
    StatsMap stats;

    friend bool operator==(const StoreStats&, const StoreStats&) = default;
};

struct Ping {
    friend bool operator==(const Ping&, const Ping&) = default;
};

struct ClientMessage {
    std::variant<Hello, GetFriends, GetProfile, AddProfileComment, ShowProfile, GetChatHistory, SendChat, SetTyping,
                 SetRichPresence, Hosting, OverlayState, OpenOverlayUi, ShowLauncher, JoinFriend, InviteFriend,
                 RequestStats, StoreStats, Ping>
        value;

    friend bool operator==(const ClientMessage&, const ClientMessage&) = default;
};

// ---------------------------------------------------------------------------------------------------
// Launcher to game

struct Welcome {
    std::uint32_t protocol = kProtocolVersion;
    SdkUser user;

    friend bool operator==(const Welcome&, const Welcome&) = default;
};

// The last line of a refused connection.
struct Rejected {
    std::string reason;

    friend bool operator==(const Rejected&, const Rejected&) = default;
};

struct Friends {
    std::uint64_t request_id = 0;
    std::vector<SdkFriend> friends;

    friend bool operator==(const Friends&, const Friends&) = default;
};

struct Profile {
    std::uint64_t request_id = 0;
    SdkProfile profile;

    friend bool operator==(const Profile&, const Profile&) = default;
};

struct CommentAdded {
    std::uint64_t request_id = 0;
    SdkProfileComment comment;

    friend bool operator==(const CommentAdded&, const CommentAdded&) = default;
};

struct ChatHistory {
    std::uint64_t request_id = 0;
    std::string user_id;
    std::vector<SdkChatMessage> messages;

    friend bool operator==(const ChatHistory&, const ChatHistory&) = default;
};

struct ChatSent {
    std::uint64_t request_id = 0;
    SdkChatMessage message;

    friend bool operator==(const ChatSent&, const ChatSent&) = default;
};

// A failed request (its id), or a line that could not be read (no id).
struct Error {
    std::optional<std::uint64_t> request_id;
    std::string message;

    friend bool operator==(const Error&, const Error&) = default;
};

struct FriendPresence {
    std::string user_id;
    std::string status;
    std::optional<std::string> game_id;
    std::optional<std::string> rich_presence;

    friend bool operator==(const FriendPresence&, const FriendPresence&) = default;
};

struct ChatReceived {
    SdkChatMessage message;

    friend bool operator==(const ChatReceived&, const ChatReceived&) = default;
};

struct Typing {
    std::string user_id;
    bool is_typing = false;

    friend bool operator==(const Typing&, const Typing&) = default;
};

struct GameInvite {
    std::string from_username;
    std::string game_id;
    std::string game_name;
    std::string connect_string;

    friend bool operator==(const GameInvite&, const GameInvite&) = default;
};

struct FriendsChanged {
    friend bool operator==(const FriendsChanged&, const FriendsChanged&) = default;
};

struct JoinReady {
    std::uint64_t request_id = 0;
    std::string address;

    friend bool operator==(const JoinReady&, const JoinReady&) = default;
};

struct OverlayUi {
    std::uint64_t request_id = 0;
    std::string endpoint;
    std::string token;

    friend bool operator==(const OverlayUi&, const OverlayUi&) = default;
};

struct Stats {
    std::uint64_t request_id = 0;
    StatsMap stats;
    std::vector<std::string> achievements;

    friend bool operator==(const Stats&, const Stats&) = default;
};

struct StatsStored {
    std::uint64_t request_id = 0;
    std::vector<SdkAchievement> unlocked;

    friend bool operator==(const StatsStored&, const StatsStored&) = default;
};

struct AchievementUnlocked {
    SdkAchievement achievement;

    friend bool operator==(const AchievementUnlocked&, const AchievementUnlocked&) = default;
};

struct Pong {
    friend bool operator==(const Pong&, const Pong&) = default;
};

// Event: whether the user hosts a world that friends can join. Sent after the welcome while one is
// hosted, and again whenever a game reports one. Libraries older than this one skip the line.
struct HostingState {
    bool hosting = false;

    friend bool operator==(const HostingState&, const HostingState&) = default;
};

// Event: the account the game was welcomed for has signed out of the launcher, or another one took its
// place. Its requests are refused until that account signs in again, when a new welcome comes on the same
// connection. Libraries older than this one skip the line.
struct SessionEnded {
    friend bool operator==(const SessionEnded&, const SessionEnded&) = default;
};

struct ServerMessage {
    std::variant<Welcome, Rejected, Friends, Profile, CommentAdded, ChatHistory, ChatSent, Error, FriendPresence,
                 ChatReceived, Typing, GameInvite, FriendsChanged, JoinReady, OverlayUi, Stats, StatsStored,
                 AchievementUnlocked, Pong, HostingState, SessionEnded>
        value;

    friend bool operator==(const ServerMessage&, const ServerMessage&) = default;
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
