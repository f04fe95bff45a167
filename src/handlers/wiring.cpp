#include "handlers/wiring.hpp"

#include "app/game_session.hpp"
#include "app/net_bridge/launcher_bridge.hpp"
#include "app/overlay_host/launch.hpp"
#include "app/sdk_server/launcher_sdk.hpp"
#include "app/session_tasks.hpp"
#include "app/updater.hpp"
#include "core/desktop_entries.hpp"
#include "handlers/auth.hpp"
#include "handlers/images.hpp"
#include "handlers/inbox.hpp"
#include "handlers/invite_join.hpp"
#include "handlers/library_wiring.hpp"
#include "handlers/profile_links.hpp"
#include "handlers/realtime.hpp"
#include "handlers/social.hpp"
#include "handlers/store_wiring.hpp"
#include "handlers/system_windows.hpp"
#include "handlers/window.hpp"
#include "social/presence.hpp"

namespace halvenport::handlers {

void install_launcher_services(const Services& services, net_bridge::NetBridgePtr bridge) {
    const SessionTaskLinks session_tasks{services.account, services.library, services.store, services.inbox,
                                         services.social};
    window::install_shell_services(services.shell, services.game, services.library, services.bridge, session_tasks);
    store_wiring::install_store_services(services.store, services.account, services.library, services.shell);
    images::install_image_services(*services.avatar);
    // Each area subscribes to every session the account opens, in this order.
    const auto session_subscribers = std::make_shared<realtime::SessionSubscribers>();
    install_account_services(services.account, {.shell = services.shell,
                                                .account = services.account,
                                                .library = services.library,
                                                .inbox = services.inbox,
                                                .avatar = services.avatar,
                                                .session_tasks = session_tasks,
                                                .social = services.social,
                                                .game = services.game,
                                                .session_subscribers = session_subscribers});
    social::install_presence_services(*services.account, services.bridge, services.social);
    session_subscribers->push_back(
        install_social_services(services.social, {services.shell, services.game, services.bridge}));
    session_subscribers->push_back(
        realtime::while_alive(&realtime::subscribe_game_events, services.shell, services.game, services.bridge));
    session_subscribers->push_back(
        realtime::while_alive(&realtime::subscribe_notice_events, services.shell, services.store, services.inbox));
    library_wiring::install_library_services(services.library, services.game, services.update, services.shell);
    invite_join::install_invite_join_services(services.game, services.shell, services.bridge);
    game_session::install_game_session_services(*services.game,
                                                {services.shell, services.account, services.library, services.bridge});
    sdk_server::install_sdk_services(services.game, services.shell, services.bridge);
    net_bridge::install_bridge_services(*services.bridge, std::move(bridge), services.social, services.game);
    overlay_host::install_overlay_host_services(*services.game, overlay_host::launcher_overlay_host_options());
    inbox::install_inbox_services(*services.inbox);
    install_profile_services(services);
    services.update->install_desktop_integration = &core::install_desktop_integration;
    services.update->refresh_game_desktop_entries = &core::refresh_game_desktop_entries;
    // The install has finished either way; a missing entry only means no menu shortcut.
    services.update->write_game_desktop_entry = [](const std::string& id, const std::string& name,
                                                   const std::string& directory) {
        (void)core::write_game_desktop_entry(id, name, directory);
    };
    system_windows::install_system_services(services);
    updater::install_updater_services(services.update);
}

}  // namespace halvenport::handlers
