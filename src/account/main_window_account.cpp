#include "account/main_window_account.hpp"

#include "account/account_state.hpp"
#include "account/interface/account_services.hpp"
#include "account/signed_in_view.hpp"
#include "profile/interface/avatar_services.hpp"
#include "ui/kept_by.hpp"

#include <QPointer>

namespace halvenport::account {

namespace {

// Signing in and out as the rest of the main window sees it; nothing once the account area is gone
// with its window.
class MainWindowSessionChangeLinks final : public SessionChangeLinks {
public:
    MainWindowSessionChangeLinks(AccountState& page, SignInLinks services)
        : m_page(&page), m_services(std::move(services)) {}

    void show_user(const core::state::config::LauncherConfig& config, bool online) override {
        m_services.account->apply_user_to_main_window(config, online, false);
    }
    void select_owned_game(const std::vector<std::string>& owned) override {
        if (!m_page.isNull() && m_services.library->keep_owned_game_selected)
            m_services.library->keep_owned_game_selected(owned);
    }
    void rebuild_library() override {
        if (m_page.isNull()) return;
        m_services.library->build_library_model();
    }
    void refresh_friends() override {
        if (!m_page.isNull()) m_services.social->spawn_friends_refresh();
    }

private:
    QPointer<AccountState> m_page;
    SignInLinks m_services;
};

}  // namespace

std::shared_ptr<AccountController> register_account_callbacks(AccountState& page, const MainWindowAccountLinks& links,
                                                              SignInLinks services, AccountWindowLinks host) {
    const app::SessionTaskLinks& tasks = links.session_tasks;
    auto views = std::make_shared<MainWindowSessionChangeLinks>(page, services);
    AccountLinks account_links{
        .runtime = tasks.runtime,
        .sessions = tasks.sessions,
        .account_record = core::state::AccountRecordWriter(links.config),
        .client = links.session_open.clients.account,
        .open_session =
            [account = services.account, open = links.session_open](const app::SessionAccount& session_account,
                                                                    const std::string& persona_status) {
                return account->open_session(open, session_account, persona_status);
            },
        .load_catalog = [tasks, reports = services.session_reports] { spawn_catalog_task(tasks, reports); },
        .load_inventory =
            [tasks, reports = services.session_reports](std::shared_ptr<const app::Session> session) {
                spawn_inventory_task(tasks, reports, std::move(session));
            },
        .inbox = services.inbox,
        .views = std::move(views)};
    auto controller = AccountController::create(page, std::move(account_links), std::move(host));
    ui::keep_with(page, controller);
    return controller;
}

std::shared_ptr<AccountController> start(AccountState& page, InboxPanelsState& top_bar,
                                         const MainWindowAccountLinks& links, SignInLinks services,
                                         AccountWindowLinks host, const inbox::InboxLinks& inbox_links,
                                         InboxFeed feed) {
    auto controller = register_account_callbacks(page, links, std::move(services), std::move(host));
    inbox::register_inbox_callbacks(top_bar, inbox_links, std::move(feed));
    return controller;
}

std::shared_ptr<AccountServiceLinks> install_account_services(const std::shared_ptr<AccountServices>& account,
                                                              const SignedInUserLinks& links, AccountState& page,
                                                              std::shared_ptr<profile::OwnProfile> own_profile) {
    auto made = install_login_window_services(*account);
    // Read when called: a slice filled after this one is the one these reach.
    account->apply_user_to_main_window =
        [links, weak = QPointer<AccountState>(&page), own_profile = std::move(own_profile)](
            const core::state::config::LauncherConfig& config, bool online, bool in_game) {
            const auto inbox = links.inbox.lock();
            const auto avatar = links.avatar.lock();
            if (weak.isNull() || !inbox || !avatar) return;
            show_signed_in_user(*weak, *own_profile, config, online, in_game, *inbox, *avatar);
        };
    return made;
}

}  // namespace halvenport::account
