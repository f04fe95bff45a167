/*
 * Value types for the friend list, blocked users, chat messages and the inbox. The records hold
 * data without checking it: states such as a friendship's are plain strings, so code that reads
 * them has to handle values it does not know. Page takes its row type as a template parameter and
 * adds an unread count. Times come in two forms: friend and chat records keep them as text, while
 * the inbox items hold a json::UtcDateTime.
 */
#pragma once

// Friends, chat and inbox records of the backend. NotificationItem and AnnouncementItem also arrive
// inside realtime messages.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/json.hpp"

namespace halvenport::api {

// One row of the friend list: a friend or a pending request, told apart by `friendship_status`
// ("accepted", "pending_incoming" or "pending_outgoing").
struct FriendEntry {
    std::string friendship_id;
    std::string user_id;
    // A numeric id beside the required text user_id. It can be unset, so user_id is the one to
    // rely on as a key.
    std::optional<std::int32_t> account_id;
    std::string username;
    std::string display_name;
    std::string avatar_url;
    // Separate from friendship_status below: both are required strings, and mixing them up
    // compiles without a warning.
    std::string status;
    std::optional<std::string> current_game_id;
    std::optional<std::string> rich_presence;
    std::string friendship_status;
    std::string since;  // opaque text

    friend bool operator==(const FriendEntry&, const FriendEntry&) = default;
    static constexpr auto json_fields() {
        using R = FriendEntry;
        return json::record<R>(
            "FriendEntry", json::required("friendship_id", &R::friendship_id), json::required("user_id", &R::user_id),
            json::optional("account_id", &R::account_id), json::required("username", &R::username),
            json::required("display_name", &R::display_name), json::required("avatar_url", &R::avatar_url),
            json::required("status", &R::status), json::optional("current_game_id", &R::current_game_id),
            json::optional("rich_presence", &R::rich_presence),
            json::required("friendship_status", &R::friendship_status), json::required("since", &R::since));
    }
};

struct BlockedUser {
    std::string user_id;
    std::string username;
    // Optional here although FriendEntry requires it, so code showing a blocked user needs a
    // fallback, such as the required username.
    std::optional<std::string> display_name;

    friend bool operator==(const BlockedUser&, const BlockedUser&) = default;
    static constexpr auto json_fields() {
        using R = BlockedUser;
        return json::record<R>("BlockedUser", json::required("user_id", &R::user_id),
                               json::required("username", &R::username),
                               json::optional("display_name", &R::display_name));
    }
};

struct ChatMessageDto {
    std::string id;
    std::string sender_id;
    std::string sender_username;
    std::string sender_display_name;
    // A string rather than a char, because one letter such as "É" takes two bytes in UTF-8.
    std::string sender_avatar_letter;
    std::string recipient_id;
    std::string content;
    // Read from the message as a required field; nothing in this record derives it from sender_id.
    bool is_me = false;
    // Since this is text, operator== compares spelling and not time: the same instant written with
    // "Z" and with "+00:00" gives two unequal messages.
    std::string created_at;  // ISO 8601 text, not parsed

    friend bool operator==(const ChatMessageDto&, const ChatMessageDto&) = default;
    static constexpr auto json_fields() {
        using R = ChatMessageDto;
        return json::record<R>("ChatMessageDto", json::required("id", &R::id),
                               json::required("sender_id", &R::sender_id),
                               json::required("sender_username", &R::sender_username),
                               json::required("sender_display_name", &R::sender_display_name),
                               json::required("sender_avatar_letter", &R::sender_avatar_letter),
                               json::required("recipient_id", &R::recipient_id), json::required("content", &R::content),
                               json::required("is_me", &R::is_me), json::required("created_at", &R::created_at));
    }
};

struct UnreadChatCountDto {
    std::string sender_id;
    // Signed and unchecked, so a negative count can be represented. Test for > 0 rather than for
    // != 0.
    std::int64_t unread_count = 0;

    friend bool operator==(const UnreadChatCountDto&, const UnreadChatCountDto&) = default;
    static constexpr auto json_fields() {
        using R = UnreadChatCountDto;
        return json::record<R>("UnreadChatCountDto", json::required("sender_id", &R::sender_id),
                               json::required("unread_count", &R::unread_count));
    }
};

struct NotificationItem {
    std::string id;
    std::string kind;
    std::string title;
    std::string body;
    std::optional<std::string> actor_username;
    // Required and held as a time value, unlike the created_at text of ChatMessageDto, so the two
    // cannot be compared directly.
    json::UtcDateTime created_at;
    // A NotificationItem{} counts as unread. The flag is part of operator==, so the same
    // notification before and after reading compares unequal; match on id to find it again.
    bool read = false;

    friend bool operator==(const NotificationItem&, const NotificationItem&) = default;
    static constexpr auto json_fields() {
        using R = NotificationItem;
        return json::record<R>("NotificationItem", json::required("id", &R::id), json::required("kind", &R::kind),
                               json::required("title", &R::title), json::defaulted("body", &R::body),
                               json::optional("actor_username", &R::actor_username),
                               json::required("created_at", &R::created_at), json::defaulted("read", &R::read));
    }
};

struct AnnouncementItem {
    std::string id;
    std::string title;
    std::string body;
    // A defaulted field whose initial value is empty text, which equals neither special level.
    // Code that switches on it needs a branch for any other text.
    std::string level;  // "warning" and "update" have a look of their own
    // Unset when the announcement names no game.
    std::optional<std::string> game_id;
    json::UtcDateTime created_at;

    friend bool operator==(const AnnouncementItem&, const AnnouncementItem&) = default;
    static constexpr auto json_fields() {
        using R = AnnouncementItem;
        return json::record<R>("AnnouncementItem", json::required("id", &R::id), json::required("title", &R::title),
                               json::defaulted("body", &R::body), json::defaulted("level", &R::level),
                               json::optional("game_id", &R::game_id), json::required("created_at", &R::created_at));
    }
};

// One page of an inbox listing.
template <class Item>
struct Page {
    std::vector<Item> items;
    // A field of its own, not computed from items: a page with 20 items may come with an unread
    // count of 35, so do not use one for the other.
    std::int64_t unread = 0;

    friend bool operator==(const Page&, const Page&) = default;
    static constexpr auto json_fields() {
        // Inside the template, Page means Page<Item>, so the pointers refer to the right
        // instantiation. The record name "Page" is the same for every item type.
        return json::record<Page>("Page", json::required("items", &Page::items),
                                  json::required("unread", &Page::unread));
    }
};

// Uses the same "unread" key as Page but carries no items.
struct UnreadResponse {
    std::int64_t unread = 0;

    friend bool operator==(const UnreadResponse&, const UnreadResponse&) = default;
    static constexpr auto json_fields() {
        return json::record<UnreadResponse>("UnreadResponse", json::required("unread", &UnreadResponse::unread));
    }
};

// Error body of the inbox routes.
struct ApiError {
    // ApiError{} holds no text, so test this before dereferencing it and have a message ready for
    // the empty case.
    std::optional<std::string> error;

    friend bool operator==(const ApiError&, const ApiError&) = default;
    static constexpr auto json_fields() {
        return json::record<ApiError>("ApiError", json::optional("error", &ApiError::error));
    }
};

}  // namespace halvenport::api
