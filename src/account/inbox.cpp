#include "account/inbox.hpp"

#include "account/interface/account_services.hpp"
#include "account/interface/inbox_panels_state.hpp"
#include "base/module_logger.hpp"
#include "core/realtime/inbox.hpp"
#include "core/state/account_settings.hpp"

#include <boost/asio/experimental/awaitable_operators.hpp>

#include <QThread>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace halvenport::account::inbox {

namespace {

namespace asio = boost::asio;
using namespace asio::experimental::awaitable_operators;
using InboxSession = api::SessionApiClient;

// The log target keeps the name earlier versions wrote, which log filters and reports name.
constexpr auto inbox_log = base::module_logger<"halvenport::handlers::inbox">;

using WindowHandle = InboxFeed::WindowHandle;

// The top bar a posted closure may touch: on its UI thread and still there.
InboxPanelsState* reachable(const WindowHandle& handle) {
    if (handle.ui_thread == nullptr || QThread::currentThread() != handle.ui_thread) return nullptr;
    return handle.top_bar.data();
}

// The session a load was asked for: its answer reaches the feed only while that session is still the
// current one, so nothing of an account left behind shows in the next one's inbox.
struct Asker {
    std::shared_ptr<const app::Session> session;

    bool current() const { return (session && session->scope().live()); }
    // Says so when it is not: the reply is dropped.
    bool still_current() const {
        if (current()) return true;
        inbox_log().info("Inbox: a reply for a session that has ended was dropped");
        return false;
    }
};

// The request and its asker for the current session; none offline or signed out.
std::optional<std::pair<InboxSession, Asker>> ask(const InboxLinks& links) {
    // One read of the current session: the requests and the check of their replies are for the same one.
    auto session = links.sessions->current();
    auto request = api_session_of(links, session);
    if (!request) return std::nullopt;
    return std::pair{std::move(*request), Asker{std::move(session)}};
}

std::uint64_t not_negative(std::int64_t count) {
    return static_cast<std::uint64_t>(std::max<std::int64_t>(count, 0));
}

// A panel's load ended (either way, `error` the failure's sentence): the indicator goes; while its session
// lasts, `store` puts what came into the feed, the rows follow the feed and the badge is read.
void post_load_end(const InboxFeed& feed, const WindowHandle& window, const Asker& asker, bool notifications,
                   std::string error, std::function<void()> store) {
    feed.post([feed, window, asker, notifications, error = std::move(error), store = std::move(store)] {
        InboxPanelsState* bar = reachable(window);
        if (bar != nullptr) bar->set_inbox_loading(false);
        if (!asker.still_current()) return;
        store();
        if (bar == nullptr) return;
        // A list that could not be loaded is not an empty one.
        bar->set_inbox_error(QString::fromStdString(error));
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

asio::awaitable<void> notifications_task(InboxSession session, Asker asker, WindowHandle window, InboxFeed feed) {
    auto page = co_await core::realtime::inbox::fetch_notifications_page(session);
    std::optional<std::vector<api::NotificationItem>> items;
    if (!page)
        inbox_log().warn("Inbox: notifications not loaded: {}", page.error().detailed());
    else
        items = page->items;
    post_load_end(feed, window, asker, true, page ? std::string() : page.error().message(),
                  [feed, items = std::move(items)]() mutable {
                      if (items) feed.replace_notification_items(std::move(*items));
                  });
    if (!page || page->unread <= 0 || !asker.current()) co_return;
    auto marked = co_await core::realtime::inbox::mark_notifications_read(std::move(session));
    // Through the UI loop, after the load's rows: the panel shows what was unread when it opened.
    if (marked)
        feed.post([feed, asker]() mutable {
            if (asker.current()) feed.mark_all_notifications_read();
        });
    else
        inbox_log().warn("Inbox: mark-read failed: {}", marked.error().detailed());
}

asio::awaitable<void> platform_notices_task(InboxSession session, Asker asker, WindowHandle window, InboxFeed feed) {
    auto page = co_await core::realtime::inbox::fetch_announcements_page(session);
    std::uint64_t unread = 0;
    std::optional<std::vector<api::AnnouncementItem>> items;
    if (!page) {
        inbox_log().warn("Inbox: announcements not loaded: {}", page.error().detailed());
    } else {
        unread = not_negative(page->unread);
        items = page->items;
    }
    post_load_end(feed, window, asker, false, page ? std::string() : page.error().message(),
                  [feed, items = std::move(items), unread]() mutable {
                      if (items) feed.replace_announcement_items(std::move(*items), unread);
                  });
    if (unread == 0 || !asker.current()) co_return;
    auto marked = co_await core::realtime::inbox::mark_announcements_read(std::move(session));
    if (marked)
        feed.post([feed, asker]() mutable {
            if (asker.current()) feed.reset_unread_announcements();
        });
    else
        inbox_log().warn("Inbox: announcements mark-read failed: {}", marked.error().detailed());
}

asio::awaitable<void> clear_task(InboxSession session) {
    auto cleared = co_await core::realtime::inbox::delete_notifications(std::move(session));
    if (!cleared) inbox_log().warn("Inbox: clear failed: {}", cleared.error().detailed());
}

asio::awaitable<void> load_inbox_task(InboxSession session, Asker asker, WindowHandle window, InboxFeed feed) {
    auto [notifications, announcements] = co_await (core::realtime::inbox::fetch_notifications_page(session) &&
                                                    core::realtime::inbox::fetch_announcements_page(session));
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
    feed.post([feed, window, asker, notification_items = std::move(notification_items),
               announcement_items = std::move(announcement_items), unread]() mutable {
        if (!asker.still_current()) return;
        const auto notice_badge =
            feed.store_loaded_inbox(std::move(notification_items), std::move(announcement_items), unread);
        InboxPanelsState* bar = reachable(window);
        if (bar == nullptr) return;
        feed.refresh_notification_models(*bar);
        bar->set_unread_notification_count(static_cast<std::int32_t>(feed.count_unread_notifications()));
        if (notice_badge) bar->set_unread_notice_count(*notice_badge);
    });
}

#pragma GCC diagnostic pop

// A panel opened: show what the feed holds, then load when there is a session.
void start_panel_load(const InboxLinks& links, const WindowHandle& window, const InboxFeed& feed, bool notifications) {
    InboxPanelsState* bar = reachable(window);
    if (bar == nullptr) return;
    feed.refresh_notification_models(*bar);
    auto asked = ask(links);
    if (!asked) return;
    auto& [session, asker] = *asked;
    bar->set_inbox_loading(notifications ? feed.notifications_empty() : feed.announcements_empty());
    if (notifications)
        links.runtime->spawn(notifications_task(std::move(session), std::move(asker), window, feed));
    else
        links.runtime->spawn(platform_notices_task(std::move(session), std::move(asker), window, feed));
}

}  // namespace

std::optional<api::SessionApiClient> current_api_session(const InboxLinks& links) {
    return api_session_of(links, links.sessions->current());
}

std::optional<api::SessionApiClient> api_session_of(const InboxLinks& links,
                                                    const std::shared_ptr<const app::Session>& session) {
    if (!session || !session->has_token()) return std::nullopt;
    if (links.config->read([&](const core::state::config::LauncherConfig& config) {
            return core::state::config::account_settings_of(config, session->user_id()).offline_mode;
        }))
        return std::nullopt;
    return session->client(links.client);
}

void register_inbox_callbacks(InboxPanelsState& top_bar, InboxLinks links, InboxFeed feed) {
    const WindowHandle window = InboxFeed::handle_of(top_bar);
    top_bar.on_load_notifications().set_handler([links, window, feed] { start_panel_load(links, window, feed, true); });
    top_bar.on_load_platform_notices().set_handler(
        [links, window, feed] { start_panel_load(links, window, feed, false); });
    top_bar.on_clear_notifications().set_handler([links, window, feed]() mutable {
        InboxPanelsState* bar = reachable(window);
        if (bar == nullptr) return;
        feed.clear_notification_items();
        feed.refresh_notification_models(*bar);
        bar->set_unread_notification_count(0);
        if (auto session = current_api_session(links)) links.runtime->spawn(clear_task(std::move(*session)));
    });
}

void load_inbox(const InboxLinks& links, InboxFeed feed, const InboxFeed::WindowHandle& window) {
    auto asked = ask(links);
    if (!asked) return;
    links.runtime->spawn(load_inbox_task(std::move(asked->first), std::move(asked->second), window, std::move(feed)));
}

void install_inbox_load(account::InboxServices& inbox, InboxLinks links, InboxFeed feed, InboxPanelsState& top_bar) {
    const WindowHandle window = InboxFeed::handle_of(top_bar);
    inbox.load_inbox = [links = std::move(links), feed = std::move(feed), window] { load_inbox(links, feed, window); };
}

void install_inbox_services(account::InboxServices& inbox, InboxFeed feed, InboxPanelsState& top_bar) {
    const WindowHandle window = InboxFeed::handle_of(top_bar);
    inbox.clear_inbox_feed = [feed, window]() mutable {
        if (InboxPanelsState* bar = reachable(window)) feed.clear_inbox_feed(*bar);
    };
    inbox.push_notification_item = [feed, window](const api::NotificationItem& item) mutable {
        feed.push_notification_item(window, item);
    };
    inbox.push_announcement_item = [feed, window](const api::AnnouncementItem& item) mutable {
        feed.push_announcement_item(window, item);
    };
}

}  // namespace halvenport::account::inbox
