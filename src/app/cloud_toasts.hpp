#pragma once

// What a game's cloud saves sync tells the user: the toasts of a failed sync, a conflict's backup, the
// saves the storage refused and the saves left out. Each must be seen (none takes another's place).

#include "core/content/cloud_sync.hpp"
#include "ui/toasts.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace halvenport::app::cloud_toasts {

// A toast of the cloud saves, titled "SAVES NA NUVEM".
ui::Toast cloud_toast(std::string message, std::string detail);
// The game opens with this computer's saves: the cloud's could not be brought down.
ui::Toast saves_not_downloaded_toast();
// Whichever side lost a conflict, its copy is in the backup folder: says which copy stayed (`local_backups`
// of the `backups` are this computer's) and where the other went, and no more (which is newer is only the
// saves' clocks' word).
ui::Toast conflict_toast(const std::vector<std::filesystem::path>& backups, std::uint64_t local_backups);
// The saves that stayed on this computer while the rest went up, each named with why.
ui::Toast refused_saves_toast(const core::content::cloud_sync::CloudUploadOutcome& outcome);
// The saves the down-sync could not bring: each stays as it is here, named with why.
ui::Toast not_downloaded_toast(const std::vector<core::content::cloud_sync::RefusedSave>& saves);
// The saves that stay on this computer for what stands at their place: the first few by name with
// why, within what the toast's three detail lines hold, and how many more.
ui::Toast left_out_saves_toast(const std::vector<core::content::cloud_sync::LeftOutSave>& left_out);
// What an upload that ended tells, failures first: the refused saves, a conflict's backup, the saves
// left out. Empty when all went up.
std::vector<ui::Toast> upload_toasts(const core::content::cloud_sync::CloudUploadOutcome& outcome);

}  // namespace halvenport::app::cloud_toasts
