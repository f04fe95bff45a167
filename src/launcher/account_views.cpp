/*
 * Connects the account code to the main window through view objects and callbacks.
 * install_account_services fills the members that show a user and open a session;
 * register_main_window_auth_callbacks builds the controller, whose links and views call those
 * members later. The views and callbacks hold the window through a QPointer, which turns null when
 * the window is destroyed, so a late call can be dropped. The service slices are reached through
 * shared or weak pointers and their members are looked up at the time of the call.
 */
#include "launcher/account_views.hpp"

#include "account/account_state.hpp"
#include "account/interface/account_services.hpp"
#include "account/signed_in_view.hpp"
#include "launcher/frame/main_window_state.hpp"
#include "library/library_state.hpp"
#include "profile/interface/avatar_services.hpp"
#include "profile/own_profile_page.hpp"
#include "ui/kept_by.hpp"

#include <QPointer>

namespace halvenport::auth {

namespace {

// Signing in and out as the rest of the main window sees it.
class MainWindowSessionViews final : public account::SessionViews {
public:
    // The services are copied in, so the slices they point to live at least as long as this
    // object, while the window is only observed.
    MainWindowSessionViews(launcher::MainWindowState& win, core::SharedAppState app_state, AuthServices services)
        : m_win(&win), m_app_state(std::move(app_state)), m_services(std::move(services)) {}

    void show_user(const core::config::LauncherConfig& config, bool online) override {
        // There is no window check here because the function that install_account_services puts in
        // this member makes its own. The last argument is in_game, so a user shown through this
        // path counts as not in a game.
        m_services.account->apply_user_to_main_window(config, online, false);
    }
    void select_owned_game(const std::vector<std::string>& owned) override {
        // This member may be unset, and the selection is then left alone; the other members used
        // in this class are called without such a test.
        if (!m_win.isNull() && m_services.library->keep_owned_game_selected)
            m_services.library->keep_owned_game_selected(owned);
    }
    void rebuild_library() override {
        if (m_win.isNull()) return;
        // The model is built inside the with() callback because that is where the AppState
        // reference is handed out.
        m_app_state->with([&](core::AppState& state) { m_services.library->build_library_model(state); });
    }
    void refresh_friends() override {
        if (!m_win.isNull()) m_services.social->spawn_friends_refresh();
    }

private:
    QPointer<launcher::MainWindowState> m_win;
    core::SharedAppState m_app_state;
    AuthServices m_services;
};

// Passes presence on to two areas of the window, and does nothing once the window is destroyed.
class WindowPresence final : public social::PresenceView {
public:
    explicit WindowPresence(launcher::MainWindowState& win) : m_win(&win) {}

    void show_presence(const QString& effective, const QString& chosen, bool hosting) override {
        if (m_win.isNull()) return;
        // The effective and the chosen status are stored separately, so the status in force can
        // differ from the one the user picked.
        m_win->account().write_presence_status(effective);
        m_win->account().set_chosen_presence_status(chosen);
        m_win->library().set_hosting_game(hosting);
    }

private:
    QPointer<launcher::MainWindowState> m_win;
};

}  // namespace

std::shared_ptr<social::PresenceView> main_window_presence(launcher::MainWindowState& win) {
    return std::make_shared<WindowPresence>(win);
}

std::shared_ptr<account::AccountController> register_main_window_auth_callbacks(launcher::MainWindowState& win,
                                                                                const MainWindowAuthLinks& links,
                                                                                AuthServices services,
                                                                                account::WindowHost host) {
    const SessionTaskLinks& tasks = links.session_tasks;
    auto views = std::make_shared<MainWindowSessionViews>(win, tasks.app_state, services);
    account::AccountLinks account_links{
        .runtime = tasks.runtime,
        .sessions = tasks.sessions,
        .account_record = core::state::AccountRecordWriter(links.config),
        .app_state = tasks.app_state,
        .client = links.session_open.clients.account,
        .open_session =
            [account = services.account, open = links.session_open](const SessionAccount& session_account,
                                                                    const std::string& persona_status) {
                return account->open_session(open, session_account, persona_status);
            },
        .load_catalog = [tasks, reports = services.session_reports] { spawn_catalog_task(tasks, reports); },
        .load_inventory =
            [tasks, reports = services.session_reports](std::shared_ptr<const Session> session) {
                // The session is moved on because the task takes over this callback's share of it.
                spawn_inventory_task(tasks, reports, std::move(session));
            },
        .inbox = services.inbox,
        .views = std::move(views)};
    auto controller = account::AccountController::create(win.account(), std::move(account_links), std::move(host));
    // Ties the controller to the account area, so it does not depend on the caller keeping the
    // returned pointer.
    ui::keep_with(win.account(), controller);
    return controller;
}

std::shared_ptr<account::AccountMade> install_account_services(const std::shared_ptr<account::AccountServices>& account,
                                                               const AccountLinks& links,
                                                               launcher::MainWindowState& win) {
    auto made = account::install_login_window_services(*account);
    // Read when called: a slice filled after this one is the one these reach.
    account->apply_user_to_main_window = [links, weak = QPointer<launcher::MainWindowState>(&win)](
                                             const core::config::LauncherConfig& config, bool online, bool in_game) {
        // Locking keeps both slices alive until the call ends. If either slice or the window is
        // gone, the user is not shown at all, rather than shown in part.
        const auto inbox = links.inbox.lock();
        const auto avatar = links.avatar.lock();
        if (weak.isNull() || !inbox || !avatar) return;
        profile::OwnProfilePage own_profile(weak->profile());
        account::show_signed_in_user(weak->account(), own_profile, config, online, in_game, *inbox, *avatar);
    };
    // `links` is captured by value, so the subscriber pointer is fixed here but what it points to
    // is read at each call; subscribers added to that object later still reach new sessions. With
    // a null pointer, sessions open with a default-constructed SessionSubscribers.
    account->open_session = [links](const account::SessionOpenLinks& open, const SessionAccount& session_account,
                                    const std::string& persona_status) {
        return realtime::open_session(
            open, links.session_subscribers ? *links.session_subscribers : realtime::SessionSubscribers{},
            session_account, persona_status);
    };
    return made;
}

}  // namespace halvenport::auth
