#include "account/inbox.hpp"

#include "base/module_logger.hpp"
#include "ui/top_bar_state.hpp"

#include <boost/asio/experimental/awaitable_operators.hpp>

#include <QThread>

#include <algorithm>

namespace halvenport::account::inbox {

namespace {

namespace asio = boost::asio;
using namespace asio::experimental::awaitable_operators;
using core::inbox::InboxSession;

constexpr auto inbox_log = base::module_logger<"halvenport::handlers::inbox">;

using WindowHandle = InboxFeed::WindowHandle;

// The top bar a posted closure may touch: on its UI thread and still there.
ui::TopBarState* reachable(const WindowHandle& handle) {
    if (handle.ui_thread == nullptr || QThread::currentThread() != handle.ui_thread) return nullptr;
    return handle.top_bar.data();
}

std::uint64_t not_negative(std::int64_t count) {
    return static_cast<std::uint64_t>(std::max<std::int64_t>(count, 0));
}

// A panel's load ended (either way): the indicator goes, the rows follow the feed, the badge is read.
void post_load_end(const InboxFeed& feed, const WindowHandle& window, bool notifications) {
    feed.post([feed, window, notifications] {
        ui::TopBarState* bar = reachable(window);
        if (bar == nullptr) return;
        bar->set_inbox_loading(false);
        feed.refresh_notification_models(*bar);
        if (notifications)
            bar->set_unread_notification_count(0);
        else
            bar->set_unread_notice_count(0);
    });
}

// GCC 12 at -O2 mistakes Asio's coroutine frame allocator for a mismatched new/delete pair here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

asio::awaitable<void> notifications_task(InboxSession session, WindowHandle window, InboxFeed feed) {
    auto page = co_await core::inbox::fetch_notifications_page(session);
    if (!page)
        inbox_log().warn("Inbox: notifications not loaded: {}", page.error().detailed());
    else
        feed.replace_notification_items(page->items);
    post_load_end(feed, window, true);
    if (!page || page->unread <= 0) co_return;
    auto marked = co_await core::inbox::mark_notifications_read(std::move(session));
    // Through the UI loop, after the load's rows: the panel shows what was unread when it opened.
    if (marked)
        feed.post([feed]() mutable { feed.mark_all_notifications_read(); });
    else
        inbox_log().warn("Inbox: mark-read failed: {}", marked.error().detailed());
}

asio::awaitable<void> platform_notices_task(InboxSession session, WindowHandle window, InboxFeed feed) {
    auto page = co_await core::inbox::fetch_announcements_page(session);
    std::uint64_t unread = 0;
    if (!page) {
        inbox_log().warn("Inbox: announcements not loaded: {}", page.error().detailed());
    } else {
        unread = not_negative(page->unread);
        feed.replace_announcement_items(page->items, unread);
    }
    post_load_end(feed, window, false);
    if (unread == 0) co_return;
    auto marked = co_await core::inbox::mark_announcements_read(std::move(session));
    if (marked)
        feed.post([feed]() mutable { feed.reset_unread_announcements(); });
    else
        inbox_log().warn("Inbox: announcements mark-read failed: {}", marked.error().detailed());
}

asio::awaitable<void> clear_task(InboxSession session) {
    auto cleared = co_await core::inbox::delete_notifications(std::move(session));
    if (!cleared) inbox_log().warn("Inbox: clear failed: {}", cleared.error().detailed());
}

asio::awaitable<void> load_inbox_task(InboxSession session, WindowHandle window, InboxFeed feed) {
    auto [notifications, announcements] =
        co_await (core::inbox::fetch_notifications_page(session) && core::inbox::fetch_announcements_page(session));
    std::optional<std::vector<api::NotificationItem>> notification_items;
    if (notifications)
        notification_items = std::move(notifications->items);
    else
        inbox_log().warn("Inbox: notifications not loaded: {}", notifications.error().detailed());
    std::optional<std::vector<api::AnnouncementItem>> announcement_items;
    std::uint64_t unread = 0;
    if (announcements) {
        announcement_items = std::move(announcements->items);
        unread = not_negative(announcements->unread);
    } else {
        inbox_log().warn("Inbox: announcements not loaded: {}", announcements.error().detailed());
    }
    const auto notice_badge =
        feed.store_loaded_inbox(std::move(notification_items), std::move(announcement_items), unread);
    feed.post([feed, window, notice_badge] {
        ui::TopBarState* bar = reachable(window);
        if (bar == nullptr) return;
        feed.refresh_notification_models(*bar);
        bar->set_unread_notification_count(static_cast<std::int32_t>(feed.count_unread_notifications()));
        if (notice_badge) bar->set_unread_notice_count(*notice_badge);
    });
}

#pragma GCC diagnostic pop

// A panel opened: show what the feed holds, then load when there is a session.
void start_panel_load(const handlers::HandlerContext& context, const WindowHandle& window, const InboxFeed& feed,
                      bool notifications) {
    ui::TopBarState* bar = reachable(window);
    if (bar == nullptr) return;
    feed.refresh_notification_models(*bar);
    auto session = current_api_session(context);
    if (!session) return;
    bar->set_inbox_loading(notifications ? feed.notifications_empty() : feed.announcements_empty());
    if (notifications)
        context.runtime->spawn(notifications_task(std::move(*session), window, feed));
    else
        context.runtime->spawn(platform_notices_task(std::move(*session), window, feed));
}

}  // namespace

std::optional<InboxSession> current_api_session(const handlers::HandlerContext& context) {
    const auto session = context.sessions->current();
    if (!session || session->token().empty()) return std::nullopt;
    if (context.app_state->with([](core::AppState& state) { return state.config.offline_mode; })) return std::nullopt;
    return InboxSession{session->api(context.clients.stats), session->token()};
}

void register_inbox_callbacks(ui::TopBarState& top_bar, const handlers::HandlerContext& context, InboxFeed feed) {
    const WindowHandle window = InboxFeed::handle_of(top_bar);
    top_bar.on_load_notifications().set_handler(
        [context, window, feed] { start_panel_load(context, window, feed, true); });
    top_bar.on_load_platform_notices().set_handler(
        [context, window, feed] { start_panel_load(context, window, feed, false); });
    top_bar.on_clear_notifications().set_handler([context, window, feed]() mutable {
        ui::TopBarState* bar = reachable(window);
        if (bar == nullptr) return;
        feed.clear_notification_items();
        feed.refresh_notification_models(*bar);
        bar->set_unread_notification_count(0);
        if (auto session = current_api_session(context)) context.runtime->spawn(clear_task(std::move(*session)));
    });
}

void load_inbox(const handlers::HandlerContext& context, InboxFeed feed, const InboxFeed::WindowHandle& window) {
    auto session = current_api_session(context);
    if (!session) return;
    context.runtime->spawn(load_inbox_task(std::move(*session), window, std::move(feed)));
}

void install_inbox_services(handlers::InboxServices& inbox, InboxFeed feed, ui::TopBarState& top_bar) {
    const WindowHandle window = InboxFeed::handle_of(top_bar);
    inbox.load_inbox = [feed, window](const handlers::HandlerContext& context) { load_inbox(context, feed, window); };
    inbox.clear_inbox_feed = [feed, window]() mutable {
        if (ui::TopBarState* bar = reachable(window)) feed.clear_inbox_feed(*bar);
    };
    inbox.push_notification_item = [feed, window](const api::NotificationItem& item) mutable {
        feed.push_notification_item(window, item);
    };
    inbox.push_announcement_item = [feed, window](const api::AnnouncementItem& item) mutable {
        feed.push_announcement_item(window, item);
    };
}

}  // namespace halvenport::account::inbox
