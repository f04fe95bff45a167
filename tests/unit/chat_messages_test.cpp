// The rows of a conversation as every view of it shows them.
#include "social/chat_messages.hpp"

#include "social/social_events.hpp"
#include "ui/qt_text.hpp"

#include <gtest/gtest.h>

namespace halvenport::social::chat_messages {
namespace {

// The expected hour is the one written in the stamp itself. Converting it to the machine's local
// zone would make this test depend on where it runs.
TEST(ChatItems, HistoryTimeIsTheStampsHourAndMinute) {
    api::ChatMessageDto message;
    message.id = "m1";
    message.sender_id = "s1";
    message.sender_display_name = "Bia";
    message.sender_avatar_letter = "B";
    message.content = "oi";
    message.is_me = true;
    message.created_at = "2026-12-17T09:45:12Z";
    auto item = history_row(message);
    EXPECT_EQ(item.time, "09:45");
    EXPECT_EQ(item.sender_name, "Bia");
    EXPECT_EQ(item.sender_letter, "B");
    EXPECT_TRUE(item.is_me);

    // One digit short of a full minute: the time comes out empty, not as a partial 09:4.
    message.created_at = "2026-12-17T09:4";
    EXPECT_EQ(history_row(message).time, "");
    // A pushed message is never the user's own; without a usable stamp it is shown now.
    core::realtime::ws::DirectMessage pushed;
    pushed.sender_display_name = "Bia";
    pushed.created_at = message.created_at;
    // Two steps share the work: message_time chooses between the stamp and the given fallback, and
    // pushed_row carries the result. The stamp is still the short one, so the fallback 21:07 wins.
    const auto row = pushed_row(pushed, ui::qtext(social::message_time(pushed.created_at, "21:07")));
    EXPECT_EQ(row.time, "21:07");
    EXPECT_FALSE(row.is_me);
    EXPECT_EQ(row.sender_name, "Bia");
    // No zone suffix this time. Hour and minute are complete, so the stamp is used and the
    // fallback ignored.
    pushed.created_at = "2026-12-17T23:59:00";
    EXPECT_EQ(pushed_row(pushed, ui::qtext(social::message_time(pushed.created_at, "21:07"))).time, "23:59");
}

TEST(ChatItems, OwnMessageUsesTheUsersNameOrVoce) {
    auto item = own_row("  olá  ", std::nullopt, "10:00");
    EXPECT_EQ(item.content, "olá");
    EXPECT_EQ(item.sender_name, "Você");
    EXPECT_EQ(item.sender_letter, "V");
    EXPECT_TRUE(item.is_me);
    // The ids stay empty because the row is built before a server has given the message one.
    EXPECT_EQ(item.id, "");
    EXPECT_EQ(item.sender_id, "");
    EXPECT_EQ(item.time, "10:00");

    api::AuthUserInfo user;
    // With no display name the user name stands in, and the letter is put in upper case: marina
    // gives M.
    user.username = "marina";
    EXPECT_EQ(own_row("x", user, "10:00").sender_name, "marina");
    EXPECT_EQ(own_row("x", user, "10:00").sender_letter, "M");
    user.display_name = "Marina Costa";
    EXPECT_EQ(own_row("x", user, "10:00").sender_name, "Marina Costa");
    // A user with both names empty is treated like no user at all, so the letter is that of Você
    // again.
    user.display_name = "";
    user.username = "";
    EXPECT_EQ(own_row("x", user, "10:00").sender_letter, "V");
}

// Every row reads a text to the message limit whole and a longer one cut there, marked; a character
// outside the basic plane counts once.
TEST(ChatItems, ATextOverTheLimitIsShownCutAndMarked) {
    const QString mark = QString::fromUtf8(kCutMark.data(), static_cast<qsizetype>(kCutMark.size()));
    // One character in three counts: four UTF-8 bytes, two QChar units, one code point. 2000 of
    // them make a QString of size 4000, so a limit counted in QChar units would cut the third
    // case, which must stay whole.
    const QString face = QString::fromUtf8("\xF0\x9F\x99\x82");
    struct Case {
        QString text;
        QString shown;
    };
    const Case cases[] = {
        {QString(2000, 'a'), QString(2000, 'a')},
        {QString(2001, 'a'), QString(2000, 'a') + mark},
        {face.repeated(2000), face.repeated(2000)},
        {face.repeated(2001), face.repeated(2000) + mark},
    };
    for (const Case& c : cases) {
        api::ChatMessageDto message;
        message.content = c.text.toStdString();
        EXPECT_EQ(history_row(message).content, c.shown) << c.text.size();
        core::realtime::ws::DirectMessage pushed;
        pushed.content = message.content;
        EXPECT_EQ(pushed_row(pushed, "10:00").content, c.shown) << c.text.size();
    }
}

}  // namespace
}  // namespace halvenport::social::chat_messages
