#pragma once

// What the settings window and the setup wizard need of the library area: the folder rows its storage
// code builds, and the main window's library views that follow a change of folders or settings.

#include "core/state/config.hpp"
#include "core/state/config_file.hpp"
#include "library/interface/library_folder_item.hpp"

#include <QList>
#include <QString>

#include <expected>
#include <filesystem>
#include <functional>
#include <string>

namespace halvenport::system {

class LibraryFolders {
public:
    virtual ~LibraryFolders() = default;

    // One row per library folder configured now, as the storage page shows them.
    virtual QList<library::LibraryFolderItem> folder_rows() = 0;
    // Applies `edit` to the library folders at once and has them written, through the library; `edit`
    // returns false when it changed nothing, and then nothing is written. `done` hears how the write went,
    // on the writer's thread (at once when nothing is written).
    virtual void change_folders(const std::function<bool(core::state::config::LauncherConfig&)>& edit,
                                core::state::SaveDone done) = 0;
    // Rebuilds the main window's folder rows from the folders configured now.
    virtual void refresh_folder_rows() = 0;
    // The library page's status line.
    virtual void set_status_text(const QString& text) = 0;
    // Fetches the catalogue again, from the server address now configured.
    virtual void refresh_catalog() = 0;
};

// Makes `folder` the library's default folder, adding it to the library folders when it is none yet, and
// saves that through `library` when it changed anything; an empty `folder` only clears the default.
// A folder that cannot be a library folder (core::content::check_library_folder) changes nothing, writes
// nothing and never reaches `done`: the result says why. `not_added` hears why a folder could not be
// added for another reason (the default is saved all the same), at once; `done` hears how the write went.
std::expected<void, std::string> save_default_library_folder(
    LibraryFolders& library, const std::filesystem::path& folder,
    const std::function<void(const std::string& why)>& not_added, core::state::SaveDone done);

}  // namespace halvenport::system
