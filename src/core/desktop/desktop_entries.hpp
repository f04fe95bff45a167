#pragma once

// The launcher's place on the Linux desktop: where its executable lives and is installed to, its
// desktop entries (menu, autostart, desktop shortcut) and icons, the games' entries, and the choices
// an external installer hands over. Everything runs synchronously on the calling thread.
//
// A side-by-side profile runs beside the installed launcher and shares its desktop: there every
// function below that writes or removes an entry or icon does nothing and succeeds.

#include "api/records/catalog.hpp"
#include "core/state/config.hpp"

#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace halvenport::core::desktop {

// XDG_BIN_HOME when absolute, else ~/.local/bin; "./bin" when there is no home. Creates nothing.
std::filesystem::path user_bin_dir();

// The AppImage the launcher runs from: APPIMAGE when it names an existing regular file by an
// absolute path and the running executable is that file or lies under APPDIR. A value left in the
// environment by another AppImage's terminal does not count.
std::optional<std::filesystem::path> running_appimage();

// Where the launcher is installed for the user: the user bin directory with "halvenport.AppImage"
// when running from an AppImage, else with "halvenport".
std::filesystem::path installed_launcher_path();

// The program the desktop entries start: the AppImage, else the running executable, else the
// installed path.
std::filesystem::path launcher_executable_path();

// False in a side-by-side profile: the desktop then keeps the installed launcher's entries.
bool desktop_integration_enabled();

// --- Directories (none of them is created here; each is empty without a home directory) ---

// <data base>/applications.
std::optional<std::filesystem::path> applications_dir();
// <config base>/autostart.
std::optional<std::filesystem::path> autostart_dir();
// <data base>/icons/hicolor.
std::optional<std::filesystem::path> icon_theme_root();
// The DESKTOP entry of <config base>/user-dirs.dirs, when the file names one.
std::optional<std::filesystem::path> desktop_dir();

// --- Built-in icons (256 x 256 RGBA PNG, drawn at build time) ---

std::span<const unsigned char> launcher_icon_png();
// The icon of the catalogue game "emberfold".
std::span<const unsigned char> game_icon_png();

// Creates `directory` (recursively) and writes the launcher icon into it as "halvenport.png".
std::expected<void, std::error_code> write_launcher_icon(const std::filesystem::path& directory);

// --- Desktop entry text ---

// One argument of an Exec line: between double quotes, with `"`, backquote, `$` and `\` escaped and
// `%` doubled, so a path is never split or read as a field code.
std::string quoted_exec_argument(std::string_view argument);

// A value as a desktop entry's string: `\`, line feed, tab and carriage return escaped, invalid
// UTF-8 replaced, so the value stays on its line.
std::string escaped_entry_value(std::string_view value);

// --- Launcher entries ---

// Writes one launcher desktop entry at `target` (created or truncated, then mode 0755). The entry
// starts `executable`, with `extra_argument` after it unless empty.
std::expected<void, std::error_code> write_launcher_desktop_entry(const std::filesystem::path& target,
                                                                  const std::filesystem::path& executable,
                                                                  std::string_view extra_argument);

// Enabled: writes the autostart entry (with "--silent"); disabled: removes it, never failing.
std::expected<void, std::error_code> set_autostart(const std::filesystem::path& executable, bool enabled);

// Writes the applications menu entry.
std::expected<void, std::error_code> create_menu_entry(const std::filesystem::path& executable);

// Removes the applications menu entry, refreshing the desktop database only when it was removed.
void remove_menu_entry();

// Writes "Halvenport.desktop" into the desktop directory (or ~/Desktop) when that directory exists.
std::expected<void, std::error_code> create_desktop_shortcut(const std::filesystem::path& executable);

// Removes the launcher's shortcuts from the desktop directory the user directories name.
void remove_desktop_shortcuts();

// Runs update-desktop-database on `applications`; a missing or failing program changes nothing.
void refresh_desktop_database(const std::filesystem::path& applications);

// Runs gtk-update-icon-cache -f -t on the icon theme root; a missing or failing program changes nothing.
void refresh_icon_cache(const std::filesystem::path& theme_root);

// The start-up refresh: icons, the menu entry when wanted, the caches and the autostart entry.
// Every failure is ignored.
void install_desktop_integration(bool start_with_system, bool menu_shortcut);

// What an external installer chose: the first "--autostart=" and "--auto-update=" argument each set
// their option (true only for exactly "true" or "1"); setup counts as completed.
void apply_installer_choices(state::config::LauncherConfig& settings, const std::vector<std::string>& args);

// The --apply-installer-options mode: takes --autostart= and --auto-update= from `args`, marks
// setup as completed, saves, and writes or removes the autostart entry.
std::expected<void, std::string> apply_installer_options(const std::vector<std::string>& args);

// --- Game entries ---

// Writes the menu entry of an installed game (starting the launcher with --launch and the id), its
// desktop copy when the user has a desktop directory, and its icon in the theme, then refreshes the
// caches. Only the menu entry's own write can fail. Ids that cannot name a file, and "halvenport"
// (the launcher's own entry), are skipped.
std::expected<void, std::error_code> write_game_desktop_entry(const std::string& game_id,
                                                              const std::string& display_name,
                                                              const std::filesystem::path& game_dir);

// At start-up: the entry of every game of `catalog` whose directory holds the install marker.
void refresh_game_desktop_entries(const state::config::LauncherConfig& config,
                                  const std::vector<api::GameEntry>& catalog);

}  // namespace halvenport::core::desktop
