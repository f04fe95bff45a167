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
#include "handlers/presence.hpp"
#include "handlers/profile_links.hpp"
#include "handlers/realtime.hpp"
#include "handlers/social.hpp"
#include "handlers/store_wiring.hpp"
#include "handlers/system_windows.hpp"
#include "handlers/window.hpp"
#include "library/library_controller.hpp"
#include "ui/kept_by.hpp"
#include "ui/main_window_state.hpp"

#include <QQmlEngine>
#include <QQuickWindow>

namespace halvenport::handlers {

halvenport::library::GameSettingsHost game_settings_host(ui::MainWindowState& win,
                                                         std::shared_ptr<const library_wiring::LibraryMade> library) {
    const QPointer<ui::MainWindowState> window(&win);
    return {
        .engine = [window]() -> QQmlEngine* {
            QQuickWindow* main_window = window.isNull() ? nullptr : window->window();
            return main_window != nullptr ? qmlEngine(main_window) : nullptr;
        },
        // Page 1 is the library.
        .show_library_page =
            [window] {
                if (!window.isNull()) window->invoke_refresh_all(1);
            },
        .raise_main_window =
            [window] {
                QQuickWindow* main_window = window.isNull() ? nullptr : window->window();
                if (main_window == nullptr) return;
                if (main_window->isVisible() && main_window->visibility() == QWindow::Minimized)
                    main_window->showNormal();
                main_window->show();
                main_window->raise();
                main_window->requestActivate();
            },
        .branch_changed =
            [window, library](const std::string& game_id) {
                if (window.isNull() || !library) return;
                if (auto controller = library->of(*window)) controller->branch_changed(game_id);
            },
    };
}

void install_game_settings_services(const std::shared_ptr<LibraryServices>& library,
                                    std::shared_ptr<const library_wiring::LibraryMade> pages,
                                    core::secrets::Vault& vault) {
    auto made = std::make_shared<std::weak_ptr<halvenport::library::GameSettingsController>>();
    library->open_game_settings_window = [made, pages = std::move(pages), store = &vault](ui::MainWindowState& win,
                                                                                          const HandlerContext& context,
                                                                                          const std::string& game_id) {
        auto controller = made->lock();
        if (!controller) {
            controller = std::make_shared<halvenport::library::GameSettingsController>(
                win.library(), game_settings_host(win, pages), context, *store);
            ui::keep_with(win, controller);
            *made = controller;
        }
        controller->open(game_id);
    };
}

void install_launcher_services(const Services& services, net_bridge::NetBridgePtr bridge) {
    const SessionTaskLinks session_tasks{services.account, services.library, services.store, services.inbox,
                                         services.social};
    window::install_shell_services(services.shell, services.game, services.library, services.bridge, session_tasks);
    store_wiring::install_store_services(services.store, services.account, services.library, services.shell);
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
    install_social_services(services.social, {services.shell, services.game, services.bridge});
    auto library_made =
        library_wiring::install_library_services(services.library, services.game, services.update, services.shell);
    install_game_settings_services(services.library, std::move(library_made));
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
