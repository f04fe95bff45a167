#pragma once

// Each account's own values in the configuration: its presence, offline mode, play time and betas. They
// are kept by user id beside the remembered accounts, so that one account never sees another's:
//
//   const bool offline = config::signed_in_settings(config).offline_mode;
//   presence.change([&](config::LauncherConfig& c) {
//       if (auto* own = config::account_settings_for(c, user_id)) own->persona_status = "away";
//   });
//
// A file of the older form kept them once for the machine; those values are the signed-in account's.

#include "core/state/config.hpp"
#include "core/state/secrets.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace halvenport::core::state::config {

// The signed-in account's user id; "" when nobody is signed in.
std::string signed_in_user_id(const LauncherConfig& config);

// The values of the account with this user id: the defaults for one the file knows nothing of (and for
// ""). The values a file of the older form brought are the signed-in account's until one takes them.
AccountSettings account_settings_of(const LauncherConfig& config, std::string_view user_id);
AccountSettings signed_in_settings(const LauncherConfig& config);
// One game's play time of the account, 0 when it never played it.
std::uint64_t playtime_of(const LauncherConfig& config, std::string_view user_id, std::string_view game_id);

// The account's own values to change, made from the defaults when missing; none for "" (nobody).
AccountSettings* account_settings_for(LauncherConfig& config, std::string_view user_id);

// Gives what a file of the older form kept for the whole machine to the signed-in account, once (the
// other accounts start from the defaults); nothing while nobody is signed in, or once it is done.
void adopt_machine_values(LauncherConfig& config);

// Empties the older form's keys: in memory they only hold what a file of that form brought.
void clear_machine_values(LauncherConfig& config);

// For the written copy only: the older form's keys hold the signed-in account's values (the defaults
// when nobody is signed in), so that an older launcher reading the file shows what it showed before.
void write_signed_in_values_for_older_readers(LauncherConfig& written);

// The vault entry of an account's access code to a game's private beta.
std::string beta_code_key(std::string_view user_id, std::string_view game_id);

// The account's access code for the game's beta, from its own vault entry; when `in_machine_entry`
// (a choice taken from a file of the older form), from the machine's entry, which then moves to the
// account's. Waits for the vault: never on the UI thread.
std::optional<std::string> read_beta_code(secrets::Vault& vault, std::string_view user_id, std::string_view game_id,
                                          bool in_machine_entry);

// Deletes the machine's entry of a game's access code that a file of the older form left, once the
// account that took it has chosen again. Waits for the vault.
void forget_machine_beta_code(secrets::Vault& vault, std::string_view game_id);

}  // namespace halvenport::core::state::config
