#pragma once

// Library folders in the main window: the folder rows, the selected game's folder label, and moving
// a game's installation to another library folder through the move-install dialog. The copy runs on
// the blocking pool without the shared-state lock; the lock is taken to resolve the move and to record
// where the game now lives.

#include "app/context.hpp"
#include "core/app_state.hpp"
#include "ui/row_types.hpp"

#include <QList>

#include <memory>

namespace halvenport::ui {
class MainWindowState;
}

namespace halvenport::handlers::storage {

// One row per library folder, in configuration order, with the folder's free and total space and the
// catalogue games installed in it. The caller holds the shared-state lock.
QList<ui::LibraryFolderItem> build_library_folder_items(const core::AppState& state);

// Writes the label of the selected game's folder and replaces the window's folder rows. For the window
// whose storage callbacks are registered the rows are built on the blocking pool from a copy (free space
// and the folder walk can hang on a network folder) and arrive later on the UI loop; the latest refresh
// wins. The caller holds the shared-state lock.
void refresh_library_folder_models(ui::MainWindowState& win, core::AppState& state);

// What the move-install dialog calls when a move ends: the toast and the folder rows.
struct StorageServices {
    std::shared_ptr<const ShellServices> shell;
    std::shared_ptr<const LibraryServices> library;
};

// Serves the move-install dialog's `open_move_install` and `confirm_move_install`, and removes, on the
// blocking pool, the copies that moves killed part-way left in the library folders.
void register_storage_callbacks(ui::MainWindowState& win, const HandlerContext& context, StorageServices services);

// Fills the storage entries of `library`; a finished move shows its toast through `shell`.
void install_storage_services(const std::shared_ptr<LibraryServices>& library,
                              const std::shared_ptr<const ShellServices>& shell);

}  // namespace halvenport::handlers::storage
