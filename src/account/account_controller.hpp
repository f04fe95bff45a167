#pragma once

// Accounts and the session: sign-in and registration from the login window and from the main
// window's account dialogs, session activation, the login window with the remembered accounts,
// account switching and sign-out.

#include "account/interface/account_services.hpp"
#include "api/http_client.hpp"
#include "api/records/account.hpp"
#include "app/scoped_window.hpp"
#include "app/session.hpp"
#include "app/session_posts.hpp"
#include "base/runtime.hpp"
#include "core/state/config.hpp"
#include "core/state/config_file.hpp"

#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace halvenport::account {

class AccountState;
class LoginWindowState;

// How the login window and the main window are shown and hidden; tests stand in for the window system.
struct AccountWindowLinks {
    // Creates the login window's state and window; nullptr (with the error logged) when it cannot.
    std::function<LoginWindowState*()> create_login_window;
    std::function<bool(LoginWindowState&)> show_login;
    std::function<void(LoginWindowState&)> hide_login;
    std::function<void(LoginWindowState&)> minimize_login;
    // Lets go of a login window whose account has left; none for one its maker keeps.
    std::function<void(LoginWindowState*)> drop_login;
    std::function<bool()> show_main;
    std::function<void()> hide_main;
    std::function<void(std::string_view reason)> request_shutdown;
};

// What signing in and out changes in the rest of the main window beyond the account area; the
// composition root implements it over the other areas.
class SessionChangeLinks {
public:
    virtual ~SessionChangeLinks() = default;

    // The account area and the own profile from the configuration's user, or their signed-out defaults.
    virtual void show_user(const core::state::config::LauncherConfig& config, bool online) = 0;
    // The library keeps its selected game when the user owns it, else selects the first game they own.
    virtual void select_owned_game(const std::vector<std::string>& owned) = 0;
    // The library from the configuration, after the selected game may have changed.
    virtual void rebuild_library() = 0;
    // The session's friends, which the realtime filter judges by.
    virtual void refresh_friends() = 0;
};

// What sign-in and sign-out reach outside the account area.
struct AccountLinks {
    base::Runtime* runtime = nullptr;
    // Made current on sign-in, cleared on sign-out.
    std::shared_ptr<app::SessionSource> sessions;
    // The signed-in user, the token and the saved accounts.
    core::state::AccountRecordWriter account_record;
    // The sign-in and session requests' client (35 s).
    api::HttpClient client;
    // Makes the session of a signed-in account with its realtime connection; not current yet.
    std::function<std::shared_ptr<app::Session>(const app::SessionAccount& account, const std::string& persona_status)>
        open_session;
    // The store catalogue, fetched and reported to the areas.
    std::function<void()> load_catalog;
    // The session's inventory, fetched and reported while the session is current; from any thread.
    std::function<void(std::shared_ptr<const app::Session> session)> load_inventory;
    std::shared_ptr<const account::InboxServices> inbox;
    std::shared_ptr<SessionChangeLinks> views;
};

// Serves the main window's account area and the login window, which it creates on first use and keeps.
// UI thread only.
class AccountController : public std::enable_shared_from_this<AccountController> {
public:
    // Makes the controller and puts it into the account area's callback slots (registering again
    // replaces them).
    static std::shared_ptr<AccountController> create(AccountState& account, AccountLinks links,
                                                     AccountWindowLinks host);

    AccountController(AccountState& account, AccountLinks links, AccountWindowLinks host);

    // Shows the login window (created on first use) with the remembered accounts; hides it on quit.
    void show_login_window();
    void hide_login_window();
    // The login window while it exists (tests).
    LoginWindowState* login_window() const;

    // Turns an accepted token and user into a running session.
    void complete_sign_in(const std::string& token, const api::AuthUserInfo& user);
    // A sign-in from the login window that failed, or a saved session that needs the password again.
    void login_failed(const QString& message);
    // The saved account `user_id` must sign in with its password: the login form opens with it filled in.
    void saved_session_expired(const std::string& user_id);
    // The account dialog's sign-in: its session is stored; `config` is the configuration with it.
    void dialog_signed_in(const core::state::config::LauncherConfig& config);
    void dialog_failed(const QString& message);

private:
    enum class Leave { sign_out, sign_out_everywhere, switch_account };

    void connect();
    void connect_login(LoginWindowState& login);
    void activate_user_session(const core::state::config::LauncherConfig& snapshot);
    void leave_session(Leave how);
    // After the window that comes has had its moment to show, hides the one that goes. Only the last
    // change's hide runs: a sign-in right after a switch (or the reverse) drops the earlier one.
    void swap_windows_later(std::function<void()> hide);

    void open_account_dialog();
    void hide_account_dialog();
    void show_account_form(int mode);
    void sign_in(const QString& login, const QString& password);
    void create_account(const QString& username, const QString& email, const QString& password);
    void sign_out();
    void sign_out_everywhere();
    void switch_account();

    void close_login_window();
    void minimize_login_window();
    void use_saved_account(const QString& user_id);
    void forget_saved_account(const QString& user_id);
    void submit_login(const QString& login, const QString& password);
    void submit_registration(const QString& username, const QString& email, const QString& password);

    std::string api_url() const;

    AccountState& m_account;
    AccountLinks m_links;
    AccountWindowLinks m_host;
    // Made for nobody when shown signed out; the next account to sign in takes it, so it goes when that
    // account leaves, with what was typed in it, and the next person gets a new one.
    app::ScopedWindow<LoginWindowState> m_login;
    app::SessionSource::Subscription m_session_change;
    QTimer m_window_swap;
    std::function<void()> m_swap_hide;
};

}  // namespace halvenport::account
