#include "system/system_windows.hpp"

#include "app/lifecycle.hpp"

namespace halvenport::system {

LauncherUpdateLinks update_links(const std::shared_ptr<const app::UpdateServices>& update) {
    return {.update = update,
            .game_or_download_active =
                [] {
                    app::Lifecycle* life = app::lifecycle();
                    return life != nullptr && life->is_launcher_update_pending();
                },
            .record_update_check_time =
                [] {
                    if (app::Lifecycle* life = app::lifecycle()) life->record_update_check_time();
                }};
}

std::shared_ptr<UpdateServiceLinks> install_update_command_services(app::UpdateServices& update) {
    // The update commands of the main window, made with its About entry; the library's buttons reach
    // them through the update slice.
    auto commands = std::make_shared<UpdateServiceLinks>();
    update.update_launcher_now = [commands] {
        if (const auto held = commands->commands.lock()) held->update_now();
    };
    update.check_for_launcher_update = [commands] {
        if (const auto held = commands->commands.lock()) held->check();
    };
    return commands;
}

}  // namespace halvenport::system
