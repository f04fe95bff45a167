#pragma once

#include "core/state/config.hpp"

#include <optional>
#include <string_view>

namespace halvenport::core::state::config {

// The remembered accounts of the configuration. Each operation changes `config` in place, as an edit of
// the caller's change of the record, whose write keeps the tokens in the vault and deletes the entries of
// accounts removed.

// After a sign-in or registration: refreshes the account with this user's id or username in place,
// or appends it, and makes it the active session.
void upsert_saved_account(LauncherConfig& config, std::string_view token, const api::AuthUserInfo& user);

// Makes the first account with this user id the active session and returns it (stamped now);
// none, with nothing changed, when no account has that id.
std::optional<SavedAccount> switch_saved_account(LauncherConfig& config, std::string_view user_id);

// Forgets every account with this user id, and the active session when it is theirs. The next save
// deletes the account's vault entry when this process read or wrote it.
void remove_saved_account(LauncherConfig& config, std::string_view user_id);

}  // namespace halvenport::core::state::config
