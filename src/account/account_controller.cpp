/*
 * Signs accounts in and out and swaps the login window with the main window. Handlers check the
 * input, mark the window busy and spawn a coroutine on the runtime; its result is posted back to
 * the UI thread through a weak pointer. A login-window sign-in goes through complete_sign_in and
 * activate_user_session, while the account dialog's task stores the session itself and ends in
 * dialog_signed_in. Both sign-outs and the account switch go through leave_session. The account
 * record and the current session are shared by all these paths, and the record is altered inside
 * its change call.
 */
#include "account/account_controller.hpp"

#include "account/account_rows.hpp"
#include "account/account_state.hpp"
#include "account/login_window_state.hpp"
#include "api/failure_texts.hpp"
#include "api/requests.hpp"
#include "app/session_posts.hpp"
#include "base/module_logger.hpp"
#include "base/text.hpp"
#include "base/ui_post.hpp"
#include "core/state/account_settings.hpp"
#include "core/state/saved_accounts.hpp"
#include "ui/bind.hpp"
#include "ui/qt_text.hpp"
#include "ui/row_builders.hpp"

#include <QTimer>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>

namespace halvenport::account {

namespace asio = boost::asio;

namespace {

constexpr auto account_controller_log = base::module_logger<"halvenport::account">;

using ui::qtext;
std::string utf8(const QString& value) {
    return value.toStdString();
}

constexpr std::string_view kFillAllFields = "Preencha todos os campos.";
constexpr std::string_view kSessionExpired = "Sessão expirada para esta conta. Faça login com sua senha.";
// How long the old window stays up after the new one was asked to show, so the user is not left
// without a window in between.
constexpr std::chrono::milliseconds kWindowSwapDelay{60};

using Weak = std::weak_ptr<AccountController>;

// Runs `job` with the controller on the UI thread, unless it is gone by then.
template <class F>
void post_to_controller(Weak controller, F job) {
    // The weak pointer is locked when the job runs, not when it is posted: a controller destroyed
    // in between drops the job, and one still there is kept alive until the job returns.
    base::post_to_ui([controller = std::move(controller), job = std::move(job)]() mutable {
        if (!ui::detail::on_ui_thread()) return;
        if (auto held = controller.lock()) job(*held);
    });
}

// The session of an accepted token, with its realtime connection, made the current one: the previous
// session ends, and its replies still on their way land nowhere.
std::shared_ptr<const app::Session> start_session(const AccountLinks& links, const std::string& api_url,
                                                  const std::string& token, const api::AuthUserInfo& user,
                                                  const std::string& persona_status) {
    // Opened first and made current second, so listeners of the change receive a finished session.
    // complete_sign_in calls this on the UI thread, finish_dialog_sign_in from a runtime task.
    std::shared_ptr<const app::Session> session =
        links.open_session(app::SessionAccount{api_url, token, user.id}, persona_status);
    links.sessions->replace(session);
    return session;
}

// A saved account's requests, before any session of it is made.
api::SessionApiClient saved_account_client(const AccountLinks& links, std::string_view api_url, std::string token) {
    // Lets forget_saved_account log out a token that need not belong to the current session.
    return api::new_session_api_client(api_url, links.client, api::SessionToken(std::move(token)));
}

// ---- tasks

void post_login_failure(Weak controller, const api::RequestError& error) {
    // The text is taken out of error before posting, as the reference would not outlive the task
    // that holds it.
    post_to_controller(std::move(controller),
                       [message = qtext(error.message())](AccountController& held) { held.login_failed(message); });
}

void post_complete_sign_in(Weak controller, api::AuthResponse reply) {
    post_to_controller(std::move(controller), [reply = std::move(reply)](AccountController& held) {
        held.complete_sign_in(reply.token, reply.user);
    });
}

// Parameters are taken by value because the coroutine goes on after submit_login has returned;
// references to its arguments would dangle across the co_await. Either outcome ends in a post that
// leads to the busy state being cleared.
asio::awaitable<void> login_task(Weak controller, api::ApiClient api, std::string login, std::string password) {
    auto reply = co_await api::login_request(api, std::move(login), std::move(password));
    if (reply)
        post_complete_sign_in(std::move(controller), std::move(*reply));
    else
        post_login_failure(std::move(controller), reply.error());
}

asio::awaitable<void> register_task(Weak controller, api::ApiClient api, std::string username, std::string email,
                                    std::string password, std::string invite_code) {
    // An accepted registration answers with a token just like a login, so it needs no second
    // request and shares complete_sign_in.
    auto reply = co_await api::register_request(api, std::move(username), std::move(email), std::move(password),
                                                std::move(invite_code));
    if (reply)
        post_complete_sign_in(std::move(controller), std::move(*reply));
    else
        post_login_failure(std::move(controller), reply.error());
}

// What a dialog sign-in task needs: the controller to answer and what it reaches meanwhile.
struct DialogTask {
    Weak controller;
    // A copy, so the task can finish storing the session even when the controller is gone by then.
    AccountLinks links;
    std::string api_url;
};

// The account dialog's path: the task stores the session itself and remembers no account.
asio::awaitable<void> finish_dialog_sign_in(DialogTask task, api::RequestResult<api::AuthResponse> reply) {
    // Nothing has been stored at this point, so a refused sign-in leaves the record and the
    // current session as they were.
    if (!reply) {
        post_to_controller(task.controller, [message = qtext(reply.error().message())](AccountController& held) {
            held.dialog_failed(message);
        });
        co_return;
    }
    core::state::config::LauncherConfig snapshot;
    // Token and user are set in a single change, so the new token is not stored beside another
    // account's user. The snapshot is copied in the same step and matches what was set.
    task.links.account_record.change([&](core::state::config::LauncherConfig& config) {
        config.auth_token = reply->token;
        config.auth_user = reply->user;
        // The sign-in's own reply: newer than anything an earlier session asked for.
        config.auth_user_reply = task.links.account_record.ask().number;
        snapshot = config;
    });
    // The persona status comes from the settings the record keeps for this user, so the snapshot
    // has to be taken first.
    const auto session =
        start_session(task.links, task.api_url, reply->token, reply->user,
                      core::state::config::account_settings_of(snapshot, reply->user.id).persona_status);
    task.links.load_inventory(session);
    // Bound to the session as well as to the controller: if the user has signed out or another
    // account has taken over meanwhile, this account's details are not shown.
    app::post_while_current(task.controller, session,
                            [snapshot](AccountController& held) { held.dialog_signed_in(snapshot); });
}

asio::awaitable<void> dialog_login_task(DialogTask task, std::string login, std::string password) {
    // The task is moved on only after this request has answered, since the client is built from
    // its fields.
    auto reply = co_await api::login_request(api::api_client_for(task.api_url, task.links.client), std::move(login),
                                             std::move(password));
    co_await finish_dialog_sign_in(std::move(task), std::move(reply));
}

asio::awaitable<void> dialog_register_task(DialogTask task, std::string username, std::string email,
                                           std::string password, std::string invite_code) {
    auto reply =
        co_await api::register_request(api::api_client_for(task.api_url, task.links.client), std::move(username),
                                       std::move(email), std::move(password), std::move(invite_code));
    co_await finish_dialog_sign_in(std::move(task), std::move(reply));
}

asio::awaitable<void> check_saved_session_task(Weak controller, core::state::AccountRecordWriter account_record,
                                               api::HttpClient client, std::string api_url, std::string token,
                                               std::string user_id) {
    // The saved account's token, checked before its session is made.
    const api::SessionApiClient saved =
        api::new_session_api_client(api_url, std::move(client), api::SessionToken(token));
    // An account saved without a token skips the request and takes the expired path at the end,
    // which asks for the password.
    if (!token.empty()) {
        auto user = co_await api::check_stored_session(saved);
        if (user) {
            // The check brings back the user's data, which complete_sign_in stores along with the
            // token just accepted.
            post_to_controller(std::move(controller), [token, user = std::move(*user)](AccountController& held) {
                held.complete_sign_in(token, user);
            });
            co_return;
        }
        // A server that cannot be reached, or that fails, says nothing about the token, which stays: the
        // user hears that it could not be checked, never that it expired.
        if (!user.error().refused) {
            account_controller_log().warn("A saved session could not be checked: {}", user.error().error.detailed());
            post_to_controller(std::move(controller), [](AccountController& held) {
                held.login_failed(qtext(api::failure_texts(api::RequestFunction::validate_session).transport));
            });
            co_return;
        }
    }
    // A refused token is dead: the next start must not show a signed-in launcher with it.
    account_record.change([&](core::state::config::LauncherConfig& config) {
        // While the request ran, the record may have moved on to another account, whose token must
        // stay. So the change is given up unless the record still names this user; returning false
        // reports that nothing was altered.
        if (!config.auth_user || config.auth_user->id != user_id) return false;
        config.auth_token.reset();
        config.auth_user.reset();
        return true;
    });
    // Posted whether or not the record was altered, because the login window still waits in its
    // busy state.
    post_to_controller(std::move(controller),
                       [user_id](AccountController& held) { held.saved_session_expired(user_id); });
}

// Ends a session on the server; the user is never told, only the log.
asio::awaitable<void> logout_task(api::SessionApiClient session, bool everywhere) {
    // The result is nested: sent itself may have failed, or the HttpResult it carries. There is a
    // status to judge only when both succeeded.
    const auto sent = co_await api::send_logout(std::move(session), everywhere);
    std::string failure;
    if (!sent) {
        failure = everywhere ? "Não foi possível encerrar as sessões no servidor"
                             : "Não foi possível encerrar a sessão no servidor";
    } else if (const api::HttpResult& response = *sent; !response) {
        failure = std::string(everywhere ? "Não foi possível encerrar as sessões no servidor"
                                         : "Não foi possível encerrar a sessão no servidor") +
                  ": " + response.error().message;
    } else if (const int status = response->status(); status == 401 || status / 100 == 2) {
        // A 401 ends the task as quietly as a success, since the server already refuses this
        // token. The division covers the whole 2xx range: 204 / 100 is 2, while 500 / 100 is 5 and
        // goes on to the warning.
        if (everywhere) account_controller_log().info("All sessions of the account were revoked");
        co_return;
    } else {
        failure = everywhere ? fmt::format("Servidor recusou encerrar as sessões ({})", status)
                             : fmt::format("Servidor recusou o logout ({})", status);
    }
    if (everywhere)
        account_controller_log().warn("Server-side logout-all failed: {}", failure);
    else
        account_controller_log().warn("Server-side logout failed: {}", failure);
}

void spawn_server_logout(base::Runtime& runtime, api::SessionApiClient session, bool everywhere) {
    // With no token there is no session the server could be asked to end.
    if (session.token.empty()) return;
    runtime.spawn(logout_task(std::move(session), everywhere));
}

void refresh_saved_account_list(LoginWindowState& w, const std::vector<core::state::config::SavedAccount>& accounts) {
    QList<account::SavedAccountRow> rows;
    for (const auto& account : accounts) rows.push_back(saved_account_row(account.user));
    // Both flags follow from the rows: with no saved account the user gets the sign-in forms,
    // otherwise the list. They are worked out before set_rows takes the rows by move.
    w.set_has_saved_accounts(!rows.isEmpty());
    w.set_show_sign_in_forms(rows.isEmpty());
    w.saved_accounts().set_rows(std::move(rows));
}

}  // namespace

std::shared_ptr<AccountController> AccountController::create(AccountState& account, AccountLinks links,
                                                             AccountWindowLinks host) {
    // Connecting is separate from the constructor because shared_from_this works only once a
    // shared_ptr owns the object. A controller built without this function would have no handlers
    // set.
    auto controller = std::make_shared<AccountController>(account, std::move(links), std::move(host));
    controller->connect();
    return controller;
}

AccountController::AccountController(AccountState& account, AccountLinks links, AccountWindowLinks host)
    : m_account(account), m_links(std::move(links)), m_host(std::move(host)) {
    m_window_swap.setSingleShot(true);
    m_window_swap.setInterval(kWindowSwapDelay);
    // The timer is the controller's own, so the hide cannot outlive it.
    QObject::connect(&m_window_swap, &QTimer::timeout, &m_window_swap, [this] {
        // The slot is emptied before the call, so a hide that schedules another swap does not have
        // it wiped afterwards.
        if (const std::function<void()> hide = std::exchange(m_swap_hide, {})) hide();
    });
}

std::string AccountController::api_url() const {
    return m_links.account_record.read([](const core::state::config::LauncherConfig& c) { return c.api_url; });
}

void AccountController::connect() {
    const auto self = shared_from_this();
    m_account.on_open_account_dialog().set_handler(ui::bind(self, &AccountController::open_account_dialog));
    m_account.on_hide_account_dialog().set_handler(ui::bind(self, &AccountController::hide_account_dialog));
    m_account.on_show_account_form().set_handler(ui::bind(self, &AccountController::show_account_form));
    m_account.on_sign_in().set_handler(ui::bind(self, &AccountController::sign_in));
    m_account.on_create_account().set_handler(ui::bind(self, &AccountController::create_account));
    m_account.on_sign_out().set_handler(ui::bind(self, &AccountController::sign_out));
    m_account.on_sign_out_everywhere().set_handler(ui::bind(self, &AccountController::sign_out_everywhere));
    m_account.on_switch_account().set_handler(ui::bind(self, &AccountController::switch_account));
    // Whichever way an account signs in, what was typed into the login window is that account's now: the
    // window goes when the account leaves.
    m_session_change =
        app::on_session_change(m_links.sessions, weak_from_this(),
                               [](AccountController& held, const std::shared_ptr<const app::Session>& current) {
                                   // No session is current after leave_session has cleared it, and
                                   // then there is nobody to hand the window to.
                                   if (current) held.m_login.hand_to(current);
                               });
}

void AccountController::connect_login(LoginWindowState& w) {
    // Runs for each login window made, since a new one starts without these handlers.
    const auto self = shared_from_this();
    w.on_close_window().set_handler(ui::bind(self, &AccountController::close_login_window));
    w.on_minimize_window().set_handler(ui::bind(self, &AccountController::minimize_login_window));
    w.on_use_saved_account().set_handler(ui::bind(self, &AccountController::use_saved_account));
    w.on_forget_saved_account().set_handler(ui::bind(self, &AccountController::forget_saved_account));
    w.on_submit_login().set_handler(ui::bind(self, &AccountController::submit_login));
    w.on_submit_registration().set_handler(ui::bind(self, &AccountController::submit_registration));
}

// ---- activation

void AccountController::activate_user_session(const core::state::config::LauncherConfig& snapshot) {
    // The last step of a login-window sign-in, run after complete_sign_in has updated the record
    // and started the session. The main window is shown first and the login window hidden later.
    m_account.set_signed_in(true);
    m_links.views->show_user(snapshot, true);
    m_links.views->rebuild_library();
    if (m_host.show_main())
        account_controller_log().info("User session activated successfully");
    else
        account_controller_log().error("Failed to show MainWindow in activate_user_session: {}",
                                       "the window could not be shown");
    // Even with no login window a hide may be pending from leave_session. The empty function
    // cancels it, or it would take away the main window just shown.
    if (m_login == nullptr) {
        swap_windows_later({});
        return;
    }
    m_login->set_is_busy(false);
    m_login->set_error_message(QString());
    // The window may be destroyed or replaced during the delay. QPointer turns null in the first
    // case and the comparison with m_login covers the second, so an old request does not hide a
    // newer login window.
    swap_windows_later([this, login = QPointer<LoginWindowState>(m_login.data())] {
        if (login != nullptr && login == m_login.data()) m_host.hide_login(*login);
    });
}

void AccountController::swap_windows_later(std::function<void()> hide) {
    // There is one slot, and the newest request wins. Signing in 30 ms after a sign-out replaces
    // the pending hide_main with the hide of the login window, and the full 60 ms start again.
    m_swap_hide = std::move(hide);
    if (m_swap_hide)
        m_window_swap.start();
    else
        m_window_swap.stop();
}

void AccountController::complete_sign_in(const std::string& token, const api::AuthUserInfo& user) {
    std::string api_url;
    core::state::config::LauncherConfig snapshot;
    // The account is also put among the saved ones, which the dialog's path does not do. The URL
    // is read in the same change, so session and record speak of the same server.
    m_links.account_record.change([&](core::state::config::LauncherConfig& config) {
        core::state::config::upsert_saved_account(config, token, user);
        // A reply of this sign-in: newer than anything an earlier session asked for.
        config.auth_user_reply = m_links.account_record.ask().number;
        api_url = config.api_url;
        snapshot = config;
    });
    // A reply may come without the list of owned games; the selection is then left alone.
    if (user.owned_game_ids) m_links.views->select_owned_game(*user.owned_game_ids);
    const core::state::config::AccountSettings own = core::state::config::account_settings_of(snapshot, user.id);
    // The loads that follow come after the new session has become current, so they do not start
    // while the previous account's session is still in place.
    const auto session = start_session(m_links, api_url, token, user, own.persona_status);
    post_to_controller(weak_from_this(), [snapshot](AccountController& held) { held.activate_user_session(snapshot); });
    // Offline mode holds back just the inbox here; catalog, inventory and friends are loaded
    // regardless.
    if (!own.offline_mode) m_links.inbox->load_inbox();
    m_links.load_catalog();
    m_links.load_inventory(session);
    m_links.views->refresh_friends();
}

void AccountController::login_failed(const QString& message) {
    // A reply can arrive after the window is gone; the message then has nowhere to go.
    if (m_login == nullptr) return;
    m_login->set_is_busy(false);
    m_login->set_error_message(message);
}

void AccountController::saved_session_expired(const std::string& user_id) {
    if (m_login == nullptr) return;
    m_login->set_is_busy(false);
    // The forms may be hidden behind the list of saved accounts, so they are opened along with the
    // message that asks for the password.
    m_login->set_show_sign_in_forms(true);
    m_login->set_active_tab(0);
    m_login->set_error_message(qtext(kSessionExpired));
    // The account stays saved: its user name is typed in for the password that follows.
    const std::string login = m_links.account_record.read([&](const core::state::config::LauncherConfig& config) {
        // An account forgotten meanwhile gives an empty text. One without a user name gives its
        // e-mail address instead.
        const auto found = std::ranges::find(config.saved_accounts, user_id,
                                             [](const core::state::config::SavedAccount& a) { return a.user.id; });
        if (found == config.saved_accounts.end()) return std::string();
        return found->user.username.empty() ? found->user.email : found->user.username;
    });
    emit m_login->sign_in_again(qtext(login));
}

void AccountController::dialog_signed_in(const core::state::config::LauncherConfig& config) {
    // The task has already stored and started the session, so what is left is the display. No
    // window swap takes place on this path.
    m_links.views->show_user(config, true);
    m_account.set_account_dialog_busy(false);
    m_account.set_account_dialog_open(false);
    // Every sign-in loads the friends the realtime filter judges by.
    m_links.views->refresh_friends();
}

void AccountController::dialog_failed(const QString& message) {
    // The dialog stays open with the message, and clearing the busy state lets the user try again.
    m_account.set_account_dialog_busy(false);
    m_account.set_account_dialog_error(message);
}

// ---- the main window's account area

void AccountController::open_account_dialog() {
    // Whether someone is signed in is judged by the stored user, not by the flag of the account
    // state. An error or busy mark left by an earlier attempt is wiped before the dialog opens.
    const bool signed_in = m_links.account_record.read(
        [](const core::state::config::LauncherConfig& c) { return c.auth_user.has_value(); });
    m_account.set_account_dialog_mode(signed_in ? 2 : 0);
    m_account.set_account_dialog_error(QString());
    m_account.set_account_dialog_busy(false);
    m_account.set_account_dialog_open(true);
}

void AccountController::hide_account_dialog() {
    // A sign-in already under way is not cancelled by this and may still succeed behind the closed
    // dialog.
    m_account.set_account_dialog_open(false);
}

void AccountController::show_account_form(int mode) {
    m_account.set_account_dialog_mode(mode);
    m_account.set_account_dialog_error(QString());
}

void AccountController::sign_in(const QString& login, const QString& password) {
    // The login loses the spaces around it, but the password is taken as typed, since a space can
    // be part of it: "  ana " becomes "ana", while a password of one space passes the check.
    const std::string trimmed(base::trim(utf8(login)));
    if (trimmed.empty() || password.isEmpty()) {
        m_account.set_account_dialog_error(qtext(kFillAllFields));
        return;
    }
    // Either dialog_signed_in or dialog_failed clears this again once the task has answered.
    m_account.set_account_dialog_busy(true);
    m_account.set_account_dialog_error(QString());
    m_links.runtime->spawn(dialog_login_task({weak_from_this(), m_links, api_url()}, trimmed, utf8(password)));
}

void AccountController::create_account(const QString& username, const QString& email, const QString& password) {
    const std::string name(base::trim(utf8(username)));
    const std::string mail(base::trim(utf8(email)));
    // The invite code is not among the required fields: it is read from the account state below
    // and sent even when empty.
    if (name.empty() || mail.empty() || password.isEmpty()) {
        m_account.set_account_dialog_error(qtext(kFillAllFields));
        return;
    }
    m_account.set_account_dialog_busy(true);
    m_account.set_account_dialog_error(QString());
    m_links.runtime->spawn(dialog_register_task({weak_from_this(), m_links, api_url()}, name, mail, utf8(password),
                                                utf8(m_account.create_account_invite_code())));
}

void AccountController::sign_out() {
    leave_session(Leave::sign_out);
}

void AccountController::sign_out_everywhere() {
    leave_session(Leave::sign_out_everywhere);
}

void AccountController::switch_account() {
    leave_session(Leave::switch_account);
}

// ---- sign-out and switching

void AccountController::leave_session(Leave how) {
    // Kept in hand because the session is no longer current after clear, while the logout request
    // still needs a client from it.
    const std::shared_ptr<const app::Session> leaving = m_links.sessions->current();
    // The areas hear the change and clear what they kept of this account.
    m_links.sessions->clear();
    core::state::config::LauncherConfig snapshot;
    m_links.account_record.change([&](core::state::config::LauncherConfig& config) {
        // Switching keeps the account saved and asks the server for no logout, so
        // use_saved_account can return to it without a password. The two sign-outs ask for one and
        // forget the account. Both steps need the stored user, hence the resets come after.
        if (how != Leave::switch_account && leaving && config.auth_user) {
            spawn_server_logout(*m_links.runtime, leaving->client_after_end(m_links.client),
                                how == Leave::sign_out_everywhere);
            core::state::config::remove_saved_account(config, config.auth_user->id);
        }
        config.auth_token.reset();
        config.auth_user.reset();
        // Copied after the resets, so show_user gets a record with nobody signed in.
        snapshot = config;
    });
    // The login window the last account signed in with went with its scope: the next person gets a new one.
    show_login_window();
    m_account.set_account_dialog_open(false);
    m_account.set_signed_in(false);
    m_links.views->show_user(snapshot, false);
    // The login window was asked to show above, and the main one goes after the delay. A sign-in
    // completed before that replaces this request.
    swap_windows_later([this] { m_host.hide_main(); });
}

// ---- the login window

void AccountController::show_login_window() {
    // Made for nobody: the account it signs in takes it then.
    struct Host {
        const AccountWindowLinks& links;
        std::function<void(LoginWindowState&)> hide;
        std::function<void(LoginWindowState*)> drop;
        LoginWindowState* create(std::string&) const {
            // An unset factory counts as a failure to make a window, and show_login_window then
            // returns without showing one.
            return links.create_login_window ? links.create_login_window() : nullptr;
        }
    };
    LoginWindowState* made =
        m_login.open_in(nullptr, Host{m_host, m_host.hide_login, m_host.drop_login}, weak_from_this(),
                        [this](LoginWindowState& login) { connect_login(login); }, {}, {});
    if (made == nullptr) return;
    const auto accounts =
        m_links.account_record.read([](const core::state::config::LauncherConfig& c) { return c.saved_accounts; });
    LoginWindowState& w = *made;
    // A starting value: refresh_saved_account_list sets it again below, to true when no account is
    // saved.
    w.set_show_sign_in_forms(false);
    w.set_error_message(QString());
    w.set_is_busy(false);
    emit w.clear_passwords();
    refresh_saved_account_list(w, accounts);
    if (m_host.show_login(w))
        account_controller_log().info("LoginWindow shown successfully");
    else
        account_controller_log().error("Failed to show LoginWindow: {}", "the window could not be shown");
}

void AccountController::hide_login_window() {
    if (m_login != nullptr) m_host.hide_login(*m_login);
}

LoginWindowState* AccountController::login_window() const {
    return m_login;
}

void AccountController::close_login_window() {
    // Closing the login window asks for a shutdown of the program instead of merely hiding the
    // window.
    m_host.request_shutdown("login window closed");
}

void AccountController::minimize_login_window() {
    if (m_login != nullptr) m_host.minimize_login(*m_login);
}

void AccountController::use_saved_account(const QString& user_id) {
    // Stays empty when the switch yields no account for this id, and the request is then ignored.
    std::optional<std::pair<std::string, core::state::config::SavedAccount>> chosen;
    // The saved-account operations save the record themselves, with the secret vault.
    m_links.account_record.change([&](core::state::config::LauncherConfig& config) {
        if (auto account = core::state::config::switch_saved_account(config, utf8(user_id)))
            chosen = std::pair{config.api_url, std::move(*account)};
        return false;
    });
    if (!chosen) return;
    if (m_login != nullptr) {
        // Three answers release this state: activate_user_session after an accepted token,
        // login_failed when the check could not be made, and saved_session_expired after a
        // refusal.
        m_login->set_is_busy(true);
        m_login->set_error_message(QString());
    }
    m_links.runtime->spawn(check_saved_session_task(weak_from_this(), m_links.account_record, m_links.client,
                                                    chosen->first, chosen->second.token, chosen->second.user.id));
}

void AccountController::forget_saved_account(const QString& user_id) {
    const std::string id = utf8(user_id);
    std::vector<core::state::config::SavedAccount> accounts;
    // The write deletes the account's vault entry too.
    m_links.account_record.change([&](core::state::config::LauncherConfig& config) {
        // The logout request takes its token from the entry, so it is built before
        // remove_saved_account, which may leave the iterator invalid. Passing false asks to end
        // this one session, not all of the account's. An id that is not found sends nothing.
        const auto it = std::ranges::find(config.saved_accounts, id,
                                          [](const core::state::config::SavedAccount& a) { return a.user.id; });
        if (it != config.saved_accounts.end())
            spawn_server_logout(*m_links.runtime, saved_account_client(m_links, config.api_url, it->token), false);
        core::state::config::remove_saved_account(config, id);
        accounts = config.saved_accounts;
    });
    // Drawn from the copy made after the removal, so forgetting the last account brings up the
    // sign-in forms.
    if (m_login != nullptr) refresh_saved_account_list(*m_login, accounts);
}

void AccountController::submit_login(const QString& login, const QString& password) {
    // Makes the same checks as sign_in, but errors go to the login window and an accepted reply to
    // complete_sign_in, which also remembers the account.
    if (m_login == nullptr) return;
    const std::string trimmed(base::trim(utf8(login)));
    if (trimmed.empty() || password.isEmpty()) {
        m_login->set_error_message(qtext(kFillAllFields));
        return;
    }
    m_login->set_is_busy(true);
    m_login->set_error_message(QString());
    m_links.runtime->spawn(
        login_task(weak_from_this(), api::api_client_for(api_url(), m_links.client), trimmed, utf8(password)));
}

void AccountController::submit_registration(const QString& username, const QString& email, const QString& password) {
    if (m_login == nullptr) return;
    const std::string name(base::trim(utf8(username)));
    const std::string mail(base::trim(utf8(email)));
    if (name.empty() || mail.empty() || password.isEmpty()) {
        m_login->set_error_message(qtext(kFillAllFields));
        return;
    }
    // Read here on the UI thread, because the task has no access to the window. An empty code is
    // passed on as it is.
    const std::string invite = utf8(m_login->invite_code());
    m_login->set_is_busy(true);
    m_login->set_error_message(QString());
    m_links.runtime->spawn(register_task(weak_from_this(), api::api_client_for(api_url(), m_links.client), name, mail,
                                         utf8(password), invite));
}

}  // namespace halvenport::account
