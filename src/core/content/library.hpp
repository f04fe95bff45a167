#pragma once

#include "core/state/config.hpp"

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace halvenport::core::content {

// Library folders and game locations. These take the configuration, change it and return; the caller
// saves it under the configuration's lock. Nothing here touches a file outside the given paths.

inline constexpr std::string_view kFolderAlreadyAddedText = "Esta pasta já foi adicionada à biblioteca.";
inline constexpr std::string_view kOnlyFolderText = "Não é possível remover a única pasta de biblioteca existente.";
inline constexpr std::string_view kFolderNotFoundText = "Pasta de biblioteca não encontrada.";
inline constexpr std::string_view kNotInstalledAtSourceText =
    "O jogo não se encontra instalado no diretório de origem.";
inline constexpr std::string_view kTargetNotEmptyText = "A pasta de destino já contém arquivos deste jogo.";
inline constexpr std::string_view kInvalidGameIdText = "Identificador de jogo inválido.";
inline constexpr std::string_view kAlreadyInFolderText = "O jogo já está instalado nesta pasta.";
inline constexpr std::string_view kStagingFolderText =
    "Esta pasta guarda os downloads em andamento de uma biblioteca e não pode ser uma pasta de biblioteca. "
    "Escolha outra pasta.";

// The configured folders in order, or one default folder at install_dir when none is configured.
std::vector<state::config::LibraryFolder> list_library_folders(const state::config::LauncherConfig& config);

// The first folder marked default, else the first folder, else install_dir.
std::filesystem::path default_library_path(const state::config::LauncherConfig& config);

// The game's directory: its recorded location when that directory exists, else the first library
// folder holding a directory named after it, else the default folder. Pure: creates nothing.
std::filesystem::path game_install_dir(const state::config::LauncherConfig& config, std::string_view game_id);

// The configured library folder that holds the game's directory (its parent, matched against the folders,
// resolved with realpath when needed); the default folder when none matches.
std::filesystem::path game_library_folder(const state::config::LauncherConfig& config, std::string_view game_id);

// The label of the library folder that holds the game: the configured folder's label, else the
// folder's last name when it is a plain name, else "Principal".
std::string library_folder_label(const state::config::LauncherConfig& config, std::string_view game_id);

// The ids, in the given order, whose directory folder/id exists and holds at least one entry.
std::vector<std::string> installed_games_in_folder(const std::filesystem::path& folder,
                                                   const std::vector<std::string>& game_ids);

// Whether `path` may be a library folder: not a library's staging folder nor inside one, not inside
// an installed game's directory, where an install would share its folder with another game's files, and
// not one of the launcher's own folders (its data folder itself; its configuration, cache and logs folders
// and anything inside them). The error is the sentence the user is shown.
std::expected<void, std::string> check_library_folder(const state::config::LauncherConfig& config,
                                                      const std::filesystem::path& path);

// Refuses what check_library_folder refuses.
std::expected<void, std::string> add_library_folder(state::config::LauncherConfig& config,
                                                    const std::filesystem::path& path,
                                                    std::optional<std::string> label);
std::expected<void, std::string> remove_library_folder(state::config::LauncherConfig& config,
                                                       const std::filesystem::path& path);
// Marks the configured folder at `path` as the default one and points install_dir at it; an unknown
// folder fails with kFolderNotFoundText and changes nothing.
std::expected<void, std::string> set_default_library_folder(state::config::LauncherConfig& config,
                                                            const std::filesystem::path& path);
// The same, adding the folder first (as add_library_folder does) when it is not one yet: what a folder
// typed in the settings or chosen in the setup wizard becomes.
std::expected<void, std::string> use_as_default_library_folder(state::config::LauncherConfig& config,
                                                               const std::filesystem::path& path);

// Resolves where a move goes, under the caller's lock. The folder that already holds the game is refused
// with kAlreadyInFolderText: nothing would move.
struct MovePlan {
    std::string game_id;
    std::filesystem::path source;
    std::filesystem::path target;
    std::filesystem::path destination_folder;
};
std::expected<MovePlan, std::string> plan_move(const state::config::LauncherConfig& config, std::string_view game_id,
                                               const std::filesystem::path& destination_folder);

// Records the checked copy as the game's install; the error says why it could not be kept.
using MoveRecord = std::function<std::expected<void, std::string>()>;

// Copies the game's tree to the target (links as links, never followed), checks the copy against
// the source, calls `record` (from then on the copy is the game's install) and only then removes the
// source. A failed copy, or one `record` could not keep, is removed and the source left as it was. A
// journal beside the target marks the move as ours: written before the copy starts, rewritten once the
// copy is complete and checked to say the source is to be removed, and removed once the source has gone
// (a source that cannot be removed fully is logged and left to the next start). A copy left by a killed
// move is removed by the next move to that folder (plan_move accepts it) or by discard_interrupted_moves,
// which also removes a source that a recorded move left behind.
// Runs outside any lock; `progress` (optional) sees the bytes copied so far. `stop` (a quit) is seen at
// every step up to the record, the copy's waits for the disk included, and undoes the move as a failed
// copy does; once recorded, the move goes on to its end.
std::expected<void, std::string> execute_move(const MovePlan& plan,
                                              const std::function<bool(std::uint64_t)>& progress = {},
                                              const MoveRecord& record = {}, const std::stop_token& stop = {});

// The journal of a move of `game_id` into `folder`: `.halvenport_move.<game id>` in the folder.
std::filesystem::path move_journal_path(const std::filesystem::path& folder, std::string_view game_id);

// Removes what moves killed part-way left in the library folders, reading each journal: a move not
// recorded into the journal's folder loses its copy there; one recorded there loses the source it had
// still to remove, when the journal names a real directory of that game apart from the recorded copy
// (the recorded place itself is never touched). Then the journal goes. `claim`, when given, is asked
// before anything of a game is removed (the caller keeps other work off that game's files); a game it
// refuses keeps its files and journal for a later start or move. Returns the ids whose files were removed.
std::vector<std::string> discard_interrupted_moves(const state::config::LauncherConfig& config,
                                                   const std::function<bool(const std::string&)>& claim = {});

// Records the finished move: the game's location becomes the destination folder.
void record_move(state::config::LauncherConfig& config, const MovePlan& plan);

// Removes the game's directory with everything in it, never following a link out of it. Refuses an id
// that is not a plain name and a directory that is a library folder itself.
std::expected<void, std::string> uninstall_game_files(const state::config::LauncherConfig& config,
                                                      std::string_view game_id);

}  // namespace halvenport::core::content
