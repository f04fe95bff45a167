/*
 * Keeps the friends lists of the main window and the separate friends window in step with the
 * server, and runs friend actions, invitations and joins. A process-wide Module, made by
 * register_friends_callbacks and used on the UI thread, holds the context, the window host and the
 * windows. A sync or an action runs as a task under the session it started with, and posts its
 * results back through a check that this session is still current. A successful action starts a
 * new sync, so the lists change by refetching, not by editing rows.
 */
#include "handlers/friends.hpp"

#include "handlers/friends_panel.hpp"

#include "app/game_session.hpp"
#include "app/lifecycle.hpp"
#include "app/net_bridge/bridge.hpp"
#include "app/social_windows.hpp"
#include "base/module_logger.hpp"
#include "base/process.hpp"
#include "base/text.hpp"
#include "base/ui_post.hpp"
#include "core/friends.hpp"
#include "ui/friends_window_state.hpp"
#include "ui/main_window.hpp"
#include "ui/main_window_state.hpp"
#include "ui/qt_text.hpp"
#include "ui/row_builders.hpp"

#include <QQmlEngine>
#include <QThread>

#include <algorithm>

namespace halvenport::handlers::friends {

namespace asio = boost::asio;

namespace {

constexpr auto log = base::module_logger<"halvenport::handlers::friends">;

using ui::qtext;

std::string utf8(const QString& value) {
    return value.toStdString();
}

// Adds the services to the context so that a handler can capture both as one value. Tasks that
// take a plain HandlerContext by value receive just the base part, without the services.
struct FriendsContext : HandlerContext {
    FriendsServices services;
};

// What the friends window shows through the realtime handler.
class StateView final : public FriendsWindowView {
public:
    // Holds the window as a QPointer, so once it has been destroyed the setters do nothing and
    // rows() gives an empty list.
    explicit StateView(ui::FriendsWindowState& state) : m_state(&state) {}
    QList<ui::FriendItem> rows() const override {
        return m_state ? m_state->friends().rows() : QList<ui::FriendItem>{};
    }
    void set_rows(QList<ui::FriendItem> rows, int online_count) override {
        if (!m_state) return;
        m_state->friends().set_rows(std::move(rows));
        m_state->set_online_count(online_count);
    }
    void set_status_key(const QString& status) override {
        if (m_state) m_state->write_presence_status(status);
    }
    void set_own_presence(const QString& effective, const QString& chosen, bool hosting) override {
        if (!m_state) return;
        m_state->write_presence_status(effective);
        m_state->set_selected_status(chosen);
        m_state->set_hosting_game(hosting);
    }

private:
    QPointer<ui::FriendsWindowState> m_state;
};

// The friends area's process-wide part, made by the registration; UI thread only.
struct Module {
    FriendsContext context;
    FriendsWindowHost host;
    // Shared with callers of social_windows(), so it can outlive this module. Its friends window
    // stays set while hidden, unlike `shown`.
    std::shared_ptr<SocialWindows> windows = std::make_shared<SocialWindows>();
    // The friends window while it is shown (from an opening to the next closing).
    QPointer<ui::FriendsWindowState> shown;
    std::unique_ptr<StateView> view;
};

// Returns the pointer by reference so that the registration can replace the module through it. It
// is null until the first registration, which is why callbacks test it.
Module*& module_cell() {
    static Module* module = nullptr;
    return module;
}

// Sets `shown` and `view` together, so that closing the window also takes its view away; null
// clears both.
void set_friends_window_handle(ui::FriendsWindowState* window) {
    Module* m = module_cell();
    if (m == nullptr) return;
    m->shown = window;
    m->view = window != nullptr ? std::make_unique<StateView>(*window) : nullptr;
}

// Runs `job` on the UI thread of `context`.
template <class F>
void post_ui(const HandlerContext& context, F job) {
    // The lambda is mutable so that `job` may move its captures out when it runs. A job that finds
    // itself on another thread is dropped without running.
    base::post_to_ui([ui_thread = context.ui_thread, job = std::move(job)]() mutable {
        if (QThread::currentThread() != ui_thread) return;
        job();
    });
}

// Runs `job` on the UI thread of `context` while `session` is still the current one.
template <class F>
void post_ui_for(const HandlerContext& context, const std::shared_ptr<const Session>& session, F job) {
    // The session is tested when the job runs, not when it is posted, so a sign-out in between
    // still drops it. Capturing the shared_ptr keeps the address given to is_current valid.
    post_ui(context, [sessions = context.sessions, session, job = std::move(job)]() mutable {
        if (sessions->is_current(session.get())) job();
    });
}

std::optional<api::AuthUserInfo> signed_in_user(const HandlerContext& context) {
    // Returns a copy, so callers can use the user after the `with` call has ended.
    return context.app_state->with([](core::AppState& state) { return state.config.auth_user; });
}

ui::Toast plain_toast(std::string kind, std::string icon, std::string title, std::string message, std::string detail) {
    // Filled by position: the order must match Toast's fields, and the two empty values at the end
    // are the accept and decline labels.
    return ui::Toast{std::move(kind), std::move(icon), std::move(title), std::move(message), std::move(detail), {}, {}};
}

// ---- sync

// Every step of a sync applies only while its session is the current one: a sync cut short by a
// sign-out or a switch leaves the next account's rows, counts and loading marks alone (sign-out clears them).
asio::awaitable<void> sync_friends(HandlerContext context, SyncTarget target, std::shared_ptr<const Session> session) {
    // A reference into the session, valid across the awaits because the task's own shared_ptr
    // keeps the session alive.
    const api::SessionToken& token = session->token();
    const api::ApiClient main = session->account();
    const api::ApiClient social = session->short_limit();
    auto friends = co_await core::friends::fetch_friends(main, token);
    auto blocked = ui::build_blocked_user_items(co_await core::friends::fetch_blocked_users(main, token));
    // Posted before the friends result is looked at, so the blocked list is updated even when the
    // friends list failed.
    post_ui_for(context, session, [window = target.main_window, blocked = std::move(blocked)]() mutable {
        if (window) window->friends().blocked_user_rows().set_rows(std::move(blocked));
    });
    const auto unread = co_await core::friends::fetch_unread_chat_counts(social, token);
    if (!friends) {
        log().warn("Falha ao sincronizar lista de amigos: {}", friends.error().message());
        // A failure takes off the loading marks and leaves the friend rows and counts as they
        // were.
        post_ui_for(context, session, [target] {
            if (target.main_window) target.main_window->friends().set_friends_loading(false);
            if (target.friends_window) target.friends_window->set_friends_loading(false);
        });
        co_return;
    }
    // Rows and counts are read from `friends` before it is moved into the social state below;
    // built later they would read a moved-from list.
    QList<ui::FriendItem> rows = ui::build_friend_items(*friends, unread);
    const auto count = [&](std::string_view status) {
        return static_cast<int>(std::ranges::count(*friends, status, &api::FriendEntry::friendship_status));
    };
    const int accepted = count("accepted");
    const int incoming = count("pending_incoming");
    // A list fetched for a session that has ended since (sign-out, another account) is not kept: no
    // friend check may answer from the previous account's friends.
    const bool current = context.social_state->with([&](core::SocialState& state) {
        if (!context.sessions->is_current(session.get())) return false;
        state.friends = std::move(*friends);
        state.loaded = true;
        return true;
    });
    if (!current) co_return;
    // The main panel gets the rows built from the whole list, the friends window just the accepted
    // ones. With three accepted friends, one of them offline, and two incoming requests,
    // `accepted` is 3, `incoming` is 2 and `online` is 2.
    QList<ui::FriendItem> accepted_rows = ui::accepted_friend_items(rows);
    const int online = online_friend_count(accepted_rows);
    post_ui_for(context, session,
                [target, rows = std::move(rows), accepted_rows = std::move(accepted_rows), accepted, incoming,
                 online]() mutable {
                    if (target.main_window) {
                        ui::FriendsState& panel = target.main_window->friends();
                        panel.friend_rows().set_rows(std::move(rows));
                        panel.set_friends_count(accepted);
                        panel.set_incoming_request_count(incoming);
                        panel.set_friends_loading(false);
                    }
                    if (target.friends_window) {
                        target.friends_window->friends().set_rows(std::move(accepted_rows));
                        target.friends_window->set_friend_count(accepted);
                        target.friends_window->set_online_count(online);
                        target.friends_window->set_friends_loading(false);
                    }
                });
}

// ---- friend actions

enum class ActionKind { request, respond, remove, block, unblock };

// Carries the arguments of any of the five kinds through one task; `second` is read for `respond`
// and ignored otherwise.
struct Action {
    ActionKind kind;
    std::string first;   // target, friendship id or user id
    std::string second;  // the answer ("accept" or "decline")
};

asio::awaitable<api::RequestResult<std::string>> run_action(api::ApiClient api, api::SessionToken token,
                                                            Action action) {
    // Block and unblock leave the switch for the shared call below it, where the final argument
    // separates them: true for unblock, false for block.
    switch (action.kind) {
        case ActionKind::request:
            co_return co_await core::friends::post_friend_request(std::move(api), std::move(token),
                                                                  std::move(action.first));
        case ActionKind::respond:
            co_return co_await core::friends::respond_friend_request(std::move(api), std::move(token),
                                                                     std::move(action.first), std::move(action.second));
        case ActionKind::remove:
            co_return co_await core::friends::delete_friendship(std::move(api), std::move(token),
                                                                std::move(action.first));
        case ActionKind::block:
        case ActionKind::unblock:
            break;
    }
    co_return co_await core::friends::set_user_blocked(std::move(api), std::move(token), std::move(action.first),
                                                       action.kind == ActionKind::unblock);
}

// The action's answer goes to the feedback line of the window that asked; the refresh reaches both.
asio::awaitable<void> action_task(HandlerContext context, Action action, SyncTarget refresh, bool from_friends_window,
                                  std::shared_ptr<const Session> session) {
    // Read before `action` is moved into run_action, as is the copy of its first text.
    // `action.kind` can still be used afterwards, since moving an enum just copies it.
    const bool blocking = action.kind == ActionKind::block || action.kind == ActionKind::unblock;
    const std::string target = action.first;
    auto result = co_await run_action(session->account(), session->token(), std::move(action));
    const QString text = qtext(result ? *result : result.error().message());
    post_ui_for(context, session, [refresh, from_friends_window, text] {
        if (from_friends_window) {
            if (refresh.friends_window) refresh.friends_window->set_action_message(text);
        } else if (refresh.main_window) {
            refresh.main_window->friends().set_friend_request_status(text);
        }
    });
    if (blocking) {
        log().info({{"target", target},
                    {"unblock", action.kind == ActionKind::unblock ? "true" : "false"},
                    {"ok", result ? "true" : "false"}},
                   "Block state change requested");
    }
    // A failed request, answer or removal starts no refresh, while block and unblock refetch the
    // lists even after a failure. The session is tested once more because the action may have
    // outlasted it; a stale one starts no sync.
    if ((result || blocking) && context.sessions->is_current(session.get()))
        spawn_friends_refresh(context, refresh, std::move(session));
}

// Starts an action unless nobody is signed in; the main window's actions refresh the friends window
// too, shown or hidden.
bool start_action(const FriendsContext& context, Action action, SyncTarget refresh, bool from_friends_window) {
    auto session = context.sessions->current();
    // False tells the caller that no task was started, so it shows no sending text.
    if (!session) return false;
    context.runtime->spawn(
        action_task(context, std::move(action), std::move(refresh), from_friends_window, std::move(session)));
    return true;
}

SyncTarget main_window_target(const FriendsContext& context, const Module& module) {
    return {context.main_window, module.windows->friends_window};
}

// ---- the run of a join

asio::awaitable<void> run_friend_join(HandlerContext context, FriendsServices services, std::string friend_user_id,
                                      std::string game_id, std::string username) {
    auto address = co_await services.bridge->connect_friend_game(friend_user_id, game_id);
    if (address) {
        game_session::join_friend_game(context, services.game, game_id, net_bridge::endpoint_text(*address), username);
        co_return;
    }
    log().error("Falha ao conectar via P2P: {}", address.error());
    // The error text is copied into the job because `address` is gone once the task ends, which
    // can be before the job runs.
    post_ui(context, [window = context.main_window, shell = services.shell, username, error = address.error()] {
        if (!window) return;
        shell->show_toast(*window, plain_toast("error", "❌", "ERRO AO CONECTAR",
                                               "Não foi possível conectar ao mundo de " + username + ": " + error,
                                               "Verifique se o amigo ainda está hospedando a partida."));
    });
}

// ---- the friends window

// The own data, the sign-in rule and a fresh list each time the window opens.
void fill_and_refresh(Module& m, ui::FriendsWindowState& w) {
    const FriendsContext& context = m.context;
    // The own data comes from the stored user, the refresh and the sign-in message from the
    // session; the two are read separately.
    const auto session = context.sessions->current();
    const auto signed_in = signed_in_user(context);
    if (signed_in) {
        const api::AuthUserInfo& user = *signed_in;
        const QString display = qtext(user.display_name.value_or(user.username));
        w.set_signed_in(true);
        w.set_own_username(qtext(user.username));
        w.set_own_display_name(display);
        w.set_own_avatar_letter(ui::avatar_letter(display));
        w.set_own_friend_code(user.account_id.value_or(0));
        // Defaults for when the main window is gone or this is not the UI thread; otherwise the
        // main window's presence is copied, so both windows agree.
        QString effective = QStringLiteral("online");
        QString chosen = QStringLiteral("online");
        if (context.on_ui_thread() && context.main_window) {
            effective = context.main_window->account().presence_status();
            chosen = context.main_window->account().chosen_presence_status();
        }
        w.write_presence_status(effective);
        w.set_selected_status(chosen);
        w.set_hosting_game(context.services.bridge->is_hosting_game());
    } else {
        w.set_signed_in(false);
    }
    // The loading mark and the emptied message are in place before the window is shown, so it
    // doesn't appear with the feedback of its last use.
    w.set_friends_loading(true);
    w.set_action_message(QString());
    m.host.show(w);
    // From here friends_window_handle() and the realtime view reach the window.
    set_friends_window_handle(&w);
    if (!session) {
        w.set_friends_loading(false);
        w.set_action_message(QStringLiteral("Faça login para ver seus amigos."));
        return;
    }
    spawn_friends_refresh(context, {context.main_window, &w}, session);
}

// Nobody signed in: nothing to copy and nothing to confirm.
void copy_code_into(const FriendsContext& context,
                    const std::function<void(const std::string& code, const api::AuthUserInfo& user)>& confirm) {
    // `confirm` is called before this function returns, so it may capture its caller's locals by
    // reference.
    const auto user = signed_in_user(context);
    if (!user) return;
    const std::string code = friend_code_text(*user);
    copy_to_clipboard(code);
    confirm(code, *user);
}

void register_window_callbacks(Module& m, ui::FriendsWindowState& w) {
    // The handlers below copy the context, although this is a reference, so they stay usable if
    // the module is replaced. The host is not copied: they fetch it from module_cell() when they
    // fire.
    const FriendsContext& context = m.context;
    QPointer<ui::FriendsWindowState> weak = &w;
    w.on_send_friend_request().set_handler([context, weak](const QString& typed) {
        if (!context.on_ui_thread() || !weak) return;
        // An owning string is made in this statement, while the temporary from utf8 still lives; a
        // text of white space alone comes out empty and is ignored.
        std::string target(base::trim_white_space(utf8(typed)));
        if (target.empty()) return;
        if (!start_action(context, {ActionKind::request, std::move(target), {}}, {context.main_window, weak}, true))
            return;
        if (weak) weak->set_action_message(QStringLiteral("Enviando solicitação..."));
    });
    w.on_set_presence_status().set_handler([context](const QString& key) {
        if (!context.on_ui_thread() || !context.main_window) return;
        context.main_window->account().invoke_set_presence_status(key);
    });
    w.on_close_window().set_handler([weak] {
        Module* module = module_cell();
        if (module == nullptr || !weak) return;
        // The window is hidden, not destroyed, so the next opening reuses it with these same
        // handlers. Clearing the handle keeps the realtime view from reaching it while hidden.
        module->host.hide(*weak);
        set_friends_window_handle(nullptr);
    });
    w.on_copy_friend_code().set_handler([context, weak] {
        if (!context.on_ui_thread()) return;
        copy_code_into(context, [weak](const std::string& code, const api::AuthUserInfo&) {
            if (weak) weak->set_action_message(qtext("Código " + code + " copiado!"));
        });
    });
    w.on_open_chat().set_handler([context](const QString& user_id) {
        if (context.on_ui_thread()) context.services.social->open_chat_window(utf8(user_id));
    });
    w.on_invite_friend().set_handler([context](const QString&, const QString& username) {
        if (context.on_ui_thread()) invite_friend_to_game(context, context.services, utf8(username));
    });
    w.on_join_friend().set_handler([context](const QString& user_id, const QString& game_id) {
        if (context.on_ui_thread()) join_friend_game_session(context, context.services, utf8(user_id), utf8(game_id));
    });
    w.on_minimize_window().set_handler([weak] {
        Module* module = module_cell();
        if (module != nullptr && weak) module->host.minimize(*weak);
    });
    w.on_open_profile().set_handler([context](const QString& user_id) {
        Module* module = module_cell();
        if (module == nullptr || !context.on_ui_thread()) return;
        // The launcher is brought back first so that the profile page opens in a visible window.
        module->host.restore_launcher();
        if (context.main_window) context.main_window->show_user_profile(user_id);
    });
    w.on_open_launcher().set_handler([] {
        if (Module* module = module_cell()) module->host.restore_launcher();
    });
}

void register_main_callbacks(ui::MainWindowState& win, const FriendsContext& context) {
    ui::FriendsState& panel = win.friends();
    QPointer<ui::MainWindowState> weak = &win;
    panel.on_send_friend_request().set_handler([context, weak](const QString& typed) {
        // main_window_target needs the module, so it is looked up when the callback fires, not
        // captured.
        Module* m = module_cell();
        if (m == nullptr || !context.on_ui_thread()) return;
        std::string target(base::trim_white_space(utf8(typed)));
        if (target.empty()) return;
        if (!start_action(context, {ActionKind::request, std::move(target), {}}, main_window_target(context, *m),
                          false))
            return;
        if (weak) weak->friends().set_friend_request_status(QStringLiteral("Enviando pedido de amizade..."));
    });
    // Makes the handler for one kind of action. `second` has a default because remove, block and
    // unblock pass one text; respond passes the answer as well. These actions show no interim
    // text, so start_action's result isn't used.
    const auto plain_action = [context](ActionKind kind) {
        return [context, kind](const QString& first, const QString& second = {}) {
            Module* m = module_cell();
            if (m == nullptr || !context.on_ui_thread()) return;
            start_action(context, {kind, utf8(first), utf8(second)}, main_window_target(context, *m), false);
        };
    };
    panel.on_answer_friend_request().set_handler(
        [action = plain_action(ActionKind::respond)](const QString& id, const QString& answer) { action(id, answer); });
    panel.on_remove_friend().set_handler(
        [action = plain_action(ActionKind::remove)](const QString& user_id) { action(user_id); });
    panel.on_block_user().set_handler(
        [action = plain_action(ActionKind::block)](const QString& user_id) { action(user_id); });
    panel.on_unblock_user().set_handler(
        [action = plain_action(ActionKind::unblock)](const QString& user_id) { action(user_id); });
    panel.on_copy_friend_code().set_handler([context, weak] {
        if (!context.on_ui_thread()) return;
        copy_code_into(context, [&](const std::string& code, const api::AuthUserInfo& user) {
            if (!weak) return;
            const QString name = qtext(user.username);
            const QString icon = name.isEmpty() ? QStringLiteral("O") : ui::avatar_letter(name);
            context.services.shell->show_toast(
                *weak, plain_toast("system", utf8(icon), "CÓDIGO COPIADO",
                                   "Seu Friend Code " + code + " foi copiado para a área de transferência!",
                                   "Envie para seus amigos para jogarem juntos."));
        });
    });
    panel.on_invite_friend().set_handler([context](const QString&, const QString& username) {
        if (context.on_ui_thread()) invite_friend_to_game(context, context.services, utf8(username));
    });
    panel.on_join_friend().set_handler([context](const QString& user_id, const QString& game_id) {
        if (context.on_ui_thread()) join_friend_game_session(context, context.services, utf8(user_id), utf8(game_id));
    });
    friends_panel::register_conversation_callbacks(win, context, context.services.shell);
    panel.on_open_friends_window().set_handler([context, weak] {
        if (!context.on_ui_thread()) return;
        if (weak) weak->friends().set_friends_panel_open(false);
        show_friends_window();
    });
}

}  // namespace

// A status other than "offline" counts as online, whatever its text. Rows that are accepted and
// "online", accepted and "offline", and pending_incoming and "online" give 1: the second fails on
// status, the third on friendship.
int online_friend_count(const QList<ui::FriendItem>& rows) {
    return static_cast<int>(std::ranges::count_if(rows, [](const ui::FriendItem& row) {
        return row.friendship_status == QStringLiteral("accepted") && row.status != QStringLiteral("offline");
    }));
}

// The test is for presence, not value: account id 1234 gives "#1234" and an id of 0 gives "#0".
// Without an id the username stands in, so "player" gives "@player".
std::string friend_code_text(const api::AuthUserInfo& user) {
    if (user.account_id) return "#" + std::to_string(*user.account_id);
    return "@" + user.username;
}

// Tries the Wayland tool and falls back to the X11 one when that call reports failure. The text
// goes in as the program's input, not as an argument, so it needs no quoting.
void copy_to_clipboard(std::string_view text) {
    if (base::spawn_with_input({"wl-copy"}, text)) return;
    (void)base::spawn_with_input({"xclip", "-selection", "clipboard"}, text);
}

void spawn_friends_refresh(const HandlerContext& context, SyncTarget target, std::shared_ptr<const Session> session) {
    if (!session) return;
    context.runtime->spawn(sync_friends(context, std::move(target), std::move(session)));
}

void invite_friend_to_game(const HandlerContext& context, const FriendsServices& services,
                           const std::string& username) {
    // Both values are copied in one `with` call, so they belong to the same moment, and the call
    // has ended before the bridge and the game service are used.
    struct Own {
        std::string user_id;
        std::optional<std::pair<std::string, std::string>> running;
    };
    const Own own = context.app_state->with([](core::AppState& state) {
        Own o;
        if (state.config.auth_user) o.user_id = state.config.auth_user->id;
        if (state.running_game) o.running = std::pair{state.running_game->game_id, state.running_game->game_name};
        return o;
    });
    std::string game_id;
    std::string game_name;
    // A running game takes precedence over a hosted one; with neither there is nothing to invite
    // to.
    if (own.running) {
        std::tie(game_id, game_name) = *own.running;
    } else if (auto hosted = services.bridge->hosted_game_snapshot()) {
        game_id = hosted->game_id;
        // The snapshot is used just for its id, so the name is derived: "emberfold" becomes
        // "Emberfold" and another id such as "abc" is shown unchanged.
        game_name = game_id == "emberfold" ? "Emberfold" : game_id;
    } else {
        log().warn("Cannot invite: not hosting any game");
        return;
    }
    const bool sent = services.game->send_game_invite(username, game_id, game_name, "p2p:" + own.user_id);
    if (!sent) {
        // A failure must not read as an invitation on its way.
        log().warn({{"friend", username}, {"game_id", game_id}}, "Game invite not sent: no realtime connection");
        if (context.main_window)
            services.shell->show_toast(
                *context.main_window,
                plain_toast("error", "!", "CONVITE NÃO ENVIADO", "Sem conexão com o Halvenport. Tente novamente.", ""));
        return;
    }
    log().info({{"friend", username}, {"game_id", game_id}}, "Sent game invite to friend");
    if (!context.main_window) return;
    services.shell->show_toast(*context.main_window,
                               plain_toast("friend", "✉️", "CONVITE ENVIADO",
                                           "Convite enviado para " + username + "!", "Partida de " + game_name));
}

void join_friend_game_session(const HandlerContext& context, const FriendsServices& services,
                              const std::string& friend_user_id, std::string game_id) {
    // An empty id falls back to this game, so the code below works with an id that isn't empty.
    if (game_id.empty()) game_id = "emberfold";
    // An unknown friend doesn't stop the join: the toast then says "Amigo" and the username is
    // empty. A known one with no display name is shown by username. The strings are copied out
    // because the entry belongs to the state.
    const auto [shown, username] = context.social_state->with([&](core::SocialState& state) {
        const auto found = std::ranges::find(state.friends, friend_user_id, &api::FriendEntry::user_id);
        if (found == state.friends.end()) return std::pair<std::string, std::string>{"Amigo", ""};
        return std::pair{found->display_name.empty() ? found->username : found->display_name, found->username};
    });
    log().info({{"friend", shown}, {"game_id", game_id}}, "Joining friend's hosted game session via P2P");
    if (ui::MainWindowState* win = context.main_window.data()) {
        services.shell->show_toast(
            *win, plain_toast("friend", "🎮", "ENTRANDO NO JOGO", "Conectando ao mundo de " + shown + "...",
                              "Negociando conexão P2P..."));
        win->friends().set_friends_panel_open(false);
        win->invoke_refresh_all(1);
        // Reads `game_id` here, before the spawn below moves it into the task.
        win->library().invoke_select_game(qtext(game_id));
    }
    context.runtime->spawn(run_friend_join(context, services, friend_user_id, std::move(game_id), username));
}

FriendsWindowHost desktop_friends_window_host(const HandlerContext& context) {
    FriendsWindowHost host;
    ui::MainWindow* main_window = context.main_window_handle;
    host.create = [main_window](std::string& error) -> ui::FriendsWindowState* {
        auto state = ui::create_state_window<ui::FriendsWindowState>(main_window, QStringLiteral("FriendsWindow.qml"));
        if (state) return *state;
        error = state.error();
        return nullptr;
    };
    host.show = [](ui::FriendsWindowState& w) {
        // The state can be without a window; show, hide and minimize then do nothing.
        if (QQuickWindow* window = w.window()) ui::bring_to_front(*window);
    };
    host.hide = [](ui::FriendsWindowState& w) {
        if (QQuickWindow* window = w.window()) window->hide();
    };
    host.minimize = [](ui::FriendsWindowState& w) {
        if (QQuickWindow* window = w.window()) window->showMinimized();
    };
    host.restore_launcher = [] { halvenport::restore_from_tray(std::nullopt); };
    return host;
}

void register_friends_callbacks(ui::MainWindowState& win, const HandlerContext& handles, FriendsServices services,
                                FriendsWindowHost host) {
    // An earlier module is freed first, so a repeated registration leaves one; deleting the
    // initial null does nothing.
    delete module_cell();
    module_cell() = new Module{FriendsContext{handles, std::move(services)}, std::move(host)};
    register_main_callbacks(win, module_cell()->context);
}

void show_friends_window() {
    Module* m = module_cell();
    if (m == nullptr || !m->context.on_ui_thread()) return;
    // The window is created at the first showing and kept. Its callbacks are registered at
    // creation alone, while fill_and_refresh runs each time. After a failed creation the pointer
    // stays null, so the next call tries again.
    if (m->windows->friends_window.isNull()) {
        std::string error;
        ui::FriendsWindowState* created = m->host.create(error);
        if (created == nullptr) {
            log().error("Falha ao instanciar FriendsWindow: {}", error);
            return;
        }
        register_window_callbacks(*m, *created);
        m->windows->friends_window = created;
    }
    fill_and_refresh(*m, *m->windows->friends_window);
}

// Null while the window is hidden; friends_window() below returns it hidden as well.
ui::FriendsWindowState* friends_window_handle() {
    Module* m = module_cell();
    return m == nullptr ? nullptr : m->shown.data();
}

ui::FriendsWindowState* friends_window() {
    Module* m = module_cell();
    return m == nullptr ? nullptr : m->windows->friends_window.data();
}

std::shared_ptr<SocialWindows> social_windows() {
    Module* m = module_cell();
    return m == nullptr ? nullptr : m->windows;
}

// Fills the function slots through which holders of `social` reach this code. The module need not
// exist yet: the slots that use it look it up when called, and do nothing or give null without it.
void install_friends_services(const std::shared_ptr<SocialServices>& social, const FriendsLinks& links) {
    social->register_friends_callbacks = [links](ui::MainWindowState& win, const HandlerContext& context) {
        register_friends_callbacks(win, context, links.lock(), desktop_friends_window_host(context));
    };
    social->friends_window = []() -> FriendsWindowView* {
        Module* m = module_cell();
        // `shown` is tested too because a destroyed window nulls it while `view` is still there.
        // The view returned belongs to the module and goes when the window is closed, so callers
        // must not keep it.
        return m != nullptr && m->shown ? m->view.get() : nullptr;
    };
    social->hide_social_windows = [] {
        if (Module* m = module_cell()) m->windows->hide_all();
    };
    social->mark_friends_window_hosting = [] {
        // Called on the thread that reported the hosted game; the window is touched on its own.
        base::post_to_ui([] {
            Module* m = module_cell();
            if (m == nullptr || !m->context.on_ui_thread()) return;
            if (m->shown) m->shown->set_hosting_game(true);
        });
    };
    social->spawn_friends_refresh = [](ui::MainWindowState& win, const HandlerContext& context) {
        auto session = context.sessions->current();
        if (!session) return;
        // Set here and taken off by the sync on success and on failure alike. The null target
        // leaves the friends window out.
        win.friends().set_friends_loading(true);
        spawn_friends_refresh(context, {&win, nullptr}, std::move(session));
    };
    social->refresh_friends_after_event = [](ui::MainWindowState& win, const HandlerContext& context) {
        auto session = context.sessions->current();
        // sync_friends stores the list through `social_state`, so without it no refresh is
        // started. Unlike the slot above, this one sets no loading mark and also fills the friends
        // window if it is shown.
        if (!session || !context.social_state) return;
        spawn_friends_refresh(context, {&win, friends_window_handle()}, std::move(session));
    };
}

}  // namespace halvenport::handlers::friends
