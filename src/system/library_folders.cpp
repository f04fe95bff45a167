#include "system/library_folders.hpp"

#include "core/content/library.hpp"

namespace halvenport::system {

void save_default_library_folder(LibraryFolders& library, const std::filesystem::path& folder,
                                 const std::function<void(const std::string& why)>& not_added,
                                 core::state::SaveDone done) {
    library.change_folders(
        [&](core::state::config::LauncherConfig& config) {
            const auto folders_before = config.library_folders;
            const bool moved = config.install_dir != folder;
            config.install_dir = folder;
            // The folder becomes a library folder too, so the default the windows show next time is this one
            // and the first install goes there.
            if (!folder.empty()) {
                if (auto used = core::content::use_as_default_library_folder(config, folder); !used)
                    not_added(used.error());
            }
            return moved || config.library_folders != folders_before;
        },
        std::move(done));
}

}  // namespace halvenport::system
