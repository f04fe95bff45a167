#pragma once

// The areas as start-up connects them to the main window: one entry each, all of one shape, called in
// the order of `kAreaEntries` (and the social area's links before the stored session opens). Each entry makes its
// area's controllers over the page states it writes and the adapters the root gives it, and the main window keeps them.

#include "account/inbox.hpp"
#include "account/inbox_feed.hpp"
#include "account/interface/account_services.hpp"
#include "api/api_client.hpp"
#include "app/game_session.hpp"
#include "app/session.hpp"
#include "app/session_tasks.hpp"
#include "base/runtime.hpp"
#include "core/desktop/launcher_update_record.hpp"
#include "core/state/config_file.hpp"
#include "launcher/frame/main_window.hpp"
#include "launcher/launcher_services.hpp"
#include "launcher/main_window_links.hpp"
#include "ui/toasts.hpp"

#include <array>
#include <memory>
#include <optional>
#include <string>

class QThread;

namespace halvenport::social {
class Conversations;
class FriendsController;
struct FriendsWindowLinks;
struct GameLinks;
class PresenceController;
struct SocialAccount;
struct SocialLinks;
struct SocialWindows;
}  // namespace halvenport::social

namespace halvenport::account {
struct AccountServiceLinks;
class SignedInUser;
}  // namespace halvenport::account

namespace halvenport::social::invite_join {
struct JoinTarget;
}

namespace halvenport::launcher {

// What the slices' members share with the controllers the root makes on the main window: where they
// find those controllers and their windows.
struct InstalledAreas {
    // The friends and chat windows of the social controllers, which the quit path hides.
    std::shared_ptr<social::SocialWindows> social_windows;
    // The conversations of the current session, shared by the chat window, the friends panel and the
    // realtime messages.
    std::shared_ptr<social::Conversations> conversations;
    // What the social area keeps of the signed-in account: friends, the pending invitation, the last
    // chat sender.
    std::shared_ptr<social::SocialAccount> social_account;
    // What the social slice's members and the realtime messages read; filled once the session source
    // exists (social_links).
    std::shared_ptr<social::SocialLinks> social_links;
    std::shared_ptr<account::AccountServiceLinks> account;
    // The signed-in user as the main window shows it, which the profile and social areas change.
    std::shared_ptr<account::SignedInUser> signed_in_user;
    std::shared_ptr<library::LibraryServiceLinks> library;
    std::shared_ptr<store::StoreServiceLinks> store;
    // The library page where joining a friend's game tells that the game is missing.
    std::shared_ptr<social::invite_join::JoinTarget> invite_join;
    std::shared_ptr<system::UpdateServiceLinks> update_commands;
    // The signed-in user's notifications and platform notices, which the top bar shows.
    account::InboxFeed inbox;
};

// What start-up has built by the time the areas connect to the main window.
struct AreaStart {
    launcher::MainWindow& main_window;
    base::Runtime& runtime;
    const LauncherServices& services;
    const InstalledAreas& areas;
    std::shared_ptr<ui::Toasts> toasts;
    QThread* ui_thread = nullptr;
    std::shared_ptr<const core::state::ConfigFile> config;
    std::shared_ptr<app::SessionSource> sessions;
    api::Clients clients;
    std::shared_ptr<app::SessionReportLinks> session_reports;
    app::SessionTaskLinks session_tasks;
    account::SessionOpenLinks session_open;
    account::inbox::InboxLinks inbox;
    app::game_session::GameSessionLinks game_session;
    core::state::SharedSlot<core::desktop::LauncherUpdate> pending_update;
    std::shared_ptr<ui::FileChooser> file_chooser;
    SetupWizardOpenLinks setup_wizard;
    // The game a launch request selects first; without one the library selects the saved game.
    std::optional<std::string> launch_game;
};

using AreaEntry = void (*)(const AreaStart& start);

// The main window's own callbacks: its title bar, menus, page switches, toast buttons and shell entries.
void start_frame(const AreaStart& start);
// The account controller on the account area, and the top bar's inbox.
void start_account(const AreaStart& start);
// The store and checkout controllers on the store page.
void start_store(const AreaStart& start);
// The profile page's controllers, and the pruning of the avatar pictures' cache.
void start_profile(const AreaStart& start);
// The setup wizard, settings, system information and About windows, with the update commands.
void start_system(const AreaStart& start);
// The social area's part that runs before the stored session opens, outside kAreaEntries: its links, the
// accepted invitation's links and the presence controller. That session's realtime messages reach the
// area on the runtime's threads from the moment its connection starts, so what they read is in place by
// then.
void start_social_links(const AreaStart& start);
// The library page an accepted invitation selects on, and the friends and chat controllers.
void start_social(const AreaStart& start);
// The library controller on the library and downloads pages, its folders and its catalogue.
void start_library(const AreaStart& start);

// The areas in the order they connect, which is the order their controllers hear each session change in.
inline constexpr std::array<AreaEntry, 7> kAreaEntries{&start_frame,  &start_account, &start_store,  &start_profile,
                                                       &start_system, &start_social,  &start_library};

// What the social entries make; start-up's own pieces, defined beside it.
// The game session's calls the friends list and an accepted invitation make, over `links`.
social::GameLinks social_game_links(const app::game_session::GameSessionLinks& links,
                                    std::shared_ptr<const app::GameServices> game);

// The presence controller over `config`'s presence section, shown on `win`; it serves `services`'
// presence members and the account area's status choice.
std::shared_ptr<social::PresenceController> make_presence_controller(
    launcher::MainWindowState& win, std::shared_ptr<const app::SessionSource> sessions,
    std::shared_ptr<const app::game_session::GameActivity> games,
    const std::shared_ptr<const core::state::ConfigFile>& config, const LauncherServices& services);

// The friends controller on `win`'s panel, with the friends window of `host` kept in `windows` and
// the conversations it shares; it serves `services`' friends members and tells through `toasts`.
std::shared_ptr<social::FriendsController> make_friends_controller(
    launcher::MainWindowState& win, const social::SocialLinks& links, const app::game_session::GameSessionLinks& games,
    const LauncherServices& services, std::shared_ptr<ui::Toasts> toasts, social::FriendsWindowLinks host,
    std::shared_ptr<social::SocialWindows> windows, std::shared_ptr<social::Conversations> conversations,
    std::shared_ptr<social::SocialAccount> account);

}  // namespace halvenport::launcher
