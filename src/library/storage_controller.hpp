#pragma once

// Library folders on the library page: the folder rows, the selected game's folder label, and moving a
// game's installation to another library folder through the move-install dialog. The copy runs on the
// blocking pool without the configuration's lock; the lock is taken to resolve the move and to record where
// the game now lives.

#include "app/session.hpp"
#include "base/runtime.hpp"
#include "core/content/activity.hpp"
#include "core/content/library.hpp"
#include "core/state/catalogue.hpp"
#include "core/state/config_file.hpp"
#include "library/interface/library_folder_item.hpp"
#include "ui/toasts.hpp"

#include <QList>
#include <QPointer>
#include <QString>

#include <boost/asio/awaitable.hpp>

#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>

namespace halvenport::library {

class LibraryState;
class LibraryController;

// One row per library folder, in configuration order, with the folder's free and total space and the
// games of `games` installed in it.
QList<library::LibraryFolderItem> build_library_folder_items(const core::state::config::LauncherConfig& config,
                                                             const std::vector<api::GameEntry>& games);

// Writes the label of the selected game's folder and replaces the page's folder rows at once.
void write_library_folders(LibraryState& library, const core::state::config::LauncherConfig& config,
                           const std::vector<api::GameEntry>& games);

// What moving games between library folders reaches outside the library page.
struct StorageLinks {
    base::Runtime* runtime = nullptr;
    // The game being launched or running, whose files stay where they are.
    std::shared_ptr<const app::game_session::GameActivity> games;
    // The games' names, and the games looked for in each folder.
    std::shared_ptr<const core::state::Catalogue> catalogue = std::make_shared<core::state::Catalogue>();
    // Records where a moved game now lives.
    core::state::LibrarySettingsWriter settings{nullptr};
    std::shared_ptr<core::content::ContentActivity> content_activity;
    // A finished move's toast; none without.
    std::shared_ptr<ui::Toasts> toasts;
    // Who is signed in: the move dialog is the account's and closes when it changes.
    std::shared_ptr<const app::SessionSource> sessions;
};

class StorageController : public std::enable_shared_from_this<StorageController> {
public:
    // A finished move shows its toast and tells `owner` the files moved.
    StorageController(LibraryState& library, StorageLinks links, std::weak_ptr<LibraryController> owner);

    // Serves the move-install dialog's `open_move_install` and `confirm_move_install`, and removes, on
    // the blocking pool, the copies that moves killed part-way left in the library folders.
    void connect();

    // Writes the label of the selected game's folder and replaces the folder rows. The rows are built on
    // the blocking pool from a copy (free space and the folder walk can hang on a network folder) and
    // arrive later on the UI loop; the latest refresh wins.
    void refresh_folder_rows(const core::state::config::LauncherConfig& config);

private:
    // How a move ended: the files moved, or why they did not.
    using MoveResult = std::expected<void, std::string>;

    void open_move_install(const QString& id_text);
    void confirm_move_install(const QString& id_text, const QString& folder_text);
    void finish_move(const std::string& game_id, const std::string& destination, const MoveResult& result);
    void discard_interrupted_moves();
    void files_moved(const std::string& game_id);

    static boost::asio::awaitable<void> move_task(std::weak_ptr<StorageController> owner, StorageLinks links,
                                                  QPointer<LibraryState> library, core::content::MovePlan plan,
                                                  core::content::ContentActivity::Ticket ticket);

    QPointer<LibraryState> m_library;
    StorageLinks m_links;
    std::weak_ptr<LibraryController> m_owner;
    // The open move dialog's close with its account.
    app::AccountScope::EndJob m_move_closes_with_account;
    // The number of the latest folder-rows refresh, so that an older result never replaces a newer one.
    std::shared_ptr<std::atomic<std::uint64_t>> m_latest_rows = std::make_shared<std::atomic<std::uint64_t>>(0);
};

}  // namespace halvenport::library
