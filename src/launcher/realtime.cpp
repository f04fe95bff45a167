#include "launcher/realtime.hpp"

#include "account/interface/account_services.hpp"
#include "app/session_posts.hpp"
#include "base/runtime.hpp"
#include "base/ui_post.hpp"
#include "core/realtime/presence.hpp"
#include "core/state/account_settings.hpp"
#include "core/state/config_file.hpp"
#include "launcher/frame/main_window_state.hpp"
#include "social/social_events.hpp"
#include "store/interface/store_services.hpp"
#include "store/store_state.hpp"
#include "ui/qt_text.hpp"

#include <QPointer>
#include <QThread>

namespace halvenport::launcher {

using account::InboxServices;
using store::StoreServices;

namespace {

using halvenport::social::sender_letter;
using ui::qtext;

// The session whose messages these are; its handlers post only while it is the current one.
struct RealtimeContext {
    std::weak_ptr<const app::Session> session;
};

// Runs `job` on the UI thread with the main window's store page, unless the window is gone or the
// session ended by then.
template <class F>
void post_to_store_page(const RealtimeContext& context, QPointer<const store::StoreState> page, F job) {
    post_while_current(std::move(page), context.session, std::move(job));
}

void post_toast(const RealtimeContext& context, const std::shared_ptr<ui::Toasts>& toasts, ui::Toast toast) {
    app::post_while_current(toasts, context.session,
                            [toast = std::move(toast)](ui::Toasts& shown) { shown.show(toast); });
}

ui::Toast plain_toast(std::string kind, std::string icon, std::string title, std::string message, std::string detail) {
    return ui::Toast{std::move(kind), std::move(icon), std::move(title), std::move(message), std::move(detail), {}, {}};
}

// The subscriptions hold the session source weakly: the source holds the current session, whose
// subscriptions these are. A handler runs with the source held again, and not at all once it is gone.
template <class Message, class F>
auto holding_source_weakly(const std::shared_ptr<const app::SessionSource>& sessions,
                           const std::shared_ptr<const app::Session>& session, F handler) {
    return [stored = RealtimeContext{session}, source = std::weak_ptr<const app::SessionSource>(sessions),
            handler](const Message& message) {
        const auto held = source.lock();
        if (!held) return;
        handler(stored, message);
    };
}

template <class Event, class F>
void on(const std::shared_ptr<const app::Session>& session, const std::shared_ptr<const app::SessionSource>& sessions,
        F handler) {
    session->events().on<Event>(
        std::function<void(const Event&)>(holding_source_weakly<Event>(sessions, session, std::move(handler))));
}

}  // namespace

void subscribe_game_events(std::shared_ptr<social::SocialAccount> account,
                           const std::shared_ptr<const app::Session>& session,
                           const std::shared_ptr<const app::SessionSource>& sessions,
                           std::shared_ptr<ui::Toasts> toasts, std::shared_ptr<const app::GameServices> game,
                           std::shared_ptr<const app::BridgeServices> bridge) {
    session->events().on_every(holding_source_weakly<core::realtime::WsServerNotification>(
        sessions, session, [game, bridge](const RealtimeContext&, const core::realtime::WsServerNotification& message) {
            game->forward_realtime_event_to_games(message);
            bridge->handle_p2p_signal(message);
        }));
    on<core::realtime::ws::GameInvite>(
        session, sessions,
        [account, toasts](const RealtimeContext& context, const core::realtime::ws::GameInvite& invite) {
            ui::Toast toast = plain_toast("invite", sender_letter(invite.from_username), "CONVITE DE JOGO",
                                          invite.from_username + " convidou você para jogar " + invite.game_name + "!",
                                          "Clique em Aceitar para entrar na partida.");
            toast.accept_label = "ACEITAR";
            toast.decline_label = "RECUSAR";
            // Offered with its toast, on the UI thread: the invitations wait in the order their toasts do.
            app::post_while_current(
                toasts, context.session,
                [account, toast = std::move(toast),
                 offered = app::PendingGameInvite{invite.from_user_id, invite.from_username, invite.game_id,
                                                  invite.game_name, invite.connect_string}](ui::Toasts& shown) {
                    account->offer_invite(offered);
                    shown.show(toast);
                });
        });
}

void subscribe_link_events(QPointer<launcher::MainWindowState> window,
                           std::weak_ptr<const social::SocialServices> social,
                           const std::shared_ptr<const app::Session>& session) {
    using core::realtime::LinkState;
    session->events().on_link([window, social, scope = session->scope_handle()](LinkState state) {
        app::post_in_scope(window, scope, [social, state](launcher::MainWindowState& shown) {
            const bool down = state == LinkState::down;
            shown.set_server_unreachable(down);
            const auto held = social.lock();
            if (!held) return;
            if (held->friends_window)
                if (social::FriendsWindowServices* friends = held->friends_window())
                    friends->set_server_unreachable(down);
            if (held->presence_link_changed) held->presence_link_changed(state);
        });
    });
    // The next account's connection says for itself where it stands.
    session->scope().on_end([window] {
        if (!window.isNull()) window->set_server_unreachable(false);
    });
}

void subscribe_notice_events(QPointer<const store::StoreState> store_page,
                             const std::shared_ptr<const app::Session>& session,
                             const std::shared_ptr<const app::SessionSource>& sessions,
                             std::shared_ptr<ui::Toasts> toasts, std::shared_ptr<const StoreServices> store,
                             std::shared_ptr<const InboxServices> inbox) {
    namespace ws = core::realtime::ws;
    on<ws::Notification>(
        session, sessions,
        [store_page, toasts, store, inbox](const RealtimeContext& context, const ws::Notification& notification) {
            const api::NotificationItem& item = notification.notification;
            if (item.kind == "purchase") {
                post_to_store_page(context, store_page, [toasts, store, item](const store::StoreState& page) {
                    if (!page.checkout().checkout_open()) {
                        ui::Toast toast =
                            plain_toast("system", "$", qtext(item.title).toUpper().toStdString(), item.body, "");
                        toast.accept_label = "IR PARA BIBLIOTECA";
                        toast.decline_label = "FECHAR";
                        toasts->show(toast);
                    }
                    store->schedule_owned_games_refresh();
                });
            } else if (item.kind == "profile_comment") {
                post_toast(context, toasts,
                           plain_toast("friend", sender_letter(item.actor_username.value_or("")), "NOVO COMENTÁRIO",
                                       item.title, item.body));
            }
            post_while_current(app::no_owner, context.session, [inbox, item] { inbox->push_notification_item(item); });
        });
    on<ws::Announcement>(
        session, sessions, [toasts, inbox](const RealtimeContext& context, const ws::Announcement& announcement) {
            const api::AnnouncementItem& item = announcement.announcement;
            post_toast(context, toasts, plain_toast("system", "!", "AVISO DA ORVEK", item.title, item.body));
            post_while_current(app::no_owner, context.session, [inbox, item] { inbox->push_announcement_item(item); });
        });
    on<ws::Error>(session, sessions, [toasts](const RealtimeContext& context, const ws::Error& error) {
        post_toast(context, toasts, plain_toast("system", "!", "AVISO DA PLATAFORMA", error.message, ""));
    });
}

std::shared_ptr<app::Session> open_session(const account::SessionOpenLinks& links,
                                           const SessionSubscribers& subscribers, const app::SessionAccount& account,
                                           const std::string& persona_status) {
    auto session = std::make_shared<app::Session>(account, links.clients);
    for (const SessionSubscriber& subscribe : subscribers) subscribe(session, links);
    core::realtime::PresenceOptions options;
    options.ping_interval = links.realtime_ping_interval;
    options.on_link = [events = session->events_handle()](core::realtime::LinkState state) {
        if (const auto held = events.lock()) held->link_changed(state);
    };
    options.start_disconnected = links.config->read([&](const core::state::config::LauncherConfig& c) {
        return core::state::config::account_settings_of(c, account.user_id).offline_mode;
    });
    session->connect_realtime([&](std::string_view api_url, const api::SessionToken& token,
                                  core::realtime::RealtimeEventHandler handler, std::function<void()> reconnected) {
        options.on_reconnected = std::move(reconnected);
        return core::realtime::start_presence_connection(links.runtime->executor(), api_url, token, persona_status,
                                                         std::move(handler), options);
    });
    return session;
}

}  // namespace halvenport::launcher
