/*
 * Applies a session's realtime events to the friend list, the conversations, the open windows and
 * the toasts. subscribe() sets accepts() as the gate that judges notifications by the friend list,
 * then registers a handler for each event type it serves. A handler works out what it needs from
 * the event, then posts the window, panel and toast work as jobs bound to that session. Handlers
 * and timers hold this object weakly and look windows up at the moment of use, since either may be
 * gone by then. attach() supplies the panel, the user and the toasts; work that needs one of them
 * is skipped while it is missing.
 */
#include "social/social_events.hpp"

#include "account/interface/signed_in_user.hpp"
#include "app/session_posts.hpp"
#include "base/module_logger.hpp"
#include "base/text.hpp"
#include "base/ui_post.hpp"
#include "core/realtime/presence.hpp"
#include "core/realtime/social.hpp"
#include "social/chat_messages.hpp"
#include "social/conversation.hpp"
#include "social/friends_controller.hpp"
#include "social/friends_state.hpp"
#include "social/interface/friend_item.hpp"
#include "social/interface/friend_rows.hpp"
#include "social/interface/social_services.hpp"
#include "ui/qt_text.hpp"

#include <QTime>

#include <algorithm>
#include <optional>

namespace halvenport::social {

namespace {

// The log target keeps the name earlier versions wrote, which log filters and reports name.
constexpr auto social_events_log = base::module_logger<"halvenport::handlers::auth">;

using ui::qtext;

// Filled by position, so the order must follow the members of ui::Toast; the last two are left
// empty.
ui::Toast plain_toast(std::string kind, std::string icon, std::string title, std::string message, std::string detail) {
    return ui::Toast{std::move(kind), std::move(icon), std::move(title), std::move(message), std::move(detail), {}, {}};
}

// A copy taken out of the configuration, so it stays usable after the read ends.
struct OwnUser {
    std::string id;
    std::string username;
};

OwnUser own_user(const SocialLinks& links) {
    return links.config->read([](const core::state::config::LauncherConfig& config) {
        // Nobody signed in gives an empty id and name. Comparisons with them must rule out empty
        // values first, or an update without an id would match as the user's own.
        if (!config.auth_user) return OwnUser{};
        return OwnUser{config.auth_user->id, config.auth_user->username};
    });
}

// A friend's game as the toast names it.
std::string game_text(const SocialLinks& links, const std::optional<std::string>& game_id) {
    if (!game_id || game_id->empty()) return "um jogo";
    return core::state::game_title(links.catalogue.get(), *game_id);
}

// Brings its own leading space so that callers can append it directly: 42 gives " (#42)", and no
// id gives nothing.
std::string code_text(const std::optional<std::int32_t>& account_id) {
    return account_id ? " (#" + std::to_string(*account_id) + ")" : std::string();
}

// Sets the presence of every row of the update's user; false when none matched.
bool apply_presence_to_rows(QList<social::FriendItem>& rows, const core::realtime::ws::PresenceUpdate& update,
                            const core::state::Catalogue* catalogue) {
    bool matched = false;
    for (auto& row : rows) {
        if (!core::realtime::matches_user(update.user_id, update.username, row.user_id.toStdString(),
                                          row.username.toStdString()))
            continue;
        social::set_row_presence(row, update.status, update.current_game_id, update.rich_presence, catalogue);
        matched = true;
    }
    // Callers edit a copy of the rows and write it back only on true, so an update about somebody
    // not listed leaves the shown list alone.
    return matched;
}

}  // namespace

// A subscribed session as one of its handlers sees it: these events and the session.
struct SocialEvents::Live {
    // Strong while a handler runs, so the object cannot go away in the middle of it. The session
    // stays weak, which is the form post() passes on.
    std::shared_ptr<SocialEvents> self;
    std::weak_ptr<const app::Session> session;
};

// What a session's handlers keep: these events weakly, since the composition root owns them, and the
// session weakly, since it holds these subscriptions.
class SocialEvents::Subscription {
public:
    Subscription(std::weak_ptr<SocialEvents> self, std::weak_ptr<const app::Session> session)
        : m_self(std::move(self)), m_session(std::move(session)) {}

    // Nothing once the events are gone, or before the composition root gave them their links.
    std::optional<Live> lock() const {
        // Locked before the links are tested, so what was tested is still there when the handler
        // uses it.
        auto self = m_self.lock();
        if (!self || !self->m_links->sessions || !self->m_links->config) return std::nullopt;
        return Live{std::move(self), m_session};
    }

private:
    std::weak_ptr<SocialEvents> m_self;
    std::weak_ptr<const app::Session> m_session;
};

// Missing links, conversations or account are replaced by empty ones, so the methods use them
// without a null test. `social` and `after` have no such default and must be given.
SocialEvents::SocialEvents(std::shared_ptr<const social::SocialServices> social,
                           std::shared_ptr<const SocialLinks> links, std::shared_ptr<Conversations> conversations,
                           std::shared_ptr<SocialAccount> account, ui::UiTimer after)
    : m_social(std::move(social)),
      m_links(links ? std::move(links) : std::make_shared<const SocialLinks>()),
      m_conversations(conversations ? std::move(conversations) : std::make_shared<Conversations>()),
      m_account(account ? std::move(account) : std::make_shared<SocialAccount>()),
      m_after(std::move(after)) {}

void SocialEvents::attach(FriendsState& panel, std::shared_ptr<account::SignedInUser> user,
                          std::shared_ptr<ui::Toasts> toasts) {
    // Kept as a plain pointer and not owned: the panel must stay alive for as long as posted jobs
    // can run.
    m_panel = &panel;
    m_user = std::move(user);
    m_toasts = std::move(toasts);
}

template <class Event>
void SocialEvents::on(app::RealtimeEvents& events, const Subscription& subscription,
                      void (SocialEvents::*handle)(const Live&, const Event&)) {
    // Captures the subscription rather than `this`, and locks it anew for each event; once the
    // owner is gone the event is dropped.
    events.on<Event>(std::function<void(const Event&)>([subscription, handle](const Event& event) {
        if (const auto live = subscription.lock()) ((*live->self).*handle)(*live, event);
    }));
}

template <class F>
void SocialEvents::post(const Live& live, F job) {
    // The job gets this object as its argument instead of capturing it. Jobs should capture copies
    // of the event's data, since they may run after the handler, and the event it was given, are
    // gone.
    post_while_current(std::weak_ptr<SocialEvents>(live.self), live.session, std::move(job));
}

void SocialEvents::subscribe(const std::shared_ptr<const app::Session>& session) {
    namespace ws = core::realtime::ws;
    // weak_from_this() needs this object to be owned by a shared_ptr already; otherwise the lock
    // would fail and each event would be dropped.
    const Subscription subscription(weak_from_this(), session);
    app::RealtimeEvents& events = session->events();
    events.set_gate([subscription](const core::realtime::WsServerNotification& message) {
        const auto live = subscription.lock();
        // With the owner gone or the links not yet given, the gate refuses the message.
        return live && live->self->accepts(message);
    });
    on<ws::FriendRequestReceived>(events, subscription, &SocialEvents::friend_request_received);
    on<ws::FriendRequestAccepted>(events, subscription, &SocialEvents::friend_request_accepted);
    on<ws::PresenceUpdate>(events, subscription, &SocialEvents::presence_update);
    on<ws::DirectMessage>(events, subscription, &SocialEvents::direct_message);
    on<ws::UserTyping>(events, subscription, &SocialEvents::user_typing);
    events.on_reconnected([subscription] {
        const auto live = subscription.lock();
        if (!live) return;
        live->self->post(*live, [](SocialEvents& self) {
            // Messages sent while the link was down come on no link: the unread counts and the
            // conversations on screen are read again from the server.
            self.refresh_friends();
            self.m_conversations->catch_up();
        });
    });
}

bool SocialEvents::accepts(const core::realtime::WsServerNotification& message) const {
    const std::string own_id = own_user(*m_links).id;
    // The verdict and the loaded flag are read under one lock, so the log level below fits the
    // very list the message was judged by. Before the list is loaded a refusal says little about
    // the sender, hence debug instead of warn.
    const auto [reason, loaded] = m_account->friends.with([&](core::realtime::SocialState& social) {
        return std::pair{core::realtime::notification_drop_reason(message, own_id, social.friends), social.loaded};
    });
    if (!reason) return true;
    if (loaded)
        social_events_log().warn({{"reason", std::string(*reason)}}, "Ignored platform notification from a non-friend");
    else
        social_events_log().debug({{"reason", std::string(*reason)}},
                                  "Ignored platform notification received before the friends list loaded");
    return false;
}

void SocialEvents::show_toast(const ui::Toast& toast) const {
    if (m_toasts) m_toasts->show(toast);
}

void SocialEvents::refresh_friends() const {
    // Has to be set before events arrive, as an empty std::function throws when called.
    m_social->refresh_friends_after_event();
}

void SocialEvents::friend_request_received(const Live& live, const core::realtime::ws::FriendRequestReceived& request) {
    post(live, [](SocialEvents& self) { self.refresh_friends(); });
    // Composed here, while the request is at hand, so the job carries a finished toast. A display
    // name "Nova", username "nova" and account id 42 read "Nova (@nova) (#42)".
    post(live, [toast = plain_toast("friend", sender_letter(request.from_display_name), "PEDIDO DE AMIZADE",
                                    request.from_display_name + " (@" + request.from_username + ")" +
                                        code_text(request.from_account_id),
                                    "Abra a Lista de Amigos no topo para aceitar ou recusar.")](SocialEvents& self) {
        self.show_toast(toast);
    });
}

void SocialEvents::friend_request_accepted(const Live& live,
                                           const core::realtime::ws::FriendRequestAccepted& accepted) {
    post(live, [](SocialEvents& self) { self.refresh_friends(); });
    post(live,
         [toast = plain_toast("friend", sender_letter(accepted.by_display_name), "AMIZADE ACEITA!",
                              accepted.by_display_name + " agora é seu amigo!" + code_text(accepted.by_account_id),
                              "Conecte-se com @" + accepted.by_username + " para jogar cooperativo.")](
             SocialEvents& self) { self.show_toast(toast); });
}

void SocialEvents::apply_own_presence(const std::string& status, bool offline) {
    // Each target is optional on its own: the user before attach(), the window while closed, the
    // saving while unset. One missing does not hold back the others.
    if (m_user) m_user->show_presence_status(status);
    if (social::FriendsWindowServices* friends = m_social->friends_window()) friends->set_status_key(qtext(status));
    if (m_social->save_offline_mode) m_social->save_offline_mode(offline);
}

// The open chat window follows its peer's presence, the open friends window and the panel their rows'.
void SocialEvents::apply_friend_presence(const core::realtime::ws::PresenceUpdate& update) {
    if (social::ChatWindowServices* chat = m_social->chat_window()) {
        // The empty tests keep an update that lacks an id or a name from matching a peer that
        // lacks it too. The id is compared exactly, the name without regard to ASCII case.
        const bool by_id = !update.user_id.empty() && chat->peer_id() == qtext(update.user_id);
        const bool by_name = !update.username.empty() && core::realtime::equals_ignoring_ascii_case(
                                                             update.username, chat->peer_username().toStdString());
        if (by_id || by_name) chat->set_peer_presence(qtext(update.status), qtext(update.current_game_id.value_or("")));
    }
    if (social::FriendsWindowServices* friends = m_social->friends_window()) {
        auto rows = friends->rows();
        if (apply_presence_to_rows(rows, update, m_links->catalogue.get())) {
            // Counted again from the edited rows, since one friend's change can move the number,
            // and before the rows are moved away.
            const int online = online_friend_count(rows);
            friends->set_rows(std::move(rows), online);
        }
    }
}

void SocialEvents::presence_update(const Live& live, const core::realtime::ws::PresenceUpdate& update) {
    const OwnUser own = own_user(*m_links);
    // Either the id or the name is enough. Both halves need a non-empty value, so a signed-out
    // user, whose id and name are empty, matches no update.
    const bool is_self =
        (!update.user_id.empty() && update.user_id == own.id) ||
        (!own.username.empty() && core::realtime::equals_ignoring_ascii_case(update.username, own.username));
    if (is_self) {
        social_events_log().info("Sincronização remota de status do jogador: {}", update.status);
        const bool offline = update.status == "invisible" || update.status == "offline";
        post(live, [status = update.status, offline](SocialEvents& self) { self.apply_own_presence(status, offline); });
        return;
    }
    // The shared list changes here, under its lock, ahead of the posted window updates. The
    // returned value is compared with the new game below, to tell a game that has just started
    // from a further update about it.
    auto previous = m_account->friends.with([&](core::realtime::SocialState& social) {
        return core::realtime::apply_presence_update(social.friends, update);
    });
    post(live, [update](SocialEvents& self) { self.apply_friend_presence(update); });
    // Without a previous entry there is nothing to compare, so no toast is shown.
    if (update.status == "in_game" && previous &&
        core::realtime::friend_started_playing(*previous, update.current_game_id)) {
        post(live, [toast = plain_toast(
                        "friend", sender_letter(update.username), "AMIGO JOGANDO",
                        update.username + " começou a jogar " + game_text(*m_links, update.current_game_id) + "!",
                        update.rich_presence.value_or(""))](SocialEvents& self) { self.show_toast(toast); });
    }
    // The panel has rows of its own, apart from the friends window's, so the update is applied to
    // them too, even while that window is closed.
    post(live, [update](SocialEvents& self) {
        if (!self.m_panel) return;
        auto rows = self.m_panel->friend_rows().rows();
        if (apply_presence_to_rows(rows, update, self.m_links->catalogue.get()))
            self.m_panel->friend_rows().set_rows(std::move(rows));
    });
}

void SocialEvents::scroll_chat_later(std::chrono::milliseconds delay) {
    // Held weakly: a scroll still waiting when its owners go must not keep the windows, and through
    // them the session, alive past the runtime.
    m_after(delay, [self = weak_from_this()] {
        const auto held = self.lock();
        if (!held) return;
        // Looked up when the timer fires, not when it was set: the window may have closed during
        // the delay.
        if (social::ChatWindowServices* chat = held->m_social->chat_window()) chat->scroll_to_bottom();
    });
}

void SocialEvents::deliver_direct_message(const core::realtime::ws::DirectMessage& message, const std::string& time) {
    const QString sender = qtext(message.sender_id);
    // Matched by the sender's id only: display names are chosen by users and can imitate a friend.
    SessionConversation* conversation = m_conversations->find(m_links->sessions->current().get(), sender);
    // Decides between two outcomes: a message that arrives on screen is confirmed as read, with no
    // unread count and no toast; otherwise it is counted and announced. A conversation that exists
    // but is not on screen still receives the row.
    const bool read = conversation != nullptr && conversation->on_screen();
    if (conversation != nullptr) conversation->receive(chat_messages::pushed_row(message, qtext(time)));
    if (read) {
        conversation->confirm_read(reread_log());
        return;
    }
    if (!m_panel) return;
    // One more unread message, in the conversation whose count every friend list shows.
    m_conversations->get(*m_links, sender).count_unread();
    // Set before the toast is shown, because "RESPONDER" opens the conversation of whoever is
    // stored here. A later toast from another sender overwrites it.
    m_account->last_chat_sender.with([&](std::string& id) { id = message.sender_id; });
    ui::Toast toast = plain_toast("chat", message.sender_avatar_letter, message.sender_display_name, message.content,
                                  "Nova mensagem direta recebida");
    toast.accept_label = "RESPONDER";
    toast.decline_label = "FECHAR";
    show_toast(toast);
}

void SocialEvents::direct_message(const Live& live, const core::realtime::ws::DirectMessage& message) {
    // A message ends its sender's typing mark.
    post(live, [id = message.sender_id](SocialEvents& self) { self.apply_typing_change(id, false); });
    // Taken as the message arrives, so a delay before the job runs does not shift the fallback
    // time.
    const std::string now = QTime::currentTime().toString(QStringLiteral("HH:mm")).toStdString();
    post(live, [message, time = message_time(message.created_at, now)](SocialEvents& self) {
        self.deliver_direct_message(message, time);
    });
}

void SocialEvents::user_typing(const Live& live, const core::realtime::ws::UserTyping& typing) {
    post(live,
         [id = typing.from_user_id, on = typing.is_typing](SocialEvents& self) { self.apply_typing_change(id, on); });
}

void SocialEvents::apply_typing_change(const std::string& user_id, bool typing) {
    social::ChatWindowServices* chat = m_social->chat_window();
    // Only the chat open with this very user shows the mark; typing by anyone else is ignored.
    if (chat == nullptr || chat->peer_id() != qtext(user_id)) return;
    chat->set_peer_typing(typing);
    scroll_chat_later(std::chrono::milliseconds(30));
    // Clearing the mark needs no timer; only a set mark has to expire by itself in case no further
    // event comes.
    if (!typing) return;
    // Not cancelled by later events: each one clears the mark four seconds after itself.
    m_after(std::chrono::seconds(4), [self = weak_from_this(), id = qtext(user_id)] {
        const auto held = self.lock();
        if (!held) return;
        // Asked again after the wait: the window may be closed or show another peer by now, whose
        // mark must not be cleared by this timer.
        social::ChatWindowServices* still_open = held->m_social->chat_window();
        if (still_open == nullptr || still_open->peer_id() != id) return;
        still_open->set_peer_typing(false);
        held->scroll_chat_later(std::chrono::milliseconds(30));
    });
}

// Gives the avatar letter as one whole UTF-8 character. "nova" gives "N"; "Élio" starts with byte
// 0xC3, so two bytes are taken and the result is "É". Only ASCII letters are raised to upper case,
// so "élio" keeps its "é". An empty name gives "O".
std::string sender_letter(std::string_view name) {
    if (name.empty()) return "O";
    const unsigned char first = static_cast<unsigned char>(name.front());
    if (first >= 'a' && first <= 'z') return std::string(1, static_cast<char>(first - 'a' + 'A'));
    std::size_t length = 1;
    if (first >= 0xf0)
        length = 4;
    else if (first >= 0xe0)
        length = 3;
    else if (first >= 0xc0)
        length = 2;
    // Limited to the name's size, so a name cut off inside its first character yields the bytes it
    // has.
    return std::string(name.substr(0, std::min(length, name.size())));
}

std::string message_time(std::string_view created_at, std::string_view now) {
    // In the form YYYY-MM-DDTHH:MM the date and the T fill positions 0 to 10, so HH:MM is the five
    // characters from 11, and 16 is the shortest text that holds them. Anything shorter, an empty
    // text included, falls back to `now`.
    if (created_at.size() >= 16) {
        const std::string_view hhmm = created_at.substr(11, 5);
        // Cutting at fixed byte positions could split a multi-byte character in a text of another
        // form; such a piece is not used.
        if (base::is_valid_utf8(hhmm)) return std::string(hhmm);
    }
    return std::string(now);
}

}  // namespace halvenport::social
