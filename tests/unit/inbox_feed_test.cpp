// The inbox feed alone: its list rules, the rows it builds and the badge updates it posts, with the
// posted closures kept in a queue the test runs.

#include "account/inbox_feed.hpp"

#include "account/interface/inbox_panels_state.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <string>
#include <thread>
#include <vector>

namespace {

using halvenport::account::InboxFeed;
using halvenport::account::InboxPanelsState;
using halvenport::api::AnnouncementItem;
using halvenport::api::NotificationItem;

// Five minutes in the past gives the row a predictable relative time. Passing std::nullopt as the
// actor makes a notification without a sender, which differs from leaving the argument out.
NotificationItem notification(const std::string& id, bool read = false, std::optional<std::string> actor = "rafa") {
    NotificationItem item;
    item.id = id;
    item.kind = "friend_request";
    item.title = "Pedido de amizade " + id;
    item.actor_username = std::move(actor);
    item.created_at =
        halvenport::json::UtcDateTime::from_sys_time(std::chrono::system_clock::now() - std::chrono::minutes(5));
    item.read = read;
    return item;
}

// Unlike a notification, no read flag is set here: how many notices are unread is a number handed
// to the feed along with the list.
AnnouncementItem announcement(const std::string& id) {
    AnnouncementItem item;
    item.id = id;
    item.title = "Aviso " + id;
    item.level = "update";
    item.created_at = halvenport::json::UtcDateTime::from_sys_time(std::chrono::system_clock::now());
    return item;
}

// The feed is given a posting function that only queues, so a test decides when, and on which
// thread, the window updates run.
class InboxFeedRules : public ::testing::Test {
protected:
    // Runs what the feed posted, in order, on this (the UI) thread.
    void run_posted() {
        while (!posted.empty()) {
            // The closure is moved out and removed before it runs, so one that posts another
            // cannot disturb the entry in use. The loop then picks up the new one as well.
            auto closure = std::move(posted.front());
            posted.pop_front();
            closure();
        }
    }
    QStringList notification_ids() {
        QStringList ids;
        for (const auto& row : top_bar.notification_rows().rows()) ids << row.id;
        return ids;
    }
    int notices() { return top_bar.notice_rows().size(); }

    // Must be declared before the feed, whose posting function writes into this queue.
    std::deque<halvenport::base::UiClosure> posted;
    InboxFeed feed{[this](halvenport::base::UiClosure closure) { posted.push_back(std::move(closure)); }};
    InboxPanelsState top_bar;
    // Pushes take this handle instead of the window itself, because their closures may run after
    // the window is gone.
    InboxFeed::WindowHandle handle = InboxFeed::handle_of(top_bar);
};

TEST_F(InboxFeedRules, PushesKeepTheNewestFiftyNotificationsAndTwentyNotices) {
    // One more than each list holds: 51 against 50 here and 21 against 20 below, so exactly the
    // oldest entry has to drop out.
    for (int i = 1; i <= 51; ++i) feed.push_notification_item(handle, notification("n" + std::to_string(i)));
    for (int i = 1; i <= 21; ++i) feed.push_announcement_item(handle, announcement("a" + std::to_string(i)));
    run_posted();
    const QStringList ids = notification_ids();
    ASSERT_EQ(ids.size(), 50);
    // Newest first: n51 leads and n2 closes the fifty.
    EXPECT_EQ(ids.front(), "n51");
    EXPECT_EQ(ids.back(), "n2") << "the first one pushed is gone";
    EXPECT_EQ(notices(), 20);
    EXPECT_EQ(top_bar.unread_notice_count(), 20) << "the unread count never passes the list's length";
    EXPECT_EQ(top_bar.unread_notification_count(), 50);
}

TEST_F(InboxFeedRules, APushAfterALargeLoadTrimsTheListAndItsUnreadCount) {
    std::vector<AnnouncementItem> loaded;
    for (int i = 0; i < 30; ++i) loaded.push_back(announcement("old" + std::to_string(i)));
    // Thirty notices of which 25 are unread. The push would make that 31 and 26, and both the list
    // and the count end at 20.
    feed.replace_announcement_items(loaded, 25);
    feed.push_announcement_item(handle, announcement("new"));
    run_posted();
    EXPECT_EQ(notices(), 20);
    EXPECT_EQ(top_bar.unread_notice_count(), 20);
    EXPECT_EQ(top_bar.notice_rows().row(0).id, "new");
}

TEST_F(InboxFeedRules, ADuplicateLeavesTheListButStillUpdatesRowsAndBadges) {
    feed.push_notification_item(handle, notification("n1"));
    feed.push_announcement_item(handle, announcement("a1"));
    run_posted();
    // Values the feed would not produce, so a badge that changes proves the duplicate's update
    // ran.
    top_bar.set_unread_notification_count(9);
    top_bar.set_unread_notice_count(9);

    // Same id, but read and with another title. Were the stored copy replaced, the title would
    // change and the unread count would fall to 0.
    NotificationItem changed = notification("n1", true);
    changed.title = "outra cópia";
    feed.push_notification_item(handle, changed);
    feed.push_announcement_item(handle, announcement("a1"));
    EXPECT_EQ(posted.size(), 2u) << "a duplicate posts its update too";
    run_posted();
    EXPECT_EQ(notification_ids(), QStringList{"n1"});
    EXPECT_EQ(top_bar.notification_rows().row(0).title, "Pedido de amizade n1") << "the first copy stays";
    EXPECT_EQ(top_bar.unread_notification_count(), 1);
    EXPECT_EQ(top_bar.unread_notice_count(), 1) << "the unchanged count";
}

TEST_F(InboxFeedRules, ClearingAnEmptyFeedStillZeroesBothBadges) {
    // The badges are set by hand while the feed is empty, so clearing has to write the zeros even
    // though it has nothing to remove.
    top_bar.set_unread_notification_count(4);
    top_bar.set_unread_notice_count(3);
    feed.clear_inbox_feed(top_bar);
    EXPECT_EQ(top_bar.unread_notification_count(), 0);
    EXPECT_EQ(top_bar.unread_notice_count(), 0);

    feed.push_notification_item(handle, notification("n1"));
    feed.push_announcement_item(handle, announcement("a1"));
    run_posted();
    feed.clear_inbox_feed(top_bar);
    EXPECT_EQ(top_bar.notification_rows().size(), 0);
    EXPECT_EQ(notices(), 0);
    EXPECT_TRUE(feed.notifications_empty());
    EXPECT_TRUE(feed.announcements_empty());
}

TEST_F(InboxFeedRules, TwoPushesInARowLeaveTheBadgeAtTheFinalUnreadCount) {
    // The loaded item is already read, so it takes a place in the list without adding to the
    // unread count.
    feed.replace_notification_items({notification("old", true)});
    feed.push_notification_item(handle, notification("n1"));
    feed.push_notification_item(handle, notification("n2"));
    ASSERT_EQ(posted.size(), 2u);
    // Runs only the first of the two closures. It already shows 2, because both items were in the
    // feed when it ran; a number taken at push time would have shown 1.
    posted.front()();
    posted.pop_front();
    EXPECT_EQ(top_bar.unread_notification_count(), 2) << "counted when the closure runs";
    run_posted();
    EXPECT_EQ(top_bar.unread_notification_count(), 2);
    EXPECT_EQ(notification_ids(), (QStringList{"n2", "n1", "old"}));
}

TEST_F(InboxFeedRules, APushClosureOffTheUiThreadOrAfterTheWindowSetsNothing) {
    feed.push_notification_item(handle, notification("n1"));
    feed.push_announcement_item(handle, announcement("a1"));
    // The closures are used up on the worker, so what they skipped is not made up for by a later
    // run. Joining before the checks keeps the window from being read while the worker still runs.
    std::thread worker([&] { run_posted(); });
    worker.join();
    EXPECT_EQ(top_bar.unread_notification_count(), 0);
    EXPECT_EQ(top_bar.unread_notice_count(), 0);
    EXPECT_EQ(top_bar.notification_rows().size(), 0);

    // The handles are taken while this window is alive and the closures run after it is destroyed,
    // so they have to notice that through the handle.
    auto gone = std::make_unique<InboxPanelsState>();
    feed.push_notification_item(InboxFeed::handle_of(*gone), notification("n2"));
    feed.push_announcement_item(InboxFeed::handle_of(*gone), announcement("a2"));
    gone.reset();
    run_posted();  // must not touch the destroyed window
    // Both n1 and n2 are stored: adding to the feed happens at the push and does not depend on a
    // window being there to show it.
    EXPECT_EQ(feed.count_unread_notifications(), 2u) << "the feed itself changed";
}

TEST_F(InboxFeedRules, MarkingReadShowsOnlyAtTheNextRefresh) {
    feed.replace_notification_items({notification("n1"), notification("n2")});
    feed.refresh_notification_models(top_bar);
    // Changes the feed alone. The rows are copies made at the last refresh and stay unread until
    // the next one.
    feed.mark_all_notifications_read();
    EXPECT_EQ(feed.count_unread_notifications(), 0u);
    EXPECT_TRUE(top_bar.notification_rows().row(0).unread);
    feed.refresh_notification_models(top_bar);
    EXPECT_FALSE(top_bar.notification_rows().row(0).unread);
}

TEST_F(InboxFeedRules, TheInitialLoadKeepsWhatAFailedRequestWouldHaveReplaced) {
    feed.replace_notification_items({notification("kept")});
    feed.replace_announcement_items({announcement("kept")}, 1);
    // The cases build on each other because the feed is not reset between them, so their order
    // matters.
    const struct {
        bool notifications_arrived;
        bool announcements_arrived;
        QString first_notification;
        std::optional<std::int32_t> badge;
    } cases[] = {
        {false, false, "kept", std::nullopt},
        {true, false, "new", std::nullopt},
        {false, true, "new", 7},  // the list from the previous case stays
    };
    for (const auto& c : cases) {
        // An empty optional stands for a request that failed, which is different from an empty
        // list that arrived.
        std::optional<std::vector<NotificationItem>> notifications;
        if (c.notifications_arrived) notifications = std::vector{notification("new")};
        std::optional<std::vector<AnnouncementItem>> announcements;
        if (c.announcements_arrived) announcements = std::vector{announcement("new")};
        // A badge value comes back only when the announcements arrived. It is the count passed in,
        // 7, even though the list holds a single notice; with no value the caller has nothing to
        // set.
        EXPECT_EQ(feed.store_loaded_inbox(notifications, announcements, 7), c.badge);
        feed.refresh_notification_models(top_bar);
        EXPECT_EQ(top_bar.notification_rows().row(0).id, c.first_notification);
        EXPECT_EQ(top_bar.notice_rows().row(0).id, c.announcements_arrived ? "new" : "kept");
    }
}

// The rows the window shows, built from the feed.
TEST_F(InboxFeedRules, RowsCarryTheRecordsFieldsAndUnreadFlags) {
    feed.refresh_notification_models(top_bar);
    EXPECT_EQ(top_bar.notification_rows().size(), 0) << "an empty inbox gives two empty lists";
    EXPECT_EQ(notices(), 0);

    // A missing actor ends up as an empty name in the row.
    NotificationItem without_actor = notification("n1", false, std::nullopt);
    // Markup in the body is expected to reach the row unchanged, as plain characters.
    without_actor.body = "<b>x</b>";
    feed.replace_notification_items({without_actor, notification("n2", true)});
    std::vector<AnnouncementItem> five;
    for (int i = 0; i < 5; ++i) five.push_back(announcement("a" + std::to_string(i)));
    five[1].game_id = "emberfold";
    five[1].level = "";
    // Notices carry no read flag, so the count is applied from the top: with 2 unread out of five,
    // rows 0 and 1 are unread and the other three are read.
    feed.replace_announcement_items(five, 2);
    feed.refresh_notification_models(top_bar);

    const auto& first = top_bar.notification_rows().row(0);
    EXPECT_EQ(first.actor_username, "");
    EXPECT_EQ(first.body, "<b>x</b>");
    EXPECT_EQ(first.kind, "friend_request");
    // The record was created five minutes before now, and the row holds finished text rather than
    // a timestamp. Notices created just now read "agora" instead.
    EXPECT_EQ(first.time, "há 5 min");
    EXPECT_TRUE(first.unread);
    EXPECT_EQ(top_bar.notification_rows().row(1).actor_username, "rafa");
    EXPECT_FALSE(top_bar.notification_rows().row(1).unread) << "read gives not unread";

    QList<bool> unread;
    for (const auto& row : top_bar.notice_rows().rows()) unread << row.unread;
    EXPECT_EQ(unread, (QList<bool>{true, true, false, false, false}));
    const auto& second = top_bar.notice_rows().row(1);
    EXPECT_EQ(second.game_id, "emberfold");
    EXPECT_EQ(second.level, "");
    EXPECT_EQ(second.time, "agora");
    EXPECT_EQ(top_bar.notice_rows().row(0).game_id, "");
}

}  // namespace
