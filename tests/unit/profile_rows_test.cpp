// The profile page's rows: a comment and a recent game.
#include "profile/profile_rows.hpp"
#include "profile/interface/profile_comment_item.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace halvenport::profile {
namespace {

TEST(ProfileRows, CommentAndRecentGameRows) {
    // The clock is fixed at noon UTC on 9 March 2026, so the relative texts are exact. The comment
    // is 90 seconds old, and that shows as one whole minute.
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
    // The letter is the user name's first character, not its first byte: é takes two bytes in
    // UTF-8. It keeps its lower case. With both names empty the row falls back to "U".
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
    // Played 26 hours before now, on the previous calendar day.
    EXPECT_EQ(recent.last_played, "ontem");
    EXPECT_EQ(recent.title, "Emberfold");
    game.playtime_seconds = 5400;
    // A time that cannot be read gives an empty text and leaves the rest of the row intact: 5400
    // seconds still become 1.5 hours, written with a decimal comma.
    game.last_played_at = "yesterday";
    recent = profile_recent_game_to_item(game, now);
    EXPECT_EQ(recent.playtime, "1,5 h");
    EXPECT_EQ(recent.last_played, "");
}

}  // namespace
}  // namespace halvenport::profile
