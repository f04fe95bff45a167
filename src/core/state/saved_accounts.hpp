#pragma once

#include "core/state/config.hpp"

#include <optional>
#include <string_view>

namespace halvenport::core::state::config {

// The remembered accounts of the configuration. Each operation changes `config` in place and saves
// it (a failed save is dropped); the caller holds the configuration's lock for the whole call.

// After a sign-in or registration: refreshes the account with this user's id or username in place,
// or appends it, and makes it the active session.
void upsert_saved_account(LauncherConfig& config, std::string_view token, const api::AuthUserInfo& user,
                          secrets::Vault& vault = secrets::process_vault());

// Makes the first account with this user id the active session and returns it (stamped now);
// none, with nothing changed or saved, when no account has that id.
std::optional<SavedAccount> switch_saved_account(LauncherConfig& config, std::string_view user_id,
                                                 secrets::Vault& vault = secrets::process_vault());

// Forgets every account with this user id, and the active session when it is theirs. The save
// deletes the account's vault entry when this process read or wrote it.
void remove_saved_account(LauncherConfig& config, std::string_view user_id,
                          secrets::Vault& vault = secrets::process_vault());

}  // namespace halvenport::core::state::config
