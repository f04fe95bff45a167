#pragma once

// The launcher's one in-memory inbox: the signed-in user's notifications and platform notices
// (announcements), newest first, and the count of unread notices. It is the only source of the top
// bar's inbox rows and badges. Loads replace a list whole; realtime pushes prepend one item (an id
// already present is dropped) and keep at most 50 notifications and 20 notices; sign-out empties it.
//
// The lists sit behind the feed's own lock, so the load tasks may write them from runtime workers.
// The top bar is touched only on the UI thread: directly by the calls that take it, and by the
// closures the pushes hand to the feed's poster, which do nothing on another thread or once the bar
// is gone. A feed is a handle: its copies share the lists, so a posted closure or a task keeps them.
//
//     InboxFeed feed([](base::UiClosure c) { queue.push_back(std::move(c)); });
//     feed.push_notification_item(InboxFeed::handle_of(win.top_bar()), item);  // prepends, queues the badge

#include "api/records/social_records.hpp"
#include "base/ui_post.hpp"
#include "core/state/shared.hpp"

#include <QPointer>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QThread;

namespace halvenport::account {

class InboxPanelsState;

class InboxFeed {
public:
    static constexpr std::size_t kMaxPushedNotifications = 50;
    static constexpr std::size_t kMaxPushedAnnouncements = 20;

    // Hands a closure to the UI event loop; drops it when no loop runs.
    using Poster = std::function<void(base::UiClosure)>;

    // The main window's top bar as a task carries it: weakly, with the thread it belongs to.
    struct WindowHandle {
        QPointer<InboxPanelsState> top_bar;
        QThread* ui_thread = nullptr;
    };
    static WindowHandle handle_of(InboxPanelsState& top_bar);

    // A feed that posts through base::post_to_ui.
    InboxFeed();
    explicit InboxFeed(Poster poster);

    // Prepends the item unless its id is present (then the list stays as it is), keeps the newest 50,
    // and posts the notifications badge update, also for a duplicate.
    void push_notification_item(const WindowHandle& window, api::NotificationItem item);
    // Prepends the item unless its id is present, keeps the newest 20, counts it unread (at most the
    // list's length) and posts the notices badge update with that count.
    void push_announcement_item(const WindowHandle& window, api::AnnouncementItem item);

    // UI thread: empties both lists and the unread count, rebuilds the rows, writes 0 to both badges.
    void clear_inbox_feed(InboxPanelsState& top_bar);
    // UI thread: replaces both row models with rows built from the feed now.
    void refresh_notification_models(InboxPanelsState& top_bar) const;

    std::uint32_t count_unread_notifications() const;
    void replace_notification_items(std::vector<api::NotificationItem> items);
    // Stores `unread` as given (a load passes the page's count), not bounded by the list's length.
    void replace_announcement_items(std::vector<api::AnnouncementItem> items, std::uint64_t unread);
    void mark_all_notifications_read();
    void reset_unread_announcements();
    void clear_notification_items();
    bool notifications_empty() const;
    bool announcements_empty() const;

    // What the initial load brought: a list each, or nothing when its request failed. Stores them under
    // one hold of the lock; returns the notices badge value when the announcements arrived.
    std::optional<std::int32_t> store_loaded_inbox(std::optional<std::vector<api::NotificationItem>> notifications,
                                                   std::optional<std::vector<api::AnnouncementItem>> announcements,
                                                   std::uint64_t unread_announcements);

    // Queues `closure` on the UI thread through the feed's poster.
    void post(base::UiClosure closure) const;

private:
    struct Lists {
        std::vector<api::NotificationItem> notifications;
        std::vector<api::AnnouncementItem> announcements;
        std::uint64_t unread_announcements = 0;
    };

    std::shared_ptr<core::state::Locked<Lists>> m_lists = std::make_shared<core::state::Locked<Lists>>();
    Poster m_poster;
};

// The closures the realtime pushes post (UI thread; nothing when run elsewhere or once the bar is
// gone): rebuild the rows, then set the notices badge to the pushed count, or the notifications badge to
// the feed's unread count when the closure runs.
void apply_announcement_push(InboxFeed feed, const InboxFeed::WindowHandle& window, std::int32_t count);
void apply_notification_push(InboxFeed feed, const InboxFeed::WindowHandle& window);

}  // namespace halvenport::account
