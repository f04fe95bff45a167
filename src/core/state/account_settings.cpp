/*
 * Keeps settings per account and carries over values that an older file held once for the machine.
 * Whether `account_settings` is set decides everything: while it is unset, the legacy fields are
 * the source and read as the signed-in account's; once it is set, only the map counts. Reads
 * return copies and never migrate, whereas account_settings_for migrates before it hands out an
 * entry. Beta access codes live in the vault instead and move one at a time, when read_beta_code
 * first needs them.
 */
#include "core/state/account_settings.hpp"

#include <fmt/format.h>

#include <utility>

namespace halvenport::core::state::config {

namespace {

// What a file of the older form kept for the whole machine, as one account's values.
AccountSettings machine_values(const LauncherConfig& config) {
    AccountSettings values;
    // A record made in memory rather than read holds no status: the default one stands for it.
    if (!config.legacy_persona_status.empty()) values.persona_status = config.legacy_persona_status;
    values.offline_mode = config.legacy_offline_mode;
    values.playtime_seconds = config.legacy_playtime_seconds;
    for (const auto& [game_id, settings] : config.game_settings) {
        // A game without a legacy branch gets no beta entry, even if it has other launch settings.
        if (settings.legacy_branch.empty()) continue;
        values.betas[game_id] = {settings.legacy_branch, settings.legacy_branch_code_fallback, true};
    }
    return values;
}

std::string machine_beta_code_key(std::string_view game_id) {
    return fmt::format("beta:{}", game_id);
}

}  // namespace

void clear_machine_values(LauncherConfig& config) {
    // As an absent key reads.
    config.legacy_persona_status = AccountSettings{}.persona_status;
    config.legacy_offline_mode = false;
    config.legacy_playtime_seconds.clear();
    for (auto it = config.game_settings.begin(); it != config.game_settings.end();) {
        it->second.legacy_branch.clear();
        it->second.legacy_branch_code_fallback.clear();
        // A row that held nothing but a legacy branch now equals the defaults and is dropped; one
        // with any other setting stays. erase returns the next iterator, so the loop must not
        // advance again after it.
        it = it->second == GameLaunchSettings{} ? config.game_settings.erase(it) : std::next(it);
    }
}

std::string signed_in_user_id(const LauncherConfig& config) {
    return config.auth_user ? config.auth_user->id : std::string();
}

AccountSettings account_settings_of(const LauncherConfig& config, std::string_view user_id) {
    if (user_id.empty()) return {};
    if (!config.account_settings) {
        // The configuration is const here, so the machine's values are only presented as this
        // account's. Any other id gets the defaults until the map exists.
        if (config.auth_user && config.auth_user->id == user_id) return machine_values(config);
        return {};
    }
    const auto found = config.account_settings->find(user_id);
    return found != config.account_settings->end() ? found->second : AccountSettings{};
}

AccountSettings signed_in_settings(const LauncherConfig& config) {
    return account_settings_of(config, signed_in_user_id(config));
}

std::uint64_t playtime_of(const LauncherConfig& config, std::string_view user_id, std::string_view game_id) {
    const AccountSettings values = account_settings_of(config, user_id);
    const auto found = values.playtime_seconds.find(game_id);
    return found != values.playtime_seconds.end() ? found->second : 0;
}

// With A signed in and nothing migrated, a call for B gives A the machine's values and B the
// defaults. The pointer leads into `config`, so use it only while that record is in place and
// protected from other changes.
AccountSettings* account_settings_for(LauncherConfig& config, std::string_view user_id) {
    if (user_id.empty()) return nullptr;
    adopt_machine_values(config);
    // Nobody signed in to take the older form's values: the account whose values change now takes them.
    if (!config.account_settings) {
        // Setting the map, even while still empty, is what marks the migration as done. The values
        // must be copied before the legacy fields are cleared, or they would be lost.
        config.account_settings.emplace();
        (*config.account_settings)[std::string(user_id)] = machine_values(config);
        clear_machine_values(config);
    }
    auto found = config.account_settings->find(user_id);
    if (found == config.account_settings->end())
        found = config.account_settings->emplace(std::string(user_id), AccountSettings{}).first;
    return &found->second;
}

void adopt_machine_values(LauncherConfig& config) {
    if (config.account_settings || !config.auth_user) return;
    config.account_settings.emplace();
    (*config.account_settings)[config.auth_user->id] = machine_values(config);
    clear_machine_values(config);
}

void write_signed_in_values_for_older_readers(LauncherConfig& written) {
    // Values that no account has taken yet are written where they were read from.
    if (!written.account_settings) return;
    const AccountSettings values = signed_in_settings(written);
    // Clearing first removes branches of games for which this account has no beta; the loop below
    // only writes the ones it has.
    clear_machine_values(written);
    written.legacy_persona_status = values.persona_status;
    written.legacy_offline_mode = values.offline_mode;
    written.legacy_playtime_seconds = values.playtime_seconds;
    for (const auto& [game_id, beta] : values.betas) {
        // Adds a row when the game has no launch settings yet, which is why this must run on the
        // copy being written.
        auto& settings = written.game_settings[game_id];
        settings.legacy_branch = beta.branch;
        settings.legacy_branch_code_fallback = beta.branch_code_fallback;
    }
}

// User "u1" and game "g1" give "beta:u1:g1", while the machine's entry is "beta:g1". Stored codes
// are found by this exact text, so changing the format would orphan them.
std::string beta_code_key(std::string_view user_id, std::string_view game_id) {
    return fmt::format("beta:{}:{}", user_id, game_id);
}

std::optional<std::string> read_beta_code(secrets::Vault& vault, std::string_view user_id, std::string_view game_id,
                                          bool in_machine_entry) {
    if (user_id.empty()) return std::nullopt;
    const std::string own = beta_code_key(user_id, game_id);
    // The account's own entry wins, so after a successful move the machine's entry is not
    // consulted again.
    if (auto code = vault.read_vault_secret(own)) return code;
    if (!in_machine_entry) return std::nullopt;
    const std::string machine = machine_beta_code_key(game_id);
    auto code = vault.read_vault_secret(machine);
    // The machine's entry was this account's: it moves, so that no other account's choice reads it.
    if (code && vault.store_vault_secret(own, *code)) vault.delete_vault_secret(machine);
    return code;
}

void forget_machine_beta_code(secrets::Vault& vault, std::string_view game_id) {
    vault.delete_vault_secret(machine_beta_code_key(game_id));
}

}  // namespace halvenport::core::state::config
