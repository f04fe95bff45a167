#include "profile/interface/profile_comment_item.hpp"
#include "profile/profile_rows.hpp"
#include "ui/row_builders.hpp"

#include "social/blocked_users.hpp"
#include "social/interface/friend_rows.hpp"

#include <QDateTime>

#include <gtest/gtest.h>

#include <functional>

#include <string>
#include <vector>

namespace {

using namespace halvenport;
using namespace halvenport::ui;
using namespace halvenport::profile;
using namespace halvenport::social;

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

TEST(AvatarLetter, FirstCharacterWithAsciiUpperCased) {
    const std::pair<QString, QString> cases[] = {
        {"", "U"}, {"marina", "M"}, {"Zeta", "Z"}, {"élan", "é"}, {"9lives", "9"}, {"😀smile", "😀"},
    };
    for (const auto& [source, letter] : cases) EXPECT_EQ(avatar_letter(source), letter) << source.toStdString();
}

TEST(FriendEntryToItem, CopiesTheEntryAndDerivesLetterAndHosting) {
    auto entry = friend_entry("", "", std::nullopt);
    auto item = friend_entry_to_item(entry);
    EXPECT_EQ(item.avatar_letter, "U");
    EXPECT_FALSE(item.is_hosting);
    EXPECT_EQ(item.account_id, 0);
    EXPECT_EQ(item.current_game_id, "");

    entry = friend_entry("", "bruno", "Jogando");
    entry.account_id = 4321;
    entry.current_game_id = "nebula";
    item = friend_entry_to_item(entry);
    EXPECT_EQ(item.avatar_letter, "B") << "user name when the display name is empty";
    EXPECT_EQ(item.display_name, "") << "display name as sent";
    EXPECT_EQ(item.account_id, 4321);
    EXPECT_EQ(item.current_game_id, "nebula");
    EXPECT_EQ(item.rich_presence, "Jogando");
    EXPECT_EQ(item.friendship_id, "f1");
    EXPECT_EQ(item.unread_count, 0);

    for (const char* hosting : {"HOSPEDANDO uma partida", "Now Hosting", "hosting", "Servidor HoSpEdAnDo"})
        EXPECT_TRUE(friend_entry_to_item(friend_entry("x", "x", hosting)).is_hosting) << hosting;
    EXPECT_FALSE(friend_entry_to_item(friend_entry("x", "x", "No menu")).is_hosting);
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
    const auto rows = build_friend_items(entries, unread);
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

TEST(MoneyText, TwoDecimalsWithCommaAndNoThousandsSeparator) {
    EXPECT_EQ(money_text(0), "R$ 0,00");
    EXPECT_EQ(money_text(5), "R$ 0,05");
    EXPECT_EQ(money_text(1990), "R$ 19,90");
    EXPECT_EQ(money_text(123456), "R$ 1234,56");
    EXPECT_EQ(money_text(-250), "R$ -2,50");
}

}  // namespace

namespace {

TEST(CommentAgeText, ElapsedTimeBucketsThenTheLocalDate) {
    using std::chrono::seconds;
    const auto stamp = std::chrono::sys_days{std::chrono::year{2026} / 3 / 9} + std::chrono::hours{12};
    const std::string text = "2026-03-09T12:00:00Z";
    const std::pair<seconds, QString> cases[] = {
        {seconds(-30), "agora"},      {seconds(59), "agora"},           {seconds(60), "há 1 min"},
        {seconds(3599), "há 59 min"}, {seconds(3600), "há 1 h"},        {seconds(86399), "há 23 h"},
        {seconds(86400), "há 1 d"},   {seconds(29 * 86400), "há 29 d"},
    };
    for (const auto& [elapsed, expected] : cases)
        EXPECT_EQ(comment_age_text(text, stamp + elapsed), expected) << elapsed.count();

    // From thirty days on: the stamp's own day in the local zone, with the year.
    const std::time_t time = std::chrono::system_clock::to_time_t(stamp);
    std::tm local{};
    localtime_r(&time, &local);
    const QString date = QStringLiteral("%1/%2/%3")
                             .arg(local.tm_mday, 2, 10, QLatin1Char('0'))
                             .arg(local.tm_mon + 1, 2, 10, QLatin1Char('0'))
                             .arg(local.tm_year + 1900);
    EXPECT_EQ(comment_age_text(text, stamp + seconds(30 * 86400)), date);

    EXPECT_EQ(comment_age_text("ontem à noite", stamp), "ontem à noite");
    EXPECT_EQ(comment_age_text("", stamp), "");
}

TEST(ProfileRows, CommentAndRecentGameRows) {
    const auto now = std::chrono::sys_days{std::chrono::year{2026} / 3 / 9} + std::chrono::hours{12};
    api::FullProfileComment comment{.id = "c1",
                                    .author_id = "u2",
                                    .author_username = "élan",
                                    .author_display_name = "",
                                    .author_avatar_url = "https://img/x.png",
                                    .content = "oi",
                                    .created_at = "2026-03-09T11:58:30Z",
                                    .can_delete = true};
    const ProfileCommentItem row = profile_comment_to_item(comment, now);
    EXPECT_EQ(row.author_avatar_letter, "é");
    EXPECT_EQ(row.author_display_name, "");
    EXPECT_EQ(row.author_username, "élan");
    EXPECT_EQ(row.created_text, "há 1 min");
    EXPECT_EQ(row.id, "c1");
    EXPECT_TRUE(row.can_delete);
    comment.author_username = "";
    EXPECT_EQ(profile_comment_to_item(comment, now).author_avatar_letter, "U");

    api::RecentGame game{
        .game_id = "emberfold", .title = "Emberfold", .playtime_seconds = 0, .last_played_at = "2026-03-08T10:00:00Z"};
    RecentGameItem recent = profile_recent_game_to_item(game, now);
    EXPECT_EQ(recent.playtime, "Nunca");
    EXPECT_EQ(recent.last_played, "ontem");
    EXPECT_EQ(recent.title, "Emberfold");
    game.playtime_seconds = 5400;
    game.last_played_at = "yesterday";
    recent = profile_recent_game_to_item(game, now);
    EXPECT_EQ(recent.playtime, "1,5 h");
    EXPECT_EQ(recent.last_played, "");
}

}  // namespace
