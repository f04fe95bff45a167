#include "launcher/session_reports.hpp"

#include "api/failure_texts.hpp"
#include "app/session_posts.hpp"
#include "launcher/frame/main_window_state.hpp"
#include "launcher/launcher_services.hpp"
#include "profile/profile_controller.hpp"
#include "profile/profile_links.hpp"
#include "profile/profile_state.hpp"
#include "store/store_controller.hpp"
#include "store/store_wiring.hpp"
#include "ui/qt_text.hpp"

#include <QPointer>
#include <QQuickWindow>

#include <utility>

namespace halvenport::launcher {

namespace {

class MainWindowSessionReportLinks final : public app::SessionReportLinks {
public:
    MainWindowSessionReportLinks(launcher::MainWindowState& win, const LauncherServices& services,
                                 std::shared_ptr<const store::StoreServiceLinks> store)
        : m_win(&win),
          m_profile(&win.profile()),
          m_account(services.account),
          m_library(services.library),
          m_inbox(services.inbox),
          m_social(services.social),
          m_avatar(services.avatar),
          m_inventory(services.inventory),
          m_store(std::move(store)) {}

    void catalog_loaded(std::vector<api::StoreGame> games, std::vector<std::string> owned_ids) override {
        if (!m_store) return;
        if (auto controller = m_store->controller.lock()) controller->install_fetched_catalog(games, owned_ids);
    }

    void catalog_failed(const std::string& message) override {
        if (!m_store) return;
        if (auto controller = m_store->controller.lock()) controller->catalog_failed(ui::qtext(message));
    }

    void user_refreshed(const core::state::config::LauncherConfig& config) override {
        m_account->apply_user_to_main_window(config, true, false);
    }

    void profile_loaded(const api::FullProfileData& profile) override {
        if (m_profile.isNull()) return;
        profile::MainWindowAvatarImages images(m_avatar);
        profile::show_profile(*m_profile, profile, images);
    }

    void profile_failed(const std::string& user_id) override {
        if (m_profile.isNull()) return;
        profile::show_profile_failed(*m_profile, ui::qtext(user_id));
    }

    void inventory_loaded(const std::vector<api::InventoryItem>& items) override {
        if (m_inventory->show_inventory) m_inventory->show_inventory(items);
    }

    void session_restored(const core::state::config::LauncherConfig& config) override {
        m_account->apply_user_to_main_window(config, true, false);
        // The start chooses no game: the list shows the saved one once it is owned and listed, the first
        // owned game meanwhile, and the file keeps the saved one.
        m_library->build_library_model();
        // A start without the server showed what it knew; now the library is brought up to date by itself.
        if (m_library->server_reached) m_library->server_reached();
    }

    void restore_finished(const app::SessionTaskLinks& links, std::shared_ptr<const app::Session> session) override {
        m_inbox->load_inbox();
        // Friends are refreshed from the UI thread, where the panel lives.
        app::post_while_current(links.window_lifetime, std::move(session),
                                [social = m_social] { social->spawn_friends_refresh(); });
    }

    void session_rejected(const core::state::config::LauncherConfig& config) override {
        m_account->apply_user_to_main_window(config, false, false);
        if (m_win.isNull()) return;
        // The server ended the session: the sign-in takes the main window's place, as after a sign-out. A
        // launcher kept in the tray stays there, and a restore asks for the sign-in then.
        QQuickWindow* shown = m_win->window();
        if (shown != nullptr && !shown->isVisible()) return;
        if (m_account->show_login_window) m_account->show_login_window();
        if (shown != nullptr) shown->hide();
    }

    void session_unchecked(const core::state::config::LauncherConfig& config) override {
        // Still signed in, with the library as it is on this computer; the session shows offline until the
        // server answers, and the store, fetched once it does, says it could not be loaded meanwhile.
        m_account->apply_user_to_main_window(config, false, false);
        catalog_failed(std::string(api::failure_texts(api::RequestFunction::fetch_store_catalog).transport));
    }

private:
    QPointer<launcher::MainWindowState> m_win;
    QPointer<profile::ProfileState> m_profile;
    std::shared_ptr<const account::AccountServices> m_account;
    std::shared_ptr<const library::LibraryServices> m_library;
    std::shared_ptr<const account::InboxServices> m_inbox;
    std::shared_ptr<const social::SocialServices> m_social;
    std::weak_ptr<const profile::AvatarServices> m_avatar;
    std::shared_ptr<const profile::InventoryServices> m_inventory;
    std::shared_ptr<const store::StoreServiceLinks> m_store;
};

}  // namespace

std::shared_ptr<app::SessionReportLinks> make_session_reports(launcher::MainWindowState& win,
                                                              const LauncherServices& services,
                                                              std::shared_ptr<const store::StoreServiceLinks> store) {
    return std::make_shared<MainWindowSessionReportLinks>(win, services, std::move(store));
}

}  // namespace halvenport::launcher
