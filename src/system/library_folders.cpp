#include "system/library_folders.hpp"

#include "core/content/library.hpp"

#include <memory>

namespace halvenport::system {

std::expected<void, std::string> save_default_library_folder(
    LibraryFolders& library, const std::filesystem::path& folder,
    const std::function<void(const std::string& why)>& not_added, core::state::SaveDone done) {
    std::expected<void, std::string> allowed;
    // A refused folder writes nothing, and its caller tells why instead of how a write went.
    const auto refused = std::make_shared<bool>(false);
    library.change_folders(
        [&](core::state::config::LauncherConfig& config) {
            allowed = core::content::check_library_folder(config, folder);
            *refused = !allowed;
            if (*refused) return false;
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
        [refused, done = std::move(done)](const core::state::SaveResult& saved) {
            if (!*refused && done) done(saved);
        });
    return allowed;
}

}  // namespace halvenport::system
