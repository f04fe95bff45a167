#include "social/friends_controller.hpp"

#include "app/lifecycle.hpp"
#include "app/net_bridge/bridge.hpp"
#include "app/session_posts.hpp"
#include "base/module_logger.hpp"
#include "base/process.hpp"
#include "base/text.hpp"
#include "base/ui_post.hpp"
#include "core/realtime/friends.hpp"
#include "social/blocked_users.hpp"
#include "social/friends_panel.hpp"
#include "social/friends_state.hpp"
#include "social/interface/friend_item.hpp"
#include "social/interface/friend_rows.hpp"
#include "social/interface/friends_window_state.hpp"
#include "social/interface/social_services.hpp"
#include "ui/bind.hpp"
#include "ui/qt_text.hpp"
#include "ui/row_builders.hpp"
#include "ui/window_raise.hpp"
#include "ui/windows.hpp"

#include <algorithm>

namespace halvenport::social {

namespace asio = boost::asio;

namespace {

// The log target keeps the name earlier versions wrote, which log filters and reports name.
constexpr auto friends_log = base::module_logger<"halvenport::handlers::friends">;

using ui::qtext;

std::string utf8(const QString& value) {
    return value.toStdString();
}

// Runs `job` on the UI thread.
template <class F>
void post_ui(F job) {
    base::post_to_ui([job = std::move(job)]() mutable {
        if (!ui::detail::on_ui_thread()) return;
        job();
    });
}

std::optional<api::AuthUserInfo> signed_in_user(const SocialLinks& links) {
    return links.config->read([](const core::state::config::LauncherConfig& config) { return config.auth_user; });
}

ui::Toast plain_toast(std::string kind, std::string icon, std::string title, std::string message, std::string detail) {
    return ui::Toast{std::move(kind), std::move(icon), std::move(title), std::move(message), std::move(detail), {}, {}};
}

// ---- sync

// Which refresh a sync is, for each place it fills; window 0 when it fills no friends window.
struct RefreshTurn {
    std::uint64_t list = 0;
    std::uint64_t window = 0;
};

// Whether the sync is still the newest refresh asked for the friend list and the panel, and for the
// friends window: a newer one's answer may already be shown, and an older list must not replace it.
bool newest_list(const SyncTarget& target, const RefreshTurn& turn) {
    return target.account->refreshes.list.load() == turn.list;
}

bool newest_window(const SyncTarget& target, const RefreshTurn& turn) {
    return turn.window != 0 && target.account->refreshes.window.load() == turn.window;
}

// Every step of a sync applies only while its session is the current one: a sync cut short by a
// sign-out or a switch leaves the next account's rows, counts and loading marks alone (sign-out clears them).
asio::awaitable<void> sync_friends(SocialLinks links, SyncTarget target, RefreshTurn turn,
                                   std::shared_ptr<const app::Session> session) {
    const api::SessionApiClient main = session->account_client();
    auto friends = co_await core::realtime::friends::fetch_friends(main);
    auto blocked = build_blocked_user_items(co_await core::realtime::friends::fetch_blocked_users(main));
    app::post_while_current(app::no_owner, session, [target, turn, blocked = std::move(blocked)]() mutable {
        if (target.panel && newest_list(target, turn)) target.panel->blocked_user_rows().set_rows(std::move(blocked));
    });
    const auto unread = co_await core::realtime::friends::fetch_unread_chat_counts(session->short_client());
    if (!friends) {
        friends_log().warn("Falha ao sincronizar lista de amigos: {}", friends.error().detailed());
        app::post_while_current(app::no_owner, session, [target, turn, error = qtext(friends.error().message())] {
            if (target.panel && newest_list(target, turn)) target.panel->set_friends_loading(false);
            if (target.friends_window && newest_window(target, turn)) {
                target.friends_window->set_friends_loading(false);
                target.friends_window->set_friends_error(error);
            }
        });
        co_return;
    }
    QList<social::FriendItem> rows = build_friend_items(*friends, unread, links.catalogue.get());
    const auto count = [&](std::string_view status) {
        return static_cast<int>(std::ranges::count(*friends, status, &api::FriendEntry::friendship_status));
    };
    const int accepted = count("accepted");
    const int incoming = count("pending_incoming");
    // A list fetched for a session that has ended since (sign-out, another account) is not kept: no
    // friend check may answer from the previous account's friends.
    const bool current = target.account->friends.with([&](core::realtime::SocialState& state) {
        if (!(session && session->scope().live())) return false;
        if (newest_list(target, turn)) {
            state.friends = std::move(*friends);
            state.loaded = true;
        }
        return true;
    });
    if (!current) co_return;
    QList<social::FriendItem> accepted_rows = accepted_friend_items(rows);
    const int online = online_friend_count(accepted_rows);
    app::post_while_current(app::no_owner, session,
                            [links, target, turn, rows = std::move(rows), accepted_rows = std::move(accepted_rows),
                             accepted, incoming, online]() mutable {
                                // The rows carry the counts they seed; an older list's counts are as stale as its rows.
                                if (target.conversations && newest_list(target, turn))
                                    target.conversations->seed_unread_counts(links, rows);
                                if (target.panel && newest_list(target, turn)) {
                                    FriendsState& panel = *target.panel;
                                    panel.friend_rows().set_rows(std::move(rows));
                                    panel.set_friends_count(accepted);
                                    panel.set_incoming_request_count(incoming);
                                    panel.set_friends_loading(false);
                                    panel.set_friends_list_known(true);
                                }
                                if (target.friends_window && newest_window(target, turn)) {
                                    target.friends_window->set_friends_error(QString());
                                    target.friends_window->friends().set_rows(std::move(accepted_rows));
                                    target.friends_window->set_friend_count(accepted);
                                    target.friends_window->set_online_count(online);
                                    target.friends_window->set_friends_loading(false);
                                }
                            });
}

// ---- friend actions

enum class ActionKind { request, respond, remove, block, unblock };

struct Action {
    ActionKind kind;
    std::string first;   // target, friendship id or user id
    std::string second;  // the answer ("accept" or "decline")
};

asio::awaitable<api::RequestResult<std::string>> run_action(api::SessionApiClient client, Action action) {
    switch (action.kind) {
        case ActionKind::request:
            co_return co_await core::realtime::friends::post_friend_request(std::move(client), std::move(action.first));
        case ActionKind::respond:
            co_return co_await core::realtime::friends::respond_friend_request(
                std::move(client), std::move(action.first), std::move(action.second));
        case ActionKind::remove:
            co_return co_await core::realtime::friends::delete_friendship(std::move(client), std::move(action.first));
        case ActionKind::block:
        case ActionKind::unblock:
            break;
    }
    co_return co_await core::realtime::friends::set_user_blocked(std::move(client), std::move(action.first),
                                                                 action.kind == ActionKind::unblock);
}

// The action's answer goes to the feedback line of the window that asked; the refresh reaches both.
asio::awaitable<void> action_task(SocialLinks links, Action action, SyncTarget refresh, bool from_friends_window,
                                  std::shared_ptr<const app::Session> session) {
    const bool blocking = action.kind == ActionKind::block || action.kind == ActionKind::unblock;
    const std::string target = action.first;
    auto result = co_await run_action(session->account_client(), std::move(action));
    const QString text = qtext(result ? *result : result.error().message());
    app::post_while_current(app::no_owner, session, [refresh, from_friends_window, text] {
        if (from_friends_window) {
            if (refresh.friends_window) refresh.friends_window->set_action_message(text);
        } else if (refresh.panel) {
            refresh.panel->set_friend_request_status(text);
        }
    });
    if (blocking) {
        friends_log().info({{"target", target},
                            {"unblock", action.kind == ActionKind::unblock ? "true" : "false"},
                            {"ok", result ? "true" : "false"}},
                           "Block state change requested");
    }
    if ((result || blocking) && (session && session->scope().live()))
        spawn_friends_refresh(links, refresh, std::move(session));
}

// Starts an action unless nobody is signed in; the main window's actions refresh the friends window
// too, shown or hidden.
// For `session`'s account: the one signed in at a click in the main window's panel, the one a window was
// made for at a click in it (none once that account has left).
bool start_action(const SocialLinks& links, std::shared_ptr<const app::Session> session, Action action,
                  SyncTarget refresh, bool from_friends_window) {
    if (!session) return false;
    links.runtime->spawn(
        action_task(links, std::move(action), std::move(refresh), from_friends_window, std::move(session)));
    return true;
}

// ---- the run of a join

asio::awaitable<void> run_friend_join(FriendsLinks services, std::shared_ptr<ui::Toasts> toasts,
                                      std::weak_ptr<MainWindowLinks> links, std::string friend_user_id,
                                      std::string game_id, std::string username,
                                      std::shared_ptr<const app::Session> joined_by) {
    auto address = co_await services.bridge->connect_friend_game(friend_user_id, game_id);
    if (address) {
        auto select_game = [links](const std::string& id) {
            if (const auto held = links.lock()) held->select_game_in_library(id);
        };
        services.game_session.join_friend_game(
            std::move(select_game), game_id, app::net_bridge::endpoint_text(*address), username, std::move(joined_by));
        co_return;
    }
    friends_log().error("Falha ao conectar via P2P: {}", address.error());
    post_ui([toasts = std::move(toasts), username, error = address.error()] {
        toasts->show(plain_toast("error", "❌", "ERRO AO CONECTAR",
                                 "Não foi possível conectar ao mundo de " + username + ": " + error,
                                 "Verifique se o amigo ainda está hospedando a partida."));
    });
}

// Nobody signed in: nothing to copy and nothing to confirm.
void copy_code_into(const SocialLinks& links,
                    const std::function<void(const std::string& code, const api::AuthUserInfo& user)>& confirm) {
    const auto user = signed_in_user(links);
    if (!user) return;
    const std::string code = friend_code_text(*user);
    copy_to_clipboard(code);
    confirm(code, *user);
}

}  // namespace

// What the friends window shows through the realtime handler.
class FriendsController::StateView final : public social::FriendsWindowServices {
public:
    explicit StateView(FriendsWindowState& state) : m_state(&state) {}
    QList<social::FriendItem> rows() const override {
        return m_state ? m_state->friends().rows() : QList<social::FriendItem>{};
    }
    void set_rows(QList<social::FriendItem> rows, int online_count) override {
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
    void set_own_display_name(const QString& display_name) override {
        if (!m_state) return;
        m_state->set_own_display_name(display_name);
        m_state->set_own_avatar_letter(ui::avatar_letter(display_name));
    }
    void set_server_unreachable(bool unreachable) override {
        if (m_state) m_state->set_server_unreachable(unreachable);
    }

private:
    QPointer<FriendsWindowState> m_state;
};

int online_friend_count(const QList<social::FriendItem>& rows) {
    return static_cast<int>(std::ranges::count_if(rows, [](const social::FriendItem& row) {
        return row.friendship_status == QStringLiteral("accepted") && row.status != QStringLiteral("offline");
    }));
}

std::string friend_code_text(const api::AuthUserInfo& user) {
    if (user.account_id) return "#" + std::to_string(*user.account_id);
    return "@" + user.username;
}

void copy_to_clipboard(std::string_view text) {
    if (base::spawn_with_input({"wl-copy"}, text)) return;
    (void)base::spawn_with_input({"xclip", "-selection", "clipboard"}, text);
}

void spawn_friends_refresh(const SocialLinks& links, SyncTarget target, std::shared_ptr<const app::Session> session) {
    if (!session) return;
    FriendRefreshes& refreshes = target.account->refreshes;
    const RefreshTurn turn{++refreshes.list, target.friends_window.isNull() ? 0 : ++refreshes.window};
    links.runtime->spawn(sync_friends(links, std::move(target), turn, std::move(session)));
}

FriendsWindowLinks desktop_friends_window_links(QQmlEngine* engine) {
    FriendsWindowLinks host;
    host.create = [engine](std::string& error) -> FriendsWindowState* {
        auto state = ui::create_state_window<FriendsWindowState>(
            engine, QStringLiteral("qrc:/Halvenport/Social/qml/FriendsWindow.qml"));
        if (state) return *state;
        error = state.error();
        return nullptr;
    };
    host.show = [](FriendsWindowState& w) {
        if (QQuickWindow* window = w.window()) ui::bring_to_front(*window);
    };
    host.hide = [](FriendsWindowState& w) {
        if (QQuickWindow* window = w.window()) window->hide();
    };
    host.minimize = [](FriendsWindowState& w) {
        if (QQuickWindow* window = w.window()) window->showMinimized();
    };
    host.restore_launcher = [] { halvenport::app::restore_from_tray(std::nullopt); };
    host.drop = &app::drop_state_window<FriendsWindowState>;
    return host;
}

std::shared_ptr<FriendsController> FriendsController::create(SocialLinks links, FriendsState& panel,
                                                             std::shared_ptr<ui::Toasts> toasts,
                                                             std::shared_ptr<MainWindowLinks> window_links,
                                                             FriendsLinks services, FriendsWindowLinks host,
                                                             std::shared_ptr<SocialWindows> windows,
                                                             std::shared_ptr<Conversations> conversations,
                                                             std::shared_ptr<SocialAccount> account) {
    auto controller = std::make_shared<FriendsController>(
        std::move(links), panel, std::move(toasts), std::move(window_links), std::move(services), std::move(host),
        std::move(windows), std::move(conversations), std::move(account));
    controller->connect_panel();
    return controller;
}

FriendsController::FriendsController(SocialLinks links, FriendsState& panel, std::shared_ptr<ui::Toasts> toasts,
                                     std::shared_ptr<MainWindowLinks> window_links, FriendsLinks services,
                                     FriendsWindowLinks host, std::shared_ptr<SocialWindows> windows,
                                     std::shared_ptr<Conversations> conversations,
                                     std::shared_ptr<SocialAccount> account)
    : m_links(std::move(links)),
      m_panel(&panel),
      m_toasts(std::move(toasts)),
      m_window_links(std::move(window_links)),
      m_services(std::move(services)),
      m_host(std::move(host)),
      m_windows(windows ? std::move(windows) : std::make_shared<SocialWindows>()),
      m_conversations(conversations ? std::move(conversations) : std::make_shared<Conversations>()),
      m_account(account ? std::move(account) : std::make_shared<SocialAccount>()) {}

FriendsController::~FriendsController() = default;

FriendsWindowState* FriendsController::friends_window() const {
    return m_windows->friends_window.data();
}

social::FriendsWindowServices* FriendsController::view() const {
    return m_shown ? m_view.get() : nullptr;
}

void FriendsController::set_shown(FriendsWindowState* window) {
    m_shown = window;
    m_view = window != nullptr ? std::make_unique<StateView>(*window) : nullptr;
}

SyncTarget FriendsController::both() const {
    return {m_account, m_conversations, m_panel, m_windows->friends_window.data()};
}

void FriendsController::leave_account() {
    // The friends and chat windows went with the scope they were made in, just before this.
    m_account->friends.with([](core::realtime::SocialState& social) {
        social.friends.clear();
        social.loaded = false;
    });
    m_account->pending_invites.with([](std::deque<app::PendingGameInvite>& invites) { invites.clear(); });
    m_account->last_chat_sender.with([](std::string& id) { id.clear(); });
    m_conversations->clear_unread_counts();
    if (m_panel.isNull()) return;
    FriendsState& friends = *m_panel;
    // The panel closes too, with whatever was typed in its conversation.
    friends.set_friends_panel_open(false);
    friends.friend_rows().clear();
    friends.set_friends_count(0);
    friends.set_incoming_request_count(0);
    friends.blocked_user_rows().clear();
    friends.set_friends_loading(false);
    friends.set_friends_list_known(false);
    friends.set_friend_request_status(QString());
    friends.set_friends_panel_view(0);
    friends.set_chat_open(false);
    friends.chat_messages().clear();
    friends.set_chat_peer_id(QString());
    friends.set_chat_peer_name(QString());
    friends.set_chat_peer_avatar_letter(QString());
    friends.set_chat_peer_presence(QString());
    friends.set_chat_peer_code(0);
    friends.set_chat_loading(false);
}

void FriendsController::connect_panel() {
    const auto self = shared_from_this();
    // What the panel and the caches hold of an account goes with its scope, a direct switch included.
    m_session_change =
        at_each_account_end(m_links.sessions, weak_from_this(), [](FriendsController& held) { held.leave_account(); });
    FriendsState& panel = *m_panel;
    panel.on_send_friend_request().set_handler(ui::bind(self, &FriendsController::panel_send_friend_request));
    panel.on_answer_friend_request().set_handler(ui::bind(self, &FriendsController::panel_answer_friend_request));
    panel.on_remove_friend().set_handler(ui::bind(self, &FriendsController::panel_remove_friend));
    panel.on_block_user().set_handler(ui::bind(self, &FriendsController::panel_block_user));
    panel.on_unblock_user().set_handler(ui::bind(self, &FriendsController::panel_unblock_user));
    panel.on_copy_friend_code().set_handler(ui::bind(self, &FriendsController::panel_copy_friend_code));
    panel.on_invite_friend().set_handler(ui::bind(self, &FriendsController::invite_friend));
    panel.on_join_friend().set_handler(ui::bind(self, &FriendsController::join_friend));
    register_conversation_callbacks(panel, m_links, m_toasts, m_conversations, m_account, m_window_links);
    panel.on_open_friends_window().set_handler(ui::bind(self, &FriendsController::panel_open_friends_window));
}

void FriendsController::panel_send_friend_request(const QString& typed) {
    std::string target(base::trim_white_space(utf8(typed)));
    if (target.empty()) return;
    if (!start_action(m_links, m_links.sessions->current(), {ActionKind::request, std::move(target), {}}, both(),
                      false))
        return;
    if (m_panel) m_panel->set_friend_request_status(QStringLiteral("Enviando pedido de amizade..."));
}

void FriendsController::panel_answer_friend_request(const QString& friendship_id, const QString& answer) {
    start_action(m_links, m_links.sessions->current(), {ActionKind::respond, utf8(friendship_id), utf8(answer)}, both(),
                 false);
}

void FriendsController::panel_remove_friend(const QString& user_id) {
    start_action(m_links, m_links.sessions->current(), {ActionKind::remove, utf8(user_id), {}}, both(), false);
}

void FriendsController::panel_block_user(const QString& user_id) {
    start_action(m_links, m_links.sessions->current(), {ActionKind::block, utf8(user_id), {}}, both(), false);
}

void FriendsController::panel_unblock_user(const QString& user_id) {
    start_action(m_links, m_links.sessions->current(), {ActionKind::unblock, utf8(user_id), {}}, both(), false);
}

void FriendsController::panel_copy_friend_code() {
    copy_code_into(m_links, [&](const std::string& code, const api::AuthUserInfo& user) {
        if (!m_panel) return;
        const QString name = qtext(user.username);
        const QString icon = name.isEmpty() ? QStringLiteral("O") : ui::avatar_letter(name);
        m_toasts->show(plain_toast("system", utf8(icon), "CÓDIGO COPIADO",
                                   "Seu Friend Code " + code + " foi copiado para a área de transferência!",
                                   "Envie para seus amigos para jogarem juntos."));
    });
}

void FriendsController::panel_open_friends_window() {
    if (m_panel) m_panel->set_friends_panel_open(false);
    show_friends_window();
    // The window is where a friend is added ("Enviar Pedido de Amizade" leads here): the keyboard is there.
    if (FriendsWindowState* window = m_windows->friends_window.data()) window->focus_add_friend_field();
}

void FriendsController::invite_friend(const QString&, const QString& username) {
    invite_friend_to_game(utf8(username));
}

void FriendsController::join_friend(const QString& user_id, const QString& game_id) {
    join_friend_game_session(utf8(user_id), utf8(game_id));
}

void FriendsController::register_window_callbacks(FriendsWindowState& w) {
    const auto self = shared_from_this();
    // What a click does for an account, it does for the one the window was made for (the signed-in one
    // while it lasts), and for nobody once that one has left, though the window is there until its end
    // reaches the UI thread.
    const auto for_its_account = [&self, windows = m_windows](auto method) {
        return [bound = ui::bind(self, method), windows](auto&&... args) {
            if (windows->friends_window.session()) bound(std::forward<decltype(args)>(args)...);
        };
    };
    w.on_send_friend_request().set_handler(ui::bind(self, &FriendsController::window_send_friend_request));
    w.on_set_presence_status().set_handler(for_its_account(&FriendsController::window_set_presence_status));
    w.on_close_window().set_handler(ui::bind(self, &FriendsController::window_close));
    w.on_copy_friend_code().set_handler(for_its_account(&FriendsController::window_copy_friend_code));
    w.on_open_chat().set_handler(for_its_account(&FriendsController::window_open_chat));
    w.on_invite_friend().set_handler(for_its_account(&FriendsController::invite_friend));
    w.on_join_friend().set_handler(for_its_account(&FriendsController::join_friend));
    w.on_minimize_window().set_handler(ui::bind(self, &FriendsController::window_minimize));
    w.on_open_profile().set_handler(for_its_account(&FriendsController::window_open_profile));
    w.on_open_launcher().set_handler(ui::bind(self, &FriendsController::window_open_launcher));
}

void FriendsController::window_send_friend_request(const QString& typed) {
    QPointer<FriendsWindowState> window = m_windows->friends_window.data();
    if (!window) return;
    std::string target(base::trim_white_space(utf8(typed)));
    if (target.empty()) return;
    if (!start_action(m_links, m_windows->friends_window.session(), {ActionKind::request, std::move(target), {}},
                      {m_account, m_conversations, m_panel, window}, true))
        return;
    if (window) window->set_action_message(QStringLiteral("Enviando solicitação..."));
}

void FriendsController::window_set_presence_status(const QString& key) {
    m_window_links->set_presence_status(key);
}

void FriendsController::window_close() {
    FriendsWindowState* window = m_windows->friends_window.data();
    if (window == nullptr) return;
    m_host.hide(*window);
    set_shown(nullptr);
}

void FriendsController::window_copy_friend_code() {
    QPointer<FriendsWindowState> window = m_windows->friends_window.data();
    copy_code_into(m_links, [window](const std::string& code, const api::AuthUserInfo&) {
        if (window) window->set_action_message(qtext("Código " + code + " copiado!"));
    });
}

void FriendsController::window_open_chat(const QString& user_id) {
    m_services.social->open_chat_window(utf8(user_id));
}

void FriendsController::window_minimize() {
    if (FriendsWindowState* window = m_windows->friends_window.data()) m_host.minimize(*window);
}

void FriendsController::window_open_profile(const QString& user_id) {
    m_host.restore_launcher();
    m_window_links->show_user_profile(user_id);
}

void FriendsController::window_open_launcher() {
    m_host.restore_launcher();
}

void FriendsController::fill_and_refresh(FriendsWindowState& w) {
    const auto session = m_links.sessions->current();
    const auto signed_in = signed_in_user(m_links);
    if (signed_in) {
        const api::AuthUserInfo& user = *signed_in;
        const QString display = qtext(user.display_name.value_or(user.username));
        w.set_signed_in(true);
        w.set_own_username(qtext(user.username));
        w.set_own_display_name(display);
        w.set_own_avatar_letter(ui::avatar_letter(display));
        w.set_own_friend_code(user.account_id.value_or(0));
        w.write_presence_status(m_window_links->presence_status());
        w.set_selected_status(m_window_links->chosen_presence_status());
        w.set_server_unreachable(m_window_links->server_unreachable());
        w.set_hosting_game(m_services.bridge->is_hosting_game());
    } else {
        w.set_signed_in(false);
    }
    w.set_friends_loading(true);
    w.set_action_message(QString());
    m_host.show(w);
    set_shown(&w);
    if (!session) {
        w.set_friends_loading(false);
        w.set_action_message(QStringLiteral("Faça login para ver seus amigos."));
        return;
    }
    spawn_friends_refresh(m_links, {m_account, m_conversations, m_panel, &w}, session);
}

void FriendsController::show_friends_window() {
    if (!ui::detail::on_ui_thread()) return;
    // Made for this account: the last one's typed texts and rows went with its scope.
    const auto session = m_links.sessions->current();
    FriendsWindowState* window = m_windows->friends_window.open_in(
        session, m_host, weak_from_this(),
        [this](FriendsWindowState& made) {
            register_window_callbacks(made);
            m_conversations->show_unread_counts_in(made.friends());
        },
        [](FriendsController& self, FriendsWindowState* made) {
            if (self.m_shown == made) self.set_shown(nullptr);
        },
        [](const std::string& error) { friends_log().error("Falha ao instanciar FriendsWindow: {}", error); });
    if (window == nullptr) return;
    fill_and_refresh(*window);
}

void FriendsController::mark_shown_window_hosting() {
    if (!ui::detail::on_ui_thread()) return;
    if (m_shown) m_shown->set_hosting_game(true);
}

void FriendsController::refresh_panel() {
    auto session = m_links.sessions->current();
    if (!session || !m_panel) return;
    m_panel->set_friends_loading(true);
    spawn_friends_refresh(m_links, {m_account, m_conversations, m_panel, nullptr}, std::move(session));
}

void FriendsController::refresh_after_event() {
    auto session = m_links.sessions->current();
    if (!session) return;
    spawn_friends_refresh(m_links, {m_account, m_conversations, m_panel, m_shown}, std::move(session));
}

void FriendsController::invite_friend_to_game(const std::string& username) {
    struct Own {
        std::string user_id;
        std::optional<std::pair<std::string, std::string>> running;
    };
    Own own;
    if (const auto user = signed_in_user(m_links)) own.user_id = user->id;
    // Only the signed-in account's own game is one to invite into: a game left running for another account
    // is not this one's.
    if (m_services.game_session.running_game) {
        if (const auto running = m_services.game_session.running_game();
            running && !own.user_id.empty() && running->user_id == own.user_id)
            own.running = std::pair{running->game_id, running->game_name};
    }
    std::string game_id;
    std::string game_name;
    if (own.running) {
        std::tie(game_id, game_name) = *own.running;
    } else if (auto hosted = m_services.bridge->hosted_game_snapshot()) {
        game_id = hosted->game_id;
        game_name = game_id == "emberfold" ? "Emberfold" : game_id;
    } else {
        friends_log().warn("Cannot invite: not hosting any game");
        return;
    }
    const bool sent = m_services.game->send_game_invite(username, game_id, game_name, "p2p:" + own.user_id);
    if (!sent) {
        // A failure must not read as an invitation on its way.
        friends_log().warn({{"friend", username}, {"game_id", game_id}},
                           "Game invite not sent: no realtime connection");
        m_toasts->show(
            plain_toast("error", "!", "CONVITE NÃO ENVIADO", "Sem conexão com o Halvenport. Tente novamente.", ""));
        return;
    }
    friends_log().info({{"friend", username}, {"game_id", game_id}}, "Sent game invite to friend");
    m_toasts->show(plain_toast("friend", "✉️", "CONVITE ENVIADO", "Convite enviado para " + username + "!",
                               "Partida de " + game_name));
}

void FriendsController::join_friend_game_session(const std::string& friend_user_id, std::string game_id) {
    if (game_id.empty()) game_id = "emberfold";
    const auto [shown, username] = m_account->friends.with([&](core::realtime::SocialState& state) {
        const auto found = std::ranges::find(state.friends, friend_user_id, &api::FriendEntry::user_id);
        if (found == state.friends.end()) return std::pair<std::string, std::string>{"Amigo", ""};
        return std::pair{found->display_name.empty() ? found->username : found->display_name, found->username};
    });
    friends_log().info({{"friend", shown}, {"game_id", game_id}}, "Joining friend's hosted game session via P2P");
    m_toasts->show(plain_toast("friend", "🎮", "ENTRANDO NO JOGO", "Conectando ao mundo de " + shown + "...",
                               "Negociando conexão P2P..."));
    if (m_panel) m_panel->set_friends_panel_open(false);
    m_window_links->show_game_in_library(qtext(game_id));
    // Joined for the session that clicked, which the launch must still be current for.
    m_links.runtime->spawn(run_friend_join(m_services, m_toasts, m_window_links, friend_user_id, std::move(game_id),
                                           username, m_links.sessions->current()));
}

void serve_friends(social::SocialServices& social, const std::shared_ptr<FriendsController>& controller) {
    const std::weak_ptr<FriendsController> weak = controller;
    social.friends_window = [weak]() -> social::FriendsWindowServices* {
        const auto held = weak.lock();
        return held ? held->view() : nullptr;
    };
    social.hide_social_windows = [weak] {
        if (const auto held = weak.lock()) held->hide_windows();
    };
    social.mark_friends_window_hosting = [weak] {
        // Called on the thread that reported the hosted game; the window is touched on its own.
        base::post_to_ui([weak] {
            if (const auto held = weak.lock()) held->mark_shown_window_hosting();
        });
    };
    social.spawn_friends_refresh = [weak] {
        if (const auto held = weak.lock()) held->refresh_panel();
    };
    social.refresh_friends_after_event = [weak] {
        if (const auto held = weak.lock()) held->refresh_after_event();
    };
}

}  // namespace halvenport::social
