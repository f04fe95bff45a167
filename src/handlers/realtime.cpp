/*
 * Turns a session's realtime messages into toasts, friend rows, chat messages and inbox items, and
 * answers the toast buttons. A gate first checks messages against the user's own id and friends
 * list; typed handlers then update shared state and post window work to the UI thread, where jobs
 * of an ended session are dropped. Subscriptions hold the session and its source weakly, because
 * the session owns them. Invites and direct messages leave a pending value in shared state that
 * the toast's accept button later reads, so it must be stored before the toast is shown.
 */
#include "handlers/realtime.hpp"

#include "app/social_windows.hpp"
#include "base/module_logger.hpp"
#include "base/text.hpp"
#include "base/ui_post.hpp"
#include "core/presence.hpp"
#include "core/social.hpp"
#include "social/friends.hpp"
#include "ui/main_window_state.hpp"
#include "ui/qt_text.hpp"
#include "ui/row_builders.hpp"

#include <QThread>
#include <QTime>
#include <QTimer>

#include <algorithm>

namespace halvenport::handlers::realtime {

namespace {

constexpr auto log = base::module_logger<"halvenport::handlers::auth">;

using ui::qtext;

// The shared handles with the slices the realtime handling calls, and the session whose messages
// these are.
struct RealtimeContext : HandlerContext {
    RealtimeServices services;
    // Weak because the session owns the event subscriptions that store this context; a shared
    // pointer here would form a cycle and the session would never be freed.
    std::weak_ptr<const Session> session;
};

// Runs `job` on the UI thread with the main window, unless the window is gone or the session ended by then.
template <class F>
void post_to_window(const RealtimeContext& context, F job) {
    // Everything the job needs is copied into the closure, as the caller's context may be gone
    // when it runs. The sessions handle must not be null here, which is why event handlers get a
    // live context with it restored.
    base::post_to_ui([weak = context.main_window, ui_thread = context.ui_thread, sessions = context.sessions,
                      session = context.session, job = std::move(job)]() mutable {
        if (QThread::currentThread() != ui_thread || weak.isNull()) return;
        // The locked pointer also keeps the session alive until the job returns. Being alive is
        // not enough: a session still held elsewhere but replaced as the current one must not
        // touch the window.
        const auto held = session.lock();
        if (!held || !sessions->is_current(held.get())) return;
        job(*weak);
    });
}

void post_toast(const RealtimeContext& context, ui::Toast toast) {
    post_to_window(context, [shell = context.services.shell, toast = std::move(toast)](ui::MainWindowState& win) {
        shell->show_toast(win, toast);
    });
}

ui::Toast plain_toast(std::string kind, std::string icon, std::string title, std::string message, std::string detail) {
    return ui::Toast{std::move(kind), std::move(icon), std::move(title), std::move(message), std::move(detail), {}, {}};
}

struct OwnUser {
    std::string id;
    std::string username;
};

// Copies the id and name out under the lock. When nobody is signed in both are empty, so callers
// must guard against an empty value matching another empty value.
OwnUser own_user(const HandlerContext& context) {
    return context.app_state->with([](core::AppState& state) {
        if (!state.config.auth_user) return OwnUser{};
        return OwnUser{state.config.auth_user->id, state.config.auth_user->username};
    });
}

std::string code_text(const std::optional<std::int32_t>& account_id) {
    return account_id ? " (#" + std::to_string(*account_id) + ")" : std::string();
}

// Sets the presence of every row of the update's user; false when none matched.
bool apply_presence_to_rows(QList<ui::FriendItem>& rows, const core::ws::PresenceUpdate& update) {
    bool matched = false;
    for (auto& row : rows) {
        if (!core::matches_user(update.user_id, update.username, row.user_id.toStdString(), row.username.toStdString()))
            continue;
        row.status = qtext(update.status);
        // A missing game or rich presence becomes an empty string, which clears the earlier value.
        // A friend who goes from "in_game" to "online" with no game id therefore loses the old
        // game from the row.
        row.current_game_id = qtext(update.current_game_id.value_or(""));
        row.rich_presence = qtext(update.rich_presence.value_or(""));
        matched = true;
    }
    return matched;
}

// The friends panel rows of the user in the update, with its presence; untouched when none match.
void update_friend_rows_presence(ui::MainWindowState& win, const core::ws::PresenceUpdate& update) {
    // Works on a copy of the rows and writes it back only after a match, so updates about users
    // outside the panel do not reset the list.
    auto rows = win.friends().friend_rows().rows();
    if (apply_presence_to_rows(rows, update)) win.friends().friend_rows().set_rows(std::move(rows));
}

// The open chat window follows its peer's presence; the open friends window its rows'.
void apply_presence_to_windows(const SocialServices& services, const core::ws::PresenceUpdate& update) {
    if (ChatWindowView* chat = services.chat_window()) {
        // The empty checks keep an update without an id or name from matching a chat whose own
        // field is empty. The id must match exactly, the name without regard to ASCII case, and
        // either one is enough.
        const bool by_id = !update.user_id.empty() && chat->peer_id() == qtext(update.user_id);
        const bool by_name = !update.username.empty() &&
                             core::equals_ignoring_ascii_case(update.username, chat->peer_username().toStdString());
        if (by_id || by_name) chat->set_peer_presence(qtext(update.status), qtext(update.current_game_id.value_or("")));
    }
    if (FriendsWindowView* friends = services.friends_window()) {
        auto rows = friends->rows();
        if (apply_presence_to_rows(rows, update)) {
            // Counted after the new presence is in the rows, since the update may change who is
            // online, and before the rows are moved away in the next call.
            const int online = social::online_friend_count(rows);
            friends->set_rows(std::move(rows), online);
        }
    }
}

void scroll_chat_to_bottom(const SocialServices& services) {
    if (ChatWindowView* chat = services.chat_window()) chat->scroll_to_bottom();
}

// The same user id once white space is trimmed, ignoring ASCII case; never for an empty id.
bool same_user_id(const QString& a, const QString& b) {
    const QString left = a.trimmed();
    return !left.isEmpty() && core::equals_ignoring_ascii_case(left.toStdString(), b.trimmed().toStdString());
}

// Shows a message wherever its conversation is already open, and otherwise marks it unread and
// raises a toast. The chat window and the friends panel can both show the same conversation, so a
// hit in the first does not skip the second. Runs on the UI thread; the timer is passed in by the
// caller.
void deliver_direct_message(ui::MainWindowState& win, const RealtimeContext& context,
                            const core::ws::DirectMessage& message, const std::string& time, const ui::UiTimer& after) {
    const SocialServices& services = *context.services.social;
    const QString sender = qtext(message.sender_id);
    ui::ChatMessageItem item;
    item.content = qtext(message.content);
    item.id = qtext(message.id);
    item.sender_id = sender;
    item.sender_letter = qtext(message.sender_avatar_letter);
    item.sender_name = qtext(message.sender_display_name);
    item.time = qtext(time);
    item.is_me = false;

    // Matched by the sender's id only: display names are chosen by users and can imitate a friend.
    bool shown_in_chat_window = false;
    if (ChatWindowView* chat = services.chat_window(); chat != nullptr && same_user_id(chat->peer_id(), sender)) {
        // The message replaces the typing mark, so the mark goes before the row is added.
        chat->set_peer_typing(false);
        chat->append_message(item);
        chat->scroll_to_bottom();
        // Again once the new row has its height.
        after(std::chrono::milliseconds(40),
              [services = context.services.social] { scroll_chat_to_bottom(*services); });
        shown_in_chat_window = true;
    }
    if (win.friends().friends_panel_open() && win.friends().friends_panel_view() == 1 &&
        win.friends().chat_peer_id() == sender) {
        // Only the panel's copy loses its id; the chat window was given the item with the id still
        // set.
        item.id.clear();
        auto rows = win.friends().chat_messages().rows();
        rows.push_back(item);
        win.friends().chat_messages().set_rows(std::move(rows));
        return;
    }
    // From here on the message is not visible in any open conversation, so it counts as unread.
    // One that arrives while the sender's chat window is open adds no count and no toast.
    if (shown_in_chat_window) return;
    auto rows = win.friends().friend_rows().rows();
    bool matched = false;
    for (auto& row : rows) {
        if (row.user_id != sender) continue;
        ++row.unread_count;
        matched = true;
    }
    // The rows are copied here, not moved, because the friends window below is rebuilt from the
    // same list with its new unread counts.
    if (matched) win.friends().friend_rows().set_rows(rows);
    if (FriendsWindowView* friends = services.friends_window()) {
        // The friends window lists accepted friends only.
        auto accepted = ui::accepted_friend_items(rows);
        const int online = social::online_friend_count(accepted);
        friends->set_rows(std::move(accepted), online);
    }
    // Stored before the toast appears, because the "RESPONDER" button opens the chat of whichever
    // sender is kept here. A later message from someone else overwrites it along with the toast's
    // text.
    context.last_chat_sender->with([&](std::string& id) { id = message.sender_id; });
    ui::Toast toast = plain_toast("chat", message.sender_avatar_letter, message.sender_display_name, message.content,
                                  "Nova mensagem direta recebida");
    toast.accept_label = "RESPONDER";
    toast.decline_label = "FECHAR";
    context.services.shell->show_toast(win, toast);
}

// Splits updates about the signed-in user from updates about friends. The user's own update
// changes the account display and the saved offline flag and then returns, so it never reaches the
// friends list or raises a "playing" toast.
void handle_presence(const RealtimeContext& context, const core::ws::PresenceUpdate& update) {
    const OwnUser own = own_user(context);
    // Either the id or the name identifies the user. While signed out, own.id and own.username are
    // empty, and the guards stop an update with a blank id or name from passing as the user's own.
    const bool is_self = (!update.user_id.empty() && update.user_id == own.id) ||
                         (!own.username.empty() && core::equals_ignoring_ascii_case(update.username, own.username));
    if (is_self) {
        log().info("Sincronização remota de status do jogador: {}", update.status);
        const bool offline = update.status == "invisible" || update.status == "offline";
        post_to_window(context, [context, status = update.status, offline](ui::MainWindowState& win) {
            win.account().write_presence_status(qtext(status));
            if (FriendsWindowView* friends = context.services.social->friends_window())
                friends->set_status_key(qtext(status));
            // The flag is saved inside the posted job, so an update from a session that has ended
            // by then leaves the configuration alone.
            context.app_state->with([&](core::AppState& state) {
                state.config.offline_mode = offline;
                (void)core::config::save_config(state.config);
            });
        });
        return;
    }
    // The shared friends list changes at once on the calling thread, while the windows follow
    // through posted jobs. The returned value is kept to tell a friend who has just started a game
    // from one who was already playing.
    auto previous = context.social_state->with(
        [&](core::SocialState& social) { return core::apply_presence_update(social.friends, update); });
    post_to_window(context, [services = context.services.social, update](ui::MainWindowState&) {
        apply_presence_to_windows(*services, update);
    });
    // The toast needs all three: the new status is "in_game", the friend was found in the list,
    // and the comparison with the earlier presence says play has started. Without a game id the
    // text falls back to "um jogo".
    if (update.status == "in_game" && previous && core::friend_started_playing(*previous, update.current_game_id)) {
        post_toast(context,
                   plain_toast("friend", sender_letter(update.username), "AMIGO JOGANDO",
                               update.username + " começou a jogar " + update.current_game_id.value_or("um jogo") + "!",
                               update.rich_presence.value_or("")));
    }
    post_to_window(context, [update](ui::MainWindowState& win) { update_friend_rows_presence(win, update); });
}

// Callable from the event handlers' thread; the mark itself changes in a job on the UI thread,
// which is also where the timers are started.
void post_typing_change(const RealtimeContext& context, const std::string& user_id, bool typing) {
    post_to_window(context, [services = context.services.social, user_id, typing](ui::MainWindowState&) {
        apply_typing_change(services, user_id, typing, ui::qt_ui_timer());
    });
}

}  // namespace

// Typing events for anyone but the open chat's peer are ignored. The scroll is delayed by 30 ms
// and looks the window up again when it fires, so closing the chat in between is harmless. The
// timers hold the services through a shared pointer, which keeps them valid until then.
void apply_typing_change(const std::shared_ptr<const SocialServices>& services, const std::string& user_id, bool typing,
                         const ui::UiTimer& after) {
    ChatWindowView* chat = services->chat_window();
    if (chat == nullptr || chat->peer_id() != qtext(user_id)) return;
    chat->set_peer_typing(typing);
    after(std::chrono::milliseconds(30), [services] { scroll_chat_to_bottom(*services); });
    if (!typing) return;
    // Not cancelled by later events: each one clears the mark four seconds after itself.
    after(std::chrono::seconds(4), [services, after, id = qtext(user_id)] {
        // Four seconds later the window may be closed or may show another peer, so it is fetched
        // again and its id compared with the one captured when the event came.
        ChatWindowView* still_open = services->chat_window();
        if (still_open == nullptr || still_open->peer_id() != id) return;
        still_open->set_peer_typing(false);
        after(std::chrono::milliseconds(30), [services] { scroll_chat_to_bottom(*services); });
    });
}

// Gives the letter shown in a toast's icon. "ana" gives "A" and an empty name gives "O"; digits,
// capitals and non-ASCII letters are returned unchanged.
std::string sender_letter(std::string_view name) {
    if (name.empty()) return "O";
    const unsigned char first = static_cast<unsigned char>(name.front());
    if (first >= 'a' && first <= 'z') return std::string(1, static_cast<char>(first - 'a' + 'A'));
    // The first byte of a UTF-8 character tells its length, so the whole character is taken and
    // not a broken piece. "élan" starts with 0xc3, which gives two bytes and the result "é". The
    // min below covers a name cut off in the middle of its first character.
    std::size_t length = 1;
    if (first >= 0xf0)
        length = 4;
    else if (first >= 0xe0)
        length = 3;
    else if (first >= 0xc0)
        length = 2;
    return std::string(name.substr(0, std::min(length, name.size())));
}

// In a timestamp shaped like YYYY-MM-DDTHH:MM, the hour and minute fill positions 11 to 15, hence
// the minimum of 16 bytes. Shorter input falls back to now.
std::string message_time(std::string_view created_at, std::string_view now) {
    if (created_at.size() >= 16) {
        const std::string_view hhmm = created_at.substr(11, 5);
        // The cut is made by byte position, so in unexpected text it could split a multi-byte
        // character; such a piece is rejected and now is used.
        if (base::is_valid_utf8(hhmm)) return std::string(hhmm);
    }
    return std::string(now);
}

// The subscriptions hold the session source weakly: the source holds the current session, whose
// subscriptions these are. A handler runs with the source held again, and not at all once it is gone.
template <class F>
auto holding_source_weakly(const RealtimeContext& context, F handler, auto when_gone) {
    RealtimeContext stored = context;
    // The copied context would otherwise hold the source strongly inside the subscription. Each
    // call makes its own live copy with the source put back, and that copy is released when the
    // handler returns.
    stored.sessions.reset();
    return [stored, source = std::weak_ptr<SessionSource>(context.sessions), handler,
            when_gone](const core::WsServerNotification& message) {
        auto held = source.lock();
        if (!held) return when_gone;
        RealtimeContext live = stored;
        live.sessions = std::move(held);
        // A handler without a result yields when_gone, so the lambda has a single return type. A
        // handler with a result must return exactly the type of when_gone, since the type is
        // deduced from both.
        if constexpr (std::is_void_v<decltype(handler(live, message))>) {
            handler(live, message);
            return when_gone;
        } else {
            return handler(live, message);
        }
    };
}

// For handlers with no answer to give: the placeholder false is discarded, and the result fits a
// callback returning void.
template <class F>
auto holding_source_weakly(const RealtimeContext& context, F handler) {
    auto wrapped = holding_source_weakly(context, std::move(handler), false);
    return [wrapped](const core::WsServerNotification& message) { (void)wrapped(message); };
}

template <class Event, class F>
void on(RealtimeEvents& events, const RealtimeContext& context, F handler) {
    RealtimeContext stored = context;
    stored.sessions.reset();
    events.on<Event>(std::function<void(const Event&)>(
        [stored, source = std::weak_ptr<SessionSource>(context.sessions), handler](const Event& event) {
            auto held = source.lock();
            if (!held) return;
            RealtimeContext live = stored;
            live.sessions = std::move(held);
            handler(live, event);
        }));
}

// Sets the gate first and then adds the handlers. Friend requests and acceptances are subscribed
// twice on purpose of separate work: one handler refreshes the friends list, the other shows the
// toast.
void subscribe_realtime_events(const std::shared_ptr<const Session>& session, const HandlerContext& handles,
                               const RealtimeServices& services) {
    namespace ws = core::ws;
    const RealtimeContext base{handles, services, session};
    RealtimeEvents& events = session->events();
    events.set_gate(holding_source_weakly(
        base,
        [](const RealtimeContext& context, const core::WsServerNotification& message) {
            // Fetched before social_state is locked, so the two locks are never nested here.
            const std::string own_id = own_user(context).id;
            const auto [reason, loaded] = context.social_state->with([&](core::SocialState& social) {
                // The reason and the loaded flag come from the same locked read. The flag affects
                // only the log level: before the friends list has loaded, a refusal is expected
                // and logged as debug, but the message is dropped either way.
                return std::pair{core::notification_drop_reason(message, own_id, social.friends), social.loaded};
            });
            if (!reason) return true;
            if (loaded)
                log().warn({{"reason", std::string(*reason)}}, "Ignored platform notification from a non-friend");
            else
                log().debug({{"reason", std::string(*reason)}},
                            "Ignored platform notification received before the friends list loaded");
            return false;
        },
        false));
    const auto refresh_friends = [](const RealtimeContext& context) {
        post_to_window(context, [context](ui::MainWindowState& win) {
            context.services.social->refresh_friends_after_event(win, context);
        });
    };
    on<ws::FriendRequestReceived>(events, base,
                                  [refresh_friends](const RealtimeContext& context, const ws::FriendRequestReceived&) {
                                      refresh_friends(context);
                                  });
    on<ws::FriendRequestAccepted>(events, base,
                                  [refresh_friends](const RealtimeContext& context, const ws::FriendRequestAccepted&) {
                                      refresh_friends(context);
                                  });
    events.on_every(
        holding_source_weakly(base, [](const RealtimeContext& context, const core::WsServerNotification& message) {
            context.services.game->forward_realtime_event_to_games(message);
            context.services.bridge->handle_p2p_signal(message);
        }));

    on<ws::GameInvite>(events, base, [](const RealtimeContext& context, const ws::GameInvite& invite) {
        // There is one slot, so a second invite replaces the first, and accepting then joins the
        // later one. It is filled before the toast is posted, so the accept button finds it.
        context.pending_invite->with([&](std::optional<PendingGameInvite>& slot) {
            slot = PendingGameInvite{invite.from_user_id, invite.from_username, invite.game_id, invite.game_name,
                                     invite.connect_string};
        });
        ui::Toast toast = plain_toast("invite", sender_letter(invite.from_username), "CONVITE DE JOGO",
                                      invite.from_username + " convidou você para jogar " + invite.game_name + "!",
                                      "Clique em Aceitar para entrar na partida.");
        toast.accept_label = "ACEITAR";
        toast.decline_label = "RECUSAR";
        post_toast(context, std::move(toast));
    });
    on<ws::PresenceUpdate>(events, base, [](const RealtimeContext& context, const ws::PresenceUpdate& update) {
        handle_presence(context, update);
    });
    on<ws::FriendRequestReceived>(
        events, base, [](const RealtimeContext& context, const ws::FriendRequestReceived& request) {
            post_toast(context, plain_toast("friend", sender_letter(request.from_display_name), "PEDIDO DE AMIZADE",
                                            request.from_display_name + " (@" + request.from_username + ")" +
                                                code_text(request.from_account_id),
                                            "Abra a Lista de Amigos no topo para aceitar ou recusar."));
        });
    on<ws::FriendRequestAccepted>(
        events, base, [](const RealtimeContext& context, const ws::FriendRequestAccepted& accepted) {
            post_toast(context,
                       plain_toast("friend", sender_letter(accepted.by_display_name), "AMIZADE ACEITA!",
                                   accepted.by_display_name + " agora é seu amigo!" + code_text(accepted.by_account_id),
                                   "Conecte-se com @" + accepted.by_username + " para jogar cooperativo."));
        });
    on<ws::DirectMessage>(events, base, [](const RealtimeContext& context, const ws::DirectMessage& direct) {
        // A message ends its sender's typing mark.
        post_typing_change(context, direct.sender_id, false);
        // Taken when the message arrives, not when the UI job runs, so a busy UI thread does not
        // shift the fallback time.
        const std::string now = QTime::currentTime().toString(QStringLiteral("HH:mm")).toStdString();
        post_to_window(context,
                       [context, direct, time = message_time(direct.created_at, now)](ui::MainWindowState& win) {
                           deliver_direct_message(win, context, direct, time, ui::qt_ui_timer());
                       });
    });
    on<ws::UserTyping>(events, base, [](const RealtimeContext& context, const ws::UserTyping& typing) {
        post_typing_change(context, typing.from_user_id, typing.is_typing);
    });
    on<ws::Notification>(events, base, [](const RealtimeContext& context, const ws::Notification& notification) {
        const api::NotificationItem& item = notification.notification;
        // A purchase always refreshes the owned games, but its toast is left out while the
        // checkout is open. Comments on the profile get a toast of their own, and other kinds go
        // to the inbox without one.
        if (item.kind == "purchase") {
            post_to_window(context, [context, item](ui::MainWindowState& win) {
                if (!win.store().checkout_open()) {
                    // The title is upper-cased through QString because that also handles accented
                    // letters, which a bytewise conversion of UTF-8 would miss.
                    ui::Toast toast =
                        plain_toast("system", "$", qtext(item.title).toUpper().toStdString(), item.body, "");
                    // The accept handler recognises this toast by its label, since its kind is the
                    // general "system". Changing the text here without changing the comparison
                    // there would leave the button doing nothing but closing the toast.
                    toast.accept_label = "IR PARA BIBLIOTECA";
                    toast.decline_label = "FECHAR";
                    context.services.shell->show_toast(win, toast);
                }
                context.services.store->schedule_owned_games_refresh(win, context);
            });
        } else if (item.kind == "profile_comment") {
            post_toast(context, plain_toast("friend", sender_letter(item.actor_username.value_or("")),
                                            "NOVO COMENTÁRIO", item.title, item.body));
        }
        // Runs for every notification kind, including those that also raised a toast above.
        post_to_window(context, [inbox = context.services.inbox, item](ui::MainWindowState& win) {
            inbox->push_notification_item(win, item);
        });
    });
    on<ws::Announcement>(events, base, [](const RealtimeContext& context, const ws::Announcement& announcement) {
        const api::AnnouncementItem& item = announcement.announcement;
        post_toast(context, plain_toast("system", "!", "AVISO DA ORVEK", item.title, item.body));
        post_to_window(context, [inbox = context.services.inbox, item](ui::MainWindowState& win) {
            inbox->push_announcement_item(win, item);
        });
    });
    on<ws::Error>(events, base, [](const RealtimeContext& context, const ws::Error& error) {
        post_toast(context, plain_toast("system", "!", "AVISO DA PLATAFORMA", error.message, ""));
    });
}

// Handlers are subscribed before the connection starts, so early messages find them in place. The
// caller receives the owning pointer; the subscriptions hold only weak ones, and their window jobs
// run only if the session source counts this session as current by then.
std::shared_ptr<Session> open_session(const HandlerContext& context, const RealtimeServices& services,
                                      const SessionAccount& account, const std::string& persona_status) {
    auto session = context.new_session(account);
    subscribe_realtime_events(session, context, services);
    core::PresenceOptions options;
    // In offline mode the connection object is still created but told to start disconnected, which
    // leaves something for a later status change to reconnect.
    options.start_disconnected = context.app_state->with([](core::AppState& s) { return s.config.offline_mode; });
    session->connect_realtime(
        [&](std::string_view api_url, const std::string& token, core::RealtimeEventHandler handler) {
            // The enclosing lambda captures locals and parameters by reference, so it must not be
            // called after open_session returns.
            return core::start_presence_connection(context.runtime->executor(), api_url, token, persona_status,
                                                   std::move(handler), options);
        });
    return session;
}

void register_toast_callbacks(ui::MainWindowState& win, const HandlerContext& handles, RealtimeServices services) {
    // The session is left empty, so post_to_window would discard any job given this context. The
    // handlers below do not use it: they check for the UI thread and change the window directly.
    const RealtimeContext context{handles, std::move(services), {}};
    QPointer<ui::MainWindowState> weak = &win;
    win.on_dismiss_toast().set_handler([weak, context] {
        if (!context.on_ui_thread() || weak.isNull()) return;
        // Only dismissing an invite toast gives up the pending invite; closing a chat or system
        // toast that has taken its place leaves the invite stored.
        if (weak->toast_kind() == QStringLiteral("invite"))
            context.pending_invite->with([](std::optional<PendingGameInvite>& slot) { slot.reset(); });
        weak->set_toast_visible(false);
    });
    win.on_join_game_session().set_handler([weak, context] {
        if (!context.on_ui_thread() || weak.isNull()) return;
        ui::MainWindowState& w = *weak;
        // The toast is hidden first, whatever its kind, so every path below, including those that
        // find nothing to act on, leaves it closed.
        w.set_toast_visible(false);
        const QString kind = w.toast_kind();
        if (kind == QStringLiteral("invite")) {
            auto invite = context.pending_invite->with([](std::optional<PendingGameInvite>& slot) {
                auto taken = std::move(slot);
                // A moved-from optional still counts as holding a value, so the slot must be reset
                // explicitly. A second accept then finds it empty and does not join again. The
                // invite is also out of the lock before the join starts.
                slot.reset();
                return taken;
            });
            if (invite) context.services.game->join_game_session(w, context, *invite);
        } else if (kind == QStringLiteral("chat")) {
            const std::string sender = context.last_chat_sender->copy();
            // No direct message has set a sender yet, so there is no conversation to open.
            if (sender.empty()) return;
            w.friends().open_panel_chat(qtext(sender));
        } else if (w.toast_accept_label() == QStringLiteral("IR PARA BIBLIOTECA")) {
            w.invoke_refresh_all(1);
        }
    });
}

}  // namespace halvenport::handlers::realtime
