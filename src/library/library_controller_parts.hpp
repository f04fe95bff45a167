#pragma once

// What the library controller's files share: its log targets, the card texts and small facts about a
// game's files. Only for the controller's own sources.

#include "base/module_logger.hpp"
#include "base/ui_post.hpp"
#include "core/content/library.hpp"
#include "core/content/progress.hpp"
#include "core/state/config.hpp"
#include "core/state/config_file.hpp"
#include "library/library_controller.hpp"
#include "library/library_state.hpp"
#include "ui/qt_text.hpp"

#include <QString>

#include <fmt/format.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace halvenport::library {

namespace detail {

namespace fs = std::filesystem;
using ui::qtext;

// The log target keeps the name earlier versions wrote, which log filters and reports name.
inline constexpr auto library_controller_log = base::module_logger<"halvenport::handlers::library">;

// The log target keeps the name earlier versions wrote, which log filters and reports name.
inline constexpr auto achievements_log = base::module_logger<"halvenport::handlers::achievements">;

// The log target keeps the name earlier versions wrote, which log filters and reports name.
inline constexpr auto log_downloads = base::module_logger<"halvenport::handlers::downloads">;

inline constexpr int kLibraryPage = 1;
inline constexpr int kDownloadsPage = 4;

inline const QString kZeroRate = QStringLiteral("0 B/s");

inline CardView card(std::string_view status, std::string_view detail, std::string_view action, std::string_view label,
                     bool enabled = true) {
    return {qtext(status), qtext(detail), qtext(action), qtext(label), enabled};
}

inline void write_card_to(LibraryState& library, const CardView& view) {
    library.set_status_text(view.status);
    library.set_status_detail_text(view.detail);
    library.set_selected_game_action(view.action);
    library.set_selected_game_action_label(view.label);
    library.set_selected_game_action_enabled(view.enabled);
    library.set_selected_game_needs_repair(view.repair);
}

inline const CardView& paused_card() {
    static const CardView view =
        card("Download pausado", "Pausado pelo usuário. Clique em RETOMAR para continuar.", "download", "RETOMAR");
    return view;
}

// The card of a game whose prepared install still has files to fetch; `label` starts the download.
inline CardView pending_files_card(const Prepared& prepared, std::string_view label) {
    return card(
        fmt::format("{} arquivos pendentes para download", prepared.pending.size()),
        fmt::format("Tamanho total do download: {}", core::content::format_download_size(prepared.pending_bytes)),
        "download", label);
}

inline bool directory_has_entries(const fs::path& dir) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return false;
    return fs::directory_iterator(dir, ec) != fs::directory_iterator();
}

// Where the game's files go: its library folder when something is installed, else the default one.
inline fs::path install_folder(const core::state::config::LauncherConfig& config, const std::string& game_id) {
    return directory_has_entries(core::content::game_install_dir(config, game_id))
               ? core::content::game_library_folder(config, game_id)
               : core::content::default_library_path(config);
}

inline std::vector<std::string> owned_game_ids(const core::state::config::LauncherConfig& config) {
    if (config.auth_user && config.auth_user->owned_game_ids) return *config.auth_user->owned_game_ids;
    return {};
}

inline bool has_linux(const api::GameEntry& game) {
    return game.platforms.contains("linux");
}

}  // namespace detail

template <class F>
void LibraryController::post(std::weak_ptr<LibraryController> owner, F job) {
    base::post_to_ui([owner = std::move(owner), job = std::move(job)]() mutable {
        auto self = owner.lock();
        if (!self || !self->alive()) return;
        job(*self);
    });
}

}  // namespace halvenport::library
