#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace halvenport::base {

// Side-by-side profile from HALVENPORT_PROFILE, computed once per process.
const std::optional<std::string>& active_profile();

// The profile filter itself: trimmed, only [A-Za-z0-9_-] kept, at most 32 kept; empty gives none.
std::optional<std::string> filter_profile_name(std::string_view raw);

// The user's home: HOME when set and not empty, else the password database's entry.
std::optional<std::filesystem::path> home_dir();

// The per-user config base: XDG_CONFIG_HOME when absolute, else ~/.config; none without a home.
std::optional<std::filesystem::path> config_base_dir();

// The launcher's own per-user data directory, <data base>/halvenport; none without a home.
std::optional<std::filesystem::path> launcher_data_dir();

// The per-user data base: XDG_DATA_HOME when absolute, else ~/.local/share; none without a home.
std::optional<std::filesystem::path> data_base_dir();

// The per-user cache base: XDG_CACHE_HOME when absolute, else ~/.cache; none without a home.
std::optional<std::filesystem::path> cache_base_dir();

// The configuration file, a link in its place followed to the file it names; creates its directory when it
// lives under the per-user config base.
std::filesystem::path config_path();

// The logs directory; creates nothing.
std::filesystem::path logs_dir();

// The standard logs directory, <data base>/halvenport/logs, whatever this process's profile or
// HALVENPORT_LOGS_DIR: every side-by-side profile's logs lie below it. None without a home.
std::optional<std::filesystem::path> standard_logs_dir();

// Makes `dir` with mode 0700 unless something is there, then checks what is there without following a
// link: a directory of this user, made 0700 when it is not. Nothing is changed before that check; the
// error says what is wrong ("it is a link", "it belongs to another user", ...).
std::expected<void, std::string> ensure_private_dir(const std::filesystem::path& dir);

// The log file of one game: <logs>/games/<sanitised id>.log; creates nothing.
std::filesystem::path game_log_path(std::string_view game_id);

}  // namespace halvenport::base
