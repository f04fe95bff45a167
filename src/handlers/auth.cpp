#include "handlers/auth.hpp"

#include "api/requests.hpp"
#include "api/routes.hpp"
#include "app/lifecycle.hpp"
#include "app/session_tasks.hpp"
#include "base/format.hpp"
#include "base/module_logger.hpp"
#include "base/text.hpp"
#include "base/ui_post.hpp"
#include "core/saved_accounts.hpp"
#include "handlers/realtime.hpp"
#include "handlers/toast.hpp"
#include "ui/login_window_state.hpp"
#include "ui/main_window.hpp"
#include "ui/main_window_state.hpp"
#include "ui/qt_text.hpp"
#include "ui/row_builders.hpp"

#include <QQmlEngine>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace halvenport::handlers::auth {

namespace asio = boost::asio;

namespace {

constexpr auto log = base::module_logger<"halvenport::handlers::auth">;

using ui::qtext;
std::string utf8(const QString& value) {
    return value.toStdString();
}

constexpr std::string_view kFillAllFields = "Preencha todos os campos.";
constexpr std::string_view kSessionExpired = "Sessão expirada para esta conta. Faça login com sua senha.";
constexpr std::chrono::milliseconds kWindowSwapDelay{60};

// The shared handles with the slices the account area calls.
struct AuthContext : HandlerContext {
    AuthServices services;
};

// What the login window's and the sign-out callbacks share for the rest of the process; UI thread only.
struct LoginArea {
    AuthContext context;
    WindowHost host;
    // Created on first use and kept; it goes only with the QML engine that owns it.
    QPointer<ui::LoginWindowState> login;
};

LoginArea*& login_area_cell() {
    static LoginArea* area = nullptr;
    return area;
}

bool on_ui(const HandlerContext& context) {
    return QThread::currentThread() == context.ui_thread;
}

// Runs `job` on the UI thread with the main window, unless the window is gone by then.
template <class F>
void post_to_window(const HandlerContext& context, F job) {
    base::post_to_ui([weak = context.main_window, ui_thread = context.ui_thread, job = std::move(job)]() mutable {
        if (QThread::currentThread() != ui_thread || weak.isNull()) return;
        job(*weak);
    });
}

template <class F>
void post_to_login(F job) {
    base::post_to_ui([job = std::move(job)]() mutable {
        LoginArea* session = login_area_cell();
        if (session == nullptr || session->login == nullptr || !on_ui(session->context)) return;
        job(*session->login);
    });
}

// The session of an accepted token, with its realtime connection, made the current one: the previous
// session ends, and its replies still on their way land nowhere.
std::shared_ptr<const Session> start_session(const AuthContext& context, const std::string& api_url,
                                             const std::string& token, const api::AuthUserInfo& user,
                                             const std::string& persona_status) {
    std::shared_ptr<const Session> session =
        context.services.account->open_session(context, SessionAccount{api_url, token, user.id}, persona_status);
    context.sessions->replace(session);
    return session;
}

// ---- activation

void activate_user_session(const AuthContext& context, const core::config::LauncherConfig& snapshot) {
    if (!context.main_window.isNull()) {
        ui::MainWindowState& win = *context.main_window;
        win.account().set_signed_in(true);
        context.services.account->apply_user_to_main_window(win, snapshot, true, false);
        LoginArea* session = login_area_cell();
        context.app_state->with([&](core::AppState& state) {
            context.services.library->build_library_model(win, state);
            if (session != nullptr && session->host.show_main(win))
                log().info("User session activated successfully");
            else
                log().error("Failed to show MainWindow in activate_user_session: {}", "the window could not be shown");
        });
    }
    LoginArea* session = login_area_cell();
    if (session != nullptr && session->login != nullptr) {
        session->login->set_is_busy(false);
        session->login->set_error_message(QString());
        QTimer::singleShot(kWindowSwapDelay, session->login, [] {
            LoginArea* s = login_area_cell();
            if (s != nullptr && s->login != nullptr) s->host.hide_login(*s->login);
        });
    }
}

// Turns an accepted token and user into a running session (UI thread).
void complete_sign_in(const AuthContext& context, const std::string& token, const api::AuthUserInfo& user) {
    const auto [api_url, snapshot_value] = context.app_state->with([&](core::AppState& state) {
        if (user.owned_game_ids && !user.owned_game_ids->empty() &&
            std::ranges::find(*user.owned_game_ids, state.selected_game_id) == user.owned_game_ids->end()) {
            state.selected_game_id = user.owned_game_ids->front();
            state.config.selected_game_id = user.owned_game_ids->front();
        }
        core::config::upsert_saved_account(state.config, token, user);
        return std::pair{state.config.api_url, state.config};
    });
    const core::config::LauncherConfig snapshot = snapshot_value;
    const auto session = start_session(context, api_url, token, user, snapshot.persona_status);
    base::post_to_ui([context, snapshot] {
        if (on_ui(context)) activate_user_session(context, snapshot);
    });
    if (!snapshot.offline_mode) context.services.inbox->load_inbox(context);
    spawn_catalog_task(context, context.services.session_tasks);
    spawn_inventory_task(context, context.services.session_tasks, session);
    if (!context.main_window.isNull()) context.services.social->spawn_friends_refresh(*context.main_window, context);
}

// ---- tasks

void post_login_failure(const api::RequestError& error) {
    post_to_login([message = error.message()](ui::LoginWindowState& w) {
        w.set_is_busy(false);
        w.set_error_message(qtext(message));
    });
}

void post_complete_sign_in(const AuthContext& context, api::AuthResponse reply) {
    base::post_to_ui([context, reply = std::move(reply)] {
        if (on_ui(context)) complete_sign_in(context, reply.token, reply.user);
    });
}

asio::awaitable<void> login_task(AuthContext context, std::string api_url, std::string login, std::string password) {
    auto reply = co_await api::login_request(api::api_client_for(api_url, context.api_account.client), std::move(login),
                                             std::move(password));
    if (reply)
        post_complete_sign_in(context, std::move(*reply));
    else
        post_login_failure(reply.error());
}

asio::awaitable<void> register_task(AuthContext context, std::string api_url, std::string username, std::string email,
                                    std::string password, std::string invite_code) {
    auto reply =
        co_await api::register_request(api::api_client_for(api_url, context.api_account.client), std::move(username),
                                       std::move(email), std::move(password), std::move(invite_code));
    if (reply)
        post_complete_sign_in(context, std::move(*reply));
    else
        post_login_failure(reply.error());
}

// The account dialog's path: the task stores the session itself and remembers no account.
asio::awaitable<void> finish_dialog_sign_in(AuthContext context, std::string api_url,
                                            api::RequestResult<api::AuthResponse> reply) {
    if (!reply) {
        post_to_window(context, [message = reply.error().message()](ui::MainWindowState& win) {
            win.account().set_account_dialog_busy(false);
            win.account().set_account_dialog_error(qtext(message));
        });
        co_return;
    }
    auto snapshot = context.app_state->with([&](core::AppState& state) {
        state.config.auth_token = reply->token;
        state.config.auth_user = reply->user;
        (void)core::config::save_config(state.config);
        return state.config;
    });
    const auto session = start_session(context, api_url, reply->token, reply->user, snapshot.persona_status);
    spawn_inventory_task(context, context.services.session_tasks, session);
    post_to_session_window(context, session, [context, snapshot](ui::MainWindowState& win) {
        context.services.account->apply_user_to_main_window(win, snapshot, true, false);
        win.account().set_account_dialog_busy(false);
        win.account().set_account_dialog_open(false);
        // Every sign-in loads the friends the realtime filter judges by.
        context.services.social->spawn_friends_refresh(win, context);
    });
}

asio::awaitable<void> dialog_login_task(AuthContext context, std::string api_url, std::string login,
                                        std::string password) {
    auto reply = co_await api::login_request(api::api_client_for(api_url, context.api_account.client), std::move(login),
                                             std::move(password));
    co_await finish_dialog_sign_in(std::move(context), std::move(api_url), std::move(reply));
}

asio::awaitable<void> dialog_register_task(AuthContext context, std::string api_url, std::string username,
                                           std::string email, std::string password, std::string invite_code) {
    auto reply =
        co_await api::register_request(api::api_client_for(api_url, context.api_account.client), std::move(username),
                                       std::move(email), std::move(password), std::move(invite_code));
    co_await finish_dialog_sign_in(std::move(context), std::move(api_url), std::move(reply));
}

asio::awaitable<void> check_saved_session_task(AuthContext context, std::string api_url, std::string token,
                                               std::string user_id) {
    // The saved account's token, checked before its session is made.
    const auto saved = context.new_session(SessionAccount{api_url, token, user_id});
    const api::ApiClient api = saved->account();
    if (!token.empty()) {
        if (auto user = co_await api::validate_session(api, saved->token())) {
            base::post_to_ui([context, token, user = std::move(*user)] {
                if (on_ui(context)) complete_sign_in(context, token, user);
            });
            co_return;
        }
    }
    // A refused token is dead: the next start must not show a signed-in launcher with it. A server
    // that cannot be reached says nothing about the token, which stays.
    bool refused = token.empty();
    if (!refused) {
        if (auto built = api::routes::users_me(api.base_url, saved->token())) {
            auto response = co_await api.client.send(std::move(*built));
            refused = response && (response->status() == 401 || response->status() == 403);
        }
    }
    if (refused) {
        context.app_state->with([&](core::AppState& state) {
            if (state.config.auth_user && state.config.auth_user->id == user_id) {
                state.config.auth_token.reset();
                state.config.auth_user.reset();
                (void)core::config::save_config(state.config);
            }
        });
    }
    post_to_login([](ui::LoginWindowState& w) {
        w.set_is_busy(false);
        w.set_show_sign_in_forms(true);
        w.set_active_tab(0);
        w.set_error_message(qtext(kSessionExpired));
    });
}

// Ends a session on the server; the user is never told, only the log.
asio::awaitable<void> logout_task(api::ApiClient api, api::SessionToken token, bool everywhere) {
    auto built = everywhere ? api::routes::logout_all(api.base_url, token) : api::routes::logout(api.base_url, token);
    std::string failure;
    if (!built) {
        failure = everywhere ? "Não foi possível encerrar as sessões no servidor"
                             : "Não foi possível encerrar a sessão no servidor";
    } else if (auto response = co_await api.client.send(std::move(*built)); !response) {
        failure = std::string(everywhere ? "Não foi possível encerrar as sessões no servidor"
                                         : "Não foi possível encerrar a sessão no servidor") +
                  ": " + response.error().message;
    } else if (const int status = response->status(); status == 401 || status / 100 == 2) {
        if (everywhere) log().info("All sessions of the account were revoked");
        co_return;
    } else {
        failure = everywhere ? fmt::format("Servidor recusou encerrar as sessões ({})", status)
                             : fmt::format("Servidor recusou o logout ({})", status);
    }
    if (everywhere)
        log().warn("Server-side logout-all failed: {}", failure);
    else
        log().warn("Server-side logout failed: {}", failure);
}

void spawn_server_logout(const HandlerContext& context, const Session& session, bool everywhere) {
    if (session.token().empty()) return;
    context.runtime->spawn(logout_task(session.account(), session.token(), everywhere));
}

// ---- the login window

void refresh_saved_account_list(ui::LoginWindowState& w, const std::vector<core::config::SavedAccount>& accounts) {
    QList<ui::SavedAccountRow> rows;
    for (const auto& account : accounts) rows.push_back(ui::saved_account_row(account.user));
    w.set_has_saved_accounts(!rows.isEmpty());
    w.set_show_sign_in_forms(rows.isEmpty());
    w.saved_accounts().set_rows(std::move(rows));
}

void register_login_callbacks(ui::LoginWindowState& w) {
    w.on_close_window().set_handler([] {
        if (LoginArea* s = login_area_cell()) s->host.request_shutdown("login window closed");
    });
    w.on_minimize_window().set_handler([] {
        LoginArea* s = login_area_cell();
        if (s != nullptr && s->login != nullptr && on_ui(s->context)) s->host.minimize_login(*s->login);
    });
    w.on_use_saved_account().set_handler([](const QString& user_id) {
        LoginArea* s = login_area_cell();
        if (s == nullptr || !on_ui(s->context)) return;
        const AuthContext& context = s->context;
        auto chosen = context.app_state->with([&](core::AppState& state) {
            auto account = core::config::switch_saved_account(state.config, utf8(user_id));
            return account ? std::optional{std::pair{state.config.api_url, std::move(*account)}} : std::nullopt;
        });
        if (!chosen) return;
        if (s->login != nullptr) {
            s->login->set_is_busy(true);
            s->login->set_error_message(QString());
        }
        context.runtime->spawn(
            check_saved_session_task(context, chosen->first, chosen->second.token, chosen->second.user.id));
    });
    w.on_forget_saved_account().set_handler([](const QString& user_id) {
        LoginArea* s = login_area_cell();
        if (s == nullptr || !on_ui(s->context)) return;
        const HandlerContext& context = s->context;
        const std::string id = utf8(user_id);
        auto accounts = context.app_state->with([&](core::AppState& state) {
            const auto it = std::ranges::find(state.config.saved_accounts, id,
                                              [](const core::config::SavedAccount& a) { return a.user.id; });
            if (it != state.config.saved_accounts.end())
                spawn_server_logout(context, *context.new_session(SessionAccount{state.config.api_url, it->token, id}),
                                    false);
            core::config::remove_saved_account(state.config, id);
            return state.config.saved_accounts;
        });
        if (s->login != nullptr) refresh_saved_account_list(*s->login, accounts);
    });
    w.on_submit_login().set_handler([](const QString& login, const QString& password) {
        LoginArea* s = login_area_cell();
        if (s == nullptr || s->login == nullptr || !on_ui(s->context)) return;
        const std::string trimmed(base::trim(utf8(login)));
        if (trimmed.empty() || password.isEmpty()) {
            s->login->set_error_message(qtext(kFillAllFields));
            return;
        }
        s->login->set_is_busy(true);
        s->login->set_error_message(QString());
        const std::string api_url = s->context.app_state->with([](core::AppState& st) { return st.config.api_url; });
        s->context.runtime->spawn(login_task(s->context, api_url, trimmed, utf8(password)));
    });
    w.on_submit_registration().set_handler([](const QString& username, const QString& email, const QString& password) {
        LoginArea* s = login_area_cell();
        if (s == nullptr || s->login == nullptr || !on_ui(s->context)) return;
        const std::string name(base::trim(utf8(username)));
        const std::string mail(base::trim(utf8(email)));
        if (name.empty() || mail.empty() || password.isEmpty()) {
            s->login->set_error_message(qtext(kFillAllFields));
            return;
        }
        const std::string invite = utf8(s->login->invite_code());
        s->login->set_is_busy(true);
        s->login->set_error_message(QString());
        const std::string api_url = s->context.app_state->with([](core::AppState& st) { return st.config.api_url; });
        s->context.runtime->spawn(register_task(s->context, api_url, name, mail, utf8(password), invite));
    });
}

// ---- sign-out and switching

enum class Leave { sign_out, sign_out_everywhere, switch_account };

// What the main window shows of a signed-in account beyond its user record: the panel's friends,
// conversation and blocked users, the profile's other pages and the inventory with its founder status.
void clear_account_views(ui::MainWindowState& win) {
    ui::ProfileState& profile = win.profile();
    profile.inventory_rows().clear();
    profile.set_inventory_count(0);
    profile.set_founder_reward_claimed(false);
    profile.set_founder_reward_status(QString());
    profile.set_inventory_detail_open(false);
    profile.set_inventory_selected_index(-1);
    profile.set_inventory_item_detail({});
    profile.profile_recent_games().clear();
    profile.set_profile_playtime_text(QString());
    profile.set_profile_avatar_image({});
    profile.set_profile_avatar_url(QString());
    profile.set_profile_email(QString());
    profile.set_profile_account_id(0);
    profile.set_profile_presence(QStringLiteral("offline"));
    profile.set_profile_upload_busy(false);
    win.account().set_account_dialog_open(false);
    win.account().set_signed_in(false);
    ui::FriendsState& friends = win.friends();
    friends.friend_rows().clear();
    friends.set_friends_count(0);
    friends.set_incoming_request_count(0);
    friends.blocked_user_rows().clear();
    friends.set_friends_loading(false);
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

void leave_session(const AuthContext& context, Leave how) {
    const std::shared_ptr<const Session> leaving = context.sessions->current();
    context.sessions->clear();
    context.inventory_cache->with([](std::vector<api::InventoryItem>& items) { items.clear(); });
    // The next account must not inherit this one's friends.
    context.social_state->with([](core::SocialState& social) {
        social.friends.clear();
        social.loaded = false;
    });
    context.pending_invite->with([](std::optional<PendingGameInvite>& invite) { invite.reset(); });
    context.last_chat_sender->with([](std::string& id) { id.clear(); });
    auto snapshot = context.app_state->with([&](core::AppState& state) {
        if (how != Leave::switch_account && leaving && state.config.auth_user) {
            spawn_server_logout(context, *leaving, how == Leave::sign_out_everywhere);
            core::config::remove_saved_account(state.config, state.config.auth_user->id);
        }
        state.config.auth_token.reset();
        state.config.auth_user.reset();
        (void)core::config::save_config(state.config);
        return state.config;
    });
    // Nothing of this account stays open: its friends and chat windows close.
    if (context.services.social) context.services.social->hide_social_windows();
    show_login_window();
    if (context.main_window.isNull()) return;
    ui::MainWindowState& win = *context.main_window;
    clear_account_views(win);
    context.services.account->apply_user_to_main_window(win, snapshot, false, false);
    QTimer::singleShot(kWindowSwapDelay, &win, [weak = QPointer<ui::MainWindowState>(&win)] {
        LoginArea* s = login_area_cell();
        if (s != nullptr && !weak.isNull()) s->host.hide_main(*weak);
    });
}

}  // namespace

WindowHost desktop_window_host(const HandlerContext& context) {
    WindowHost host;
    ui::MainWindow* main_window = context.main_window_handle;
    host.create_login_window = [main_window]() -> ui::LoginWindowState* {
        auto state = ui::create_state_window<ui::LoginWindowState>(main_window, QStringLiteral("LoginWindow.qml"));
        if (state) return *state;
        log().error("Failed to instantiate LoginWindow: {}", state.error());
        return nullptr;
    };
    host.show_login = [](ui::LoginWindowState& w) {
        QQuickWindow* window = w.window();
        if (window == nullptr) return false;
        ui::bring_to_front(*window);
        return true;
    };
    host.hide_login = [](ui::LoginWindowState& w) {
        if (QQuickWindow* window = w.window()) window->hide();
    };
    host.minimize_login = [](ui::LoginWindowState& w) {
        if (QQuickWindow* window = w.window()) window->showMinimized();
    };
    host.show_main = [main_window](ui::MainWindowState&) {
        if (main_window == nullptr) return false;
        ui::bring_to_front(main_window->window());
        return true;
    };
    host.hide_main = [main_window](ui::MainWindowState&) {
        if (main_window != nullptr) main_window->window().hide();
    };
    host.request_shutdown = [](std::string_view reason) { halvenport::request_shutdown(reason); };
    return host;
}

void apply_user_to_main_window(ui::MainWindowState& win, const core::config::LauncherConfig& config, bool online,
                               bool in_game, const InboxServices& inbox, const AvatarServices& avatar) {
    if (!config.auth_user) {
        inbox.clear_inbox_feed(win);
        win.account().set_avatar_image({});
        win.account().set_signed_in(false);
        win.account().set_friend_code(0);
        win.account().set_user_name(QString());
        win.account().set_display_name(QString());
        win.account().set_user_email(QString());
        win.account().set_avatar_letter(ui::MainWindowState::brand_initial());
        win.account().write_presence_status(QStringLiteral("offline"));
        win.account().set_chosen_presence_status(QStringLiteral("offline"));
        win.account().set_wallet_cents(0);
        win.account().set_wallet_text(QStringLiteral("R$ 0,00"));
        win.profile().set_profile_is_own(true);
        win.profile().set_profile_user_id(QString());
        win.profile().set_profile_user_name(QString());
        win.profile().set_profile_display_name(QString());
        win.profile().set_profile_bio(QString());
        win.profile().set_profile_country(QStringLiteral("Brasil"));
        win.profile().profile_comment_rows().clear();
        win.profile().set_profile_comment_count(0);
        win.profile().profile_mutual_friend_rows().clear();
        win.profile().set_profile_mutual_friend_count(0);
        win.profile().profile_friend_rows().clear();
        win.profile().set_profile_friends_count(0);
        return;
    }
    const api::AuthUserInfo& user = *config.auth_user;
    const QString display = qtext(user.display_name.value_or(user.username));
    const QString letter =
        user.username.empty() ? ui::MainWindowState::brand_initial() : ui::avatar_letter(qtext(user.username));
    win.account().set_signed_in(true);
    win.account().set_user_name(qtext(user.username));
    win.account().set_display_name(display);
    win.account().set_user_email(qtext(user.email));
    win.account().set_avatar_letter(letter);
    win.account().set_avatar_image({});
    avatar.load_user_avatar_image(win, user.avatar_url.value_or(""));

    QString status = QStringLiteral("offline");
    QString presence = QStringLiteral("offline");
    if (!config.offline_mode) {
        status = in_game ? QStringLiteral("in_game") : (online ? QStringLiteral("online") : QStringLiteral("offline"));
        presence = online ? QStringLiteral("online") : QStringLiteral("offline");
    }
    win.account().write_presence_status(status);
    win.account().set_chosen_presence_status(presence);
    const std::int32_t cents = user.wallet_balance_cents.value_or(0);
    win.account().set_wallet_cents(cents);
    win.account().set_wallet_text(ui::money_text(cents));
    win.account().set_friend_code(user.account_id.value_or(0));
    win.profile().set_profile_is_own(true);

    win.profile().set_profile_user_id(qtext(user.id));
    win.profile().set_profile_user_name(qtext(user.username));
    win.profile().set_profile_display_name(display);
    win.profile().set_profile_email(qtext(user.email));
    win.profile().set_profile_avatar_letter(letter);
    win.profile().set_profile_presence(status);
    win.profile().set_profile_bio(qtext(user.bio.value_or("")));
    win.profile().set_profile_country(qtext(user.country.value_or("Brasil")));
    win.profile().set_profile_account_id(user.account_id.value_or(0));
}

void register_main_window_auth_callbacks(ui::MainWindowState& win, const HandlerContext& handles, AuthServices services,
                                         WindowHost host) {
    const AuthContext context{handles, std::move(services)};
    delete login_area_cell();
    login_area_cell() = new LoginArea{context, std::move(host), nullptr};
    QPointer<ui::MainWindowState> weak = &win;
    auto on_window = [weak, context](auto change) {
        return [weak, context, change](auto&&... args) {
            if (!on_ui(context) || weak.isNull()) return;
            change(*weak, std::forward<decltype(args)>(args)...);
        };
    };

    win.account().on_open_account_dialog().set_handler(on_window([context](ui::MainWindowState& w) {
        const bool signed_in =
            context.app_state->with([](core::AppState& s) { return s.config.auth_user.has_value(); });
        w.account().set_account_dialog_mode(signed_in ? 2 : 0);
        w.account().set_account_dialog_error(QString());
        w.account().set_account_dialog_busy(false);
        w.account().set_account_dialog_open(true);
    }));
    win.account().on_hide_account_dialog().set_handler(
        on_window([](ui::MainWindowState& w) { w.account().set_account_dialog_open(false); }));
    win.account().on_show_account_form().set_handler(on_window([](ui::MainWindowState& w, int mode) {
        w.account().set_account_dialog_mode(mode);
        w.account().set_account_dialog_error(QString());
    }));
    win.account().on_sign_in().set_handler(
        on_window([context](ui::MainWindowState& w, const QString& login, const QString& password) {
            const std::string trimmed(base::trim(utf8(login)));
            if (trimmed.empty() || password.isEmpty()) {
                w.account().set_account_dialog_error(qtext(kFillAllFields));
                return;
            }
            w.account().set_account_dialog_busy(true);
            w.account().set_account_dialog_error(QString());
            const std::string api_url = context.app_state->with([](core::AppState& s) { return s.config.api_url; });
            context.runtime->spawn(dialog_login_task(context, api_url, trimmed, utf8(password)));
        }));
    win.account().on_create_account().set_handler(on_window(
        [context](ui::MainWindowState& w, const QString& username, const QString& email, const QString& password) {
            const std::string name(base::trim(utf8(username)));
            const std::string mail(base::trim(utf8(email)));
            if (name.empty() || mail.empty() || password.isEmpty()) {
                w.account().set_account_dialog_error(qtext(kFillAllFields));
                return;
            }
            w.account().set_account_dialog_busy(true);
            w.account().set_account_dialog_error(QString());
            const std::string api_url = context.app_state->with([](core::AppState& s) { return s.config.api_url; });
            context.runtime->spawn(dialog_register_task(context, api_url, name, mail, utf8(password),
                                                        utf8(w.account().create_account_invite_code())));
        }));
    win.account().on_sign_out().set_handler(
        on_window([context](ui::MainWindowState&) { leave_session(context, Leave::sign_out); }));
    win.account().on_sign_out_everywhere().set_handler(
        on_window([context](ui::MainWindowState&) { leave_session(context, Leave::sign_out_everywhere); }));
    win.account().on_switch_account().set_handler(
        on_window([context](ui::MainWindowState&) { leave_session(context, Leave::switch_account); }));
}

void show_login_window() {
    LoginArea* s = login_area_cell();
    if (s == nullptr || !on_ui(s->context)) return;
    if (s->login == nullptr) {
        s->login = s->host.create_login_window();
        if (s->login == nullptr) return;
        register_login_callbacks(*s->login);
    }
    const auto accounts = s->context.app_state->with([](core::AppState& state) { return state.config.saved_accounts; });
    ui::LoginWindowState& w = *s->login;
    w.set_show_sign_in_forms(false);
    w.set_error_message(QString());
    w.set_is_busy(false);
    refresh_saved_account_list(w, accounts);
    if (s->host.show_login(w))
        log().info("LoginWindow shown successfully");
    else
        log().error("Failed to show LoginWindow: {}", "the window could not be shown");
}

void hide_login_window() {
    LoginArea* s = login_area_cell();
    if (s == nullptr || s->login == nullptr || !on_ui(s->context)) return;
    s->host.hide_login(*s->login);
}

ui::LoginWindowState* login_window() {
    LoginArea* s = login_area_cell();
    return s == nullptr ? nullptr : s->login;
}

}  // namespace halvenport::handlers::auth

namespace halvenport::handlers {

void install_account_services(const std::shared_ptr<AccountServices>& account, const AccountLinks& links) {
    // Read when called: a slice filled after this one is the one these reach.
    account->apply_user_to_main_window = [links](ui::MainWindowState& win, const core::config::LauncherConfig& config,
                                                 bool online, bool in_game) {
        const auto inbox = links.inbox.lock();
        const auto avatar = links.avatar.lock();
        if (inbox && avatar) auth::apply_user_to_main_window(win, config, online, in_game, *inbox, *avatar);
    };
    account->show_login_window = &auth::show_login_window;
    account->hide_login_window = &auth::hide_login_window;
    account->open_session = [links](const HandlerContext& context, const SessionAccount& session_account,
                                    const std::string& persona_status) {
        return realtime::open_session(context, links.realtime.lock(), session_account, persona_status);
    };
    account->register_main_window_auth_callbacks = [links](ui::MainWindowState& win, const HandlerContext& context) {
        auth::register_main_window_auth_callbacks(win, context, links.lock(), auth::desktop_window_host(context));
        realtime::register_toast_callbacks(win, context, links.realtime.lock());
    };
}

}  // namespace halvenport::handlers
