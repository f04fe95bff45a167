#pragma once

// The system area in today's service slices: the update slice's commands reach the main window's
// update commands once the composition root made them with its About entry.

#include "app/services.hpp"
#include "system/launcher_update.hpp"

#include <memory>

namespace halvenport::system {

// The main window's update commands once the About registration made them; the update slice's
// members reach them here.
struct UpdateServiceLinks {
    std::weak_ptr<LauncherUpdateCommands> commands;
};

// What the update commands reach besides their window: the update slice and the lifecycle's guard and
// check time.
LauncherUpdateLinks update_links(const std::shared_ptr<const app::UpdateServices>& update);

// Fills the update slice's members that run the update commands, which they find through the returned
// record.
std::shared_ptr<UpdateServiceLinks> install_update_command_services(app::UpdateServices& update);

}  // namespace halvenport::system
