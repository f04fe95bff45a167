#include "handlers/wiring.hpp"

#include "app/game_session.hpp"
#include "app/net_bridge/launcher_bridge.hpp"
#include "app/overlay_host/launch.hpp"
#include "app/sdk_server/launcher_sdk.hpp"
#include "app/session_tasks.hpp"
#include "app/updater.hpp"
#include "core/desktop_entries.hpp"
#include "handlers/auth.hpp"
#include "handlers/chat_window.hpp"
#include "handlers/downloads.hpp"
#include "handlers/friends.hpp"
#include "handlers/game_settings.hpp"
#include "handlers/images.hpp"
#include "handlers/inbox.hpp"
#include "handlers/invite_join.hpp"
#include "handlers/launcher_update.hpp"
#include "handlers/library.hpp"
#include "handlers/presence.hpp"
#include "handlers/profile_links.hpp"
#include "handlers/realtime.hpp"
#include "handlers/settings.hpp"
#include "handlers/setup_wizard.hpp"
#include "handlers/storage.hpp"
#include "handlers/store.hpp"
#include "handlers/system_info.hpp"
#include "handlers/window.hpp"

namespace halvenport::handlers {

void install_launcher_services(const Services& services, net_bridge::NetBridgePtr bridge) {
    const SessionTaskLinks session_tasks{services.account, services.library, services.store, services.inbox,
                                         services.social};
    window::install_shell_services(services.shell, services.game, services.library, services.bridge, session_tasks);
    store::install_store_services(services.store, services.account, services.library, services.shell);
    images::install_image_services(*services.avatar);
    install_account_services(services.account,
                             {.shell = services.shell,
                              .account = services.account,
                              .library = services.library,
                              .inbox = services.inbox,
                              .avatar = services.avatar,
                              .session_tasks = session_tasks,
                              .realtime = {services.shell, services.account, services.social, services.store,
                                           services.inbox, services.game, services.bridge}});
    presence::install_presence_services(*services.account, services.bridge, services.social);
    friends::install_friends_services(
        services.social, {services.shell, services.account, services.social, services.game, services.bridge});
    library::install_library_services(services.library, services.game, services.update, services.shell);
    services.library->register_downloads_callbacks = &downloads::register_downloads_callbacks;
    storage::install_storage_services(services.library, services.shell);
    game_settings::install_game_settings_services(services.library);
    invite_join::install_invite_join_services(services.game, services.shell, services.bridge);
    game_session::install_game_session_services(*services.game,
                                                {services.shell, services.account, services.library, services.bridge});
    sdk_server::install_sdk_services(services.game, services.shell, services.bridge);
    net_bridge::install_bridge_services(*services.bridge, std::move(bridge), services.social, services.game);
    overlay_host::install_overlay_host_services(*services.game, overlay_host::launcher_overlay_host_options());
    inbox::install_inbox_services(*services.inbox);
    chat_window::install_chat_window_services(services.social, services.shell);
    install_profile_services(services);
    setup_wizard::install_setup_wizard_services(services.update, services.account, services.library);
    services.update->install_desktop_integration = &core::install_desktop_integration;
    services.update->refresh_game_desktop_entries = &core::refresh_game_desktop_entries;
    // The install has finished either way; a missing entry only means no menu shortcut.
    services.update->write_game_desktop_entry = [](const std::string& id, const std::string& name,
                                                   const std::string& directory) {
        (void)core::write_game_desktop_entry(id, name, directory);
    };
    settings::install_settings_services(services.update, services.shell, services.library);
    system_info::install_system_info_services(services.update);
    updater::install_updater_services(services.update);
    launcher_update::install_update_command_services(services.update, services.shell);
}

}  // namespace halvenport::handlers
