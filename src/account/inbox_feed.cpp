#include "account/inbox_feed.hpp"

#include "account/interface/inbox_panels_state.hpp"
#include "account/interface/inbox_rows.hpp"

#include <QList>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <limits>

namespace halvenport::account {

namespace {

template <class Item>
bool holds_id(const std::vector<Item>& items, const std::string& id) {
    return std::ranges::any_of(items, [&](const Item& present) { return present.id == id; });
}

template <class Item>
bool prepend_new(std::vector<Item>& items, Item item, std::size_t limit) {
    if (holds_id(items, item.id)) return false;
    items.insert(items.begin(), std::move(item));
    if (items.size() > limit) items.resize(limit);
    return true;
}

std::int32_t badge_value(std::uint64_t count) {
    return static_cast<std::int32_t>(std::min<std::uint64_t>(count, std::numeric_limits<std::int32_t>::max()));
}

// The top bar of a closure, when the closure runs on the bar's UI thread and the bar is still there.
InboxPanelsState* reachable(const InboxFeed::WindowHandle& handle) {
    if (handle.ui_thread == nullptr || QThread::currentThread() != handle.ui_thread) return nullptr;
    return handle.top_bar.data();
}

}  // namespace

InboxFeed::WindowHandle InboxFeed::handle_of(InboxPanelsState& top_bar) {
    return {QPointer<InboxPanelsState>(&top_bar), top_bar.thread()};
}

InboxFeed::InboxFeed() : InboxFeed([](base::UiClosure closure) { base::post_to_ui(std::move(closure)); }) {}

InboxFeed::InboxFeed(Poster poster) : m_poster(std::move(poster)) {}

void InboxFeed::post(base::UiClosure closure) const {
    if (m_poster) m_poster(std::move(closure));
}

void InboxFeed::push_notification_item(const WindowHandle& window, api::NotificationItem item) {
    m_lists->with([&](Lists& lists) { prepend_new(lists.notifications, std::move(item), kMaxPushedNotifications); });
    post([feed = *this, window] { apply_notification_push(feed, window); });
}

void InboxFeed::push_announcement_item(const WindowHandle& window, api::AnnouncementItem item) {
    const std::uint64_t count = m_lists->with([&](Lists& lists) {
        if (prepend_new(lists.announcements, std::move(item), kMaxPushedAnnouncements))
            lists.unread_announcements =
                std::min<std::uint64_t>(lists.unread_announcements + 1, lists.announcements.size());
        return lists.unread_announcements;
    });
    post([feed = *this, window, count = badge_value(count)] { apply_announcement_push(feed, window, count); });
}

void InboxFeed::clear_inbox_feed(InboxPanelsState& top_bar) {
    m_lists->with([](Lists& lists) { lists = Lists{}; });
    refresh_notification_models(top_bar);
    top_bar.set_unread_notification_count(0);
    top_bar.set_unread_notice_count(0);
}

void InboxFeed::refresh_notification_models(InboxPanelsState& top_bar) const {
    const auto now = std::chrono::system_clock::now();
    QList<NotificationRowItem> notification_rows;
    QList<PlatformNoticeItem> notice_rows;
    m_lists->with([&](const Lists& lists) {
        notification_rows.reserve(static_cast<qsizetype>(lists.notifications.size()));
        for (const auto& item : lists.notifications) notification_rows.append(notification_row(item, now));
        notice_rows.reserve(static_cast<qsizetype>(lists.announcements.size()));
        std::uint64_t position = 0;
        for (const auto& item : lists.announcements)
            notice_rows.append(platform_notice_row(item, position++ < lists.unread_announcements, now));
    });
    top_bar.notification_rows().set_rows(std::move(notification_rows));
    top_bar.notice_rows().set_rows(std::move(notice_rows));
}

std::uint32_t InboxFeed::count_unread_notifications() const {
    return m_lists->with([](const Lists& lists) {
        return static_cast<std::uint32_t>(
            std::ranges::count_if(lists.notifications, [](const api::NotificationItem& item) { return !item.read; }));
    });
}

void InboxFeed::replace_notification_items(std::vector<api::NotificationItem> items) {
    m_lists->with([&](Lists& lists) { lists.notifications = std::move(items); });
}

void InboxFeed::replace_announcement_items(std::vector<api::AnnouncementItem> items, std::uint64_t unread) {
    m_lists->with([&](Lists& lists) {
        lists.announcements = std::move(items);
        lists.unread_announcements = unread;
    });
}

void InboxFeed::mark_all_notifications_read() {
    m_lists->with([](Lists& lists) {
        for (auto& item : lists.notifications) item.read = true;
    });
}

void InboxFeed::reset_unread_announcements() {
    m_lists->with([](Lists& lists) { lists.unread_announcements = 0; });
}

void InboxFeed::clear_notification_items() {
    m_lists->with([](Lists& lists) { lists.notifications.clear(); });
}

bool InboxFeed::notifications_empty() const {
    return m_lists->with([](const Lists& lists) { return lists.notifications.empty(); });
}

bool InboxFeed::announcements_empty() const {
    return m_lists->with([](const Lists& lists) { return lists.announcements.empty(); });
}

std::optional<std::int32_t> InboxFeed::store_loaded_inbox(
    std::optional<std::vector<api::NotificationItem>> notifications,
    std::optional<std::vector<api::AnnouncementItem>> announcements, std::uint64_t unread_announcements) {
    return m_lists->with([&](Lists& lists) -> std::optional<std::int32_t> {
        if (notifications) lists.notifications = std::move(*notifications);
        if (!announcements) return std::nullopt;
        lists.announcements = std::move(*announcements);
        lists.unread_announcements = unread_announcements;
        return badge_value(unread_announcements);
    });
}

void apply_announcement_push(InboxFeed feed, const InboxFeed::WindowHandle& window, std::int32_t count) {
    InboxPanelsState* bar = reachable(window);
    if (bar == nullptr) return;
    feed.refresh_notification_models(*bar);
    bar->set_unread_notice_count(count);
}

void apply_notification_push(InboxFeed feed, const InboxFeed::WindowHandle& window) {
    InboxPanelsState* bar = reachable(window);
    if (bar == nullptr) return;
    feed.refresh_notification_models(*bar);
    bar->set_unread_notification_count(static_cast<std::int32_t>(
        std::min<std::uint32_t>(feed.count_unread_notifications(), std::numeric_limits<std::int32_t>::max())));
}

}  // namespace halvenport::account
