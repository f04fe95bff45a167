#include "app/session_tasks.hpp"

#include "api/requests.hpp"
#include "app/session_posts.hpp"
#include "base/module_logger.hpp"
#include "base/ui_post.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>
#include <utility>

namespace halvenport::app {

namespace asio = boost::asio;

namespace {

constexpr auto session_tasks_log = base::module_logger<"halvenport::app::session_tasks">;

void post_catalog(const std::shared_ptr<SessionReportLinks>& reports, std::vector<api::StoreGame> games,
                  std::vector<std::string> owned) {
    base::post_to_ui([reports, games = std::move(games), owned = std::move(owned)]() mutable {
        reports->catalog_loaded(std::move(games), std::move(owned));
    });
}

std::vector<std::string> owned_game_ids(const core::state::config::LauncherConfig& config) {
    if (config.auth_user && config.auth_user->owned_game_ids) return *config.auth_user->owned_game_ids;
    return {};
}

// The owned ids are read once the catalogue is in, so a purchase made meanwhile is marked. A failure is
// told (a store already shown stays as it is); with `keep_trying` the catalogue is asked for again, at the
// session check's pauses, until it comes or the launcher quits.
asio::awaitable<void> catalog_task(SessionTaskLinks links, std::shared_ptr<SessionReportLinks> reports,
                                   bool keep_trying) {
    std::chrono::milliseconds pause = links.recheck_first;
    while (true) {
        auto games = co_await api::fetch_store_catalog(links.api_main);
        if (games) {
            post_catalog(reports, std::move(*games), links.account_record.read(owned_game_ids));
            co_return;
        }
        session_tasks_log().warn("The store catalogue could not be loaded: {}", games.error().detailed());
        base::post_to_ui([reports, text = games.error().message()] { reports->catalog_failed(text); });
        if (!keep_trying) co_return;
        asio::steady_timer timer(co_await asio::this_coro::executor, pause);
        (void)co_await timer.async_wait(asio::as_tuple(asio::use_awaitable));
        pause = std::min(pause * 2, links.recheck_longest);
        if (links.runtime->quit_token().stop_requested()) co_return;
    }
}

asio::awaitable<void> inventory_task(std::shared_ptr<SessionReportLinks> reports,
                                     std::shared_ptr<const Session> session) {
    auto items = co_await api::fetch_inventory(session->account_client());
    if (!items) co_return;
    // Kept and shown on the UI thread, where sign-out clears them: a late reply must not give the next
    // account this one's items or founder flag.
    post_while_current(std::move(reports), std::move(session),
                       [items = std::move(*items)](SessionReportLinks& shown) { shown.inventory_loaded(items); });
}

// Writes the user fetched by `request` into the configuration while `session` is still the current one and
// no reply of a later request (a purchase, another fetch) has been stored meanwhile. Returns the record as it
// then stands, with this user or a newer reply's; none once `session` is no longer the current one.
std::optional<core::state::config::LauncherConfig> store_user_if_current(const SessionTaskLinks& links,
                                                                         const Session& session,
                                                                         core::state::AccountRequest request,
                                                                         const api::AuthUserInfo& user) {
    links.account_record.change_with_reply(request, [&](core::state::config::LauncherConfig& config) {
        if (!session.scope().live()) return false;
        config.auth_user = user;
        return true;
    });
    return links.account_record.read(
        [&](const core::state::config::LauncherConfig& record) -> std::optional<core::state::config::LauncherConfig> {
            if (!session.scope().live()) return std::nullopt;
            return record;
        });
}

void post_profile_failed(const std::shared_ptr<SessionReportLinks>& reports,
                         const std::shared_ptr<const Session>& session) {
    post_while_current(reports, session,
                       [user_id = session->user_id()](SessionReportLinks& shown) { shown.profile_failed(user_id); });
}

// The profile page's reload: the account, then its profile, then its inventory. A failed step ends
// the reload quietly; the page keeps what it showed, and says what it could not load.
asio::awaitable<void> profile_reload_task(SessionTaskLinks links, std::shared_ptr<SessionReportLinks> reports,
                                          std::shared_ptr<const Session> session) {
    const core::state::AccountRequest request = links.account_record.ask();
    auto user = co_await api::validate_session(session->account_client());
    if (!user) {
        post_profile_failed(reports, session);
        co_return;
    }
    // A reply older than the record's changes nothing: the page shows the record as it is.
    auto config = store_user_if_current(links, *session, request, *user);
    if (!config) co_return;
    post_while_current(reports, session,
                       [config = *config](SessionReportLinks& shown) { shown.user_refreshed(config); });
    if (auto profile = co_await api::fetch_profile(session->account_client(), user->id)) {
        post_while_current(reports, session, [profile = std::move(*profile)](SessionReportLinks& shown) {
            shown.profile_loaded(profile);
        });
    } else {
        post_profile_failed(reports, session);
    }
    // Each step goes with the account's token: none once its session ended meanwhile.
    if (!session->scope().live()) co_return;
    co_await inventory_task(std::move(reports), std::move(session));
}

void sign_out_refused(const SessionTaskLinks& links, const std::shared_ptr<SessionReportLinks>& reports,
                      const Session& session) {
    // Only the session that was refused signs out; one made since stays.
    if (!links.sessions->clear_if_current(&session)) return;
    core::state::config::LauncherConfig config;
    links.account_record.change([&](core::state::config::LauncherConfig& record) {
        record.auth_token.reset();
        record.auth_user.reset();
        config = record;
    });
    base::post_to_ui([reports, config] { reports->session_rejected(config); });
}

void session_accepted(const SessionTaskLinks& links, const std::shared_ptr<SessionReportLinks>& reports,
                      std::shared_ptr<const Session> session, core::state::AccountRequest request,
                      const api::AuthUserInfo& user) {
    // When a newer reply (a purchase made meanwhile) holds the record, the window is shown with that one.
    auto config = store_user_if_current(links, *session, request, user);
    if (!config) return;
    post_while_current(links.window_lifetime, session,
                       [reports, config = *config] { reports->session_restored(config); });

    // The store again, with the owned games marked.
    links.runtime->spawn(catalog_task(
        [&] {
            SessionTaskLinks fresh = links;
            fresh.api_main = session->api(links.api_main.client);
            return fresh;
        }(),
        reports, false));
    reports->restore_finished(links, std::move(session));
}

asio::awaitable<void> session_restore_task(SessionTaskLinks links, std::shared_ptr<SessionReportLinks> reports,
                                           std::shared_ptr<const Session> session) {
    std::chrono::milliseconds pause = links.recheck_first;
    bool told_unchecked = false;
    while (true) {
        const core::state::AccountRequest request = links.account_record.ask();
        auto user = co_await api::check_stored_session(session->account_client());
        if (user) {
            // The inventory asked for at start failed with the check: it comes now.
            if (told_unchecked) links.runtime->spawn(inventory_task(reports, session));
            session_accepted(links, reports, std::move(session), request, *user);
            co_return;
        }
        if (user.error().refused) {
            session_tasks_log().info("The server refused the stored session: {}", user.error().error.detailed());
            sign_out_refused(links, reports, *session);
            co_return;
        }
        // Nothing is known about the token: the user stays signed in, offline, and the games they have
        // installed stay playable; the configuration keeps the session and the user's own offline choice.
        if (!(session && session->scope().live())) co_return;
        session_tasks_log().warn(
            "The stored session could not be checked; it stays, offline, and is checked "
            "again in {} ms: {}",
            pause.count(), user.error().error.detailed());
        if (!std::exchange(told_unchecked, true)) {
            const auto config =
                links.account_record.read([](const core::state::config::LauncherConfig& record) { return record; });
            post_while_current(links.window_lifetime, session,
                               [reports, config] { reports->session_unchecked(config); });
        }
        // The wait holds the session weakly: a sign-out meanwhile lets it go.
        const std::weak_ptr<const Session> waiting = session;
        session.reset();
        asio::steady_timer timer(co_await asio::this_coro::executor, pause);
        (void)co_await timer.async_wait(asio::as_tuple(asio::use_awaitable));
        pause = std::min(pause * 2, links.recheck_longest);
        session = waiting.lock();
        if (!session || !session->scope().live()) co_return;
        if (links.runtime->quit_token().stop_requested()) co_return;
    }
}

}  // namespace

bool has_founder_badge(const std::vector<api::InventoryItem>& items) {
    return std::ranges::any_of(items,
                               [](const api::InventoryItem& item) { return item.item_def_id == "founder-badge"; });
}

void spawn_catalog_task(const SessionTaskLinks& links, const std::shared_ptr<SessionReportLinks>& reports) {
    links.runtime->spawn(catalog_task(links, reports, true));
}

void spawn_profile_reload_task(const SessionTaskLinks& links, const std::shared_ptr<SessionReportLinks>& reports) {
    auto session = links.sessions->current();
    if (!session) return;
    links.runtime->spawn(profile_reload_task(links, reports, std::move(session)));
}

void spawn_inventory_task(const SessionTaskLinks& links, const std::shared_ptr<SessionReportLinks>& reports,
                          std::shared_ptr<const Session> session) {
    if (!session) return;
    links.runtime->spawn(inventory_task(reports, std::move(session)));
}

void spawn_session_restore_task(const SessionTaskLinks& links, const std::shared_ptr<SessionReportLinks>& reports,
                                std::shared_ptr<const Session> session) {
    if (!session) return;
    links.runtime->spawn(session_restore_task(links, reports, std::move(session)));
}

}  // namespace halvenport::app
