#pragma once

#include "api/records/account.hpp"
#include "core/state/secrets.hpp"
#include "json/json.hpp"

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace halvenport::core::state::config {

// Per-game maps of the configuration, keyed by game id.
template <class V>
using GameMap = std::map<std::string, V, std::less<>>;

inline constexpr std::string_view kDefaultLibraryLabel = "Biblioteca Padrão";

// The build's object-storage base URL (always ending in "/") and backend API base URL.
std::string default_server_url();
std::string default_api_url();
// <data base>/halvenport/games, or "./games_installed" without a home directory. Creates nothing.
std::filesystem::path default_games_dir();

struct LibraryFolder {
    std::filesystem::path path;
    std::string label;
    bool is_default = false;

    static constexpr auto json_fields() {
        using R = LibraryFolder;
        return json::record<R>("LibraryFolder", json::required("path", &R::path), json::required("label", &R::label),
                               json::defaulted("is_default", &R::is_default));
    }
    friend bool operator==(const LibraryFolder&, const LibraryFolder&) = default;
};

// The launch settings of a game, the same for every account of the machine.
struct GameLaunchSettings {
    std::string launch_options;
    bool show_console = false;
    // The older form's beta of the game, when the file kept one for the whole machine. In memory it only
    // holds what a file of that form brought until an account takes it (see AccountSettings); the file
    // is written with the signed-in account's beta here, for an older launcher reading it.
    std::string legacy_branch;
    std::string legacy_branch_code_fallback;

    static constexpr auto json_fields() {
        using R = GameLaunchSettings;
        return json::record<R>("GameLaunchSettings", json::defaulted("launch_options", &R::launch_options),
                               json::defaulted("show_console", &R::show_console),
                               json::defaulted("branch", &R::legacy_branch),
                               json::defaulted("branch_code_fallback", &R::legacy_branch_code_fallback));
    }
    friend bool operator==(const GameLaunchSettings&, const GameLaunchSettings&) = default;
};

// The beta branch an account chose for a game. A private beta's access code is in the vault under the
// account's own entry; the file keeps a copy only while the vault cannot hold it.
struct BetaChoice {
    std::string branch;
    std::string branch_code_fallback;
    // Taken from a file of the older form: the code may still be in the vault's entry of the whole
    // machine, which only this account reads (and moves to its own entry).
    bool code_in_machine_entry = false;

    static constexpr auto json_fields() {
        using R = BetaChoice;
        return json::record<R>("BetaChoice", json::defaulted("branch", &R::branch),
                               json::defaulted("branch_code_fallback", &R::branch_code_fallback),
                               json::defaulted("code_in_machine_entry", &R::code_in_machine_entry));
    }
    friend bool operator==(const BetaChoice&, const BetaChoice&) = default;
};

// What the configuration keeps for one account, by its user id, beside the remembered accounts; it
// stays when the account signs out, so it is all back when the account signs in again. Each part has
// its section's writer: presence (persona status, offline mode), play time, library (betas).
struct AccountSettings {
    std::string persona_status = "online";
    bool offline_mode = false;
    GameMap<std::uint64_t> playtime_seconds;
    GameMap<BetaChoice> betas;

    static constexpr auto json_fields() {
        using R = AccountSettings;
        return json::record<R>(
            "AccountSettings",
            json::defaulted("persona_status", &R::persona_status, [] { return std::string("online"); }),
            json::defaulted("offline_mode", &R::offline_mode),
            json::defaulted("playtime_seconds", &R::playtime_seconds), json::defaulted("betas", &R::betas));
    }
    friend bool operator==(const AccountSettings&, const AccountSettings&) = default;
};

// A remembered login. The token is blank in the file whenever the vault holds it.
struct SavedAccount {
    std::string token;
    api::AuthUserInfo user;
    // Seconds since 1970-01-01 UTC of the last sign-in or switch.
    std::uint64_t last_used = 0;

    static constexpr auto json_fields() {
        using R = SavedAccount;
        return json::record<R>("SavedAccount", json::defaulted("token", &R::token), json::required("user", &R::user),
                               json::defaulted("last_used", &R::last_used));
    }
    friend bool operator==(const SavedAccount&, const SavedAccount&) = default;
};

// The whole configuration file. Fields are declared, read and written in file order; the defaults
// of absent keys live in the table, so default_config() is exactly what "{}" reads as.
struct LauncherConfig {
    std::string server_url;
    std::string api_url;
    std::vector<SavedAccount> saved_accounts;
    std::optional<std::string> auth_token;
    std::optional<api::AuthUserInfo> auth_user;
    std::filesystem::path install_dir;
    std::vector<LibraryFolder> library_folders;
    GameMap<std::filesystem::path> game_locations;
    std::string selected_game_id;
    std::string language;
    bool setup_completed = false;
    bool start_with_system = true;
    bool auto_update = true;
    bool menu_shortcut = true;
    std::vector<std::string> extra_args;
    // The older form's presence and play time, once for the whole machine: as GameLaunchSettings'
    // legacy branch, they hold only what such a file brought until an account takes it, and the file
    // is written with the signed-in account's values here.
    std::string legacy_persona_status;
    GameMap<GameLaunchSettings> game_settings;
    GameMap<std::uint64_t> legacy_playtime_seconds;
    bool legacy_offline_mode = false;
    // Each account's own values, by user id. None only for a file of the older form whose values no
    // account has taken yet: they are the signed-in account's, and the next to sign in takes them.
    std::optional<std::map<std::string, AccountSettings, std::less<>>> account_settings;

    // In memory only: when set, saving writes here instead of the configuration path.
    std::optional<std::filesystem::path> path_override;
    // In memory only: the number of the account request whose reply `auth_user` holds (see
    // AccountRecordWriter::ask); 0 when it came from the file or a saved account, fetched in no request of
    // this run.
    std::uint64_t auth_user_reply = 0;

    static constexpr auto json_fields() {
        using R = LauncherConfig;
        return json::record<R>(
            "LauncherConfig",
            json::defaulted("server_url", &R::server_url, [] { return default_server_url(); })
                .also_read_as("manifest_url"),
            json::defaulted("api_url", &R::api_url, [] { return default_api_url(); }),
            json::defaulted("saved_accounts", &R::saved_accounts), json::optional("auth_token", &R::auth_token),
            json::optional("auth_user", &R::auth_user),
            json::defaulted("install_dir", &R::install_dir, [] { return default_games_dir(); }),
            json::defaulted(
                "library_folders", &R::library_folders,
                [] {
                    return std::vector<LibraryFolder>{{default_games_dir(), std::string(kDefaultLibraryLabel), true}};
                }),
            json::defaulted("game_locations", &R::game_locations),
            json::defaulted("selected_game_id", &R::selected_game_id, [] { return std::string("the-gloam"); }),
            json::defaulted("language", &R::language, [] { return std::string("pt-BR"); }),
            json::defaulted("setup_completed", &R::setup_completed),
            json::defaulted("start_with_system", &R::start_with_system),
            json::defaulted("auto_update", &R::auto_update), json::defaulted("menu_shortcut", &R::menu_shortcut),
            json::defaulted("extra_args", &R::extra_args),
            json::defaulted("persona_status", &R::legacy_persona_status, [] { return std::string("online"); }),
            json::defaulted("game_settings", &R::game_settings),
            json::defaulted("playtime_seconds", &R::legacy_playtime_seconds),
            json::defaulted("offline_mode", &R::legacy_offline_mode),
            json::optional("account_settings", &R::account_settings).omit_when_none());
    }
    friend bool operator==(const LauncherConfig&, const LauncherConfig&) = default;
};

LauncherConfig default_config();

// The file's text as a configuration; any problem anywhere fails the whole read.
std::expected<LauncherConfig, json::JsonReadError> parse_config(std::string_view text);
// The pretty written form; fails only for a path that is not valid UTF-8.
std::expected<std::string, json::JsonWriteError> serialize_config(const LauncherConfig& config);

// Why a save failed: the operating system's error, or the writer's own failure.
struct SaveError {
    std::error_code code;  // empty when the JSON writer failed
    std::string message;   // "Permission denied (os error 13)", "path contains invalid UTF-8 characters", ...

    friend bool operator==(const SaveError&, const SaveError&) = default;
};

// The sibling every save writes first: the target with its extension replaced by "json.tmp".
std::filesystem::path temporary_path_for(const std::filesystem::path& target);

// Reads, repairs and returns the configuration; never fails (an unreadable file gives the defaults).
LauncherConfig load_config(secrets::Vault& vault = secrets::process_vault());

// Saves to path_override when set; otherwise to config_path(), except under HALVENPORT_TEST_ENV,
// where nothing is written. Tokens the vault accepts are written blank.
std::expected<void, SaveError> save_config(const LauncherConfig& config,
                                           secrets::Vault& vault = secrets::process_vault());

std::expected<void, SaveError> write_config_file(const LauncherConfig& config, const std::filesystem::path& target,
                                                 secrets::Vault& vault = secrets::process_vault());

// Fills blank tokens from the vault and drops the accounts the vault knows nothing of.
void load_vault_tokens(LauncherConfig& config, secrets::Vault& vault = secrets::process_vault());

// Whole seconds since 1970-01-01 UTC; 0 for an earlier instant.
std::uint64_t unix_seconds(std::chrono::system_clock::time_point when);

}  // namespace halvenport::core::state::config
