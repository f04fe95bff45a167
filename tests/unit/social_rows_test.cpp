// The friends list's, a profile's friend tiles and the blocked users' rows as the social views show them.
#include "social/blocked_users.hpp"
#include "social/interface/friend_rows.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace halvenport::social {
namespace {

api::FriendEntry friend_entry(std::string display_name, std::string username,
                              std::optional<std::string> rich_presence = std::nullopt) {
    api::FriendEntry entry;
    entry.friendship_id = "f1";
    entry.user_id = "u1";
    entry.username = std::move(username);
    entry.display_name = std::move(display_name);
    entry.status = "online";
    entry.friendship_status = "accepted";
    entry.rich_presence = std::move(rich_presence);
    return entry;
}

TEST(FriendEntryToItem, CopiesTheEntryAndDerivesLetterAndHosting) {
    auto entry = friend_entry("", "", std::nullopt);
    auto item = friend_entry_to_item(entry, nullptr);
    EXPECT_EQ(item.avatar_letter, "U");
    EXPECT_FALSE(item.is_hosting);
    EXPECT_EQ(item.account_id, 0);
    EXPECT_EQ(item.current_game_id, "");

    entry = friend_entry("", "bruno", "Jogando");
    entry.account_id = 4321;
    entry.current_game_id = "nebula";
    item = friend_entry_to_item(entry, nullptr);
    EXPECT_EQ(item.avatar_letter, "B") << "user name when the display name is empty";
    EXPECT_EQ(item.display_name, "") << "display name as sent";
    EXPECT_EQ(item.account_id, 4321);
    EXPECT_EQ(item.current_game_id, "nebula");
    EXPECT_EQ(item.rich_presence, "Jogando");
    EXPECT_EQ(item.friendship_id, "f1");
    EXPECT_EQ(item.unread_count, 0);

    for (const char* hosting : {"HOSPEDANDO uma partida", "Now Hosting", "hosting", "Servidor HoSpEdAnDo"})
        EXPECT_TRUE(friend_entry_to_item(friend_entry("x", "x", hosting), nullptr).is_hosting) << hosting;
    EXPECT_FALSE(friend_entry_to_item(friend_entry("x", "x", "No menu"), nullptr).is_hosting);
}

TEST(ProfileFriendToItem, LetterFromUserNameAndAcceptedFriendship) {
    api::FullProfileFriend entry;
    entry.user_id = "u2";
    entry.username = "zeta";
    entry.display_name = "";
    entry.status = "away";
    auto item = profile_friend_to_item(entry);
    EXPECT_EQ(item.avatar_letter, "Z");
    EXPECT_EQ(item.display_name, "zeta");
    EXPECT_EQ(item.friendship_status, "accepted");
    EXPECT_EQ(item.friendship_id, "");
    entry.display_name = "Alice";
    EXPECT_EQ(profile_friend_to_item(entry).display_name, "Alice");
    EXPECT_EQ(profile_friend_to_item(entry).avatar_letter, "Z");
}

TEST(BuildFriendItems, EachRowTakesTheFirstUnreadCountOfItsUser) {
    auto a = friend_entry("Bia", "bia");
    a.user_id = "u-a";
    auto b = friend_entry("", "zeca");
    b.user_id = "u-b";
    b.friendship_status = "pending_incoming";
    auto c = friend_entry("Nico", "nico");
    c.user_id = "u-c";
    const std::vector<api::FriendEntry> entries = {a, b, c};
    const std::vector<api::UnreadChatCountDto> unread = {{"u-c", 2}, {"U-A", 9}, {"u-c", 7}, {"u-b", 5'000'000'000}};
    const auto rows = build_friend_items(entries, unread, nullptr);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].unread_count, 0) << "ids compare exactly";
    EXPECT_EQ(rows[1].unread_count, INT32_MAX);
    EXPECT_EQ(rows[1].avatar_letter, "Z");
    EXPECT_EQ(rows[2].unread_count, 2);

    const auto accepted = accepted_friend_items(rows);
    ASSERT_EQ(accepted.size(), 2);
    EXPECT_EQ(accepted[0], rows[0]);
    EXPECT_EQ(accepted[1], rows[2]);
}

TEST(BuildBlockedUserItems, AtSignFormUnlessTheDisplayNameDiffers) {
    const std::vector<api::BlockedUser> users = {
        {"u1", "troll", std::nullopt}, {"u2", "troll2", "troll2"}, {"u3", "ana", "Ana Souza"}, {"u4", "bob", ""}};
    const auto rows = build_blocked_user_items(users);
    ASSERT_EQ(rows.size(), 4);
    const QString labels[] = {"@troll", "@troll2", "Ana Souza (@ana)", " (@bob)"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rows[i].label, labels[i]);
        EXPECT_EQ(rows[i].user_id, QString::fromStdString(users[static_cast<std::size_t>(i)].user_id));
    }
}

}  // namespace
}  // namespace halvenport::social
